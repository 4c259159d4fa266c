// Printing a block document from the page window's stored page records into PDF: job order,
// copies and blank backs, the margins, footnotes and page number, failures, and the preview.

#include "blockdocs/BlockPageWindow.h"
#include "blockdocs/BlockPrinting.h"
#include "blockdocs/BlockTreeDoc.h"
#include "platform/HeadlessAppServices.h"
#include "widgets/CBaseFrame.h"
#include "widgets/CPrintInfoEx.h"

#include <QPainter>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// A page window with laid-out records only: it counts what the printing asks of it.
class CFakePageWindow : public IBlockPageWindow
{
public:
    // Builds one record per page, with index 0 holding page number 1. Each text carries its own
    // page number, so a test can tell from the extracted PDF text which record was printed and in
    // what order.
    CFakePageWindow(CBlockTreeDoc* doc, int pages) : m_doc(doc)
    {
        for (int i = 0; i < pages; ++i) {
            auto page = std::make_unique<CBlockPageData>();
            page->m_nPageNumber = i + 1;
            // The \'f6 escape is the RTF byte for ö, so finding "törzse" in the PDF also shows
            // that the escape was decoded.
            page->m_strBody = QStringLiteral("{\\rtf1\\ansi Oldal %1 t\\'f6rzse\\par}").arg(i + 1);
            page->m_strFootnotes = QStringLiteral("{\\rtf1\\ansi L\\'e1bjegyzet %1\\par}").arg(i + 1);
            // Sizes are in hundredths of a millimetre, like the paper and margins: 800 is 8 mm.
            // The layout test uses this height again as the lower limit for where the footnotes
            // end.
            page->m_FootnoteSize = QSize(15000, 800);
            page->m_PageNumberSize = QSize(15000, 600);
            m_pages.push_back(std::move(page));
        }
    }
    QWidget* PageWidget() override { return nullptr; }
    CRichEditCtrlX* BodyCtrl() override { return nullptr; }
    CBlockTreeDoc* Document() const override { return m_doc; }
    IBlockPageView* View() const override { return nullptr; }
    int PageCount() const override { return int(m_pages.size()); }
    CBlockPageData* PageAt(int index) const override
    {
        // The index is zero-based while page numbers start at 1. An index outside the records
        // gives null instead of reading past the vector.
        return index >= 0 && index < PageCount() ? m_pages[std::size_t(index)].get() : nullptr;
    }
    int CurPage() const override { return m_cur; }
    CBlockPageData* CurPageData() const override { return PageAt(m_cur); }
    QString GetPageNumberRtf(const CBlockPageData& page) const override
    {
        // This text is made on request and is not stored in the record, so "Szám 1" can reach the
        // PDF only if the printing asks for it.
        return QStringLiteral("{\\rtf1\\ansi\\pard\\qc Sz\\'e1m %1\\par}").arg(page.m_nPageNumber);
    }
    int PageOfBlock(const CDataBlock*) const override { return -1; }
    // Only records the request and leaves m_cur alone, so the tests control which page counts as
    // the shown one.
    void ChangePage(int index, bool force) override { changes.emplace_back(index, force); }
    void GoToBlock(CDataBlock*) override {}
    // The layout entry points share one counter, so a zero at the end shows that none of them was
    // called.
    void RepaginateAll() override { ++repaginated; }
    void RepaginateFrom(int, int) override { ++repaginated; }
    void CommonAddDeleteBlock(bool) override { ++repaginated; }
    void SetEnlarge(double) override {}
    void CalculateColorBlockRect(CDataBlock*) override {}
    void RefreshBlockRects() override {}
    int SetSelOnTree(int) override { return 0; }
    CSzerCtrl* GetSelControl() override { return nullptr; }
    void UpdateControlValue(CSzerCtrl*) override {}
    void OnEditFind() override {}

    // Zero-based: 1 means that page 2 is shown.
    int m_cur = 0;
    std::vector<std::pair<int, bool>> changes;
    int repaginated = 0;

private:
    CBlockTreeDoc* m_doc;
    std::vector<std::unique_ptr<CBlockPageData>> m_pages;
};

