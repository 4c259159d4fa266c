// The block page window: pagination with markers, copies, footnotes, keep-with-next, a block
// taller than the page, partial repagination, geometry and zoom, the highlight and bad input.

#include "BlockTestSupport.h"

#include "blockdocs/Block.h"
#include "blockdocs/BlockPageDlg.h"
#include "blockdocs/BlockTreeDoc.h"
#include "blockdocs/RichEditCtrlX.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QPoint>
#include <QTextDocument>
#include <QToolButton>
#include <QWidget>

#include <cmath>
#include <limits>
#include <memory>

using namespace Qt::StringLiterals;
using blocktest::BlockMarker;
using blocktest::EscapeXml;
using blocktest::FieldRtf;
using blocktest::PageRtf;
using blocktest::ParseBlockXml;
using blocktest::XmlPtr;

namespace {

// Stands in for the view that the page window asks for zoom, client size and scroll position. A
// test sets zoom and widget before opening the page and reads scroll afterwards; ViewWidget
// returns null unless a test supplies a widget, so the page window also has to work without one.
class FakePageView : public IBlockPageView
{
public:
    double Zoom() const override { return zoom; }
    QSize ClientSize() const override { return {1000, 1200}; }
    QPoint ScrollPosition() const override { return scroll; }
    void ScrollTo(const QPoint& position) override { scroll = position; }
    int GetChangedPage() override { return changedPage; }
    void TreeSelChanged() override { ++treeSelChanged; }
    QWidget* ViewWidget() override { return widget; }

    QWidget* widget = nullptr;
    double zoom = 1.0;
    // Starts away from the origin so that a later (0, 0) proves the page window really scrolled
    // the view.
    QPoint scroll{5, 5};
    int changedPage = -1;
    int treeSelChanged = 0;
};

// A view widget that records the keys and wheel turns it receives.
class RecordingViewWidget : public QWidget
{
public:
    std::vector<int> keys;
    std::vector<QPoint> wheels;

protected:
    // The base handlers are not called here. QWidget's own version would ignore the event, and it
    // would then travel on to a parent widget.
    void keyPressEvent(QKeyEvent* event) override { keys.push_back(event->key()); }
    void wheelEvent(QWheelEvent* event) override { wheels.push_back(event->angleDelta()); }
};




// A block's text of n lines ending in its marker.
QString Lines(int id, int n)
{
    // Each sentence ends its own paragraph and the marker follows on a line of its own, so n = 9
    // gives "Sor 1." to "Sor 9." plus the marker's line. The tests choose n to fill a page by a
    // known share.
    QString text;
    for (int i = 0; i < n; ++i)
        text += QString::asprintf("Sor %d.\\par ", i + 1);
    return PageRtf(text + BlockMarker(id));
}

// Raw material for one template block. LoadTemplates escapes header and footer, which are RTF, but
// inserts controls as it stands, so that string must already be well-formed XML.
struct TemplateDef
{
    int id;
    QString header;
    QString footer;
    QString controls; // <Control> elements
};


// Holds a document, a fake view and a host widget, and opens a page window on them. A test loads
// templates, adds data blocks, sets paper and margins if it needs them, and only then calls Open.
// The page is declared last because it works with pointers to the other three and has to be
// destroyed before them.
class BlockPageTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The getter and the caption hook are global, and a hook may capture locals of the test
        // that has just ended. They are cleared before the page goes, so nothing can call into a
        // dead lambda or leak into the next test.
        SetBlockFootnotesHiddenGetter(nullptr);
        SetBlockPageCaptionHook(nullptr);
        page.reset();
    }

    // Flat template: root 0 with the given blocks as its children.
    void LoadTemplates(const std::vector<TemplateDef>& defs, const QString& rootHeader = {})
    {
        // An empty rootHeader means the default, a header holding only the marker of block 0; a
        // test therefore cannot use this argument to ask for an empty root header.
        QString xml = u"<Template><Block ID=\"0\" Type=\"0\"><Settings><Name>Gyökér</Name><Header>"_s +
                      EscapeXml(rootHeader.isEmpty() ? PageRtf(BlockMarker(0)) : rootHeader) +
                      u"</Header></Settings><Controls/><Blocks>"_s;
        // The blocks all become siblings of Type 2 with copying enabled and the name B plus their
        // ID. Nesting is made later by AddData, through the parent given to the data block, not in
        // the template.
        for (const TemplateDef& def : defs)
            xml += QString::asprintf("<Block ID=\"%d\" Type=\"2\" EnableCopy=\"1\"><Settings><Name>B%d</Name><Header>",
                                     def.id, def.id) +
                   EscapeXml(def.header) + u"</Header><Footer>"_s + EscapeXml(def.footer) + u"</Footer></Settings><Controls>"_s +
                   def.controls + u"</Controls></Block>"_s;
        xml += u"</Blocks></Block></Template>"_s;
        XmlPtr templ = ParseBlockXml(xml);
        // A failed assertion here leaves only this helper; the calling test runs on with whatever
        // the document holds.
        ASSERT_TRUE(doc.LoadTemplateFromXML(templ.get()));
    }

    // A data block of a template under a parent block (null: top level), appended in pre-order.
    CDataBlock* AddData(int id, int templateId, CDataBlock* parent)
    {
        // The data block's ID and its template's ID are separate: a copy is made by giving a new
        // ID with an existing template, such as 5 with template 2.
        CTemplateBlock* templ = doc.m_TemplateMap.value(templateId);
        EXPECT_NE(templ, nullptr);
        HBLOCKITEM item = doc.m_BlockTree.InsertItem(QString::number(id), parent ? parent->TreeItem : nullptr);
        auto* block = new CDataBlock(id, item, templ);
        // The block has to be known in three places: as the data of its tree item, in the ordered
        // list and in the map by ID. A test that removes a block must undo all three, as the
        // repagination test below does.
        doc.m_BlockTree.SetItemData(item, block);
        doc.m_DataBlocks.push_back(block);
        doc.m_DataMap.insert(id, block);
        return block;
    }

    void Open(double zoom = 1.0)
    {
        // The zoom is set before the window is built, and the second argument of ChangePage forces
        // the first page to load. Blocks, paper size and margins must be in the document by now,
        // since the pages are laid out from them.
        view.zoom = zoom;
        page = std::make_unique<CSzerzodesmintaPageDlg>(&doc, &view, &host);
        page->OnInitDialog();
        page->ChangePage(0, true);
    }

    std::vector<int> BlockIds(int index) const
    {
        // Gives the IDs in the order the blocks stand on the page. The index is not checked, so it
        // must be below PageCount.
        std::vector<int> ids;
        for (const CDataBlock* block : page->PageAt(index)->m_Blocks)
            ids.push_back(block->ID);
        return ids;
    }

    // The plain text of the page currently shown only, with the block and field markers still in
    // it; that is what lets the tests search for strings such as @B0002~.
    QString BodyText() const { return page->m_Body->document()->toPlainText(); }
    QString FootnoteText() const { return page->m_Footnotes->document()->toPlainText(); }

    CSzerzodesmintaDoc doc;
    FakePageView view;
    QWidget host;
    std::unique_ptr<CBlockPageDlg> page;
};

