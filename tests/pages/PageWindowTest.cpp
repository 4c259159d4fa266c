// The page window and the form view: zoom, text size, tooltips, page changes, update rules,
// layout and printing (read back from PDF).

#include "tests/pages/PageTestSupport.h"

#include "controls/VyxCtrlStatic.h"
#include "pages/KvrEditorPageDlg.h"
#include "pages/KvrEditorView.h"
#include "pages/PageZoom.h"
#include "platform/ProfileStore.h"
#include "tests/support/FormsTestHost.h"
#include "widgets/CPrintInfoEx.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QMimeData>
#include <QPdfDocument>
#include <QPrinter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <functional>

namespace {

using pagetest::CDocFixture;

// Builds small documents in memory, opens them in a form view and checks what the page window
// makes of zoom, text size, page changes, command states, tooltips and printing. Tests that need a
// window first add pages and then call Show, which creates the view and processes its events;
// Page() dereferences that view's page window and so works only afterwards. The zoom is the
// program-wide g_dZoom: writing it leaves the window as it is until SetEnlarge or a zoom command
// lays the page out again. Printing is checked from the outside, by reading the produced PDF back
// as text. The plain table tests call static functions and need no view.
class PageWindow : public CDocFixture
{
protected:
    // The view was built on a raw pointer to m_doc, so it has to be destroyed before the base
    // fixture takes the document down.
    void TearDown() override
    {
        m_view.reset();
        CDocFixture::TearDown();
    }

    // A document page with one big Static "Oldal <n>" (n = page id); orientation 2 is landscape.
    CDocPageSettings* AddPage(std::uint16_t id, int orientation = 1)
    {
        CDocPageSettings* page = NewPage(id);
        page->m_nOrientation = orientation;
        // The window's size comes from the paper's width and height, so the orientation value
        // alone would not make the page landscape: 21000 × 29700 has to become 29700 × 21000.
        if (orientation == 2)
            std::swap(page->m_fPaperWidth, page->m_fPaperHeight);
        auto* text = Make<CVyxCtrlStatic>(page, std::uint16_t(1000 + id));
        const int h = int(page->m_fPaperHeight);
        // Page coordinates are hundredths of a millimetre with y growing upwards. Measuring from h
        // keeps the text 2000 units, 20 mm, below the top edge in both orientations.
        text->m_rcPos = CVyxRect{2000, h - 2000, 17000, h - 4000};
        text->m_strText = QStringLiteral("Oldal %1").arg(id);
        text->m_lf.lfHeight = -40;
        text->m_lf.SetFaceName(QStringLiteral("Liberation Sans"));
        return page;
    }
    // Call it after adding the pages, because the first page is opened here. The events are
    // processed last so that pending layout and paint work does not leak into what a test measures
    // next.
    CKvrEditorView& Show(QSize size = {900, 700})
    {
        m_doc->SetTitle(QStringLiteral("Minta"));
        m_view = std::make_unique<CKvrEditorView>(m_doc.get());
        m_view->resize(size);
        m_view->show();
        m_view->OnInitialUpdate();
        QCoreApplication::processEvents();
        return *m_view;
    }
    CKvrEditorPageDlg& Page() { return *m_view->PageWindow(); }
    // UpdateCommand returns false for a command that it does not handle, which is not the same as
    // a disabled one. The inner check keeps such a command from passing as "disabled".
    bool Enabled(int command)
    {
        CCmdState state;
        EXPECT_TRUE(m_view->UpdateCommand(command, state)) << command;
        return state.enabled;
    }

