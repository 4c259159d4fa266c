// The program's sources of page backgrounds: PDF pages through Qt's PDF reader (drawn from the
// safe copy CDrawablePdf makes: form fields and annotations drawn, a file the engine would loop
// on refused; made the way the PDF view makes it, on a worker behind the progress window with
// "Mégse"; each page drawn and its text read by the page program, in a process that "Mégse" and
// the program's end kill at once), and word processor documents turned into PDF by the
// LibreOffice runner.

#include "app/MainFrameWord.h"
#include "core/PdfTexts.h"
#include "integrations/views/CPdfPasswordDlg.h"
#include "integrations/views/PdfPageProcess.h"
#include "integrations/views/PdfProbeLocation.h"
#include "integrations/views/PdfSafeLoad.h"
#include "integrations/views/PreparePdfWithProgress.h"
#include "integrations/word/WordToPdfPages.h"
#include "pages/PageBackgroundSources.h"
#include "platform/LibreOfficeRunner.h"

#include <QApplication>
#include <QFileInfo>
#include <QPdfDocument>

#include <algorithm>
#include <atomic>
#include <memory>

namespace {

// The drawable pages of a prepared PDF: the pages of its copy the engine can draw, in order. Pages
// left out of the copy and pages standing in it undrawable are the file's pages not among them.
class CAppPdfPages final : public IPdfPages
{
public:
    int PageCount() const override { return int(m_shown.size()); }
    QSizeF PagePointSize(int page) const override { return m_document.pagePointSize(CopyPage(page)); }
    // The engine reads a page's text only by reading all of the page: the page program does it, as
    // it draws the page (the top is kept from the page's drawing).
    double FirstTextTop(int page) const override
    {
        if (page == m_topPage)
            return m_top;
        const SPdfPageResult drawn = Draw(page, QSize());
        return drawn.end == SPdfPageResult::EEnd::Drawn ? drawn.textTop : -1;
    }
    QImage Render(int page, const QSize& pixels) const override
    {
        m_topPage = -1;
        m_failure.clear();
        SPdfPageResult drawn = Draw(page, pixels);
        switch (drawn.end) {
        case SPdfPageResult::EEnd::Drawn:
            m_topPage = page;
            m_top = drawn.textTop;
            return std::move(drawn.image);
        case SPdfPageResult::EEnd::TooMuchMemory:
            m_failure = QStringLiteral("A(z) %1. oldal megrajzolásához túl sok memória kellene.").arg(page + 1);
            break;
        case SPdfPageResult::EEnd::Missing:
            m_failure = MissingProgramText();
            break;
        case SPdfPageResult::EEnd::Stopped:
        case SPdfPageResult::EEnd::Failed:
            break;
        }
        return {};
    }
    void StopDrawing() const override { m_stop = true; }
    void EndDrawing() const override { m_program.reset(); }
    QString RenderFailure() const override { return m_failure; }
    // Pages of the file left out and form fields not drawn, as the PDF view names them.
    QString Remark() const override { return m_drawable ? m_drawable->Remark() : QString(); }
    QString PagesNotShownRemark() const override { return m_drawable ? m_drawable->PagesNotShown() : QString(); }
    std::vector<int> UnreadablePages() const override { return m_notShown; }

    // False with the reason when the file's pages cannot be drawn; false with no reason when the
    // user stopped the preparation.
    bool Load(const QString& path, QString& error)
    {
        // Without the page program no page could be drawn: said before the file is prepared.
        if (FindHelperProgram(QCoreApplication::applicationDirPath(), QString::fromLatin1(kPdfPageProgram))
                .isEmpty()) {
            error = MissingProgramText();
            return false;
        }
        m_drawable = PreparePdfWithProgress(nullptr, path, QString());
        // A protected file: its password is asked as the PDF view asks it, until it opens or the
        // user gives up (then nothing changes and nothing is said).
        bool wrongBefore = false;
        while (m_drawable->Status() == CDrawablePdf::EStatus::NeedsPassword &&
               qobject_cast<QApplication*>(QCoreApplication::instance())) {
            CPdfPasswordDlg dialog(QFileInfo(path).fileName(), wrongBefore, QApplication::activeWindow());
            if (dialog.exec() != QDialog::Accepted) {
                error.clear();
                return false;
            }
            m_password = dialog.Password();
            m_drawable = PreparePdfWithProgress(nullptr, path, m_password, {.previous = m_drawable});
            wrongBefore = true;
        }
        if (m_drawable->Status() == CDrawablePdf::EStatus::Cancelled) {
            error.clear();
            return false;
        }
        if (m_drawable->Status() == CDrawablePdf::EStatus::Ready &&
            m_drawable->Load(m_document) == QPdfDocument::Error::None && m_document.pageCount() > 0) {
            MapPages();
            return true;
        }
        error = m_drawable->Status() == CDrawablePdf::EStatus::Ready || m_drawable->Reason().isEmpty()
                    ? QString::fromUtf16(pdftext::kUnreadableAt).arg(path)
                    : m_drawable->Reason();
        return false;
    }

private:
    int CopyPage(int page) const { return page >= 0 && page < PageCount() ? m_shown[size_t(page)] : -1; }