TEST_F(BlockPageTest, CopyCarriesItsOwnMarkersAndSharesTheTemplateFootnoteOncePerPage)
{
    // The header is written with the template's own ID 2 in both fields and in the marker. For the
    // copy, these have to be rewritten to its ID.
    const QString header = PageRtf(u"Név: "_s + FieldRtf(2, 0, u"......"_s) + u" Cím: "_s + FieldRtf(2, 1, u"......"_s) +
                               u"\\par "_s + BlockMarker(2));
    const QString footer = PageRtf(u"Lábjegyzet a tagokhoz.\\par "_s + BlockMarker(2));
    LoadTemplates({{2, header, footer,
                    uR"(<Control ID="0" Name="Név" Type="1"><Text>......</Text></Control><Control ID="1" Name="Cím" Type="1"><Text>......</Text></Control>)"_s}});
    CDataBlock* root = AddData(0, 0, nullptr);
    AddData(2, 2, root);
    CDataBlock* copy = AddData(5, 2, root);
    copy->AddOn = true;
    // The value is stored before Open, so it must reach the body through the page's loading and
    // not through an edit.
    copy->Controls[0]->EditText = u"Kiss Anna"_s;
    Open();

    ASSERT_EQ(page->PageCount(), 1);
    const QString body = BodyText();
    EXPECT_TRUE(body.contains(u"@B0005~"_s));
    // A field marker holds the block ID and then the control's index, each as four hex digits:
    // block 5 with control 0 gives 00050000. The stored value replaces the dots between the
    // brackets.
    EXPECT_TRUE(body.contains(u"@C00050000[Kiss Anna]C~"_s)) << body.toStdString();
    EXPECT_TRUE(body.contains(u"@C00050001["_s));
    EXPECT_EQ(body.count(u"@B0002~"_s), 1);
    // The copy's footnote is the template's: found by the template's marker, added once.
    const QString footnotes = FootnoteText();
    // The footnote area opens with a rule of 40 em dashes, placed ahead of the first footnote.
    EXPECT_TRUE(footnotes.startsWith(QString(40, QChar(0x2014)))) << footnotes.toStdString();
    EXPECT_EQ(footnotes.count(u"@B0002~"_s), 1);
    EXPECT_EQ(footnotes.count(u"Lábjegyzet a tagokhoz."_s), 1);
    // The opening "@C00050000[" has 11 characters, "Kiss Anna" 9 and the closing "]C~" 3, which
    // makes the range 23 long. The range found in the text must lead back to the copy's control,
    // not to the template block's.
    EXPECT_EQ(page->GetControl(body.indexOf(u"@C00050000["_s), body.indexOf(u"@C00050000["_s) + 23),
              copy->Controls[0]);
}

