// Template pages and their background pictures from another document: a PDF (pages drawn by the
// installed reader), an enhanced metafile (one page as it is) or a word processor's document
// (turned into a PDF by the installed converter, its header and footer left out where the options
// say so). Every source page is read into new records first; the document changes only once all
// of them are complete.

#include "controls/IPageWindow.h"
#include "core/PdfTexts.h"
#include "core/Trace.h"
#include "document/FormDocShell.h"
#include "document/KvrEditorDoc.h"
#include "document/PageBackgrounds.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "pages/KvrEditorPageDlg.h"
#include "pages/PageBackground.h"
#include "pages/PageBackgroundSources.h"
#include "platform/AppServices.h"
#include "platform/NamedMessages.h"
#include "widgets/CNewCtrlTypeDlg.h"
#include "widgets/RunAnswering.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QProgressDialog>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

// One source page, read completely before the document changes.
struct CImportedPage
{
    float paperWidth = 0;
    float paperHeight = 0;
    float topMargin = 0;
    QByteArray picture; // the page's metafile
};

// What the user chose to keep of a word processor's document (the dialog's boxes).
struct CImportOptions
{
    bool header = true;
    bool footer = true;
};

// The kinds of source: by content, else by the file name's extension.
enum class CImportKind
{
    Pdf,
    Emf,
    Word,
};

// Why a source could not be read: the message's main text and its content.
struct CImportFailure
{
    QString text;
    QString content;
    bool cancelled = false; // the user stopped it: nothing changes and nothing is said
};

constexpr qint64 kImportMaxEmfBytes = 64 * 1024 * 1024;
// Larger than any printed form (A0 is 1189 mm): a bigger page is refused, not drawn.
constexpr double kImportMaxSideHm = 200000.0;
// The page pictures keep below this many pixels; bigger pages are drawn at a lower resolution.
constexpr double kImportMaxPixels = 40.0e6;
// What the pictures of one import may take together: the template keeps them all in memory.
constexpr qint64 kImportPicturesBudgetBytes = 1024LL * 1024 * 1024;

// Points to hundredths of a millimetre, computed wide and stored as a float.
float ImportPointsToHm(double points)
{
    return float(static_cast<long double>(points) * 2540.0L * 20.0L / 1440.0L);
}

const QString& ImportNoPageText()
{
    static const QString text = QStringLiteral("Nem lehet a dokumentumot a vágólapra másolni!");
    return text;
}

bool ImportHasPrefix(const QString& path, const char* prefix, int length)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.read(length) == QByteArray(prefix, length);
}

bool ImportLooksLikeEmf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(44);
    return head.size() == 44 && head.startsWith(QByteArray("\x01\x00\x00\x00", 4)) && head.mid(40, 4) == " EMF";
}

// True when the first rows of the picture are white (light grey from smoothing counts).
bool ImportRowsBlank(const QImage& image, int rows)
{
    for (int y = 0; y < rows; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qGray(line[x]) < 245)
                return false;
    }
    return true;
}

// The page's picture size at the setting's resolution, lowered for pages that would make a huge
// picture; dpi gets the resolution used.
QSize ImportPagePixels(const QSizeF& points, double& dpi)
{
    const double widthIn = points.width() / 72.0;
    const double heightIn = points.height() / 72.0;
    dpi = std::min(double(PageBackgroundSources::Dpi()), std::sqrt(kImportMaxPixels / (widthIn * heightIn)));
    return QSize(std::max(1, int(std::lround(widthIn * dpi))), std::max(1, int(std::lround(heightIn * dpi))));
}

// The pictures would pass the budget: the file's pages (onlyPage: the one page of the file, from 0,
// chosen; -1 for all), with the pictures the template keeps besides them (heldBytes).
CImportFailure ImportOverBudget(int filePages, int onlyPage, qint64 heldBytes)
{
    const qint64 budgetMb = kImportPicturesBudgetBytes / (1024 * 1024);
    const QString text = onlyPage >= 0 ? QStringLiteral("A PDF fájl %1. oldalából nem készíthető háttér.").arg(onlyPage + 1)
                                 : QString::fromUtf16(pdftext::kBackgroundTooManyPages).arg(filePages);
    if (heldBytes <= 0)
        return {text, QString::fromUtf16(pdftext::kBackgroundOverBudget).arg(budgetMb)};
    return {text, QStringLiteral("A sablon megmaradó háttérképeivel (%1 MB) együtt több mint %2 MB memóriát "
                                 "foglalna.")
                      .arg((heldBytes + 1024 * 1024 - 1) / (1024 * 1024))
                      .arg(budgetMb)};
}