// Gives each test a document with known paper and margins, a view inside a frame, scripted
// application services and a temporary folder for the PDFs.
class BlockPrintingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The former services are kept, because TearDown has to put them back before m_services is
        // destroyed; otherwise the global pointer would dangle.
        m_previous = platform::SetAppServices(&m_services);
        // Hundredths of a millimetre: 21000 by 29700 is A4, 210 by 297 mm.
        m_doc.m_PaperWidth = 21000;
        m_doc.m_PaperHeight = 29700;
        m_doc.m_LeftMargin = 2500;
        m_doc.m_RightMargin = 2000;
        m_doc.m_TopMargin = 5000; // top and bottom margins differ
        m_doc.m_BottomMargin = 2000;
        m_doc.SetTitle(u"Minta"_s);
        m_frame.setWidget(&m_view);
    }
    void TearDown() override
    {
        // Undoes the link made in SetUp while both widgets still exist. They are members held by
        // value, and m_view, declared later, is destroyed first.
        m_frame.setWidget(nullptr);
        platform::SetAppServices(m_previous);
    }

    // Prints into a PDF and gives the text of each of its pages (blank backs give "").
    QStringList Print(CPrintInfoEx& info, blockprint::CBlockDocPrinter& printer, bool expectOk = true)
    {
        // Every call gets a new file name, so a job that writes nothing cannot be mistaken for an
        // earlier PDF. One test works out the next name from m_nPdf, so the counter must go up
        // exactly once per call.
        const QString path = m_dir.filePath(QStringLiteral("out%1.pdf").arg(++m_nPdf));
        info.Printer().setOutputFormat(QPrinter::PdfFormat);
        info.Printer().setOutputFileName(path);
        // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns
        // a value.
        EXPECT_EQ(printer.PrintDocument(info), expectOk);
        QPdfDocument pdf;
        // The marker keeps a missing or unreadable file apart from a blank page, which gives an
        // empty string.
        if (pdf.load(path) != QPdfDocument::Error::None)
            return {u"<no pdf>"_s};
        QStringList pages;
        // simplified() turns line breaks and runs of spaces into single spaces, so body, footnote
        // and page number come out as one line that can be compared whole.
        for (int i = 0; i < pdf.pageCount(); ++i)
            pages << pdf.getAllText(i).text().simplified();
        return pages;
    }

    QTemporaryDir m_dir;
    platform::CHeadlessAppServices m_services;
    platform::IAppServices* m_previous = nullptr;
    CSzerzodesmintaDoc m_doc;
    CBaseFrame m_frame;
    QWidget m_view;
    int m_nPdf = 0;
};

TEST_F(BlockPrintingTest, PagesComeFromTheRecordsInTheJobsOrder)
{
    CFakePageWindow window(&m_doc, 5);
    window.m_cur = 1;
    blockprint::CBlockDocPrinter printer(window, &m_view);
    CPrintInfoEx info(&m_view);
    printer.PreparePrintInfo(info);
    // Index 1 in the window becomes page 2 here: the print info counts from 1.
    EXPECT_EQ(info.m_nCurPage, 2);
    EXPECT_EQ(info.GetMinPage(), 1);
    EXPECT_EQ(info.GetMaxPage(), 5);
    m_doc.m_bPageNumbering = 0;

    const QStringList all = Print(info, printer);
    ASSERT_EQ(all.size(), 5);
    EXPECT_EQ(all[0], u"Oldal 1 törzse Lábjegyzet 1"_s);
    EXPECT_EQ(all[4], u"Oldal 5 törzse Lábjegyzet 5"_s);
    // The shown page is stored again before the job, and nothing is laid out anew.
    EXPECT_EQ(window.changes.front(), std::make_pair(1, false));
    EXPECT_EQ(window.repaginated, 0);

    // A range given as 5-3 runs downward; the current page prints the page shown.
    info.SetMinPage(5);
    // The bounds are not swapped into ascending order: 5 to 3 must give pages 5, 4, 3.
    info.SetMaxPage(3);
    EXPECT_EQ(Print(info, printer), (QStringList{u"Oldal 5 törzse Lábjegyzet 5"_s, u"Oldal 4 törzse Lábjegyzet 4"_s,
                                                 u"Oldal 3 törzse Lábjegyzet 3"_s}));
    // The range is still 5 to 3 here, so getting page 2 alone shows that the current page mode
    // overrides it.
    info.m_bCurrentPageMode = true;
    EXPECT_EQ(Print(info, printer), (QStringList{u"Oldal 2 törzse Lábjegyzet 2"_s}));

    // Copies: collated, each copy goes round the pages; uncollated, each page its copies.
    info.m_bCurrentPageMode = false;
    info.SetMinPage(1);
    info.SetMaxPage(2);
    info.Printer().setCopyCount(2);
    // Pages 1 and 2 in two uncollated copies come out as 1, 1, 2, 2. Collated they would be 1, 2,
    // 1, 2, so the entries at index 1 and 2 tell the two orders apart.
    info.Printer().setCollateCopies(false);
    const QStringList uncollated = Print(info, printer);
    ASSERT_EQ(uncollated.size(), 4);
    EXPECT_TRUE(uncollated[1].startsWith(u"Oldal 1"_s));
    EXPECT_TRUE(uncollated[2].startsWith(u"Oldal 2"_s));
    EXPECT_EQ(info.Printer().copyCount(), 2); // the user's choice is kept
}