TEST_F(BlockPageTest, HiddenFootnotesLoseReferencesAndTheFootnoteArea)
{
    const QString header = PageRtf(u"Szöveg{\\super 12,13\\nosupersub} vége.\\par "_s + BlockMarker(1));
    LoadTemplates({{1, header, PageRtf(u"Jegyzet\\par "_s + BlockMarker(1)), {}}});
    AddData(1, 1, AddData(0, 0, nullptr));
    // Answers true for 119 alone, so the checks below also prove that the page asks with this
    // document's template ID.
    SetBlockFootnotesHiddenGetter([](int templateId) { return templateId == 119; });
    Open();
    EXPECT_TRUE(BodyText().contains(u"Szöveg vége."_s)) << BodyText().toStdString();
    EXPECT_TRUE(FootnoteText().isEmpty());
    // isHidden reads the widget's own state. The host is never shown in this test, so isVisible
    // would be false whether the footnotes were switched off or not.
    EXPECT_TRUE(page->m_Footnotes->isHidden());

    // Switched back on: the reference and the footnote return.
    SetBlockFootnotesHiddenGetter(nullptr);
    // The getter is only a source of the setting; this call makes the page ask it again and
    // rebuild its pages.
    page->OnShowFootnotes();
    EXPECT_TRUE(BodyText().contains(u"Szöveg12,13 vége."_s)) << BodyText().toStdString();
    EXPECT_TRUE(FootnoteText().contains(u"Jegyzet"_s));
}

// Runs the function on plain strings, without a window. In a run from \super to \nosupersub, the
// first comma-separated list of numbers goes together with the blank before it: "\super
// 12,13\nosupersub" becomes "\super\nosupersub". Braces and control words stay, so the groups
// remain balanced.
TEST(BlockPageLayout, StripFootnoteReferences)
{
    const struct
    {
        QString in, out;
    } cases[] = {
        {uR"(a{\super 12,13\nosupersub}b)"_s, uR"(a{\super\nosupersub}b)"_s},
        // Only the first list of a run goes; the second run loses its own.
        {uR"({\super 1\nosupersub} x {\super 2,3 4\nosupersub})"_s, uR"({\super\nosupersub} x {\super 4\nosupersub})"_s},
        // Numbers after a control word inside the run.
        {uR"({\super \b 7\b0\nosupersub})"_s, uR"({\super \b\b0\nosupersub})"_s},
        // A superscript without numbers stays.
        {uR"({\super abc\nosupersub})"_s, uR"({\super abc\nosupersub})"_s},
        // No closing, no blank: nothing is removed and the scan ends.
        {uR"({\super 5})"_s, uR"({\super 5})"_s},
        {uR"(x\super)"_s, uR"(x\super)"_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StripFootnoteReferences(c.in), c.out) << c.in.toStdString();
}

TEST(BlockPageLayout, GeometryAndZoomedRectangles)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        // Width, height and the left, top, right and bottom margins are in hundredths of a
        // millimetre, 2540 to the inch. At 96 dpi a width of 21000 gives 21000 × 96 / 2540 =
        // 793.7, rounded to 794, and a height of 29700 gives 1122.5, rounded to 1123.
        double w, h, l, t, r, b;
        QSize page;
        QRect text;
        // In the first case 28 matches half the bottom margin: 750 × 96 / 2540 = 28.3. Where the
        // oversized margins are cut back, 542 px remain above the text and the expected height is
        // again about half of that, 271.
        int pageNumberHeight;
    } cases[] = {
        // 0 × 0 is A4; V is the larger margin, above and below the text.
        {0, 0, 2000, 2500, 2000, 1500, {794, 1123}, QRect(76, 94, 718 - 76, 1028 - 94), 28},
        {21000, 29700, 0, 0, 0, 0, {794, 1123}, QRect(0, 0, 794, 1123), 0},
        // Bad sizes take A4; margins wider than the paper leave 1 cm of text.
        {-5, nan, 0, 0, 0, 0, {794, 1123}, QRect(0, 0, 794, 1123), 0},
        {21000, 29700, 50000, 40000, 50000, 40000, {794, 1123}, QRect(756, 542, 38, 38), 271},
        {1e30, 1e30, nan, -1, nan, nan, {18898, 18898}, QRect(0, 0, 18898, 18898), 0},
    };
    // The largest case shows the upper limit: 1e30 is cut to 500000, and 500000 × 96 / 2540 =
    // 18897.6 gives 18898 px. NaN and negative margins count as zero there. In all cases the page
    // number starts exactly where the text area ends.
    for (const auto& c : cases) {
        const CBlockPageGeometry g = ComputeBlockPageGeometry(c.w, c.h, c.l, c.t, c.r, c.b, 96, 96);
        EXPECT_EQ(g.page, c.page) << c.w;
        EXPECT_EQ(g.text, c.text) << c.w << " " << c.l;
        EXPECT_EQ(g.pageNumber.y(), g.text.y() + g.text.height());
        EXPECT_EQ(g.pageNumber.height(), c.pageNumberHeight);
    }
    const QRect text(76, 94, 642, 934);
    // The full size comes back unchanged and 200 % is a plain doubling; only the reduced size is
    // widened. The corner constructor of QRect counts its last pixel in, so (540, 770) below
    // stands for a right edge at 541 and a bottom at 771.
    EXPECT_EQ(ZoomBlockPageRect(text, 100), text);
    // 75 %: 57, 70.5 → 70; right 718 × 0.75 = 538.5 → 539; bottom 771; 2 px wider each side.
    EXPECT_EQ(ZoomBlockPageRect(text, 75), QRect(QPoint(55, 70), QPoint(540, 770)));
    EXPECT_EQ(ZoomBlockPageRect(text, 200), QRect(152, 188, 1284, 1868));
}

