// The program's sources of page backgrounds: PDF pages through Qt's PDF reader (drawn from the
// safe copy CDrawablePdf makes: form fields and annotations drawn, a file the engine would loop
// on refused; made the way the PDF view makes it, on a worker behind the progress window with
// "Mégse"), and word processor documents turned into PDF by the LibreOffice runner.

#include "app/MainFrameWord.h"
#include "integrations/views/CPdfPasswordDlg.h"
#include "integrations/views/PdfSafeLoad.h"
#include "integrations/views/PreparePdfWithProgress.h"
#include "integrations/word/WordToPdfPages.h"
#include "pages/PageBackgroundSources.h"
#include "platform/LibreOfficeRunner.h"

#include <QApplication>
#include <QFileInfo>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QRegularExpression>

#include <algorithm>

namespace {

class CAppPdfPages final : public IPdfPages
{
public:
    int PageCount() const override { return m_document.pageCount(); }
    QSizeF PagePointSize(int page) const override { return m_document.pagePointSize(page); }
    double FirstTextTop(int page) const override
    {
        const QPdfSelection text = m_document.getAllText(page);
        return text.isValid() && !text.text().trimmed().isEmpty() ? text.boundingRectangle().top() : -1;
    }
    QImage Render(int page, const QSize& pixels) const override { return m_document.render(page, pixels); }
    // Pages of the file left out and form fields not drawn, as the PDF view names them.
    QString Remark() const override { return m_drawable ? m_drawable->Remark() : QString(); }
    // Read back from the remark's line on the pages that could not be read ("A PDF fájl 2. és 5.
    // oldala nem olvasható…"); a list cut short names its first pages only.
    std::vector<int> UnreadablePages() const override
    {
        std::vector<int> pages;
        const QString text = QString::fromUtf16(pdftext::kPagesUnreadable);
        const qsizetype at = text.indexOf(u"%1");
        const QString before = text.left(at);
        const QString after = text.mid(at + 2);
        static const QRegularExpression number(QStringLiteral("(\\d+)\\."));
        for (const QString& line : Remark().split(u'\n')) {
            if (!line.startsWith(before) || !line.endsWith(after))
                continue;
            const QString list = line.mid(before.size(), line.size() - before.size() - after.size());
            for (auto match = number.globalMatch(list); match.hasNext();)
                pages.push_back(match.next().captured(1).toInt());
        }
        std::sort(pages.begin(), pages.end());
        return pages;
    }

    // False with the reason when the file's pages cannot be drawn; false with no reason when the
    // user stopped the preparation.
    bool Load(const QString& path, QString& error)
    {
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
            m_drawable = PreparePdfWithProgress(nullptr, path, dialog.Password(), {.previous = m_drawable});
            wrongBefore = true;
        }
        if (m_drawable->Status() == CDrawablePdf::EStatus::Cancelled) {
            error.clear();
            return false;
        }
        if (m_drawable->Status() == CDrawablePdf::EStatus::Ready &&
            m_drawable->Load(m_document) == QPdfDocument::Error::None && m_document.pageCount() > 0)
            return true;
        error = m_drawable->Status() == CDrawablePdf::EStatus::Ready || m_drawable->Reason().isEmpty()
                    ? QString::fromUtf16(pdftext::kUnreadableAt).arg(path)
                    : m_drawable->Reason();
        return false;
    }

private:
    // The drawable copy, kept while its pages are read.
    std::shared_ptr<const CDrawablePdf> m_drawable;
    // QPdfDocument's readers are not const; the pages are only read.
    mutable QPdfDocument m_document;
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