    // Prints into a PDF and returns the text of each page ("" for a blank one) with "L" after
    // the text of a landscape page.
    QStringList PrintToPdf(CPrintInfoEx& info, int copies = 1, bool collate = true)
    {
        // The counter gives each print of a test its own file, so a failed print cannot be
        // mistaken for the output of an earlier one.
        const QString path = m_dir.filePath(QStringLiteral("out%1.pdf").arg(++m_nPdf));
        QPrinter& printer = info.Printer();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        // The printer belongs to `info` and keeps its settings between calls. Copies and collation
        // are therefore set on each call, and a print with two copies does not affect the next
        // one.
        printer.setCopyCount(copies);
        printer.setCollateCopies(collate);
        EXPECT_TRUE(m_view->PrintDocument(info));
        QPdfDocument pdf;
        EXPECT_EQ(pdf.load(path), QPdfDocument::Error::None);
        QStringList pages;
        for (int i = 0; i < pdf.pageCount(); ++i) {
            const QSizeF size = pdf.pagePointSize(i);
            QString text = pdf.getAllText(i).text().trimmed();
            // The orientation is judged by the finished PDF page, not by the document's setting,
            // so this also shows that the printer was switched between pages.
            if (size.width() > size.height())
                text += QStringLiteral(" L");
            pages << text;
        }
        return pages;
    }

    // Null until Show is called, and null again once TearDown has reset it.
    std::unique_ptr<CKvrEditorView> m_view;
    QTemporaryDir m_dir;
    int m_nPdf = 0;
};

// A negative height is turned into points, moved through the size table by the text size command
// and turned back. For -13 at 96 dpi, 13 × 72 / 96 = 9.75 reads as 10 points; the largest size
// makes it 12, and 12 × 96 / 72 = 16. In the 120 dpi row the way back still counts with 96: 14 ×
// 96 / 72 = 18.7, hence -19.
TEST(PageWindowTextSize, ScaleFontHeightFollowsTheSizeTable)
{
    const struct
    {
        int height;
        int command;
        int dpi;
        bool designer;
        int expected;
    } cases[] = {
        {-40, kCmdTextSmallest, 96, false, -40}, // 30 points: above the table
        {-40, kCmdTextLargest, 96, false, -40},
        {-13, kCmdTextSmallest, 96, false, -11}, // 10 points → 8
        {-13, kCmdTextLargest, 96, false, -16},  // 10 points → 12
        {-13, kCmdTextNormal, 96, false, -13},
        {-11, kCmdTextSmaller, 96, false, -11},  // 8 points stays at the bottom
        {-32, kCmdTextLarger, 96, false, -32},   // 24 points stays at the top
        {-15, kCmdTextNormal, 96, false, -15},   // 11 points
        {-14, kCmdTextNormal, 96, false, -15},   // 10.5 → 11 points
        {13, kCmdTextSmallest, 96, false, 13},   // positive heights are kept
        {-13, kCmdTextLargest, 96, true, -13},   // designer mode keeps every height
        {-13, kCmdTextNormal, 120, false, -19},  // 10 points read as 12.5 → 13 at 120 dpi → 14
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.height << " " << c.command << " " << c.dpi << " " << c.designer);
        EXPECT_EQ(CKvrEditorPageDlg::ScaleFontHeightFor(c.height, true, c.command, c.dpi, c.designer), c.expected);
    }
    // Without the shift the text size does not move the entry.
    EXPECT_EQ(CKvrEditorPageDlg::ScaleFontHeightFor(-13, false, kCmdTextLargest, 96, false), -13);
}

// The order of rounding and zooming matters. 29700 / 2540 × 96 = 1122.5 is rounded to 1123 first
// and doubled to 2246; zooming before rounding would give 2245. When one side is unusable both are
// replaced by A4, as the row with width NAN and height 100 shows.
TEST(PageWindowZoom, PageSizesInPixels)
{
    const struct
    {
        double w, h, zoom;
        int cx, cy;
    } cases[] = {
        {0, 0, 1.0, 794, 1123},           // no size: A4
        {21000, 29700, 2.0, 1588, 2246},  // × zoom after the conversion
        {21000, 29700, 1.5, 1191, 1685},  // 1122.5… → 1123 × 1.5 = 1684.5 → 1685
        {29700, 21000, 1.0, 1123, 794},
        {-500, 29700, 1.0, 794, 1123},    // negative: A4
        {21000, 0, 1.0, 794, 1123},       // no height: A4
        {0, 29700, 1.0, 794, 1123},       // no width: A4
        {NAN, 100, 1.0, 794, 1123},       // not a number: A4
        {1e12, 1e12, 5.0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX}, // huge: Qt's widget limit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " @" << c.zoom);
        const QSize size = CKvrEditorPageDlg::PageSizeInPixels(c.w, c.h, 96, 96, c.zoom);
        EXPECT_EQ(size, QSize(c.cx, c.cy));
    }
}