// The bytes a page's picture keeps at most: a colour page is kept at three bytes a pixel, its
// rows padded to four bytes (a grey page takes a third of it).
double ImportMostPictureBytes(const QSize& pixels)
{
    const double stride = double((qint64(pixels.width()) * 24 + 31) / 32 * 4);
    return stride * pixels.height();
}

// The pages first…last of the PDF as pictures, drawn one at a time (on the import's worker: only
// pdf, the atomics and the out-parameters are touched). The template keeps its pictures in memory:
// with the heldBytes of pictures it keeps besides these (onlyPage: the file's page chosen, -1 for all), a
// file whose pictures could pass the budget is refused before any is drawn (each page counted as
// colour, its largest picture) and while they are drawn (their real size); stop, asked after every
// page too, ends the work as cancelled.
bool ImportPdfPages(const IPdfPages& pdf, int first, int last, qint64 heldBytes, int onlyPage,
                    const std::atomic<bool>& stop, std::atomic<int>& percent, std::vector<CImportedPage>& pages,
                    CImportFailure& failure)
{
    const int filePages = pdf.PageCount();
    const auto cancelled = [&] {
        if (!stop)
            return false;
        failure = {{}, {}, true};
        return true;
    };
    double mostBytes = double(heldBytes);
    for (int i = first; i <= last; ++i) {
        if (cancelled())
            return false;
        const QSizeF points = pdf.PagePointSize(i);
        const double widthHm = ImportPointsToHm(points.width());
        const double heightHm = ImportPointsToHm(points.height());
        if (!(widthHm >= 1 && heightHm >= 1)) {
            failure = {QString::fromUtf16(pdftext::kUnreadable),
                       QStringLiteral("A(z) %1. oldal mérete hibás.").arg(i + 1)};
            return false;
        }
        if (widthHm > kImportMaxSideHm || heightHm > kImportMaxSideHm) {
            failure = {QStringLiteral("A forrás %1. oldala túl nagy.").arg(i + 1),
                       QStringLiteral("Egy oldal legfeljebb 2 méter széles és magas lehet.")};
            return false;
        }
        double dpi = 0;
        const QSize pixels = ImportPagePixels(points, dpi);
        mostBytes += ImportMostPictureBytes(pixels);
    }
    if (mostBytes > double(kImportPicturesBudgetBytes)) {
        failure = ImportOverBudget(filePages, onlyPage, heldBytes);
        return false;
    }
    qint64 keptBytes = heldBytes;
    for (int i = first; i <= last; ++i) {
        if (cancelled())
            return false;
        percent = 100 * (i - first) / (last - first + 1);
        const QSizeF points = pdf.PagePointSize(i);
        const double widthHm = ImportPointsToHm(points.width());
        const double heightHm = ImportPointsToHm(points.height());
        double dpi = 0;
        const QSize pixels = ImportPagePixels(points, dpi);
        QImage image = pdf.Render(i, pixels);
        if (cancelled())
            return false;
        if (image.isNull()) {
            const QString why = pdf.RenderFailure();
            failure = {QString::fromUtf16(pdftext::kUnreadable),
                       !why.isEmpty() ? why : QStringLiteral("A(z) %1. oldal nem rajzolható meg.").arg(i + 1)};
            return false;
        }
        // On white, whatever background the reader leaves.
        QImage page0(image.size(), QImage::Format_RGB32);
        page0.fill(Qt::white);
        {
            QPainter painter(&page0);
            painter.drawImage(0, 0, image);
        }
        image = QImage();
        CImportedPage page;
        page.paperWidth = float(widthHm);
        page.paperHeight = float(heightHm);
        // The page picture stands at the top margin: it starts at the first text, and the blank
        // band above it is cut off. Anything drawn in that band keeps the whole page (margin 0).
        const double top = pdf.FirstTextTop(i);
        const int cut = top > 0 ? std::min(page0.height() - 1, int(std::floor(top / 72.0 * dpi))) : 0;
        double pictureHeightHm = heightHm;
        if (cut > 0 && ImportRowsBlank(page0, cut)) {
            page.topMargin = float(cut / dpi * 2540.0);
            pictureHeightHm = heightHm - page.topMargin;
            page0 = page0.copy(0, cut, page0.width(), page0.height() - cut);
        }
        page.picture =
            MakeImageEmf(page0, QSize(int(std::lround(widthHm)), std::max(1, int(std::lround(pictureHeightHm)))));
        if (page.picture.isEmpty()) {
            failure = {QString::fromUtf16(pdftext::kUnreadable),
                       QStringLiteral("A(z) %1. oldal képe nem készíthető el.").arg(i + 1)};
            return false;
        }
        keptBytes += page.picture.size();
        if (keptBytes > kImportPicturesBudgetBytes) {
            failure = ImportOverBudget(filePages, onlyPage, heldBytes);
            return false;
        }
        pages.push_back(std::move(page));
    }
    // Mégse while the last page was drawn: nothing is taken.
    return !cancelled();
}

