#include "blockdocs/BlockPrinting.h"

#include "blockdocs/BlockPageDlg.h"
#include "blockdocs/BlockPageWindow.h"
#include "blockdocs/BlockTreeDoc.h"
#include "core/HungarianChars.h"
#include "core/Trace.h"
#include "document/FormDocShell.h"
#include "platform/AppServices.h"
#include "widgets/CBaseFrame.h"
#include "widgets/CPrintInfoEx.h"
#include "widgets/RtfCodec.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace {

// The paper when the document gives none: A4 in 0.01 mm.
constexpr double kPrintA4Width = 21000;
constexpr double kPrintA4Height = 29700;
constexpr int kTwipsPerInch = 1440;

// The rich texts are laid out as on the screen at 96 dpi (15 twips a pixel) and scaled to the
// printer, so that the lines break where the page window broke them.
const QImage& PrintLayoutDevice()
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        image.setDotsPerMeterX(3780);
        image.setDotsPerMeterY(3780);
        return image;
    }();
    return device;
}

// A rectangle in twips from the sheet's corner.
struct PrintTwipsRect
{
    int left = 0, top = 0, right = 0, bottom = 0;
};

// Takes the hidden runs (the block and field markers) out of the text: drawn invisibly they would
// still be in the printed file's text. On the screen they take no room, so the lines break alike.
void RemoveHiddenRuns(QTextDocument& doc)
{
    std::vector<std::pair<int, int>> runs;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid() && fragment.charFormat().boolProperty(rtf::HiddenProperty))
                runs.emplace_back(fragment.position(), fragment.length());
        }
    QTextCursor cursor(&doc);
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        cursor.setPosition(run->first);
        cursor.setPosition(run->first + run->second, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
}

// Lays page RTF out for printing at the rectangle's width (pixels of 96 dpi), the markers taken
// out; false when the text is no RTF.
bool PrintLayOut(QTextDocument& doc, const QString& rtf, const PrintTwipsRect& rect)
{
    if (rtf.isEmpty() || rect.right <= rect.left)
        return false;
    doc.documentLayout()->setPaintDevice(const_cast<QImage*>(&PrintLayoutDevice()));
    doc.setDocumentMargin(0);
    if (!CRtfReader::Read(WideToLatin2(rtf), doc))
        return false;
    RemoveHiddenRuns(doc);
    doc.setTextWidth(double(rect.right - rect.left) / rtf::TwipsPerPixel);
    return true;
}

// Draws the lines of the laid-out text whose tops lie from fromY to toY (its own pixels) at the
// rectangle's top-left corner: the slice of one sheet. Every line is drawn on one sheet only, so
// the printed file's text holds each line once. The text layout draws, besides the lines inside
// its clip, the line just above it in the same paragraph (clipped away, yet in the file's text),
// and a line may reach below the next line's top: the paragraphs that begin above the slice are
// kept out of the document's drawing and their lines inside the slice drawn one by one.
void PrintDocInto(QPainter& painter, const QPrinter& printer, QTextDocument& doc, const PrintTwipsRect& rect,
                  double fromY, double toY)
{
    if (toY <= fromY)
        return;
    // Line tops are the sheet breaks themselves: a line belongs to the slice its top starts.
    constexpr double kSlack = 0.25;
    const double width = double(rect.right - rect.left) / rtf::TwipsPerPixel;
    const double toDeviceX = double(printer.logicalDpiX()) / kTwipsPerInch;
    const double toDeviceY = double(printer.logicalDpiY()) / kTwipsPerInch;
    painter.save();
    painter.translate(rect.left * toDeviceX, rect.top * toDeviceY);
    painter.scale(toDeviceX * rtf::TwipsPerPixel, toDeviceY * rtf::TwipsPerPixel);
    painter.translate(0, -fromY);

    // The paragraphs that begin above the slice, their lines in it first (the file's text keeps
    // the order of drawing), then the rest of the slice.
    std::vector<QTextBlock> above;
    if (fromY > kSlack) {
        (void)doc.documentLayout()->documentSize(); // every paragraph laid out
        for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
            const QTextLayout* layout = block.layout();
            const double first = layout && layout->lineCount() > 0 ? layout->lineAt(0).y() : 0;
            const double top = layout ? layout->position().y() + first : 0;
            if (top >= fromY - kSlack)
                break;
            if (block.isVisible())
                above.push_back(block);
        }
    }
    if (!above.empty()) {
        painter.save();
        painter.setClipRect(QRectF(0, fromY, width, toY - fromY));
        painter.setPen(QAbstractTextDocumentLayout::PaintContext().palette.color(QPalette::Text));
        for (QTextBlock& block : above) {
            const QTextLayout* layout = block.layout();
            for (int k = 0; layout && k < layout->lineCount(); ++k) {
                const QTextLine line = layout->lineAt(k);
                const double top = layout->position().y() + line.y();
                if (top >= fromY - kSlack && top < toY - kSlack)
                    line.draw(&painter, layout->position());
            }
            block.setVisible(false);
        }
        painter.restore();
    }
    // Lines that only touch the slice's edges belong to the sheet before or after.
    doc.drawContents(&painter, QRectF(0, fromY + kSlack, width, std::max(0.0, toY - fromY - 2 * kSlack)));
    for (QTextBlock& block : above)
        block.setVisible(true);
    painter.restore();
}