    static QString MissingProgramText() { return QString::fromUtf16(pdftext::kPageProgramMissing); }

    // The page (of these pages) drawn, or only its text read (pixels empty), in the page program,
    // started for the first page and kept for the next.
    SPdfPageResult Draw(int page, const QSize& pixels) const
    {
        const QString file = m_drawable->ReadPath();
        if (CopyPage(page) < 0 || file.isEmpty())
            return {};
        if (!m_program)
            m_program = std::make_unique<CPdfPageProgram>(file, m_password);
        return m_program->Draw(CopyPage(page), pixels, m_stop);
    }

    // The copy's pages the engine draws, and the file's pages (from 1) not among them: the copy holds
    // the file's pages but those left out, in order.
    void MapPages()
    {
        const std::vector<int> leftOut = m_drawable->PagesLeftOut();
        std::vector<bool> undrawable(size_t(m_document.pageCount()), false);
        for (int page : m_drawable->UnreadablePages())
            if (page >= 0 && page < int(undrawable.size()))
                undrawable[size_t(page)] = true;
        m_notShown = leftOut;
        m_shown.clear();
        int filePage = 1;
        auto skipped = leftOut.begin();
        for (int page = 0; page < m_document.pageCount(); ++page, ++filePage) {
            for (; skipped != leftOut.end() && *skipped <= filePage; ++skipped)
                if (*skipped == filePage)
                    ++filePage;
            if (undrawable[size_t(page)])
                m_notShown.push_back(filePage);
            else
                m_shown.push_back(page);
        }
        std::sort(m_notShown.begin(), m_notShown.end());
    }

    // The drawable copy, kept while its pages are read.
    std::shared_ptr<const CDrawablePdf> m_drawable;
    // QPdfDocument's readers are not const; the pages are only read.
    mutable QPdfDocument m_document;
    std::vector<int> m_shown;
    std::vector<int> m_notShown;
    // The password that opened the file (empty: none).
    QString m_password;
    // Set by StopDrawing: the page program is killed, and no other started.
    mutable std::atomic<bool> m_stop{false};
    // The page program, on the thread that draws (EndDrawing ends it there).
    mutable std::unique_ptr<CPdfPageProgram> m_program;
    // The last drawn page's text top, and why the last drawing failed.
    mutable int m_topPage = -1;
    mutable double m_top = -1;
    mutable QString m_failure;
};

} // namespace

void InstallPageBackgroundSources()
{
    PageBackgroundSources::SetPdfRasterizer([](const QString& pdfPath, QString& error) -> std::unique_ptr<IPdfPages> {
        auto pages = std::make_unique<CAppPdfPages>();
        if (!pages->Load(pdfPath, error))
            return nullptr;
        return pages;
    });
    // Without LibreOffice no converter is installed: the import says which sources it takes.
    if (platform::CLibreOfficeRunner::FindProgram().isEmpty()) {
        PageBackgroundSources::SetWordToPdfConverter({});
        return;
    }
    PageBackgroundSources::SetWordToPdfConverter(
        [](const QString& source, QString& pdfPath, QString& error, const WordConversionControl& control) {
            platform::CLibreOfficeRunner runner;
            runner.SetTimeout(control.timeoutMs);
            if (control.cancelled)
                runner.SetCancelCheck(control.cancelled);
            const QString folder = pdfPath;
            return ConvertWordToPdfPages(runner, source, folder, control.header, control.footer, pdfPath, error);
        });
}