// The pages of a PDF; onlyPage >= 0 reads only that page (the ones before are counted). The file is
// prepared behind the PDF view's progress window and its pages drawn on a worker behind one of
// their own, so that the window answers and "Mégse" stops either (nothing changes, nothing is
// said). remark gets what the pages lack (pages of the file left out, form fields not drawn).
// heldBytes: the pictures the template keeps besides these, within the pictures' budget with them.
bool ImportPdf(const QString& path, int onlyPage, qint64 heldBytes, std::vector<CImportedPage>& pages,
               CImportFailure& failure, QString& remark)
{
    const PageBackgroundSources::PdfRasterizer& rasterizer = PageBackgroundSources::GetPdfRasterizer();
    if (!rasterizer) {
        failure = {QStringLiteral("CreateInstance failed."),
                   QStringLiteral("A PDF fájlok olvasása ebben a telepítésben nem érhető el.")};
        return false;
    }
    QString error;
    std::unique_ptr<IPdfPages> pdf = rasterizer(path, error);
    if (!pdf) {
        // No reason: the user stopped the preparation.
        failure = {QString::fromUtf16(pdftext::kUnreadable), error, error.isEmpty()};
        return false;
    }
    const int count = pdf->PageCount();
    if (count <= 0) {
        failure = {ImportNoPageText(), {}};
        return false;
    }
    // One page is the file's page of that number: the pages the file could not show are not among
    // the drawn ones, so the ones after them sit that many places earlier.
    int drawnPage = onlyPage;
    if (onlyPage >= 0) {
        const std::vector<int> unreadable = pdf->UnreadablePages();
        if (onlyPage >= count + int(unreadable.size())) {
            failure = {QStringLiteral("A forrásnak nincs %1. oldala; a háttér nem változott.").arg(onlyPage + 1), {}};
            return false;
        }
        if (std::find(unreadable.begin(), unreadable.end(), onlyPage + 1) != unreadable.end()) {
            failure = {QString::fromUtf16(pdftext::kBackgroundPageUnreadable).arg(onlyPage + 1), {}};
            return false;
        }
        drawnPage -= int(std::count_if(unreadable.begin(), unreadable.end(),
                                       [onlyPage](int page) { return page < onlyPage + 1; }));
        if (drawnPage >= count) {
            failure = {QStringLiteral("A forrásnak nincs %1. oldala; a háttér nem változott.").arg(onlyPage + 1), {}};
            return false;
        }
    }
    // The pages are drawn on the progress window's worker. The reader draws each page in a process
    // of its own: Mégse kills it, so the worker ends at once and nothing of the drawing outlives
    // this call (nor the program, which ends only once the window's loop has returned).
    const int first = drawnPage >= 0 ? drawnPage : 0;
    const int last = drawnPage >= 0 ? drawnPage : count - 1;
    std::atomic<bool> stop{false};
    std::atomic<int> percent{0};
    std::vector<CImportedPage> drawn;
    CImportFailure why;
    bool read = false;
    QWidget* owner = qobject_cast<QApplication*>(QCoreApplication::instance()) ? QApplication::activeWindow() : nullptr;
    RunAnswering(
        owner, QString::fromUtf16(pdftext::kPreparingBackgrounds), QStringLiteral("PdfBackgroundProgress"), percent,
        [&stop, &pdf] {
            stop = true;
            pdf->StopDrawing();
        },
        [&] {
            read = ImportPdfPages(*pdf, first, last, heldBytes, onlyPage, stop, percent, drawn, why);
            pdf->EndDrawing();
        });
    // Mégse pressed as the work ended counts as well: the template stays as it was.
    if (stop) {
        failure = {{}, {}, true};
        return false;
    }
    if (!read) {
        failure = why;
        if (failure.text.isEmpty() && !failure.cancelled)
            failure = {QString::fromUtf16(pdftext::kUnreadable), {}};
        return false;
    }
    pages = std::move(drawn);
    // The one page taken is the one chosen: the pages left out elsewhere in the file do not matter,
    // the rest of the remark (form fields not drawn) does.
    QStringList lines = pdf->Remark().split(u'\n', Qt::SkipEmptyParts);
    if (onlyPage >= 0)
        lines.removeAll(pdf->PagesNotShownRemark());
    remark = lines.join(u'\n');
    return true;
}