// Formats page RTF into a rectangle of the printer page: laid out at the rectangle's width,
// what does not fit below it is cut off.
void PrintRtfInto(QPainter& painter, const QPrinter& printer, const QString& rtf, const PrintTwipsRect& rect)
{
    if (rect.bottom <= rect.top)
        return;
    QTextDocument doc;
    if (!PrintLayOut(doc, rtf, rect))
        return;
    PrintDocInto(painter, printer, doc, rect, 0, double(rect.bottom - rect.top) / rtf::TwipsPerPixel);
}

void PrintShowMessage(const QString& text)
{
    platform::ShowMessageBox(text, platform::TDCBF_OK_BUTTON, platform::TD_ERROR_ICON);
}

} // namespace

namespace blockprint
{

int HimetricToTwips(double hundredthsMm)
{
    return int(std::lround(hundredthsMm * kTwipsPerInch / 2540.0));
}

std::vector<int> JobPages(const std::vector<std::pair<int, int>>& ranges, int pageCount, int copies, bool collate,
                          bool duplex)
{
    // Every uncollated page of a duplex job gets a sheet of its own.
    if (!collate)
        return PrintSequence(ranges, pageCount, copies, false, duplex, true);
    // Collated: each copy prints the ranges in order, and in a duplex job a range of an odd
    // number of pages ends with a blank back, so the next range starts on a sheet of its own.
    std::vector<int> sequence;
    for (int copy = 0; copy < std::max(1, copies); ++copy)
        for (const auto& range : ranges) {
            const std::vector<int> pages = PrintSequence({range}, pageCount, 1, true, duplex, true);
            sequence.insert(sequence.end(), pages.begin(), pages.end());
        }
    return sequence;
}

CBlockDocPrinter::CBlockDocPrinter(IBlockPageWindow& page, QWidget* view) : m_page(page), m_view(view)
{
    m_caption = [](const QString& text) {
        if (IFormDocShell* shell = FormDocShell())
            shell->SetMainCaption(text);
    };
}

bool CBlockDocPrinter::RunDialog(QDialog& dialog)
{
    return m_runDialog ? m_runDialog(dialog) : dialog.exec() == QDialog::Accepted;
}

QString CBlockDocPrinter::CaptionText() const
{
    const CBlockTreeDoc* doc = m_page.Document();
    const int sheet = BlockFirstSheetOf(m_page, m_page.CurPage());
    return QStringLiteral("%1. oldal - %2").arg(sheet > 0 ? sheet : m_page.CurPage() + 1).arg(doc ? doc->GetTitle() : QString());
}

void CBlockDocPrinter::PreparePrintInfo(CPrintInfoEx& info)
{
    // The dialog's pages are sheets: a page of a block taller than the text area takes several.
    const int count = BlockSheetTotal(m_page);
    info.SetMinPage(1);
    info.SetMaxPage(count);
    info.m_nCurPage = std::max(1, BlockFirstSheetOf(m_page, m_page.CurPage()));
    info.m_bCurrentPageMode = false;
    info.m_bPageRangeMode = false;
    info.m_pageRanges.clear();

    // The sheet is the document's paper; positions count from its corner.
    double width = kPrintA4Width;
    double height = kPrintA4Height;
    if (const CBlockTreeDoc* doc = m_page.Document(); doc && (doc->m_PaperWidth > 0 || doc->m_PaperHeight > 0)) {
        width = doc->m_PaperWidth;
        height = doc->m_PaperHeight;
    }
    QPrinter& printer = info.Printer();
    if (width > 0 && height > 0) {
        const QPageSize size(QSizeF(width / 100.0, height / 100.0), QPageSize::Millimeter);
        printer.setPageLayout(QPageLayout(size, width > height ? QPageLayout::Landscape : QPageLayout::Portrait,
                                          QMarginsF(0, 0, 0, 0)));
    }
    printer.setFullPage(true);
    printer.setFromTo(0, 0);
    printer.setPrintRange(QPrinter::AllPages);
}

bool CBlockDocPrinter::OnPreparePrinting(CPrintInfoEx& info)
{
    CTraceScope scope(u"CBlockDocPrinter::OnPreparePrinting");
    PreparePrintInfo(info);
    if (info.m_bPreview)
        return true;
    if (info.GetMaxPage() < 1)
        return false;
    QPrintDialog& dialog = info.Dialog();
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, true);
    dialog.setMinMax(1, info.GetMaxPage());
    if (!RunDialog(dialog))
        return false;
    QPrinter& printer = info.Printer();
    info.m_bPageRangeMode = printer.printRange() == QPrinter::PageRange;
    info.m_bCurrentPageMode = printer.printRange() == QPrinter::CurrentPage;
    if (info.m_bPageRangeMode)
        info.m_pageRanges = printer.pageRanges();
    if (info.m_bCurrentPageMode) {
        info.SetMinPage(info.m_nCurPage);
        info.SetMaxPage(info.m_nCurPage);
    }
    return true;
}