TEST_F(PageWindow, SetEnlargeResizesOnceAndPaintsOncePerZoomChange)
{
    AddPage(1);
    // Large enough for both zooms: the scroll bars do not come and go (Qt repaints the whole
    // viewport when they do).
    Show({1800, 2500});
    CKvrEditorPageDlg& page = Page();
    EXPECT_EQ(page.objectName(), QStringLiteral("KvrEditorPageDlg"));
    EXPECT_EQ(page.size(), QSize(794, 1123));
    // Opening the page has already resized the window, so the test compares against this count and
    // not against zero.
    const int resizes = page.ResizeCount();
    // The zoom has not changed since the page was opened, so an unforced call must leave the size
    // alone.
    page.SetEnlarge(false);
    page.SetEnlarge(false);
    EXPECT_EQ(page.ResizeCount(), resizes);

    g_dZoom = 2.0;
    // Paints still pending from opening the page are delivered here, before the count is taken;
    // otherwise they would be added to those of the zoom change.
    QCoreApplication::processEvents();
    const int paints = page.PaintCount();
    page.SetEnlarge(false);
    // The first call has already taken over the new zoom, so this one must add neither a resize
    // nor a paint.
    page.SetEnlarge(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(page.ResizeCount(), resizes + 1);
    EXPECT_EQ(page.size(), QSize(1588, 2246));
    EXPECT_EQ(page.PaintCount(), paints + 1);
    // The controls keep a zoom of their own, which the layout has to update together with the
    // window's size.
    EXPECT_EQ(page.GetCurrentPage()->m_Controls.front()->m_dZoom, 2.0);

    // A forced change (the zoom message) lays out again with the same size.
    page.SetEnlarge(true);
    EXPECT_EQ(page.ResizeCount(), resizes + 1);
}

TEST_F(PageWindow, ZoomListSettingAndMessage)
{
    EXPECT_EQ(pagezoom::Entries().join(u' '), QStringLiteral("500% 200% 150% 125% 100% 75%"));
    const struct
    {
        double zoom;
        bool in;
        // The next entry is searched by value, so a zoom that is not in the list works too: 1.1
        // goes up to 1.25. At either end of the list the zoom stays where it is.
        double next;
    } steps[] = {{1.0, true, 1.25}, {1.25, true, 1.5}, {5.0, true, 5.0}, {1.0, false, 0.75}, {0.75, false, 0.75},
                 {1.1, true, 1.25}};
    for (const auto& s : steps)
        EXPECT_EQ(pagezoom::NextZoom(s.zoom, s.in), s.next) << s.zoom;
    // Zero stands for "not an entry", and ApplyZoom below refuses the same text.
    EXPECT_EQ(pagezoom::ZoomOfEntry(QStringLiteral("80%")), 0.0);

    AddPage(1);
    Show();
    EXPECT_FALSE(pagezoom::ApplyZoom(QStringLiteral("80%"), m_view.get()));
    EXPECT_TRUE(pagezoom::ApplyZoom(QStringLiteral("200%"), m_view.get()));
    EXPECT_EQ(g_dZoom, 2.0);
    EXPECT_EQ(Page().size(), QSize(1588, 2246)); // the message resized the page window
    EXPECT_EQ(m_services.Profile().GetProfileString(QStringLiteral("LocalSettings3"), QStringLiteral("Zoom")),
              QStringLiteral("200%"));
    // Moves the zoom away from the stored value, so that the 2.0 expected next can only come from
    // the profile.
    g_dZoom = 1.0;
    pagezoom::LoadZoom();
    EXPECT_EQ(g_dZoom, 2.0);
    m_view->OnCommand(kCmdZoomOut);
    EXPECT_EQ(g_dZoom, 1.5);
    EXPECT_EQ(Page().size(), QSize(1191, 1685));
}

TEST_F(PageWindow, AThrowDuringAZoomChangeStrandsNoFlag)
{
    CDocPageSettings* page = AddPage(1);
    Show();
    page->m_Controls.front()->m_bSelected = true;
    // Throws from inside the zoom change while a control is selected, so SetEnlarge is left
    // halfway, with its flag and the paint lock possibly still set.
    Page().Hooks().changeRect = [](CVyxCtrl*) { throw std::runtime_error("tracker"); };
    g_dZoom = 2.0;
    EXPECT_THROW(Page().SetEnlarge(false), std::runtime_error);
    Page().Hooks().changeRect = nullptr;
    // A third zoom value gives the next call real work. The size 1191 × 1685 is reached only if
    // that layout runs, which a flag left set by the exception would prevent.
    g_dZoom = 1.5;
    Page().SetEnlarge(false); // the program-wide flag is down again: this one runs
    EXPECT_EQ(Page().size(), QSize(1191, 1685));
    EXPECT_FALSE(Page().PaintLock().IsLocked(&Page()));

    // The Document XML's text size is kept inside the five sizes.
    Page().SetTextSizeCommand(33141);
    EXPECT_EQ(Page().TextSizeCommand(), kCmdTextLargest);
    Page().SetTextSizeCommand(kCmdTextSmaller);
    EXPECT_EQ(Page().TextSizeCommand(), kCmdTextSmaller);
}

// The two axes are treated separately. If the free space is at least the margin, the position is
// half of what remains after taking the margin off: (1000 - 600 - 11) / 2 = 194. With exactly 11
// pixels free that gives 0; with 10 free the page no longer fits beside its margin and is placed
// at 11.
TEST_F(PageWindow, LayoutCentresThePageOrKeepsTheMargin)
{
    const struct
    {
        QSize client, page;
        int margin;
        QPoint expected;
    } cases[] = {
        {{1000, 800}, {600, 400}, 11, {194, 194}},
        {{500, 800}, {600, 400}, 11, {11, 194}},
        {{611, 411}, {600, 400}, 11, {0, 0}},
        {{610, 410}, {600, 400}, 11, {11, 11}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CKvrEditorView::PagePosition(c.client, c.page, c.margin), c.expected);

    AddPage(1);
    Show({1200, 1400});
    const QPoint at = Page().pos();
    // The viewport's size is used, not the view's, because a frame or scroll bars take away from
    // the space in which the page is centred.
    EXPECT_EQ(at, CKvrEditorView::PagePosition(m_view->viewport()->size(), Page().size(), g_nPageMargin));
    EXPECT_GT(at.x(), g_nPageMargin); // wider than the page: centred
}

TEST_F(PageWindow, ScrollByDistanceMovesTheFormView)
{
    AddPage(1);
    Show({300, 300}); // smaller than the page: both scroll bars
    QScrollBar* v = m_view->verticalScrollBar();
    QScrollBar* h = m_view->horizontalScrollBar();
    // The ranges must be larger than the distances used below; otherwise the scroll bars would
    // stop at their ends and the sums would not come out.
    ASSERT_GT(v->maximum(), 100);
    ASSERT_GT(h->maximum(), 40);
    IPageWindow& window = Page();
    window.ScrollByDistance(QSize(40, 100));
    EXPECT_EQ(h->value(), 40);
    EXPECT_EQ(v->value(), 100);
    // Distances are signed and relative to the current position, so the QSize is used as an offset
    // here: 40 - 10 = 30 and 100 - 30 = 70.
    window.ScrollByDistance(QSize(-10, -30));
    EXPECT_EQ(h->value(), 30);
    EXPECT_EQ(v->value(), 70);
}

TEST_F(PageWindow, NavigationCommandsPageIdsAndCaption)
{
    // The ids differ from the indexes 0, 1 and 2, so code that confuses the two ends up on the
    // wrong page or on none.
    AddPage(5);
    AddPage(7);
    AddPage(9);
    Show();
    EXPECT_EQ(Page().GetCurrentPageIndex(), 0);
    EXPECT_FALSE(Enabled(kCmdFirstPage));
    EXPECT_FALSE(Enabled(kCmdPrevPage));
    EXPECT_TRUE(Enabled(kCmdNextPage));
    EXPECT_EQ(m_view->StripText(), QStringLiteral("1. oldal - Minta"));

    m_view->OnCommand(kCmdNextPage);
    EXPECT_EQ(Page().GetCurrentPageIndex(), 1);
    EXPECT_EQ(m_view->StripText(), QStringLiteral("2. oldal - Minta"));
    m_view->OnCommand(kCmdLastPage);
    EXPECT_EQ(Page().GetCurrentPageIndex(), 2);
    EXPECT_FALSE(Enabled(kCmdNextPage));
    EXPECT_FALSE(Enabled(kCmdLastPage));
    EXPECT_TRUE(Enabled(kCmdPrevPage));

    // Page commands name page ids; an unknown id changes nothing.
    Page().ChangePageCmd(kCmdPageBase + 7, true);
    EXPECT_EQ(Page().GetCurrentPageIndex(), 1);
    // The id 6 lies between existing ids, so this also shows that no neighbouring page is taken
    // instead.
    Page().ChangePageCmd(kCmdPageBase + 6, true);
    EXPECT_EQ(Page().GetCurrentPageIndex(), 1);
    // Documents before "1.1.3" name pages by index.
    m_doc->m_strVersion = QStringLiteral("1.1.2");
    Page().ChangePageCmd(kCmdPageBase + 0, true);
    EXPECT_EQ(Page().GetCurrentPageIndex(), 0);

    // An edit that cannot be ended keeps the page.
    Page().Hooks().endEdit = [](CDocPageSettings*, int, bool) { return false; };
    EXPECT_FALSE(Page().ChangePage(2, false, true));
    EXPECT_EQ(Page().GetCurrentPageIndex(), 0);

    // Enter and Escape close nothing.
    QTest::keyClick(&Page(), Qt::Key_Return);
    QTest::keyClick(&Page(), Qt::Key_Escape);
    EXPECT_TRUE(Page().isVisible());
}

TEST_F(PageWindow, TheDocumentReachesThePagesThroughItsNavigator)
{
    AddPage(5);
    AddPage(7);
    Show();
    // A cast from one interface to the other on the same object. It is resolved at run time, so a
    // window that no longer implements the navigator gives null here and not a compile error.
    IFormPageNavigator* navigator = dynamic_cast<IFormPageNavigator*>(static_cast<IPageWindow*>(&Page()));
    ASSERT_NE(navigator, nullptr);
    EXPECT_EQ(navigator->CurrentPageIndex(), 0);
    navigator->ShowPage(1);
    EXPECT_EQ(navigator->CurrentPageIndex(), 1);
    EXPECT_EQ(m_view->StripText(), QStringLiteral("2. oldal - Minta"));
    // A page about to be deleted is forgotten: no page is current until one is shown.
    navigator->ForgetCurrentPage();
    EXPECT_EQ(Page().GetCurrentPage(), nullptr);
    EXPECT_EQ(navigator->CurrentPageIndex(), -1);
    // Showing a page must also work when there is no current page to leave.
    navigator->ShowPage(0);
    EXPECT_EQ(navigator->CurrentPageIndex(), 0);
}

TEST_F(PageWindow, LandscapePageResizesTheWindow)
{
    AddPage(1);
    AddPage(2, 2);
    Show();
    EXPECT_EQ(Page().size(), QSize(794, 1123));
    // The argument is an index, so 1 means the page with id 2, the landscape one.
    Page().ChangePage(1, false, true);
    EXPECT_EQ(Page().size(), QSize(1123, 794));
}

TEST_F(PageWindow, UpdateRules)
{
    CDocPageSettings* page = AddPage(1);
    Show();
    int selected = 0;
    // The hook reads the local variable by reference, so a test step can set a selection count
    // without selecting any controls.
    Page().Hooks().selectionCount = [&] { return selected; };
    const auto state = [&](int command) {
        CCmdState s;
        EXPECT_TRUE(m_view->UpdateCommand(command, s)) << command;
        return s;
    };
    EXPECT_EQ(state(kCmdTextNormal).checked, 1);
    EXPECT_EQ(state(kCmdTextLarger).checked, 0);
    Page().OnCommand(kCmdTextLargest);
    EXPECT_EQ(state(kCmdTextLargest).checked, 1);
    EXPECT_FALSE(state(kCmdTextGrow).enabled);
    EXPECT_TRUE(state(kCmdTextShrink).enabled);
    Page().OnCommand(kCmdTextShrink);
    EXPECT_EQ(Page().TextSizeCommand(), kCmdTextLarger);
    Page().OnCommand(kCmdTextSmallest);
    EXPECT_FALSE(state(kCmdTextShrink).enabled);
    // The command handler keeps to the lower end by itself and does not rely on the command being
    // disabled.
    Page().OnCommand(kCmdTextShrink);
    EXPECT_EQ(Page().TextSizeCommand(), kCmdTextSmallest);

    EXPECT_TRUE(state(kCmdEditFind).enabled);
    EXPECT_FALSE(state(kCmdEditCopy).enabled);
    EXPECT_FALSE(state(kCmdEditSelectAll).enabled);
    EXPECT_FALSE(state(kCmdDeleteCurrentPage).enabled);
    // Deleting the current page needs a modified page in a writable document outside designer
    // mode. The steps from here change one of these conditions at a time.
    page->m_bModified = true;
    EXPECT_TRUE(state(kCmdDeleteCurrentPage).enabled);
    m_doc->m_bReadOnly = true;
    EXPECT_FALSE(state(kCmdDeleteCurrentPage).enabled);
    m_doc->m_bReadOnly = false;

    // Paste: the designer's own format always, rich text only in the designer.
    auto* rtf = new QMimeData;
    rtf->setData(QString::fromLatin1(kMimeRichText), "{\\rtf1 x}");
    // The clipboard takes ownership of the data and deletes it when it is replaced. That is why
    // the objects are not deleted here and why the rich text is created again further down.
    QApplication::clipboard()->setMimeData(rtf);
    EXPECT_FALSE(state(kCmdEditPaste).enabled);
    auto* own = new QMimeData;
    own->setData(QString::fromLatin1(kMimeScreenDesigner), "<KvrEditorClipboard/>");
    QApplication::clipboard()->setMimeData(own);
    EXPECT_TRUE(state(kCmdEditPaste).enabled);
    rtf = new QMimeData;
    rtf->setData(QString::fromLatin1(kMimeRichText), "{\\rtf1 x}");
    QApplication::clipboard()->setMimeData(rtf);

    // Designer mode holds for the rest of the test, so the checks below must stay after this line
    // and the ones for filling in a form before it.
    testsupport::CFormsModeGuard mode(true, 1.0);
    EXPECT_TRUE(state(kCmdEditPaste).enabled);
    EXPECT_FALSE(state(kCmdDeleteCurrentPage).enabled);
    EXPECT_TRUE(state(kCmdEditSelectAll).enabled);
    EXPECT_TRUE(state(kCmdResetObjectIds).enabled);
    // The rows pin the smallest selection that enables a command: two controls for 32847, three
    // for 32860, one for 32876 and none for 32838.
    const struct
    {
        int command, count;
        bool enabled;
    } selection[] = {
        {32847, 1, false}, {32847, 2, true}, {32860, 2, false}, {32860, 3, true}, {32876, 0, false},
        {32876, 1, true},  {kCmdEditCut, 1, true}, {kCmdEditCopy, 1, true}, {32838, 0, true},
    };
    for (const auto& s : selection) {
        selected = s.count;
        EXPECT_EQ(state(s.command).enabled, s.enabled) << s.command << " with " << s.count;
    }
    CCmdState untouched;
    // The page window does not handle this command and says so by returning false. The `state`
    // helper cannot be used here because it expects true.
    EXPECT_FALSE(Page().UpdateCommand(32855, untouched));

    g_dZoom = 5.0;
    EXPECT_FALSE(state(kCmdZoomIn).enabled);
    EXPECT_TRUE(state(kCmdZoomOut).enabled);
    g_dZoom = 0.75;
    EXPECT_TRUE(state(kCmdZoomIn).enabled);
    EXPECT_FALSE(state(kCmdZoomOut).enabled);
}

TEST_F(PageWindow, ToolTipsOnlyForFieldsAndAtTheCurrentZoom)
{
    CDocPageSettings* page = AddPage(1);
    CVyxCtrlEdit* edit = Edit(page, 2001, QStringLiteral("Név"));
    // With y growing upwards, 29700 - 2540 lies 2540 units, one inch or 96 pixels, below the top
    // edge.
    edit->m_rcPos = CVyxRect{2540, 29700 - 2540, 5080, 29700 - 3810}; // 96…192 × 96…144 px
    edit->m_strToolTip = QStringLiteral("A cég neve");
    auto* label = dynamic_cast<CVyxCtrlStatic*>(page->m_Controls.front());
    label->m_strToolTip = QStringLiteral("Static: never");
    // A field without a tip at 192…240 pixels from the top, where the point (100, 200) below hits
    // it.
    Edit(page, 2002, QStringLiteral("Üres"))->m_rcPos = CVyxRect{2540, 29700 - 5080, 5080, 29700 - 6350};
    Show();
    QRect r;
    EXPECT_EQ(Page().ToolTipAt(QPoint(100, 100), &r), QStringLiteral("A cég neve"));
    EXPECT_EQ(r, QRect(96, 96, 96, 48));
    EXPECT_TRUE(Page().ToolTipAt(QPoint(100, 200), nullptr).isEmpty()); // empty tip
    const QRect labelRect = label->GetRect().Normalized().ToQRect();
    EXPECT_TRUE(Page().ToolTipAt(labelRect.center(), nullptr).isEmpty());

    // After a zoom the tool is where the control is now.
    g_dZoom = 2.0;
    Page().SetEnlarge(false);
    // At the old zoom the field ended at x = 192, so the point (300, 200) finds it only if the
    // rectangles follow the new zoom.
    EXPECT_EQ(Page().ToolTipAt(QPoint(300, 200), &r), QStringLiteral("A cég neve"));
    EXPECT_EQ(r, QRect(192, 192, 192, 96));
}

// The distance is how far the rectangle reaches past the right or bottom edge: 750 + 100 - 800 =
// 50. If the scroll bar on that side is shown, twice the 2 and the 16 passed in are added, giving
// 70. A rectangle that starts before the left or top edge adds nothing, and one that is fully
// visible leaves the output at its initial -1.
TEST(PageWindowScroll, DistancesThatBringARectangleIntoView)
{
    const QRect ref(0, 0, 800, 600);
    const struct
    {
        QRect rect;
        bool v, h;
        bool result;
        QSize distance;
    } cases[] = {
        {{10, 10, 100, 100}, true, true, false, {-1, -1}},
        {{750, 10, 100, 20}, false, false, true, {50, 0}},
        {{750, 10, 100, 20}, true, false, true, {50 + 4 + 16, 0}},
        {{-20, 590, 100, 30}, true, true, true, {0, 20 + 4 + 16}},
        {{-20, -20, 10, 10}, true, true, true, {0, 0}},
    };
    for (const auto& c : cases) {
        QSize d(-1, -1);
        const bool result = CKvrEditorPageDlg::CalcScrollDistances(c.rect, ref, c.v, c.h, 2, 16, d);
        if (c.result && c.distance == QSize(0, 0)) {
            EXPECT_FALSE(result); // both edges before the reference: nothing to scroll
            continue;
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(d, c.distance);
    }
}

TEST_F(PageWindow, PrintsChangedRangesInTheirOrientationToPdf)
{
    for (std::uint16_t id = 1; id <= 5; ++id)
        AddPage(id, id == 3 ? 2 : 1);
    // These are indexes, while the proposed ranges count pages from 1: indexes 1, 2 and 4 become
    // "2-3,5".
    for (int i : {1, 2, 4})
        m_doc->GetDocumentPage(i)->m_bChanged = true;
    Show();

    CPrintInfoEx info(m_view.get());
    m_view->PreparePrintInfo(info);
    EXPECT_TRUE(info.m_bPageRangeMode);
    EXPECT_EQ(info.m_pageRanges.toString(), QStringLiteral("2-3,5"));
    EXPECT_EQ(info.GetMaxPage(), 5);
    EXPECT_EQ(PrintToPdf(info), (QStringList{"Oldal 2", "Oldal 3 L", "Oldal 5"}));
    EXPECT_EQ(PrintToPdf(info, 2, true),
              (QStringList{"Oldal 2", "Oldal 3 L", "Oldal 5", "Oldal 2", "Oldal 3 L", "Oldal 5"}));

    // Pages 3 down to 1.
    info.m_bPageRangeMode = false;
    // A first page above the last one prints backwards. These limits count only because the range
    // mode was switched off just before.
    info.SetMinPage(3);
    info.SetMaxPage(1);
    EXPECT_EQ(PrintToPdf(info), (QStringList{"Oldal 3 L", "Oldal 2", "Oldal 1"}));
    // The current page only.
    info.m_bCurrentPageMode = true;
    info.m_nCurPage = 4;
    EXPECT_EQ(PrintToPdf(info), (QStringList{"Oldal 4"}));

    // In designer mode no ranges are proposed.
    testsupport::CFormsModeGuard mode(true, 1.0);
    // A new object is needed because the first one still carries its ranges. The changed flags of
    // the pages are still set too, so an empty proposal is due to designer mode alone.
    CPrintInfoEx designer(m_view.get());
    m_view->PreparePrintInfo(designer);
    EXPECT_FALSE(designer.m_bPageRangeMode);
    EXPECT_TRUE(designer.m_pageRanges.isEmpty());
}

// The print preview is named as the menu names it and is as large as the program's window.
TEST_F(PageWindow, PrintPreviewTakesTheWindowsSizeAndName)
{
    AddPage(1);
    Show();
    QWidget* top = m_view->window();
    top->resize(900, 700);
    QString title;
    QSize size;
    // OnFilePrintPreview returns only after the preview is closed, so the dialog has to be
    // inspected from a timer. The function looks for the visible dialog and, until it finds it,
    // starts itself again every 10 ms; once it has closed the dialog it stops. It is a
    // std::function because a lambda held by `auto` could not name itself.
    std::function<void()> look = [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QStringLiteral("KvrEditorPrintPreview") && w->isVisible()) {
                title = w->windowTitle();
                size = w->size();
                static_cast<QDialog*>(w)->reject();
                return;
            }
        }
        QTimer::singleShot(10, look);
    };
    // Must be started before the next call, which does not come back until this timer has closed
    // the preview.
    QTimer::singleShot(0, look);
    m_view->OnFilePrintPreview();
    EXPECT_EQ(title, QStringLiteral("Nyomtatási kép"));
    EXPECT_EQ(size, top->size());
}

TEST_F(PageWindow, AJobThatCannotStartPrintsNothingAndSaysSo)
{
    AddPage(1);
    Show();
    CPrintInfoEx info(m_view.get());
    m_view->PreparePrintInfo(info);
    info.Printer().setOutputFormat(QPrinter::PdfFormat);
    // The folder does not exist, so the printer cannot open its output file and the job fails at
    // the start.
    info.Printer().setOutputFileName(m_dir.filePath(QStringLiteral("no/such/folder/out.pdf")));
    EXPECT_FALSE(m_view->PrintDocument(info));
    const auto shown = m_services.MessageBoxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].content, QStringLiteral("Could not start print job."));
    // A failed job must not leave the view disabled, or the user could not go on working.
    EXPECT_TRUE(m_view->isEnabled());
}

} // namespace