// A metafile is one page as it is; its paper is its frame.
bool ImportEmf(const QString& path, int onlyPage, std::vector<CImportedPage>& pages, CImportFailure& failure)
{
    const CImportFailure bad{QStringLiteral("Az EMF fájl hibás vagy nem olvasható."), {}};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kImportMaxEmfBytes) {
        failure = bad;
        return false;
    }
    const QByteArray bytes = file.readAll();
    QSize frame;
    if (!CheckEmfHeader(bytes, &frame)) {
        failure = bad;
        return false;
    }
    if (frame.width() > kImportMaxSideHm || frame.height() > kImportMaxSideHm) {
        failure = {QStringLiteral("A forrás 1. oldala túl nagy."),
                   QStringLiteral("Egy oldal legfeljebb 2 méter széles és magas lehet.")};
        return false;
    }
    if (onlyPage > 0) {
        failure = {QStringLiteral("A forrásnak nincs %1. oldala; a háttér nem változott.").arg(onlyPage + 1), {}};
        return false;
    }
    CImportedPage page;
    page.paperWidth = float(frame.width());
    page.paperHeight = float(frame.height());
    page.picture = bytes;
    pages.push_back(std::move(page));
    return true;
}

// A word processor's document through the converter into a temporary folder, removed on every
// path; the header and footer only where the options keep them.
bool ImportWord(const QString& path, int onlyPage, qint64 heldBytes, const CImportOptions& options,
                std::vector<CImportedPage>& pages, CImportFailure& failure, QString& remark)
{
    const PageBackgroundSources::WordToPdfConverter& converter = PageBackgroundSources::GetWordToPdfConverter();
    if (!converter) {
        failure = {QStringLiteral("CreateInstance failed."),
                   QStringLiteral("Word-dokumentumhoz LibreOffice kell; PDF vagy EMF fájl választható.")};
        return false;
    }
    QTemporaryDir folder;
    if (!folder.isValid()) {
        failure = {QStringLiteral("CreateInstance failed."), folder.errorString()};
        return false;
    }
    WordConversionControl control;
    control.header = options.header;
    control.footer = options.footer;
    std::unique_ptr<QProgressDialog> progress;
    if (platform::AppServices() && qobject_cast<QApplication*>(QCoreApplication::instance())) {
        progress = std::make_unique<QProgressDialog>(QStringLiteral("A dokumentum átalakítása PDF-fé..."),
                                                     QStringLiteral("Mégse"), 0, 0);
        progress->setWindowModality(Qt::ApplicationModal);
        progress->setMinimumDuration(700);
        // The first value starts the dialog's clock: it shows once the conversion lasts 0.7 s.
        progress->setValue(0);
        QProgressDialog* shown = progress.get();
        // Asked every 50 ms while the converter works on this thread: the events of the time
        // are handled here, so the window repaints, the wait cursor and the progress dialog
        // show and its Mégse is seen. Until the (modal) dialog shows, the user's input waits.
        control.cancelled = [shown]() {
            QCoreApplication::processEvents(shown->isVisible() ? QEventLoop::AllEvents
                                                               : QEventLoop::ExcludeUserInputEvents);
            return shown->wasCanceled();
        };
    }
    QString pdfPath = folder.path();
    QString error;
    const bool converted = converter(path, pdfPath, error, control);
    const bool cancelled = progress && progress->wasCanceled();
    progress.reset();
    if (!converted) {
        failure = {QStringLiteral("A Word-dokumentum nem alakítható PDF-fé."), error, cancelled};
        return false;
    }
    // Only a file inside our folder is read.
    const QString inside = QFileInfo(pdfPath).canonicalFilePath();
    if (inside.isEmpty() || !inside.startsWith(QFileInfo(folder.path()).canonicalFilePath() + u'/')) {
        failure = {QStringLiteral("A Word-dokumentum nem alakítható PDF-fé."), {}};
        return false;
    }
    return ImportPdf(inside, onlyPage, heldBytes, pages, failure, remark);
}