void CBlockDocPrinter::OnBeginPrinting()
{
    if (m_page.PageCount() > 0)
        m_page.ChangePage(m_page.CurPage(), false);
}

std::vector<int> CBlockDocPrinter::JobSequence(CPrintInfoEx& info) const
{
    const int count = BlockSheetTotal(m_page);
    std::vector<std::pair<int, int>> ranges;
    if (info.m_bCurrentPageMode) {
        ranges.emplace_back(info.m_nCurPage, info.m_nCurPage);
    } else if (info.m_bPageRangeMode) {
        for (const QPageRanges::Range& range : info.m_pageRanges.toRangeList())
            ranges.emplace_back(range.from, range.to);
    } else {
        ranges.emplace_back(info.GetMinPage(), info.GetMaxPage());
    }
    const QPrinter& printer = info.Printer();
    return JobPages(ranges, count, printer.copyCount(), printer.collateCopies(),
                    printer.duplex() != QPrinter::DuplexNone);
}

void CBlockDocPrinter::OnPrint(QPainter& painter, QPrinter& printer, int pageNumber)
{
    // The sheet's page and its place on it.
    int slice = 0;
    const CBlockPageData* page = m_page.PageAt(BlockPageOfSheet(m_page, pageNumber, &slice));
    if (!page)
        throw std::invalid_argument("OnPrint: the page window has no such page");
    const int sheets = std::max(1, page->m_nSheets);
    const bool lastSheet = slice == sheets - 1;
    const CBlockTreeDoc* doc = m_page.Document();
    double paperWidth = kPrintA4Width;
    double paperHeight = kPrintA4Height;
    double leftMargin = 0, topMargin = 0, rightMargin = 0, bottomMargin = 0;
    bool numbering = false;
    if (doc) {
        if (doc->m_PaperWidth > 0 || doc->m_PaperHeight > 0) {
            paperWidth = doc->m_PaperWidth;
            paperHeight = doc->m_PaperHeight;
        }
        leftMargin = doc->m_LeftMargin;
        topMargin = doc->m_TopMargin;
        rightMargin = doc->m_RightMargin;
        bottomMargin = doc->m_BottomMargin;
        numbering = doc->m_bPageNumbering != 0;
    }
    // The text area in twips from the sheet's corner.
    PrintTwipsRect text;
    text.left = HimetricToTwips(std::round(leftMargin));
    text.top = HimetricToTwips(std::round(topMargin));
    text.right = text.left + HimetricToTwips(std::round(paperWidth - leftMargin - rightMargin));
    text.bottom = text.top + HimetricToTwips(std::round(paperHeight - topMargin - bottomMargin));

    if (sheets == 1) {
        PrintRtfInto(painter, printer, page->m_strBody, text);
    } else {
        // A block taller than the text area: the sheet's slice of the body, cut at line
        // boundaries as the page window counted its sheets (its text area, the footnotes kept
        // free below the last slice).
        QTextDocument body;
        if (PrintLayOut(body, page->m_strBody, text)) {
            const CBlockPageGeometry geometry = ComputeBlockPageGeometry(
                paperWidth, paperHeight, leftMargin, topMargin, rightMargin, bottomMargin, 96, 96);
            const double reserve = double(HimetricToTwips(page->m_FootnoteSize.height())) / rtf::TwipsPerPixel;
            std::vector<double> breaks = BlockSheetBreaks(body, geometry.text.height(), reserve);
            // The printer's layout breaks its lines as the page window's does; should it need
            // another number of slices, the sheets still come as counted: the rest of the text
            // goes onto the last sheet, or the last sheets stay empty.
            const double end = breaks.back();
            breaks.pop_back();
            breaks.resize(std::size_t(sheets), end);
            breaks.push_back(end);
            PrintDocInto(painter, printer, body, text, breaks[std::size_t(slice)], breaks[std::size_t(slice) + 1]);
        }
    }

    if (lastSheet) {
        PrintTwipsRect footnotes = text;
        footnotes.top = text.bottom - HimetricToTwips(page->m_FootnoteSize.height());
        PrintRtfInto(painter, printer, page->m_strFootnotes, footnotes);
    }

    if (numbering) {
        // The number ends at the middle of the bottom margin; each sheet has its own.
        CBlockPageData sheet;
        sheet.m_nPageNumber = pageNumber;
        const QString rtf = m_page.GetPageNumberRtf(sheet);
        // A page never shown has no measured number: its height is taken from the number's
        // own layout.
        int height = HimetricToTwips(bottomMargin / 2) - HimetricToTwips(bottomMargin / 2 - page->m_PageNumberSize.height());
        if (page->m_PageNumberSize.height() <= 0) {
            QTextDocument measured;
            if (PrintLayOut(measured, rtf, text))
                height = int(std::ceil(measured.size().height() * rtf::TwipsPerPixel));
        }
        PrintTwipsRect number = text;
        number.bottom = text.bottom + HimetricToTwips(bottomMargin / 2);
        number.top = number.bottom - height;
        PrintRtfInto(painter, printer, rtf, number);
    }
}