TEST_F(BlockPageTest, HeadingMovesToTheNextPageWithItsChild)
{
    // Text area 300 px high: the filler and the heading fit, the child does not.
    doc.m_PaperWidth = 21000;
    // Works back from pixels to paper units: 300 × 2540 / 96 = 7937 for the text, plus 2000 for
    // the two margins of 1000. The same sum is used in the later pagination tests.
    doc.m_PaperHeight = 300 * 2540 / 96 + 2000;
    doc.m_TopMargin = doc.m_BottomMargin = 1000;
    // Nine lines, one line and nine lines: the first two blocks fit in 300 px together, and the
    // third does not fit after them.
    LoadTemplates({{1, Lines(1, 9), {}, {}}, {2, Lines(2, 1), {}, {}}, {3, Lines(3, 9), {}, {}}});
    CDataBlock* root = AddData(0, 0, nullptr);
    AddData(1, 1, root);
    CDataBlock* heading = AddData(2, 2, root);
    // Block 3 hangs below block 2 in the tree. That parent link is what makes block 2 a heading
    // that must not stay behind alone at the foot of a page.
    AddData(3, 3, heading);
    Open();
    ASSERT_EQ(page->PageCount(), 2);
    // Block 2 would still have fitted here, but it has left with its child. The root stays,
    // because its first child stands on the same page.
    EXPECT_EQ(BlockIds(0), (std::vector<int>{0, 1}));
    EXPECT_EQ(BlockIds(1), (std::vector<int>{2, 3}));
    EXPECT_EQ(page->PageOfBlock(doc.m_DataMap.value(3)), 1);

    // The highlight of the heading covers its child too, below the body's top.
    page->ChangePage(1, false);
    page->GoToBlock(heading);
    const QRect color = page->CurPageData()->m_rcColor;
    const CDataBlock* child = doc.m_DataMap.value(3);
    // Top is counted from the top of the body widget, while the highlight is in page coordinates,
    // so the body's own y has to be added.
    EXPECT_EQ(color.y(), page->m_Body->y() + heading->Top);
    EXPECT_EQ(color.height(), child->Top + child->Height - heading->Top);
    EXPECT_GT(child->Top, heading->Top);
    EXPECT_EQ(color.width(), page->width());
    // A copyable block shows the add button beside the text area.
    EXPECT_FALSE(page->m_btnAddBlock->isHidden());
    // The button's left edge meets the right edge of the zoomed text area, which puts it in the
    // margin.
    EXPECT_EQ(page->m_btnAddBlock->x(), page->m_rcTextZoomed.x() + page->m_rcTextZoomed.width());
}

TEST_F(BlockPageTest, BlockTallerThanThePageStandsAloneOverSeveralSheets)
{
    doc.m_PaperWidth = 21000;
    doc.m_PaperHeight = 300 * 2540 / 96 + 2000;
    doc.m_TopMargin = doc.m_BottomMargin = 1000;
    // Sixty lines cannot fit in 300 px, whereas the two lines of the second block would easily
    // share a page with something else.
    LoadTemplates({{1, Lines(1, 60), {}, {}}, {2, Lines(2, 2), {}, {}}});
    CDataBlock* root = AddData(0, 0, nullptr);
    AddData(1, 1, root);
    AddData(2, 2, root);
    Open();
    ASSERT_EQ(page->PageCount(), 3);
    // The root is not pulled along by its tall first child: a block taller than the page takes a
    // record to itself, and the short block after it starts a new one.
    EXPECT_EQ(BlockIds(0), (std::vector<int>{0}));
    EXPECT_EQ(BlockIds(1), (std::vector<int>{1}));
    EXPECT_EQ(BlockIds(2), (std::vector<int>{2}));
    // The tall block's page counts its sheets; the pages after it are numbered on from them.
    const int sheets = page->PageAt(1)->m_nSheets;
    EXPECT_GE(sheets, 2);
    EXPECT_EQ(page->PageAt(0)->m_nSheets, 1);
    EXPECT_EQ(page->PageAt(1)->m_nPageNumber, 2);
    // A page's number is the sheet it starts on. If the tall block needs 3 sheets, it starts on 2
    // and covers 2 to 4, so the next page is number 5, and the total of 2 + 3 is 5 as well.
    EXPECT_EQ(page->PageAt(2)->m_nPageNumber, 2 + sheets);
    EXPECT_EQ(BlockSheetTotal(*page), 2 + sheets);
    page->ChangePage(1, false);
    EXPECT_TRUE(BodyText().contains(u"Sor 60."_s));
    // Not clipped: the body holds its whole text, the page is as many text areas taller.
    page->m_Body->RequestResize();
    EXPECT_GE(page->m_Body->height(), page->m_Body->m_nRequestedHeight);
    EXPECT_GT(page->m_Body->y() + page->m_Body->height(), page->m_rcTextZoomed.y() + page->m_rcTextZoomed.height());
    // The first sheet is the page itself, so only the others add height, one text area each.
    EXPECT_EQ(page->ExtraPageHeight(1.0), (sheets - 1) * page->m_rcTextZoomed.height());
    EXPECT_LE(page->m_Body->y() + page->m_Body->height(),
              page->m_rcTextZoomed.y() + sheets * page->m_rcTextZoomed.height());
    // The printed number is that of the block's last sheet: it starts on 2 and covers as many
    // sheets as counted, so it ends on 1 + sheets.
    EXPECT_EQ(page->m_PageNumber->toPlainText().trimmed(), QString::number(1 + sheets));
    // The extra height belongs to the page shown, so turning to an ordinary page has to bring it
    // back to zero.
    page->ChangePage(2, false);
    EXPECT_EQ(page->ExtraPageHeight(1.0), 0);
}