CImportKind ImportKindOf(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (ImportHasPrefix(path, "%PDF-", 5) || suffix == u"pdf")
        return CImportKind::Pdf;
    if (ImportLooksLikeEmf(path) || suffix == u"emf")
        return CImportKind::Emf;
    return CImportKind::Word;
}

// Reads the source by its content (PDF, metafile), else by the converter. heldBytes: the pictures
// the template keeps besides the ones read (the pictures' budget counts them too).
bool ImportSource(const QString& path, int onlyPage, qint64 heldBytes, const CImportOptions& options,
                  std::vector<CImportedPage>& pages, CImportFailure& failure, QString& remark)
{
    const QFileInfo info(path);
    if (!info.isFile()) {
        failure = {QStringLiteral("A fájl nem található."), path};
        return false;
    }
    if (info.size() == 0) {
        failure = {ImportNoPageText(), {}};
        return false;
    }
    switch (ImportKindOf(path)) {
    case CImportKind::Pdf:
        return ImportPdf(path, onlyPage, heldBytes, pages, failure, remark);
    case CImportKind::Emf:
        return ImportEmf(path, onlyPage, pages, failure);
    case CImportKind::Word:
        break;
    }
    return ImportWord(path, onlyPage, heldBytes, options, pages, failure, remark);
}

// The bytes of the pictures (page, header and footer) the template's pages hold, but those of the
// page replaced (-1: none).
qint64 ImportHeldBytes(const CKvrEditorDoc& doc, int replacedPage)
{
    const PageBackgrounds* replaced = replacedPage >= 0 && replacedPage < int(doc.m_DesignerPages.size())
                                          ? doc.m_DesignerPages[size_t(replacedPage)]->m_pBackgrounds
                                          : nullptr;
    qint64 bytes = 0;
    for (const auto& record : doc.m_PageBackgrounds) {
        if (!record || record.get() == replaced)
            continue;
        for (const QByteArray& picture : record->m_Meta)
            bytes += picture.size();
    }
    return bytes;
}

// Tells the user, once the pages are taken, what they lack (the PDF's remark: pages of the file
// that could not be read, form fields not drawn). The pages that did show are taken in their
// order, so a page left out moves the later ones up: said too.
void ImportTellRemark(const QString& source, const QString& remark)
{
    if (remark.isEmpty())
        return;
    TracePrint(u"Background pages from %s lack: %s", source, remark);
    platform::IAppServices* services = platform::AppServices();
    if (!services)
        return;
    platform::TaskDialogParams params;
    params.title = services->DisplayName();
    params.mainInstruction = QString::fromUtf16(pdftext::kBackgroundIncomplete);
    params.content = remark + QStringLiteral("\n\n") + QString::fromUtf16(pdftext::kBackgroundPagesInOrder);
    params.commonButtons = platform::TDCBF_CLOSE_BUTTON;
    params.icon = platform::TD_WARNING_ICON;
    services->TaskDialog(params);
}