bool CBlockDocPrinter::RunJob(QPrinter& printer, const std::vector<int>& sequence, bool preview)
{
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer)) {
        if (!preview)
            PrintShowMessage(QStringLiteral("Could not start print job."));
        return false;
    }
    bool aborted = false;
    bool first = true;
    for (int pageNumber : sequence) {
        // A page the printer refuses aborts the job.
        if (!first && !printer.newPage()) {
            aborted = true;
            break;
        }
        first = false;
        if (pageNumber <= 0)
            continue; // a blank back
        try {
            OnPrint(painter, printer, pageNumber);
        } catch (const std::invalid_argument& error) {
            TracePrint(u"CBlockDocPrinter::RunJob: %S", error.what());
            aborted = true;
            break;
        }
    }
    if (aborted)
        printer.abort();
    painter.end();
    return !aborted;
}

bool CBlockDocPrinter::PrintDocument(CPrintInfoEx& info)
{
    CTraceScope scope(u"CBlockDocPrinter::PrintDocument");
    QPrinter& printer = info.Printer();
    const CBlockTreeDoc* doc = m_page.Document();
    printer.setDocName(doc ? doc->GetTitle() : (m_view ? m_view->window()->windowTitle() : QString()));
    OnBeginPrinting();
    const std::vector<int> sequence = JobSequence(info);
    if (sequence.empty()) {
        PrintShowMessage(QStringLiteral("A megadott tartományban nincs nyomtatható oldal."));
        OnEndPrinting(false);
        return false;
    }
    // Copies are in the sequence: the printer makes one of each sheet.
    const int copies = printer.copyCount();
    printer.setCopyCount(1);
    bool ok = false;
    {
        QWidget* window = m_view ? m_view->window() : nullptr;
        CPrintDisableScope disabled(window);
        ok = RunJob(printer, sequence, false);
    }
    printer.setCopyCount(copies);
    OnEndPrinting(false);
    return ok;
}

void CBlockDocPrinter::OnEndPrinting(bool preview)
{
    if (!preview)
        return;
    CBaseFrame::SetPrintPreviewOf(m_view, false);
    if (m_caption)
        m_caption(CaptionText());
}

bool CBlockDocPrinter::OnFilePrint()
{
    CPrintInfoEx info(m_view);
    if (!OnPreparePrinting(info))
        return false;
    return PrintDocument(info);
}

bool CBlockDocPrinter::OnFilePrintPreview()
{
    CTraceScope scope(u"CBlockDocPrinter::OnFilePrintPreview");
    CPrintInfoEx info(m_view);
    info.m_bPreview = true;
    if (!OnPreparePrinting(info) || BlockSheetTotal(m_page) < 1)
        return false;
    OnBeginPrinting();
    CBaseFrame::SetPrintPreviewOf(m_view, true);
    {
        QPrintPreviewDialog dialog(&info.Printer(), m_view);
        dialog.setObjectName(QStringLiteral("BlockPrintPreview"));
        dialog.setWindowTitle(QStringLiteral("Nyomtatási kép"));
        if (const QWidget* top = m_view ? m_view->window() : nullptr)
            dialog.resize(top->size());
        // Every page, in order; printing from the preview prints them all.
        QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [this](QPrinter* printer) {
            std::vector<int> pages;
            for (int p = 1; p <= BlockSheetTotal(m_page); ++p)
                pages.push_back(p);
            RunJob(*printer, pages, true);
        });
        RunDialog(dialog);
    }
    OnEndPrinting(true);
    return true;
}

bool PrintBlockDocument(IBlockPageWindow& page, QWidget* parent)
{
    CBlockDocPrinter printer(page, parent);
    return printer.OnFilePrint();
}

bool PreviewBlockDocument(IBlockPageWindow& page, QWidget* parent)
{
    CBlockDocPrinter printer(page, parent);
    return printer.OnFilePrintPreview();
}

} // namespace blockprint