TEST_F(BlockPageTest, RepaginateFromKeepsLaterRecordsWhoseFirstBlockStayed)
{
    doc.m_PaperWidth = 21000;
    doc.m_PaperHeight = 300 * 2540 / 96 + 2000;
    doc.m_TopMargin = doc.m_BottomMargin = 1000;
    std::vector<TemplateDef> defs;
    for (int id = 1; id <= 10; ++id)
        defs.push_back({id, Lines(id, 9), {}, {}});
    LoadTemplates(defs);
    CDataBlock* root = AddData(0, 0, nullptr);
    for (int id = 1; id <= 10; ++id)
        AddData(id, id, root);
    Open();
    ASSERT_EQ(page->PageCount(), 10); // the root heading goes with block 1
    std::vector<CBlockPageData*> records;
    for (int i = 0; i < page->PageCount(); ++i) {
        records.push_back(page->PageAt(i));
        // Works as a probe: a record that is laid out again loses this text, while an untouched
        // record keeps it.
        records.back()->m_strBody = u"unchanged"_s;
    }
    // The range covers records 2 and 3. Block 5 still opens record 4 afterwards, so the work can
    // stop there, and the loop below expects new text in those two records only.
    page->RepaginateFrom(2, 3);
    ASSERT_EQ(page->PageCount(), 10);
    for (int i = 0; i < 10; ++i) {
        // The record objects themselves are reused, also for the pages laid out again, so pointers
        // taken earlier still match.
        EXPECT_EQ(page->PageAt(i), records[std::size_t(i)]);
        EXPECT_EQ(page->PageAt(i)->m_strBody == u"unchanged"_s, i < 2 || i > 3) << i;
        // The value is an index into the document's block list. Page 0 starts at the root, index
        // 0, and takes two blocks, so page 1 starts at index 2, page 2 at 3 and so on.
        EXPECT_EQ(page->PageAt(i)->m_nFirstBlock, i == 0 ? 0 : i + 1) << i;
    }

    // Fewer blocks: footnote repagination drops the surplus records and numbers stay in order.
    for (int id = 10; id >= 6; --id) {
        // The loop runs from the last ID down so that pop_back removes the very block taken from
        // the map. The block is deleted last because its tree item is still needed for the line
        // before.
        CDataBlock* block = doc.m_DataMap.take(id);
        doc.m_DataBlocks.pop_back();
        doc.m_BlockTree.DeleteItem(block->TreeItem);
        delete block;
    }
    page->OnShowFootnotes();
    ASSERT_EQ(page->PageCount(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(page->PageAt(i)->m_nPageNumber, i + 1);
}

TEST_F(BlockPageTest, FactoryBuildsEachFamilyWithItsTraits)
{
    const QString header = PageRtf(u"Tag: "_s + FieldRtf(1, 0, u"......"_s) + u"\\par "_s + BlockMarker(1));
    LoadTemplates({{1, header, {}, uR"(<Control ID="0" Name="Név" Type="1"><Text>......</Text></Control>)"_s}});
    CDataBlock* root = AddData(0, 0, nullptr);
    CDataBlock* block = AddData(1, 1, root);
    // Makes the block a copy, which may be deleted; without this the delete button checked at the
    // end would stay hidden.
    block->AddOn = true;
    InstallBlockPageWindows();
    // The kind of window follows from the number 120 alone: the document passed in is an ordinary
    // contract document, yet a nonprofit window comes back.
    IBlockPageWindow* window = CreateBlockPageWindow(120, &doc, &view, &host);
    // The factory is global, so it is taken out as soon as the window exists and before an
    // assertion could end the test.
    SetBlockPageWindowFactory(nullptr);
    auto* nonprofit = dynamic_cast<CNonprofitNyomtatvanyPageDlg*>(window);
    ASSERT_NE(nonprofit, nullptr);
    // The factory returns a raw pointer; from here the fixture owns the window and TearDown
    // destroys it.
    page.reset(nonprofit);
    EXPECT_EQ(page->PageCount(), 1);
    EXPECT_EQ(page->findChildren<CRichEditCtrlX*>().size(), 6);
    for (const char* name : {"11119", "11120", "11225", "11144", "11145", "11224"})
        EXPECT_NE(page->findChild<CRichEditCtrlX*>(QString::fromLatin1(name)), nullptr) << name;
    // A record made by hand, outside the page list, shows that the number in the RTF comes from
    // the record and not from the page shown.
    CBlockPageData record;
    record.m_nPageNumber = 3;
    EXPECT_EQ(page->GetPageNumberRtf(record),
              uR"({\rtf1\fbidis\ansi\ansicpg1250\deff0\deflang1038\deflangfe1038\deftab708{\fonttbl{\f0\froman\fprq2\fcharset238{\*\fname Times New Roman;}Times New Roman CE;}}\viewkind4\uc1\pard\ltrpar\keep\qc\protect\f0\fs24 3\par})"_s);
    page->ChangePage(0, true);
    EXPECT_EQ(page->m_PageNumber->document()->toPlainText(), u"1"_s);
    // Nonprofit forms align the buttons with the highlight's top.
    page->GoToBlock(block);
    EXPECT_FALSE(page->m_btnDeleteBlock->isHidden());
    EXPECT_EQ(page->m_btnDeleteBlock->y(), page->CurPageData()->m_rcColor.y());
}

TEST_F(BlockPageTest, ZoomScalesThePageButNotThePagination)
{
    const QString header = PageRtf(u"Cégnév: "_s + FieldRtf(1, 0, u"......"_s) + u"\\par "_s + BlockMarker(1));
    LoadTemplates({{1, header, {}, uR"(<Control ID="0" Name="Cégnév" Type="1"><Text>......</Text></Control>)"_s},
                   {2, Lines(2, 30), {}, {}}, {3, Lines(3, 30), {}, {}}});
    CDataBlock* root = AddData(0, 0, nullptr);
    AddData(1, 1, root);
    AddData(2, 2, root);
    AddData(3, 3, root);
    QString caption;
    // The hook writes to a local of this test. TearDown clears it before the page is destroyed, so
    // it is not called after caption is gone.
    SetBlockPageCaptionHook([&](const QString& text) { caption = text; });
    doc.SetTitle(u"szerződés"_s);
    Open();
    EXPECT_EQ(caption, u"1. oldal - szerződés"_s);
    const int pages = page->PageCount();
    const QSize size100 = page->size();
    QString rtf100;
    // The body's RTF at 100 % is the yardstick: zooming may scale the drawing, but font sizes in
    // the document must stay as they are.
    page->m_Body->StreamOutString(rtf100, SF_RTF);

    for (const double zoom : {0.75, 2.0}) {
        page->SetEnlarge(zoom);
        EXPECT_EQ(page->m_nZoom, int(zoom * 100));
        // One pixel of tolerance covers the rounding of the zoomed width; 794 × 0.75, for example,
        // is 595.5.
        EXPECT_NEAR(page->width(), size100.width() * zoom, 1);
        EXPECT_EQ(page->m_rcTextZoomed, ZoomBlockPageRect(page->m_rcText, page->m_nZoom));
        // Changing the zoom takes the view back to the origin from the (5, 5) it started with.
        EXPECT_EQ(view.scroll, QPoint(0, 0));
        page->ChangePage(0, true);
        EXPECT_EQ(page->PageCount(), pages);
        QString rtf;
        page->m_Body->StreamOutString(rtf, SF_RTF);
        EXPECT_EQ(rtf, rtf100);
    }
}

TEST_F(BlockPageTest, IdsBeyondFourHexDigitsOpenWithTheirStepsSkipped)
{
    const QString header = PageRtf(u"Adat: "_s + FieldRtf(1, 0, u"......"_s) + u"\\par "_s + BlockMarker(1));
    LoadTemplates({{1, header, {}, uR"(<Control ID="0" Name="Adat" Type="1"><Text>......</Text></Control>)"_s}});
    CDataBlock* root = AddData(0, 0, nullptr);
    // 0xFFFF is the largest ID that fits the four hex digits of a marker, so this block still
    // works fully, while the next one is far beyond the limit.
    CDataBlock* last = AddData(0xFFFF, 1, root);
    CDataBlock* huge = AddData(2147483647, 1, root);
    // A value that no layout would give: if it is still there after Open, the step that measures
    // the block was skipped and did not write a wrong position.
    huge->Top = -7;
    huge->Controls[0]->EditText = u"érték"_s;
    Open();
    const QString body = BodyText();
    EXPECT_TRUE(body.contains(u"@Bffff~"_s));
    EXPECT_TRUE(body.contains(u"@Cffff0000["_s));
    EXPECT_EQ(page->PageOfBlock(huge), 0);
    // The large ID's markers are no markers: its extent and value steps are skipped.
    EXPECT_EQ(huge->Top, -7);
    EXPECT_FALSE(body.contains(u"érték"_s));
    EXPECT_EQ(page->m_Body->FindBlockMarkerById(huge), TextRange(-1, -1));
    // Going to a block without a marker must do no harm; the next call shows that selection still
    // works afterwards.
    page->GoToBlock(huge);
    page->GoToBlock(last);
    EXPECT_EQ(page->CurPageData()->m_pSelBlock, last);
}

TEST_F(BlockPageTest, BadInputPaginatesEveryBlockOnce)
{
    const QString broken[] = {
        PageRtf(u"Nincs jelölő\\par "_s),                                         // header without a marker
        PageRtf(u"Darabolt {\\v @B00}{\\v\\protect 02~}"_s),                     // marker split across groups
        uR"({\rtf1 {\b nyitva {\i mélyen)"_s,                                 // broken RTF
        QString(),                                                           // empty header
        u"nem RTF szöveg @B0005~"_s,                                         // no RTF at all
    };
    std::vector<TemplateDef> defs;
    // The footer is the next string in the list and wraps round at the end: block 5 takes the
    // first string. Each kind of damage is thus tried in a header and in a footer.
    for (int i = 0; i < 5; ++i)
        defs.push_back({i + 1, broken[i], broken[(i + 1) % 5], {}});
    LoadTemplates(defs, PageRtf(u"{\\v @B"_s));
    doc.m_PaperWidth = -1;
    // NaN is neither smaller nor larger than any limit, so a range check written as a plain
    // comparison could let it through.
    doc.m_PaperHeight = std::numeric_limits<float>::quiet_NaN();
    doc.m_LeftMargin = 1e9f;
    doc.m_RightMargin = 1e9f;
    CDataBlock* root = AddData(0, 0, nullptr);
    for (int i = 1; i <= 5; ++i)
        AddData(i, i, root);
    Open();
    int placed = 0;
    for (int i = 0; i < page->PageCount(); ++i)
        placed += int(page->PageAt(i)->m_Blocks.size());
    // The root and the five blocks make six. A block lost would lower the sum and a block placed
    // twice would raise it.
    EXPECT_EQ(placed, 6);
    page->RepaginateAll();
    page->OnShowFootnotes();
    page->SetEnlarge(std::numeric_limits<double>::quiet_NaN());
    // An index past the end is brought back to the last page, as the next line checks.
    page->ChangePage(99, true);
    EXPECT_EQ(page->CurPage(), page->PageCount() - 1);
}

TEST_F(BlockPageTest, HighlightWalksADeepTreeWithoutRecursion)
{
    LoadTemplates({{1, Lines(1, 1), {}, {}}});
    CDataBlock* root = AddData(0, 0, nullptr);
    CDataBlock* top = AddData(1, 1, root);
    Open();
    // A chain 100 000 levels deep below the block, all on the shown page.
    CTemplateBlock* templ = doc.m_TemplateMap.value(1);
    CDataBlock* parent = top;
    // These blocks belong to the test and not to the document: they are missing from its list and
    // map, and only the tree and the page record refer to them by plain pointer.
    std::vector<std::unique_ptr<CDataBlock>> chain;
    for (int id = 2; id < 100002; ++id) {
        HBLOCKITEM item = doc.m_BlockTree.InsertItem(QString(), parent->TreeItem);
        chain.push_back(std::make_unique<CDataBlock>(id, item, templ));
        CDataBlock* block = chain.back().get();
        doc.m_BlockTree.SetItemData(item, block);
        // All blocks of the chain share one position, a single pixel high, right below the top
        // block. The highlight therefore grows by 1 and not by 100,000.
        block->Top = top->Top + top->Height;
        block->Height = 1;
        page->CurPageData()->m_BlockMap.insert(id, block);
        parent = block;
    }
    page->CalculateColorBlockRect(top);
    EXPECT_EQ(page->CurPageData()->m_rcColor.height(), top->Height + 1);
    // The records hold plain pointers into the chain, which dies at the end of this function,
    // while the page lives on until TearDown.
    for (auto& record : page->m_Pages)
        record->m_BlockMap.clear();
    // The first chain item is the only child of the top block's item, so deleting it takes the
    // whole chain out of the tree before its blocks are freed.
    doc.m_BlockTree.DeleteItem(top->TreeItem->children.front());
}

TEST_F(BlockPageTest, DeleteButtonFollowsCopiesAndUserValues)
{
    const QString header = PageRtf(u"Tag: "_s + FieldRtf(1, 0, u"......"_s) + u"\\par "_s + BlockMarker(1));
    LoadTemplates({{1, header, {}, uR"(<Control ID="0" Name="Név" Type="1"><Text>......</Text></Control>)"_s}});
    CDataBlock* root = AddData(0, 0, nullptr);
    CDataBlock* block = AddData(1, 1, root);
    Open();
    page->GoToBlock(block);
    // The block is no copy and its field still holds the template text, so there is nothing to
    // delete.
    EXPECT_FALSE(page->CanDeleteBlock(false));
    EXPECT_TRUE(page->m_btnDeleteBlock->isHidden());
    block->Controls[0]->EditText = u"Kiss Anna"_s;
    // A filled field is enough to allow deleting. With true the call also updates the button,
    // which was hidden a moment ago.
    EXPECT_TRUE(page->CanDeleteBlock(true));
    EXPECT_FALSE(page->m_btnDeleteBlock->isHidden());
    // The delete button stands left of the add button, its bottom at the highlight's bottom.
    const QRect color = page->CurPageData()->m_rcColor;
    EXPECT_EQ(page->m_btnDeleteBlock->y() + page->m_btnDeleteBlock->height(), color.y() + color.height());
    EXPECT_EQ(page->m_btnAddBlock->x(), page->m_btnDeleteBlock->x() + page->m_btnDeleteBlock->width());

    // The selected control is kept by the page and dropped when its block goes away.
    page->SetSelControl(block->Controls[0]);
    EXPECT_EQ(page->GetSelControl(), block->Controls[0]);
    // The block is still alive; only its map entry is gone. The page must therefore look the block
    // up in the map before it hands out the stored control.
    doc.m_DataMap.remove(1);
    EXPECT_EQ(page->GetSelControl(), nullptr);
    EXPECT_FALSE(page->CanDeleteBlock(false));
    // Puts the entry back so that the map agrees with the block list again when the fixture is
    // torn down.
    doc.m_DataMap.insert(1, block);
}

} // namespace

namespace {

// The shipped sample: its headings, copies, footnotes and page-tall block paginate; with
// QUILLON_SHOT_DIR set the pages are saved as pictures (100 % and 200 %, footnotes on and off,
// a highlighted block) for a look by eye.
TEST(BlockPageSample, SamplePaginatesAndDraws)
{
    // The page is built directly below, so the global factory installed here is removed again at
    // once and cannot reach other tests.
    InstallBlockPageWindows();
    SetBlockPageWindowFactory(nullptr);
    CKftSzerzodesmintaDoc doc;
    ASSERT_TRUE(doc.LoadVyx(QStringLiteral(QUILLON_BLOCKDOC_SAMPLE), false));
    FakePageView view;
    QWidget host;
    host.resize(1000, 1200);
    // Declared after the document, the view and the host, so it is destroyed before all three.
    CSzerzodesmintaPageDlg page(&doc, &view, &host);
    page.OnInitDialog();
    page.ChangePage(0, true);
    ASSERT_GE(page.PageCount(), 3);
    CDataBlock* copy = doc.m_DataMap.value(11);
    CDataBlock* tall = doc.m_DataMap.value(10);
    ASSERT_TRUE(copy && tall);
    EXPECT_TRUE(copy->AddOn);
    // The page-tall block stands alone on its page.
    const int tallPage = page.PageOfBlock(tall);
    ASSERT_GE(tallPage, 0);
    EXPECT_EQ(page.PageAt(tallPage)->m_Blocks.size(), 1u);
    page.GoToBlock(copy);
    // Block 11 is written as 000b in the marker, because the IDs are in hexadecimal.
    EXPECT_TRUE(page.m_Body->document()->toPlainText().contains(u"@C000b0000[Nagy Béla]C~"_s));
    EXPECT_FALSE(page.CurPageData()->m_rcColor.isEmpty());

    const QString dir = qEnvironmentVariable("QUILLON_SHOT_DIR");
    // Without a target directory the test ends here, with the checks done; the rest only saves
    // pictures.
    if (dir.isEmpty())
        return;
    host.show();
    const auto shot = [&](const QString& name) {
        // Lets pending layout and paint events run first, so that the picture shows the state just
        // set.
        QCoreApplication::processEvents();
        page.grab().save(dir + u'/' + name + u".png"_s);
    };
    shot(u"page1_100"_s);
    page.SetEnlarge(2.0);
    shot(u"page1_200"_s);
    page.SetEnlarge(1.0);
    SetBlockFootnotesHiddenGetter([](int) { return true; });
    page.OnShowFootnotes();
    page.GoToBlock(copy);
    shot(u"page1_nofootnotes"_s);
    // The getter is global and this test has no fixture to clear it, so it has to be reset here,
    // before the footnotes are rebuilt.
    SetBlockFootnotesHiddenGetter(nullptr);
    page.OnShowFootnotes();
    page.ChangePage(tallPage, false);
    shot(u"tall"_s);
}

} // namespace

TEST_F(BlockPageTest, PageKeysAndWheelTurnsOfTheBodyReachTheView)
{
    LoadTemplates({{1, Lines(1, 3), {}, {}}});
    AddData(1, 1, AddData(0, 0, nullptr));
    RecordingViewWidget viewWidget;
    view.widget = &viewWidget;
    Open();
    page->m_Body->setFocus();
    for (int key : {int(Qt::Key_PageDown), int(Qt::Key_PageUp)}) {
        // The event goes straight to the body, so the test does not depend on the window being
        // active. The body must pass the key on, since turning pages is the view's job.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(page->m_Body, &press);
    }
    EXPECT_EQ(viewWidget.keys, (std::vector<int>{Qt::Key_PageDown, Qt::Key_PageUp}));

    const QPointF at(5, 5);
    // Scroll areas take wheel events on their viewport, so the event is built and sent there. A
    // delta of -120 is one notch towards the user.
    QWheelEvent wheel(at, page->m_Body->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(page->m_Body->viewport(), &wheel);
    ASSERT_EQ(viewWidget.wheels.size(), 1u);
    EXPECT_EQ(viewWidget.wheels.front(), QPoint(0, -120));
}