// The status bar's text while the template page of the number (from 1) takes its picture.
QString ImportPageStatus(int page) { return QStringLiteral("Page: %1").arg(page); }

// The page numbers (from 1, in a row) in a Hungarian list: "3.", "3. és 4.", "3., 4. és 5.", and
// a longer row as its ends, "3–9.".
QString ImportPageList(const std::vector<int>& pages)
{
    if (pages.size() > 3)
        return QStringLiteral("%1–%2.").arg(pages.front()).arg(pages.back());
    QString list;
    for (size_t i = 0; i < pages.size(); ++i) {
        if (i > 0)
            list += i + 1 == pages.size() ? QStringLiteral(" és ") : QStringLiteral(", ");
        list += QStringLiteral("%1.").arg(pages[i]);
    }
    return list;
}

// Asked before the template pages beyond the source's kept ones go together with the controls on
// them. True when they may go: "Igen", or no control on any of them (an empty page holds nothing
// of the user's work, so nothing is asked). "Nem" (the default) and closing the question keep the
// form as it is. The source's remark (pages of the file left out) tells why it is short.
bool ImportMayDropPages(const CKvrEditorDoc& doc, size_t kept, const QString& remark)
{
    std::vector<int> going;
    QStringList fields;
    for (size_t i = kept; i < doc.m_DesignerPages.size(); ++i) {
        going.push_back(int(i) + 1);
        if (const int count = doc.m_DesignerPages[i]->GetControlCount(); count > 0)
            fields << QStringLiteral("%1. oldal (%2 db)").arg(i + 1).arg(count);
    }
    if (fields.isEmpty())
        return true;
    const QString name = !doc.m_strFullTitle.isEmpty() ? doc.m_strFullTitle : doc.GetTitle();
    platform::TaskDialogParams params;
    params.mainInstruction = QStringLiteral("A(z) '%1' nyomtatvány %2 oldala a %3 lévő mezőkkel együtt törlődik. "
                                            "Folytatja?")
                                 .arg(name, ImportPageList(going),
                                      going.size() == 1 ? QStringLiteral("rajta") : QStringLiteral("rajtuk"));
    params.content = QStringLiteral("Az új háttér %1 oldalas, a nyomtatvány %2 oldalas. Törlődő mezők: %3.\n"
                                    "A „Nem” választásával a nyomtatvány nem változik.")
                         .arg(kept)
                         .arg(doc.m_DesignerPages.size())
                         .arg(fields.join(QStringLiteral(", ")));
    if (!remark.isEmpty())
        params.content += QStringLiteral("\n\n") + remark;
    params.icon = platform::TD_WARNING_ICON;
    params.commonButtons = platform::TDCBF_YES_BUTTON | platform::TDCBF_NO_BUTTON;
    params.defaultButton = platform::IDNO;
    return platform::ShowTaskDialog(std::move(params), {platform::IDNO, false}).button == platform::IDYES;
}

// The geometry and pictures of one imported page given to a template page. The page picture
// holds whatever header and footer the source kept, so their slots are emptied.
void ImportApply(CDocPageSettings* page, const CImportedPage& source)
{
    page->m_fPaperWidth = source.paperWidth;
    page->m_fPaperHeight = source.paperHeight;
    page->m_nOrientation = source.paperWidth > source.paperHeight ? 2 : 1;
    page->m_fLeftMargin = 0;
    page->m_fRightMargin = 0;
    page->m_fBottomMargin = 0;
    page->m_fTopMargin = source.topMargin;
    page->m_fHeaderHorPos = 0;
    page->m_fHeaderVertPos = 0;
    page->m_fFooterHorPos = 0;
    page->m_fFooterVertPos = source.paperHeight;
    page->m_bTemplate = true;
    if (PageBackgrounds* record = page->m_pBackgrounds) {
        record->SetMeta(PageBackgrounds::kPage, source.picture);
        record->SetMeta(PageBackgrounds::kHeader, {});
        record->SetMeta(PageBackgrounds::kFooter, {});
        record->DropCaches();
    }
}

CKvrEditorDoc::BackgroundOptionsAsker& ImportOptionsAsker()
{
    static CKvrEditorDoc::BackgroundOptionsAsker asker;
    return asker;
}