TEST(BlockPrintJob, CollatedDuplexCopiesEndEachOddRangeWithABlankBack)
{
    using V = std::vector<int>;
    // Each pair is a first and a last page, and {6, 5} runs downward. The odd set has ranges of
    // three pages and one page; both even ranges have two.
    const std::vector<std::pair<int, int>> odd{{1, 3}, {5, 5}}, even{{1, 2}, {6, 5}};
    struct
    {
        const std::vector<std::pair<int, int>>& ranges;
        int copies;
        bool collate, duplex;
        // A 0 stands for a blank back. Collated duplex turns 1-3 into 1, 2, 3, 0 and 5-5 into 5,
        // 0, then repeats the whole row for the second copy. Uncollated duplex puts a blank after
        // each page, even with a single copy.
        V pages;
    } cases[] = {
        {odd, 2, true, true, V{1, 2, 3, 0, 5, 0, 1, 2, 3, 0, 5, 0}},
        {even, 2, true, true, V{1, 2, 6, 5, 1, 2, 6, 5}},
        {odd, 2, true, false, V{1, 2, 3, 5, 1, 2, 3, 5}},
        {odd, 1, false, true, V{1, 0, 2, 0, 3, 0, 5, 0}},
        {odd, 2, false, false, V{1, 1, 2, 2, 3, 3, 5, 5}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(blockprint::JobPages(c.ranges, 6, c.copies, c.collate, c.duplex), c.pages)
            << c.copies << c.collate << c.duplex;
}

TEST_F(BlockPrintingTest, PageNumberOnlyWithNumberingAndTextFromTheTopMargin)
{
    CFakePageWindow window(&m_doc, 2);
    blockprint::CBlockDocPrinter printer(window, &m_view);
    CPrintInfoEx info(&m_view);
    printer.PreparePrintInfo(info);
    // Set after PreparePrintInfo, so the job must read the flag when it prints. The second job
    // switches it off using the same print info.
    m_doc.m_bPageNumbering = 1;
    EXPECT_EQ(Print(info, printer), (QStringList{u"Oldal 1 törzse Lábjegyzet 1 Szám 1"_s,
                                                 u"Oldal 2 törzse Lábjegyzet 2 Szám 2"_s}));
    m_doc.m_bPageNumbering = 0;
    // Must be worked out before Print, which raises the counter: with m_nPdf at 1, both this line
    // and the coming call name out2.pdf.
    const QString path = m_dir.filePath(QStringLiteral("out%1.pdf").arg(m_nPdf + 1));
    EXPECT_EQ(Print(info, printer), (QStringList{u"Oldal 1 törzse Lábjegyzet 1"_s, u"Oldal 2 törzse Lábjegyzet 2"_s}));

    // The sheet is the document's paper; the body starts at the top margin and the left margin,
    // the footnotes end at the bottom margin.
    QPdfDocument pdf;
    ASSERT_EQ(pdf.load(path), QPdfDocument::Error::None);
    const QSizeF sheet = pdf.pagePointSize(0);
    // Hundredths of a millimetre divided by 2540 are inches, and 72 points make an inch: 21000
    // gives about 595.3 points.
    EXPECT_NEAR(sheet.width(), 21000 / 2540.0 * 72, 1.0);
    EXPECT_NEAR(sheet.height(), 29700 / 2540.0 * 72, 1.0);
    // Body and footnotes together: from the top and left margins down to the bottom margin.
    const QRectF text = pdf.getAllText(0).boundingRectangle();
    ASSERT_FALSE(text.isEmpty());
    // About 141.7 points. With the bottom margin used by mistake it would be about 56.7, far
    // outside the tolerance, which leaves room for the gap between the line's top and its glyphs.
    EXPECT_NEAR(text.top(), 5000 / 2540.0 * 72, 6.0);
    EXPECT_NEAR(text.left(), 2500 / 2540.0 * 72, 3.0);
    // The lower edge must fall between about 762.5 and 785.2 points, the 8 mm footnote strip. Page
    // numbering is off in this job, so no number can stretch the measured box.
    EXPECT_LE(text.bottom(), (29700 - 2000) / 2540.0 * 72 + 1.0);
    // The footnotes stand in the footnote area at the bottom of the text area.
    EXPECT_GT(text.bottom(), (29700 - 2000 - 800) / 2540.0 * 72);
}

TEST_F(BlockPrintingTest, FailuresPrintNothingAndSaySo)
{
    CFakePageWindow window(&m_doc, 3);
    blockprint::CBlockDocPrinter printer(window, &m_view);
    CPrintInfoEx info(&m_view);
    printer.PreparePrintInfo(info);

    // Ranges that meet no page: nothing is started.
    for (const auto& [from, to] : {std::pair{0, 0}, std::pair{4, 9}}) {
        // With three pages, 0-0 lies before the first page and 4-9 after the last.
        info.SetMinPage(from);
        info.SetMaxPage(to);
        // Cleared on each pass, so the count of one below belongs to this range alone.
        m_services.ClearMessageBoxes();
        EXPECT_EQ(Print(info, printer, false), QStringList{u"<no pdf>"_s});
        ASSERT_EQ(m_services.MessageBoxes().size(), 1u);
        EXPECT_EQ(m_services.MessageBoxes()[0].content, u"A megadott tartományban nincs nyomtatható oldal."_s);
    }

    // A job that cannot start.
    info.SetMinPage(1);
    info.SetMaxPage(3);
    m_services.ClearMessageBoxes();
    info.Printer().setOutputFormat(QPrinter::PdfFormat);
    // The folder does not exist, so the file cannot be opened. Print is not used here because it
    // would set its own valid path.
    info.Printer().setOutputFileName(m_dir.filePath(u"nincs/ilyen/out.pdf"_s));
    EXPECT_FALSE(printer.PrintDocument(info));
    ASSERT_EQ(m_services.MessageBoxes().size(), 1u);
    EXPECT_EQ(m_services.MessageBoxes()[0].content, u"Could not start print job."_s);
    // A failed start must not leave the user's window disabled.
    EXPECT_TRUE(m_view.window()->isEnabled());

    // A page the page window does not have.
    QPrinter pdf(QPrinter::HighResolution);
    pdf.setOutputFormat(QPrinter::PdfFormat);
    pdf.setOutputFileName(m_dir.filePath(u"x.pdf"_s));
    QPainter painter(&pdf);
    // Page numbers start at 1, so with three pages 4 and 0 are the nearest invalid values on
    // either side.
    EXPECT_THROW(printer.OnPrint(painter, pdf, 4), std::invalid_argument);
    EXPECT_THROW(printer.OnPrint(painter, pdf, 0), std::invalid_argument);
}

TEST_F(BlockPrintingTest, PreviewSetsTheFramesFlagAndTheCaptionAfterwards)
{
    CFakePageWindow window(&m_doc, 3);
    window.m_cur = 2;
    blockprint::CBlockDocPrinter printer(window, &m_view);
    QStringList captions;
    printer.SetCaptionSetter([&](const QString& text) { captions << text; });
    bool flagWhileShown = false;
    QString title;
    int previewPages = 0;
    // Runs in place of showing the dialog, so the test does not wait for a user and can read the
    // frame's flag while the preview is still open.
    printer.SetDialogRunner([&](QDialog& dialog) {
        flagWhileShown = m_frame.m_bInPrintPreview;
        title = dialog.windowTitle();
        if (auto* preview = dialog.findChild<QPrintPreviewWidget*>()) {
            // The preview is generated here, before its pages are counted. If the widget is not
            // found, previewPages stays 0 and the check below fails.
            preview->updatePreview();
            previewPages = preview->pageCount();
        }
        // Reports the dialog as not accepted. The preview command still returns true, while the
        // print command at the end, using this same runner, returns false.
        return false;
    });
    EXPECT_TRUE(printer.OnFilePrintPreview());
    EXPECT_TRUE(flagWhileShown);
    EXPECT_EQ(title, u"Nyomtatási kép"_s);
    EXPECT_EQ(previewPages, 3);
    EXPECT_FALSE(m_frame.m_bInPrintPreview);
    // Exactly one caption is expected, built from the shown page (index 2, so page 3) and the
    // document's title.
    EXPECT_EQ(captions, QStringList{u"3. oldal - Minta"_s});

    // A cancelled print dialog prints nothing.
    EXPECT_FALSE(printer.OnFilePrint());
}

} // namespace