const QString& ImportFilter()
{
    // The word-document filter of the open dialog, with the PDF and metafile sources.
    static const QString filter = QStringLiteral(
        "Word dokumentum (*.docx)|*.docx|Word 97-2003-as dokumentum (*.doc)|*.doc|PDF fájl (*.pdf)|*.pdf|"
        "Windows metafájl (*.emf)|*.emf|Minden Fájl (*.*)|*.*||");
    return filter;
}

} // namespace

void CKvrEditorDoc::SetBackgroundOptionsAsker(BackgroundOptionsAsker asker) { ImportOptionsAsker() = std::move(asker); }

// The source file and the options; empty when cancelled.
static QString ImportChooseSource(CImportOptions& options)
{
    IFormDocShell* shell = FormDocShell();
    const QString path = shell ? shell->GetOpenFileName(QStringLiteral("Megnyitás"), {}, ImportFilter()) : QString();
    if (path.isEmpty())
        return {};
    bool header = true;
    bool body = true;
    bool footer = true;
    if (const auto& asker = ImportOptionsAsker()) {
        if (!asker(header, body, footer))
            return {};
    } else {
        CPicturesFromDocDlg dialog;
        // A PDF or a metafile is taken as it is: it has no header or footer of its own to leave out.
        dialog.EnableHeaderFooter(ImportKindOf(path) == CImportKind::Word);
        if (dialog.exec() != QDialog::Accepted)
            return {};
        header = dialog.m_bHeader;
        footer = dialog.m_bFooter;
    }
    options.header = header;
    options.footer = footer;
    return path;
}

bool CKvrEditorDoc::OnNewDocument()
{
    CTraceScope scope(u"CKvrEditorDoc::OnNewDocument");
    CImportOptions options;
    const QString source = ImportChooseSource(options);
    if (source.isEmpty())
        return false;
    platform::IAppServices* services = platform::AppServices();
    if (services)
        services->SetWaitCursor(true);
    std::vector<CImportedPage> imported;
    CImportFailure failure;
    QString remark;
    // The pages are added to what the template holds.
    const bool read = ImportSource(source, -1, ImportHeldBytes(*this, -1), options, imported, failure, remark);
    if (services)
        services->SetWaitCursor(false);
    if (!read) {
        if (!failure.cancelled)
            ReportError(true, failure.text, failure.content);
        return false;
    }

    for (size_t i = 0; i < imported.size(); ++i) {
        if (services)
            services->SetStatusText(ImportPageStatus(int(m_DesignerPages.size()) + 1));
        auto record = std::make_unique<PageBackgrounds>();
        auto* page = new CDocPageSettings(int(i), this, record.get());
        ImportApply(page, imported[i]);
        AddDesignerPage(page, std::move(record));
    }
    // The document pages, the node tree and the page bar follow the new template pages.
    m_nCurrentPage = 0;
    ResetToDefault(GetFirstPageWindow());
    SetModifiedFlag(true);

    // A form file already at the derived path is not taken over: saving asks for the place.
    const QFileInfo info(source);
    const QString target = info.absolutePath() + u'/' + info.completeBaseName() + QStringLiteral(".vyx");
    if (!QFileInfo::exists(target))
        SetPathName(target, true);
    SetTitle(info.completeBaseName());
    ImportTellRemark(source, remark);

    if (services)
        services->PostToMainThread(platform::RegisterNamedMessage(QStringLiteral("RM_POSTCOMMAND")),
                                   std::uintptr_t(kCmdPageBase), 0);
    return true;
}

bool CKvrEditorDoc::ChangeBkgnd(int pageIndex)
{
    CTraceScope scope(u"CKvrEditorDoc::ChangeBkgnd");
    IPageWindow* window = GetFirstPageWindow();
    auto* pageDlg = dynamic_cast<CKvrEditorPageDlg*>(window);
    if (window)
        window->EndEdit(false);
    if (pageDlg) {
        if (pageDlg->Hooks().clearSelection)
            pageDlg->Hooks().clearSelection();
        if (pageDlg->m_bShowTabOrder)
            pageDlg->OnButtonTabOrder();
    }
    if (pageIndex >= int(m_DesignerPages.size()))
        return false;

    CImportOptions options;
    const QString source = ImportChooseSource(options);
    if (source.isEmpty())
        return false;
    platform::IAppServices* services = platform::AppServices();
    if (services)
        services->SetWaitCursor(true);
    std::vector<CImportedPage> imported;
    CImportFailure failure;
    QString remark;
    // One page's pictures go for the new one, the others stay; all pages' go for the new pages.
    const qint64 held = pageIndex >= 0 ? ImportHeldBytes(*this, pageIndex) : 0;
    const bool read = ImportSource(source, pageIndex, held, options, imported, failure, remark);
    if (services)
        services->SetWaitCursor(false);
    if (!read || imported.empty()) {
        // A cancelled conversion keeps the old background without a word.
        if (!failure.cancelled)
            ReportError(true, read ? ImportNoPageText() : failure.text, read ? QString() : failure.content);
        return false;
    }

    // A shorter source takes template pages away: asked first when they hold controls.
    if (pageIndex < 0 && !ImportMayDropPages(*this, imported.size(), remark))
        return false;

    auto* navigator = dynamic_cast<IFormPageNavigator*>(window);
    const int shown = navigator ? navigator->CurrentPageIndex() : m_nCurrentPage;
    bool pagesChanged = false;
    if (pageIndex >= 0) {
        CDocPageSettings* page = m_DesignerPages[size_t(pageIndex)];
        if (!page->m_pBackgrounds)
            page->m_pBackgrounds = NewBackgrounds();
        ImportApply(page, imported.front());
    } else {
        for (size_t i = 0; i < imported.size(); ++i) {
            if (services)
                services->SetStatusText(ImportPageStatus(int(i) + 1));
            if (i < m_DesignerPages.size()) {
                CDocPageSettings* page = m_DesignerPages[i];
                if (!page->m_pBackgrounds)
                    page->m_pBackgrounds = NewBackgrounds();
                ImportApply(page, imported[i]);
                continue;
            }
            auto record = std::make_unique<PageBackgrounds>();
            auto* page = new CDocPageSettings(int(i), this, record.get());
            ImportApply(page, imported[i]);
            AddDesignerPage(page, std::move(record));
            pagesChanged = true;
        }
        // A shorter source leaves fewer template pages.
        if (m_DesignerPages.size() > imported.size()) {
            if (navigator) {
                navigator->PagesAboutToChange();
                navigator->ForgetCurrentPage();
            }
            while (m_DesignerPages.size() > imported.size()) {
                CDocPageSettings* page = m_DesignerPages.back();
                m_DesignerPages.pop_back();
                if (page->m_pParent) {
                    page->m_pParent->RemoveChild(page);
                    page->m_pParent = nullptr;
                }
                PageBackgrounds* record = page->m_pBackgrounds;
                delete page;
                const auto owned = std::find_if(m_PageBackgrounds.begin(), m_PageBackgrounds.end(),
                                                [record](const auto& r) { return r.get() == record; });
                if (owned != m_PageBackgrounds.end()) {
                    (*owned)->Free();
                    m_PageBackgrounds.erase(owned);
                }
            }
            pagesChanged = true;
        }
    }
    if (pagesChanged) {
        // The document pages and the node tree follow the template pages.
        ResetToDefault(window);
    }
    SetModifiedFlag(true);
    const int count = int(m_DesignerPages.size());
    const int index = shown >= 0 && shown < count ? shown : 0;
    m_nCurrentPage = index;
    ResetOutlookBar(index);
    if (pageDlg)
        pageDlg->ChangePage(index, true, true);
    else if (navigator)
        navigator->ShowPage(index);
    ImportTellRemark(source, remark);
    return true;
}

void CKvrEditorDoc::OnEditChangeBkgnd() { ChangeBkgnd(-1); }

void CKvrEditorDoc::OnEditChangeSelectedPage()
{
    auto* navigator = dynamic_cast<IFormPageNavigator*>(GetFirstPageWindow());
    const int index = navigator ? navigator->CurrentPageIndex() : m_nCurrentPage;
    if (index < 0 || index >= int(m_DesignerPages.size()))
        return;
    ChangeBkgnd(index);
}
