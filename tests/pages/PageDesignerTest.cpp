// The page window as the form designer: the property grid of the page and of the selection,
// adding, keys, spacing, 33165, the mouse's rubber band and the designer clipboard.

#include "tests/pages/PageTestSupport.h"

#include "controls/IDesignerServices.h"
#include "controls/VyxCtrlPicture.h"
#include "core/Base64.h"
#include "document/FormDocTypes.h"
#include "pages/ControlAccess.h"
#include "pages/DesignerClipboard.h"
#include "pages/DesignerLayout.h"
#include "pages/KvrEditorPageDlg.h"
#include "pages/PageDialogs.h"
#include "pages/KvrEditorView.h"
#include "tests/pages/PageViewTestSupport.h"
#include "platform/ContainerKey.h"
#include "platform/NamedMessages.h"
#include "platform/ZipArchive.h"
#include "widgets/CMFCPropertyGridCtrlX.h"

#include <QApplication>
#include <QBuffer>
#include <QTemporaryDir>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QMenu>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

using pagetest::CDocFixture;

// ---- pure parts

TEST(DesignerClipboardText, Utf16WithATerminatingZeroBothWays)
{
    // The letters ű and ő lie outside Latin-1, so a conversion through an eight-bit string would
    // already lose them here.
    const QString text = QStringLiteral("<KvrEditorClipboard Title=\"Árvíztűrő\"/>");
    const QByteArray bytes = EncodeDesignerClipboardText(text);
    // Each UTF-16 unit takes two bytes, and the added 1 is the terminating zero unit, which is
    // written out with the text.
    EXPECT_EQ(bytes.size(), (text.size() + 1) * 2);
    EXPECT_EQ(DecodeDesignerClipboardBytes(bytes), text);
    // Reading stops at the first zero and drops an odd last byte.
    EXPECT_EQ(DecodeDesignerClipboardBytes(QByteArray("a\0b\0\0\0c\0", 8)), QStringLiteral("ab"));
    // The length is passed because QByteArray would otherwise stop at the first zero byte. Three
    // bytes hold one whole unit, 'a', and half of the next.
    EXPECT_EQ(DecodeDesignerClipboardBytes(QByteArray("a\0b", 3)), QStringLiteral("a"));
    EXPECT_EQ(DecodeDesignerClipboardBytes({}), QString());
    // Clipboard data above 64 MB is someone else's: ignored, not decoded.
    QByteArray huge(kDesignerClipboardMaxBytes + 2, 'a');
    // Two bytes over the limit keep the length even, so it is the size and not a half unit that
    // makes the result empty.
    EXPECT_EQ(DecodeDesignerClipboardBytes(huge), QString());
    huge.chop(2);
    // Exactly at the limit the data is still decoded. Two 'a' bytes make one nonzero unit, so no
    // terminator cuts the text short and the result has half as many units as there are bytes.
    EXPECT_EQ(DecodeDesignerClipboardBytes(huge).size(), kDesignerClipboardMaxBytes / 2);
}

// The offset grows by 300 to the right and 300 down for each repeated paste from the same source.
// With y counted upward, down means a negative step.
TEST(DesignerClipboardPaste, OffsetGrowsOnlyForTheSameSourcePageOrDocument)
{
    // Nothing lies at this address. The text has to come from the pointer's value alone, without
    // reading through it.
    const QString own = DesignerClipViewText(reinterpret_cast<void*>(0x1234));
    // The view is compared as text, so one spelling is fixed: a hexadecimal digit written in lower
    // case would not match.
    EXPECT_EQ(own, own.toUpper());
    // One clipboard source and the offset expected for it. In mode 0 the controls were copied, in
    // mode 1 cut. Cut controls have left their place free, so they start again at no offset.
    struct Case
    {
        const char* what;
        QString view;
        int page;
        int mode;
        QString title;
        QPoint expected;
    } cases[] = {
        {"same window, same page", own, 2, 0, "A", {400, -400}},
        {"same window, other page", own, 1, 0, "A", {0, 0}},
        {"same window, cut", own, 2, 1, "A", {0, 0}},
        {"other window, same title", "FFFF", 7, 0, "A", {400, -400}},
        {"other window, other title", "FFFF", 2, 0, "B", {0, 0}},
    };
    // The paste goes into page 2 of document "A" with a last offset of (100, -100). A match adds
    // (300, -300) and gives (400, -400). For another window the title decides, which is why page 7
    // still matches and page 2 of "B" does not.
    for (const Case& c : cases) {
        DesignerClipSource source{c.title, c.page, c.mode, c.view};
        EXPECT_EQ(NextDesignerPasteOffset(source, own, 2, QStringLiteral("A"), {100, -100}), c.expected) << c.what;
    }
    // The offset never wraps round.
    DesignerClipSource same{QStringLiteral("A"), 2, 0, own};
    // Adding 300 to INT_MAX, or taking 300 from INT_MIN, would overflow a signed int, so both
    // coordinates stay at their limit.
    EXPECT_EQ(NextDesignerPasteOffset(same, own, 2, QStringLiteral("A"), {INT_MAX, INT_MIN}),
              QPoint(INT_MAX, INT_MIN));
}

// Page coordinates grow upward from the lower edge, so top is larger than bottom. A shifted
// rectangle that leaves the page is brought back with its size unchanged.
TEST(DesignerClipboardPaste, PastedRectanglesComeBackOntoThePage)
{
    // The input, the offset and the rectangle expected on a page of 21000 by 29700. Above the
    // page, one page height comes off: 29800 - 29700 = 100. Below it, the shifted top of -100 is
    // replaced by 300, and the height of 100 puts the bottom at 200.
    struct Case
    {
        const char* what;
        CVyxRect in;
        QPoint offset;
        CVyxRect expected;
    } cases[] = {
        {"inside", {1000, 5000, 2000, 4000}, {300, -300}, {1300, 4700, 2300, 3700}},
        {"past the right edge", {20500, 5000, 20900, 4000}, {300, -300}, {20800 - 21000 + 300 + 200, 4700, 300 + 400 + 200 + 0, 3700}},
        {"below the lower edge", {1000, 200, 2000, 100}, {0, -300}, {1000, 300, 2000, 200}},
        {"above the page", {1000, 29800, 2000, 29750}, {0, 0}, {1000, 100, 2000, 50}},
        {"outside 32 bits: unshifted", {2000000000, 5000, 2100000000, 4000}, {INT_MAX, 0},
         {2000000000, 5000, 2100000000, 4000}},
    };
    // past the right edge: 20800..21200 → one page width left gives -200..200, then the left edge
    // goes to 300: 300..700.
    cases[1].expected = CVyxRect{300, 4700, 700, 3700};
    // In the last case 2000000000 + INT_MAX does not fit into 32 bits, so the offset is dropped as
    // a whole and not clipped for one edge.
    for (const Case& c : cases)
        EXPECT_EQ(ShiftPastedRect(c.in, c.offset, 21000, 29700), c.expected) << c.what;
}

// Spacing keeps the sizes and the outer extent and only moves controls. They are lined up in the
// order of the vector, which is the order of selection, and not by their present position.
TEST(DesignerLayoutSpacing, GapsShareTheFreeSpaceInSelectionOrder)
{
    // Three 1000 wide between 0 and 5000, the first at 0: the others at 2000 and 4000.
    std::vector<CVyxRect> across{{0, 100, 1000, 0}, {4000, 100, 5000, 0}, {1500, 100, 2500, 0}};
    // The extent of 5000 less three widths of 1000 leaves 2000, so two gaps of 1000. The second in
    // the vector lies rightmost at first and ends up in the middle.
    ASSERT_TRUE(DesignerEqualSpacing(across, true, 21000, 29700));
    EXPECT_EQ(across[1].left, 2000);
    EXPECT_EQ(across[2].left, 4000);
    EXPECT_EQ(across[2].Width(), 1000);
    // A free space of 10 over four controls: gaps 3, 3 and 4.
    std::vector<CVyxRect> four{{0, 10, 10, 0}, {10, 10, 20, 0}, {20, 10, 30, 0}, {40, 10, 50, 0}};
    // The extent is 50 and the widths sum to 40. 10 / 3 gives 3 with a remainder of 1, and the
    // last gap takes that remainder so that the last control still ends at 50.
    ASSERT_TRUE(DesignerEqualSpacing(four, true, 21000, 29700));
    EXPECT_EQ(four[1].left, 13);
    EXPECT_EQ(four[2].left, 26);
    EXPECT_EQ(four[3].left, 40);
    // Down: from the first one's bottom downward.
    std::vector<CVyxRect> down{{0, 5000, 10, 4000}, {0, 1000, 10, 0}, {0, 3500, 10, 2500}};
    // The same sum along y: 5000 - 3000 leaves two gaps of 1000. The first ends at 4000, so the
    // next starts at 3000 and the last at 1000, reaching down to 0.
    ASSERT_TRUE(DesignerEqualSpacing(down, false, 21000, 29700));
    EXPECT_EQ(down[1].top, 3000);
    EXPECT_EQ(down[2].top, 1000);
    // Touching, overlapping, single: unchanged.
    std::vector<CVyxRect> touching{{0, 10, 10, 0}, {10, 10, 20, 0}};
    // A copy is needed because the function works in place. A false result promises that the
    // rectangles were left as they were.
    const auto before = touching;
    EXPECT_FALSE(DesignerEqualSpacing(touching, true, 21000, 29700));
    EXPECT_EQ(touching, before);
    std::vector<CVyxRect> one{{0, 10, 10, 0}};
    // With one control there are no gaps to divide by, so the call has to give up before it
    // computes one.
    EXPECT_FALSE(DesignerEqualSpacing(one, true, 21000, 29700));
}

// ---- the page window in designer mode

class PageDesigner : public CDocFixture
{
protected:
    // The grid has to exist and be entered in the services before a page window is made, since the
    // window finds it through them. Designer mode is a global flag, and the clipboard is shared
    // too, so both are set afresh for each test.
    void SetUp() override
    {
        CDocFixture::SetUp();
        m_grid = std::make_unique<CMFCPropertyGridCtrlX>();
        m_designer.grid = m_grid.get();
        SetDesignerServices(&m_designer);
        g_bDesignerMode = true;
        QApplication::clipboard()->clear();
    }
    // The view goes first, while the services and the grid its page window uses still exist. Then
    // the services are withdrawn, and the grid, which they point to, is freed last.
    void TearDown() override
    {
        m_view.reset();
        SetDesignerServices(nullptr);
        CDocFixture::TearDown();
        m_grid.reset();
    }
    // Makes the view on the fixture's document and returns its page window, which belongs to
    // m_view and is gone once m_view is reset. The window opens on page 0, so only another index
    // needs a page change.
    CKvrEditorPageDlg& Show(int index = 0)
    {
        CKvrEditorPageDlg& window = pagetest::ShowDocumentView(m_view, *m_doc);
        if (index)
            window.ChangePage(index, true, false);
        return window;
    }
    // The captions of the grid's rows, groups as "Group/", in order.
    QStringList Rows() const
    {
        // Walks the top level and one level of groups. A nested row is listed by its name only, so
        // the order of the list shows which rows belong to the group before them.
        QStringList rows;
        for (int i = 0; i < m_grid->GetPropertyCount(); ++i) {
            CMFCPropertyGridPropertyX* p = m_grid->GetProperty(i);
            if (p->IsGroup()) {
                rows << p->GetName() + u'/';
                for (int j = 0; j < p->GetSubItemsCount(); ++j)
                    rows << p->GetSubItem(j)->GetName();
            } else {
                rows << p->GetName();
            }
        }
        return rows;
    }
    // Sets a page or document row's text and reports it as the properties pane does: a post to
    // the page window naming what is shown.
    void EditRow(int id, const QString& text)
    {
        // The row is looked up by its id on each call. An edit can rebuild the grid, so a row
        // pointer kept from an earlier edit may be dead. A failed assertion leaves only this
        // helper, not the test that called it.
        CMFCPropertyGridPropertyX* row = m_grid->FindItemByData(std::uintptr_t(id));
        ASSERT_NE(row, nullptr) << id;
        m_grid->CommitText(row, text);
        // The post names the page window as the thing shown, which marks the row as a page or
        // document row. For a row of a control that place is taken by the control.
        CKvrEditorPageDlg::PostRefreshProperties(m_view ? m_view->PageWindow() : nullptr, m_grid.get(), row);
        // The edit is applied only when the post is delivered. Without this call the test would
        // look at the page before anything had changed.
        QCoreApplication::sendPostedEvents();
    }
    // Returns the controls in the order they were selected, so the first element is the reference
    // control. The pointers are copied without being read through.
    std::vector<CVyxCtrl*> Selected(CKvrEditorPageDlg& window)
    {
        std::vector<CVyxCtrl*> controls;
        for (TrackerItem* item : window.Tracker().m_Items)
            controls.push_back(item->control);
        return controls;
    }

    // Holds plain pointers and owns nothing. The grid is entered by SetUp. Tests that need an XML
    // grid or a structure tree lend a local object and set the pointer back to null before that
    // object goes.
    CDesignerServices m_designer;
    std::unique_ptr<CMFCPropertyGridCtrlX> m_grid;
    std::unique_ptr<CKvrEditorView> m_view;
};

TEST_F(PageDesigner, PageAndDocumentRowsDependOnThePageAndTheFormType)
{
    DesignerPage(0);
    CDocPageSettings* second = DesignerPage(1);
    second->m_strPageName = QStringLiteral("Második");
    CKvrEditorPageDlg& window = Show(1);
    window.SetProperties();
    // On any page but the first only the page's own rows appear, and the XML group holds the group
    // type alone.
    EXPECT_EQ(Rows(), QStringList({"Oldaltípus", "Oldal neve", "Oldalszám", "Objektumok ezen az oldalon", "XML/",
                                   "Csoport típus"}));
    // The page number shown counts from one: the page at index 1 reads 2.
    EXPECT_EQ(m_grid->FindItemByData(125)->GetValue().toInt(), 2);
    // The row can be read but not edited, as its value follows from the page's contents.
    EXPECT_FALSE(m_grid->FindItemByData(126)->IsEnabled());

    window.ChangePage(0, true, false);
    window.SetProperties();
    // The first page also carries what belongs to the whole document: the form type, the company
    // form and the XML version in the XML group, then the Document group.
    EXPECT_EQ(Rows(), QStringList({"Oldaltípus", "Oldal neve", "Oldalszám", "Objektumok ezen az oldalon", "XML/",
                                   "Nyomtatványtípus", "Cégforma", "XML Verziószám", "Csoport típus", "Document/",
                                   "Létrehozás dátuma", "Utolsó módosítás dátuma", "Dokumentum verziószáma",
                                   "Dokumentum eredeti verziószáma", "Kitöltő program verziószáma",
                                   "Felhasználói fájlnév"}));
    EXPECT_EQ(m_grid->FindItemByData(128)->GetOptionCount(), CompanyFormCount());

    // A payment order (type 3): only the form type besides the group type.
    m_doc->m_eFormDocType = 3;
    // Assigning the form type to the document does not touch the grid, so the rows have to be
    // built again before they can differ.
    window.SetProperties();
    const QStringList rows = Rows();
    EXPECT_TRUE(rows.contains("Nyomtatványtípus"));
    EXPECT_FALSE(rows.contains("Cégforma"));
    EXPECT_FALSE(rows.contains("XML Verziószám"));
}

// A row is recognized by its id, and its text is then matched against the options of that id.
// These edits run both through the post and through a direct call of OnRefreshProperties, which is
// the receiving end of the post.
TEST_F(PageDesigner, PageEditsApplyByIdAndUnmatchedTextsChangeNothing)
{
    CDocPageSettings* page = DesignerPage(0);
    CKvrEditorPageDlg& window = Show();
    window.SetProperties();
    // Cleared after the window is up, so that the flag seen below can only come from the edit.
    page->m_bChanged = false;
    // The caption is turned into its number: "Pótlap" is stored as supplement type 1. The unknown
    // caption that follows leaves the 1 in place and does not fall back to 0.
    EditRow(123, QStringLiteral("Pótlap"));
    EXPECT_EQ(page->m_nSupplementType, 1);
    EXPECT_TRUE(page->m_bChanged);
    EditRow(123, QStringLiteral("Nincs ilyen"));
    EXPECT_EQ(page->m_nSupplementType, 1);
    // Free text is trimmed at both ends before it is stored, while the space inside the name
    // stays.
    EditRow(124, QStringLiteral("  Első oldal  "));
    EXPECT_EQ(page->m_strPageName, QStringLiteral("Első oldal"));
    EditRow(136, QStringLiteral("ugyfel.vyx"));
    EXPECT_EQ(m_doc->m_strDocTitle, QStringLiteral("ugyfel.vyx"));

    // The form type rebuilds the grid: a founding deed offers the nine deed captions.
    EditRow(127, GetFormDocTypeName(8));
    EXPECT_EQ(m_doc->m_eFormDocType, 8);
    CMFCPropertyGridPropertyX* business = m_grid->FindItemByData(128);
    ASSERT_NE(business, nullptr);
    EXPECT_EQ(business->GetOptionCount(), 9);
    // What is stored is the code of the option as a string, here "3", not the caption the user
    // sees.
    EditRow(128, QStringLiteral("Betéti Társaság"));
    EXPECT_EQ(m_doc->m_strBusinessType, QStringLiteral("3"));
    // Texts that are no option, and values of another type, change nothing.
    window.OnRefreshProperties(&window, m_grid->FindItemByData(128));
    // The value is set in the row directly, past any check the grid makes on its options, so the
    // page window itself has to refuse it.
    m_grid->FindItemByData(128)->SetValue(QStringLiteral("Nincs ilyen"));
    window.OnRefreshProperties(&window, m_grid->FindItemByData(128));
    EXPECT_EQ(m_doc->m_strBusinessType, QStringLiteral("3"));
    // A row that is in no grid but carries the id of the page name and an integer value. The id
    // alone would lead to the name, so the value's type has to be checked before 42 is written
    // there.
    CMFCPropertyGridPropertyX number(QStringLiteral("Oldal neve"), QVariant(42), QString(), 124);
    window.OnRefreshProperties(&window, &number);
    EXPECT_EQ(page->m_strPageName, QStringLiteral("Első oldal"));
    m_grid->FindItemByData(127)->SetValue(QStringLiteral("nincs:Ilyen"));
    window.OnRefreshProperties(&window, m_grid->FindItemByData(127));
    EXPECT_EQ(m_doc->m_eFormDocType, 8);
}

// With several controls selected the grid shows the first one, and only an edit that names this
// first control is taken over.
TEST_F(PageDesigner, AControlEditCountsOnlyForTheFirstSelectedControl)
{
    CDocPageSettings* page = DesignerPage(0);
    auto* a = At<CVyxCtrlCheck>(page, 1001, 50, 50, 40, 20);
    auto* b = At<CVyxCtrlCheck>(page, 1002, 150, 50, 40, 20);
    CKvrEditorPageDlg& window = Show();
    window.Tracker().AddControl(&window, a);
    window.Tracker().AddControl(&window, b);
    window.SetProperties();
    EXPECT_EQ(m_designer.ShownControl(), a);
    CMFCPropertyGridPropertyX* name = m_grid->FindItemByData(3);
    ASSERT_NE(name, nullptr);
    name->SetValue(QStringLiteral("Uj"));
    // The row is the same in both calls and only the control named with it differs, so the
    // difference in result comes from that argument.
    window.OnRefreshProperties(b, name); // not the first selected: ignored
    EXPECT_NE(b->m_strName, QStringLiteral("Uj"));
    EXPECT_NE(a->m_strName, QStringLiteral("Uj"));
    window.OnRefreshProperties(a, name);
    EXPECT_EQ(a->m_strName, QStringLiteral("Uj"));
}

// A post is delivered later than the edit it reports. On arrival it is checked against what is
// shown and selected by then, because the control or page it names may have changed or been
// deleted in between.
TEST_F(PageDesigner, GridEditsArePostedAndApplyOnlyToWhatIsStillShownAndSelected)
{
    // A local grid that the services only point to. It is taken out of the services again at the
    // end of the test, before it is destroyed.
    CMFCPropertyGridCtrlX xmlGrid;
    m_designer.xmlGrid = &xmlGrid;
    CDocPageSettings* page = DesignerPage(0);
    auto* a = At<CVyxCtrlCheck>(page, 1001, 50, 50, 40, 20);
    auto* b = At<CVyxCtrlCheck>(page, 1002, 150, 50, 40, 20);
    CKvrEditorPageDlg& window = Show();

    // A control shown fills both grids; the page shown empties the XML grid.
    window.Tracker().AddControl(&window, a);
    window.SetProperties();
    QStringList groups;
    for (int i = 0; i < xmlGrid.GetPropertyCount(); ++i)
        groups << xmlGrid.GetProperty(i)->GetName();
    // Only the first two groups are compared, so rows further down may differ by control type
    // without affecting this check.
    EXPECT_EQ(groups.mid(0, 2), (QStringList{QStringLiteral("Objektum"), QStringLiteral("XML generálás")}));

    // Commits the name row (id 3) of the grid and delivers the post after the step.
    const auto edit = [&](CMFCPropertyGridCtrlX* grid, const QString& text, const std::function<void()>& between) {
        // Row 3, the control's name, exists in both grids, so one helper serves both. The row is
        // not used again after the post, since the step in between may rebuild the grid.
        CMFCPropertyGridPropertyX* row = grid->FindItemByData(3);
        ASSERT_NE(row, nullptr);
        row->SetValue(text);
        CKvrEditorPageDlg::PostRefreshProperties(&window, grid, row);
        if (between)
            between();
        // Delivery is held back until the step has run. This puts the change of selection or the
        // deletion exactly between the edit and its arrival.
        QCoreApplication::sendPostedEvents();
    };
    // One edit: the state to set up, the grid edited, what happens before the post arrives, and
    // the control that should take the new name.
    struct Case
    {
        const char* name;
        std::function<void()> setUp;
        CMFCPropertyGridCtrlX* grid;
        std::function<void()> between;
        CVyxCtrl* applied; // null: nothing changes
    };
    // The cases run in order and share the selection. The first two need no setup, as they
    // continue with control a selected and shown from above.
    const Case cases[] = {
        {"first selected, properties grid", [&] {}, m_grid.get(), {}, a},
        {"first selected, XML grid", [&] {}, &xmlGrid, {}, a},
        {"hovered, not selected",
         [&] {
             // SetProperties with an argument shows a control without selecting it, as hovering
             // does. The grid then has a name row for b, but an edit of it may not be applied.
             window.Tracker().ClearSelection(true);
             window.SetProperties(b);
         },
         m_grid.get(), {}, nullptr},
        {"selection moved before the post arrived",
         [&] {
             window.Tracker().ClearSelection(true);
             window.Tracker().AddControl(&window, a);
             window.SetProperties();
         },
         m_grid.get(),
         [&] {
             // By now the post is under way for a, while b is both selected and shown. Neither of
             // the two may take the text.
             window.Tracker().ClearSelection(true);
             window.Tracker().AddControl(&window, b);
             window.SetProperties();
         },
         nullptr},
    };
    // The number makes each text unique. With one fixed name, the name left on a by the first case
    // would let a later case pass or fail wrongly.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp();
        const QString text = QStringLiteral("Név%1").arg(++n);
        edit(c.grid, text, c.between);
        // This covers both outcomes: a carries the text exactly when the case names it, and b is
        // checked separately in each case.
        EXPECT_EQ(a->m_strName == text, c.applied == a);
        EXPECT_NE(b->m_strName, text);
    }

    // A post for a control deleted before it arrives changes nothing and reads nothing freed.
    window.Tracker().ClearSelection(true);
    window.Tracker().AddControl(&window, b);
    window.SetProperties();
    // The deletion runs after the post was made and before it is delivered, so the pointer in the
    // post is dead on arrival. It may be compared with the live controls but not read through.
    edit(m_grid.get(), QStringLiteral("Törölt"), [&] { window.DeleteSelection(); });
    EXPECT_EQ(page->GetControlCount(), 1);
    EXPECT_NE(a->m_strName, QStringLiteral("Törölt"));

    // A page post that arrives after another page is shown: nothing.
    DesignerPage(1);
    window.Tracker().ClearSelection(true);
    window.SetProperties();
    CMFCPropertyGridPropertyX* name = m_grid->FindItemByData(124);
    ASSERT_NE(name, nullptr);
    name->SetValue(QStringLiteral("Régi oldal"));
    CKvrEditorPageDlg::PostRefreshProperties(&window, m_grid.get(), name);
    // The new page is shown before the post for the old one arrives. Both names stay empty: the
    // text is neither applied late to the old page nor given to the page now shown.
    window.ChangePage(1, true, false);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(page->m_strPageName.isEmpty());
    EXPECT_TRUE(m_doc->m_DesignerPages[1]->m_strPageName.isEmpty());
    m_designer.xmlGrid = nullptr;
}

// Checks what a new control gets from its type alone: its size in pixels, a place, an id above
// those already used, and the selection.
TEST_F(PageDesigner, AddedControlsTakeTheirPlaceSizeAndAFreshId)
{
    CDocPageSettings* page = DesignerPage(0);
    At<CVyxCtrlCheck>(page, 1005, 50, 50, 40, 20);
    CKvrEditorPageDlg& window = Show();
    EXPECT_EQ(window.AddControl(32854, 10, 10), nullptr); // the grid command names no type
    EXPECT_EQ(page->GetControlCount(), 1);
    // Width and height in pixels expected for each type. The table runs in order, since each id is
    // compared with the one before it.
    struct Case
    {
        int type;
        int w, h;
    } cases[] = {{kVyxEdit, 88, 21}, {kVyxMultiEdit, 88, 63}, {kVyxCheck, 21, 21}, {kVyxDate, 110, 21},
                 {kVyxGroup, 16, 16}, {kVyxPicture, 40, 40}, {kVyxDialog, 110, 21}};
    std::uint16_t lastId = 1005;
    for (const Case& c : cases) {
        // Added at (0, 0), the control is placed at (10, 50) instead, which is also the place
        // given to a block made from the structure tree.
        CVyxCtrl* control = window.AddControl(c.type, 0, 0);
        ASSERT_NE(control, nullptr) << c.type;
        const CVyxRect r = control->GetRect().Normalized();
        EXPECT_EQ(r.left, 10) << c.type;
        EXPECT_EQ(r.top, 50) << c.type;
        EXPECT_EQ(r.Width(), c.w) << c.type;
        EXPECT_EQ(r.Height(), c.h) << c.type;
        // Ids rise strictly, starting above the 1005 already on the page, so a new control cannot
        // share an id with one made before it.
        EXPECT_GT(control->GetId(), lastId);
        lastId = control->GetId();
        // Adding replaces the selection: only the new control is left in it, not the one added in
        // the previous round.
        EXPECT_EQ(Selected(window), std::vector<CVyxCtrl*>{control});
    }
    EXPECT_TRUE(page->m_bChanged);
    // The context point is used once.
    window.m_contextPoint = QPoint(200, 300);
    // The command id is the control type itself. The point left by the context menu is used as the
    // place and then reset to (-1, -1), so a later add from elsewhere does not land there.
    window.OnCommand(kVyxCheck);
    EXPECT_EQ(Selected(window).front()->GetRect().Normalized().left, 200);
    EXPECT_EQ(window.m_contextPoint, QPoint(-1, -1));
}

// The keys act on the selection in the tracker, and Tab steps through the page's control order a,
// b, c. Without modifiers an arrow moves by one pixel. Shift makes the step ten, and Ctrl changes
// the size instead of the place.
TEST_F(PageDesigner, KeysStepMoveGrowAndDeleteTheSelection)
{
    CDocPageSettings* page = DesignerPage(0);
    auto* a = At<CVyxCtrlCheck>(page, 1001, 50, 50, 40, 20);
    auto* b = At<CVyxCtrlCheck>(page, 1002, 150, 50, 40, 20);
    auto* c = At<CVyxCtrlCheck>(page, 1003, 250, 50, 40, 20);
    CKvrEditorPageDlg& window = Show();
    window.setFocus();
    // Nothing selected: Tab takes the first control, Shift+Tab the one before the last.
    QTest::keyClick(&window, Qt::Key_Tab);
    EXPECT_EQ(Selected(window), std::vector<CVyxCtrl*>{a});
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(Selected(window).empty());
    QTest::keyClick(&window, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Selected(window), std::vector<CVyxCtrl*>{b});
    // From b the step goes on to c, so Tab starts from the selected control and not from where the
    // first Tab of this test began.
    QTest::keyClick(&window, Qt::Key_Tab);
    EXPECT_EQ(Selected(window), std::vector<CVyxCtrl*>{c});
    QTest::keyClick(&window, Qt::Key_Tab);
    EXPECT_EQ(Selected(window), std::vector<CVyxCtrl*>{a}); // after the last the first

    // The change expected at each edge, in pixels with y downward. Ctrl+Shift+Up gives (0, -10, 0,
    // 0): the top edge goes up by ten while the bottom stays, so the control grows.
    struct Case
    {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        CVyxRect delta; // left, top, right, bottom
    } cases[] = {{Qt::Key_Right, Qt::ShiftModifier, {10, 0, 10, 0}},
                 {Qt::Key_Right, Qt::ControlModifier, {0, 0, 1, 0}},
                 {Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier, {0, -10, 0, 0}},
                 {Qt::Key_Left, Qt::NoModifier, {-1, 0, -1, 0}}};
    for (const Case& k : cases) {
        // Measured anew for each key, because the moves add up from case to case on the same
        // control.
        const CVyxRect before = a->GetRect().Normalized();
        QTest::keyClick(&window, k.key, k.mods);
        const CVyxRect after = a->GetRect().Normalized();
        EXPECT_EQ(after.left - before.left, k.delta.left) << k.key;
        EXPECT_EQ(after.top - before.top, k.delta.top) << k.key;
        EXPECT_EQ(after.right - before.right, k.delta.right) << k.key;
        EXPECT_EQ(after.bottom - before.bottom, k.delta.bottom) << k.key;
    }
    // Delete removes the selected controls; the window keeps no pointer to them.
    window.Tracker().AddControl(&window, b);
    // Control a is still selected from the Tab steps, so with b added two of the three controls go
    // and c remains.
    QTest::keyClick(&window, Qt::Key_Delete);
    EXPECT_EQ(page->GetControlCount(), 1);
    EXPECT_EQ(page->GetControl(0), c);
    EXPECT_TRUE(Selected(window).empty());
    EXPECT_EQ(window.GetKeyboardControl(), nullptr);
    // Painting goes over the selection and the keyboard control. A pointer kept to a deleted
    // control would be read here.
    window.repaint();
}

TEST_F(PageDesigner, SameXmlPropertiesNeedTwoControlsAndClearTheSelection)
{
    CDocPageSettings* page = DesignerPage(0);
    auto* a = At<CVyxCtrlCheck>(page, 1001, 50, 50, 40, 20);
    auto* b = At<CVyxCtrlCheck>(page, 1002, 150, 50, 40, 20);
    // Control a is selected first and so serves as the source. Its tag value is expected on b
    // after the command.
    a->m_strXmlName = QStringLiteral("r1:Minta");
    a->m_strXmlTagValue = QStringLiteral("igen");
    CKvrEditorPageDlg& window = Show();
    window.Tracker().AddControl(&window, a);
    // The command itself is given here, and further down F5 leads to the same action by way of the
    // keyboard.
    window.OnCommand(33165);
    EXPECT_EQ(Selected(window).size(), 1u); // one control: nothing happens
    window.Tracker().AddControl(&window, b);
    QTest::keyClick(&window, Qt::Key_F5);
    EXPECT_EQ(b->m_strXmlTagValue, QStringLiteral("igen"));
    EXPECT_TRUE(Selected(window).empty());
}

// Selected in the order a, b, c but lying in the order a, c, b. In pixels the extent of 340 less
// three widths of 40 leaves 220, so gaps of 110: b goes to 150 and c to 300.
TEST_F(PageDesigner, EqualSpacingCommandsMoveTheControlsAndTheirFrames)
{
    CDocPageSettings* page = DesignerPage(0);
    auto* a = At<CVyxCtrlCheck>(page, 1001, 0, 50, 40, 20);
    auto* b = At<CVyxCtrlCheck>(page, 1002, 300, 50, 40, 20);
    auto* c = At<CVyxCtrlCheck>(page, 1003, 50, 50, 40, 20);
    CKvrEditorPageDlg& window = Show();
    for (CVyxCtrl* control : {static_cast<CVyxCtrl*>(a), static_cast<CVyxCtrl*>(b), static_cast<CVyxCtrl*>(c)})
        window.Tracker().AddControl(&window, control);
    window.OnCommand(32860);
    const int gap1 = b->m_rcPos.left - a->m_rcPos.right;
    const int gap2 = c->m_rcPos.left - b->m_rcPos.right;
    EXPECT_GT(gap1, 0);
    // Positions are kept in page units finer than a pixel, and the remainder of the division goes
    // to one gap, so the two may differ by one unit.
    EXPECT_LE(std::abs(gap1 - gap2), 1);
    // The tracker keeps its own rectangle for each item. It has to follow the control, or the
    // frame would stay drawn at the old place.
    EXPECT_EQ(window.Tracker().m_Items[2]->rect, c->GetRect());

    // A selected control deleted behind the selection's back is passed over; the live ones are
    // spaced again (the last moved further out first).
    auto* d = At<CVyxCtrlCheck>(page, 1004, 500, 50, 40, 20);
    window.Tracker().AddControl(&window, d);
    // RemoveControl hands the control back to the caller, who deletes it. The tracker is not told,
    // and the assertion below makes sure that its fourth item is still there when the command
    // runs.
    delete page->RemoveControl(1004);
    ASSERT_EQ(window.Tracker().m_Items.size(), 4u);
    // Moving c outward by 5000 widens the free space, so both gaps have to grow. This shows that
    // the live controls were really spaced again and not left alone because of the dead one.
    c->m_rcPos.left += 5000;
    c->m_rcPos.right += 5000;
    window.OnCommand(32860);
    const int spaced = b->m_rcPos.left - a->m_rcPos.right;
    EXPECT_LE(std::abs(spaced - (c->m_rcPos.left - b->m_rcPos.right)), 1);
    EXPECT_GT(spaced, gap1);
}

// The band runs from (20, 20) to (300, 90). It covers both boxes, while the control at (400, 400)
// lies outside it.
TEST_F(PageDesigner, RubberBandSelectsAndPassesOverHiddenControlBlocks)
{
    CDocPageSettings* page = DesignerPage(0);
    auto* a = At<CVyxCtrlCheck>(page, 1001, 50, 50, 40, 20);
    auto* b = At<CVyxCtrlCheck>(page, 1002, 150, 50, 40, 20);
    auto* block = At<CVyxCtrlGroup>(page, 1003, 40, 40, 200, 60);
    // As a control block the group is not visible while m_bShowGroups is off, and an invisible
    // block may not be caught or hit by the mouse.
    block->m_eSubType = CVyxCtrlGroup::kControlBlock;
    At<CVyxCtrlCheck>(page, 1004, 400, 400, 40, 20);
    CKvrEditorPageDlg& window = Show();
    QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QTest::mouseMove(&window, QPoint(300, 90));
    QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, QPoint(300, 90));
    EXPECT_EQ(Selected(window), (std::vector<CVyxCtrl*>{a, b}));
    // A plain click beside them clears; a click on one selects it.
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, QPoint(600, 600));
    EXPECT_TRUE(Selected(window).empty());
    // The point (170, 60) lies in b and in the block as well. The block is hidden, so the hit goes
    // to the box.
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, QPoint(170, 60));
    EXPECT_EQ(Selected(window), std::vector<CVyxCtrl*>{b});
    // Ctrl on a selected control takes it out of the selection; Ctrl beside keeps the rest.
    window.Tracker().AddControl(&window, a);
    QTest::mouseClick(&window, Qt::LeftButton, Qt::ControlModifier, QPoint(170, 60));
    EXPECT_EQ(Selected(window), std::vector<CVyxCtrl*>{a});
    QTest::mouseClick(&window, Qt::LeftButton, Qt::ControlModifier, QPoint(600, 600));
    EXPECT_EQ(Selected(window), std::vector<CVyxCtrl*>{a});
    // With the groups shown the band catches the block too.
    window.m_bShowGroups = true;
    // Empties the selection first, so that the three controls counted at the end come from the
    // band alone.
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, QPoint(600, 600));
    QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QTest::mouseMove(&window, QPoint(300, 90));
    QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, QPoint(300, 90));
    // The block reaches down to y = 100 and the band only to 90, so overlapping the band is enough
    // and the control need not lie inside it.
    EXPECT_EQ(Selected(window).size(), 3u);
}

// ---- clipboard

TEST_F(PageDesigner, CopiesPastedTwiceShiftAndLinkToTheirPartners)
{
    CDocPageSettings* page = DesignerPage(0);
    auto* first = At<CVyxCtrlEdit>(page, 1001, 50, 50, 80, 20);
    auto* second = At<CVyxCtrlEdit>(page, 1002, 50, 80, 80, 20);
    // The two fields refer to each other by id and page id, forward from the first and back from
    // the second. After pasting, these links have to lead to the copies and not to the originals.
    first->m_idConnectedNext = CKvrNode::ControlId(1002, page->m_nPageId);
    second->m_idConnectedPrev = CKvrNode::ControlId(1001, page->m_nPageId);
    CKvrEditorPageDlg& window = Show();
    window.Tracker().AddControl(&window, first);
    window.Tracker().AddControl(&window, second);
    window.OnCommand(kCmdEditCopy);
    // The text is put on the clipboard under the designer's own format, which a paste can tell
    // from plain text of other programs.
    ASSERT_TRUE(QApplication::clipboard()->mimeData()->hasFormat(QString::fromLatin1(kMimeScreenDesigner)));
    const QString text = DesignerClipboardText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("<KvrEditorClipboard Title=\"Minta\" Page=\"0\" Mode=\"0\" View=\"")))
        << text.toStdString();

    // The second round pastes from the same clipboard text. That its controls land 600 away and
    // not on top of the first copies shows that the offset is carried from one paste to the next.
    for (int round = 1; round <= 2; ++round) {
        window.OnCommand(kCmdEditPaste);
        const auto pasted = Selected(window);
        ASSERT_EQ(pasted.size(), 2u) << round;
        auto* p1 = dynamic_cast<CVyxCtrlEdit*>(pasted[0]);
        auto* p2 = dynamic_cast<CVyxCtrlEdit*>(pasted[1]);
        ASSERT_TRUE(p1 && p2);
        EXPECT_NE(p1->GetId(), 1001);
        EXPECT_NE(p2->GetId(), 1002);
        EXPECT_EQ(p1->m_rcPos.left, first->m_rcPos.left + 300 * round) << round;
        // The top falls by 300 in each round, because y grows upward in page coordinates and the
        // copies go to the lower right.
        EXPECT_EQ(p1->m_rcPos.top, first->m_rcPos.top - 300 * round) << round;
        // Both copies get new ids, so the ids in their links are translated too. A link left at
        // 1002 would tie the copy to the original field.
        EXPECT_EQ(p1->m_idConnectedNext.ID(), p2->GetId()) << round;
        EXPECT_EQ(p2->m_idConnectedPrev.ID(), p1->GetId()) << round;
    }
    EXPECT_EQ(page->GetControlCount(), 6);
}

TEST_F(PageDesigner, CutAndPasteOnTheSamePagePutsControlsBackWithNewIds)
{
    CDocPageSettings* page = DesignerPage(0);
    auto* a = At<CVyxCtrlCheck>(page, 1001, 50, 50, 40, 20);
    // Kept by value, because cutting deletes the control that a points to.
    const CVyxRect place = a->m_rcPos;
    CKvrEditorPageDlg& window = Show();
    window.Tracker().AddControl(&window, a);
    window.OnCommand(kCmdEditCut);
    EXPECT_EQ(page->GetControlCount(), 0);
    EXPECT_TRUE(Selected(window).empty());
    window.OnCommand(kCmdEditPaste);
    ASSERT_EQ(page->GetControlCount(), 1);
    // A cut control returns to its exact place without the shift given to copies. Its old id 1001
    // is not given out again, even though it is free on the page.
    EXPECT_EQ(page->GetControl(0)->m_rcPos, place);
    EXPECT_NE(page->GetControl(0)->GetId(), 1001);
}

TEST_F(PageDesigner, ForeignOrBrokenClipboardTextsAreIgnored)
{
    CDocPageSettings* page = DesignerPage(0);
    CKvrEditorPageDlg& window = Show();
    // In order: a foreign root element, XML that breaks off, controls with an unknown type or
    // none, and an empty text. The third is well formed, so it gets past the parser and has to
    // fail on each control.
    const QString texts[] = {
        QStringLiteral("<Masik><Control Type=\"32842\" ID=\"5\"/></Masik>"),
        QStringLiteral("<KvrEditorClipboard Mode=\"0\"><Control Type=\"32842\""),
        QStringLiteral("<KvrEditorClipboard Mode=\"0\"><Control Type=\"1\" ID=\"5\"/><Control ID=\"6\"/></KvrEditorClipboard>"),
        QString(),
    };
    for (const QString& text : texts) {
        PutDesignerClipboardText(text);
        window.OnCommand(kCmdEditPaste);
        EXPECT_EQ(page->GetControlCount(), 0) << text.toStdString();
    }
    // A "View" naming another address is only compared, never followed.
    PutDesignerClipboardText(QStringLiteral("<KvrEditorClipboard Title=\"Minta\" Page=\"0\" Mode=\"0\" "
                                            "View=\"0000000000000010\"><Control Type=\"32842\" ID=\"5\"/>"
                                            "</KvrEditorClipboard>"));
    window.OnCommand(kCmdEditPaste);
    EXPECT_EQ(page->GetControlCount(), 1);
}

// A whole-page paste replaces the controls of the current page. The document's version is not
// taken from the clipboard, and no selected item may be left pointing to a replaced control.
TEST_F(PageDesigner, WholePageKeepsOurVersionAndLeavesNoStaleSelection)
{
    CDocPageSettings* source = DesignerPage(0);
    At<CVyxCtrlCheck>(source, 1001, 50, 50, 40, 20);
    At<CVyxCtrlCheck>(source, 1002, 150, 50, 40, 20);
    CDocPageSettings* target = DesignerPage(1);
    auto* old = At<CVyxCtrlCheck>(target, 1003, 50, 50, 40, 20);
    CKvrEditorPageDlg& window = Show();
    window.OnEditCopypage();
    const QString text = DesignerClipboardText();
    EXPECT_TRUE(text.contains(QStringLiteral("Mode=\"2\"")));
    EXPECT_TRUE(text.contains(QStringLiteral("Version=\"2.9\"")));
    // Pasted into page 2 while its old control is selected: the selection goes with it.
    window.ChangePage(1, true, false);
    // The control is about to be replaced by the paste while it is selected, which is the
    // situation in which a stale selection item could remain. The pointer old is not used after
    // this.
    window.Tracker().AddControl(&window, old);
    QString older = text;
    older.replace(QStringLiteral("Version=\"2.9\""), QStringLiteral("Version=\"1.0.0\""));
    PutDesignerClipboardText(older);
    window.OnCommand(kCmdEditPaste);
    EXPECT_EQ(m_doc->m_strVersion, QStringLiteral("2.9"));
    EXPECT_TRUE(Selected(window).empty());
    // The target now holds the two controls of the source. Its own single control was replaced and
    // not kept beside them.
    EXPECT_EQ(target->GetControlCount(), 2);
    // Painting reaches the selection frames, so a leftover item would show up here as a read of a
    // deleted control.
    window.repaint();
}

TEST_F(PageDesigner, WholePagePasteRefillsTheTreeSoTheStructureSurvivesTheNextSave)
{
    CDocPageSettings* source = DesignerPage(0);
    At<CVyxCtrlCheck>(source, 1001, 50, 50, 40, 20);
    At<CVyxCtrlCheck>(source, 1002, 150, 50, 40, 20);
    CDocPageSettings* target = DesignerPage(1);
    At<CVyxCtrlCheck>(target, 1003, 50, 50, 40, 20);
    // SaveNodeStruct takes the node structure from this tree, so the tree has to match the
    // controls on the page whenever a save can happen.
    pagetest::CFakeStructureTree tree;
    m_designer.tree = &tree;
    CKvrEditorPageDlg& window = Show();
    window.OnEditCopypage();
    window.ChangePage(1, true, false);
    window.OnCommand(kCmdEditPaste);
    // The paste has replaced control 1003 with two others. Any tree item still holding 1003 would
    // now point to a deleted node.
    ASSERT_EQ(target->GetControlCount(), 2);
    // The structure save an arrow key or a drag makes reads the tree: the pasted controls.
    window.SaveNodeStruct(false);
    EXPECT_EQ(target->m_Children.size(), 2u);
    // Each child has to be one of the page's live controls. The count alone would not tell a stale
    // node from a pasted one.
    for (CKvrNode* node : target->m_Children)
        EXPECT_NE(std::find(target->m_Controls.begin(), target->m_Controls.end(), node), target->m_Controls.end());
    m_designer.tree = nullptr;
}

TEST_F(PageDesigner, FillingModeCarriesValuesByNameAndType)
{
    // Switched off after SetUp turned it on and before the window is made. In this mode copy and
    // paste carry values and do not create controls.
    g_bDesignerMode = false;
    CDocPageSettings* page = NewPage(1);
    // Found by its default name ("%s_%04d").
    CVyxCtrlEdit* from = Edit(page, 1001, QStringLiteral("Nev"), QStringLiteral("Kiss Péter"));
    CKvrEditorPageDlg& window = Show();
    window.Tracker().AddControl(&window, from);
    window.OnCommand(kCmdEditCopy);
    const QString copied = DesignerClipboardText();
    // The text has no title, page or mode as in the designer. It holds only the data of the
    // selected controls, to be matched by name and type on pasting.
    EXPECT_TRUE(copied.startsWith(QStringLiteral("<KvrEditorClipboard><Datas><ControlData"))) << copied.toStdString();
    // Emptied so that a value found later must come from a paste. Clearing the selection as well
    // shows that the target is found by name and not by being selected.
    from->SetValue(QString());
    window.Tracker().ClearSelection(true);
    // A read-only document takes no values.
    m_doc->m_bReadOnly = true;
    window.OnCommand(kCmdEditPaste);
    EXPECT_EQ(from->GetValue(), QString());
    m_doc->m_bReadOnly = false;
    // Another type under the same name is passed over.
    QString otherType = copied;
    // Only the type is exchanged and the name still matches, so the refusal has to come from
    // comparing types.
    otherType.replace(QStringLiteral("Type=\"Edit\""), QStringLiteral("Type=\"Check\""));
    PutDesignerClipboardText(otherType);
    window.OnCommand(kCmdEditPaste);
    EXPECT_EQ(from->GetValue(), QString());
    PutDesignerClipboardText(copied);
    window.OnCommand(kCmdEditPaste);
    EXPECT_EQ(from->GetValue(), QStringLiteral("Kiss Péter"));
    // The whole-page copy in filling mode leaves an empty text, which a paste ignores.
    window.OnEditCopypage();
    EXPECT_TRUE(DesignerClipboardText().isEmpty());
    from->SetValue(QStringLiteral("x"));
    window.OnCommand(kCmdEditPaste);
    EXPECT_EQ(from->GetValue(), QStringLiteral("x"));
}

TEST_F(PageDesigner, SelectAllAndTheLookOfASelection)
{
    CDocPageSettings* page = DesignerPage(0);
    At<CVyxCtrlEdit>(page, 1001, 60, 60, 120, 22);
    At<CVyxCtrlEdit>(page, 1002, 60, 100, 120, 22);
    At<CVyxCtrlCheck>(page, 1003, 220, 60, 21, 21);
    CKvrEditorPageDlg& window = Show();
    window.OnCommand(kCmdEditSelectAll);
    EXPECT_EQ(Selected(window).size(), 3u);
    // Selecting all goes in the page's control order, so the page's first control becomes the
    // reference and is the one shown in the grid.
    EXPECT_EQ(m_designer.ShownControl(), page->GetControl(0));
    // The unselected field shows its designer look beside the selected ones.
    window.Tracker().RemoveControl(page->GetControl(1));
    QImage image(window.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    window.render(&image);
    // The hatched frame of the reference control is drawn just outside it.
    const CVyxRect r = page->GetControl(0)->GetRect().Normalized();
    bool dark = false;
    for (int x = r.left - 4; x < r.left; ++x)
        dark = dark || qGray(image.pixel(x, r.top + 8)) < 128;
    EXPECT_TRUE(dark);
    // When the environment variable names a path, the picture is saved for looking at. When it is
    // unset, the test result is the same.
    const QString shot = qEnvironmentVariable("QUILLON_DESIGNER_SHOT");
    if (!shot.isEmpty())
        image.save(shot);
}

} // namespace

namespace {

// The command sorts the controls by position, top to bottom and then left to right, and after that
// lets clicks change the order one by one. A click puts the control at the counter's position and
// pushes the rest back.
TEST_F(PageDesigner, TabOrderByPositionAndByClicks)
{
    CDocPageSettings* page = DesignerPage(0);
    auto* low = At<CVyxCtrlCheck>(page, 1001, 50, 300, 40, 20);
    auto* right = At<CVyxCtrlCheck>(page, 1002, 200, 50, 40, 20);
    auto* left = At<CVyxCtrlCheck>(page, 1003, 50, 50, 40, 20);
    m_doc->m_eFormDocType = 3; // no filing XML: Yes and No
    CKvrEditorPageDlg& window = Show();
    // The answer has to be queued before the command, because the command puts its question while
    // it runs.
    m_services.ScriptAnswer({platform::IDYES, false});
    window.OnCommand(32856);
    EXPECT_TRUE(window.m_bShowTabOrder);
    // The two upper boxes come first, the left one ahead of the right one, though the right one
    // has the lower id. The low box follows and gets index 2, as counting starts at 0.
    EXPECT_EQ(page->m_Controls, (std::vector<CVyxCtrl*>{left, right, low}));
    EXPECT_EQ(low->m_nTabIndex, 2);
    // Ctrl+click on the first puts the next click right after it, without moving anything.
    QTest::mouseClick(&window, Qt::LeftButton, Qt::ControlModifier, QPoint(60, 60));
    EXPECT_EQ(window.m_nTabOrderCounter, 1);
    // The low box moves from index 2 to 1, and the right one gives way from 1 to 2. The stored
    // indexes are renumbered along with the vector.
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, QPoint(60, 310));
    EXPECT_EQ(page->m_Controls, (std::vector<CVyxCtrl*>{left, low, right}));
    EXPECT_EQ(low->m_nTabIndex, 1);
    EXPECT_EQ(right->m_nTabIndex, 2);
    // A click beside every control ends the mode.
    QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, QPoint(600, 600));
    EXPECT_FALSE(window.m_bShowTabOrder);
}

TEST_F(PageDesigner, SavingAndClosingEndTheTabOrderTheSelectionAndTheGrids)
{
    CMFCPropertyGridCtrlX xmlGrid;
    m_designer.xmlGrid = &xmlGrid;
    CDocPageSettings* page = DesignerPage(0);
    auto* field = At<CVyxCtrlCheck>(page, 1001, 50, 50, 40, 20);
    m_doc->m_eFormDocType = 3;
    CKvrEditorPageDlg& window = Show();
    // Brings the window into the state that saving and closing have to end: tab order on, one
    // control selected and shown in both grids. The assertions make sure that state is really
    // reached, or the checks after it would prove nothing.
    const auto tabOrderAndSelection = [&] {
        m_services.ScriptAnswer({platform::IDYES, false});
        window.OnCommand(32856);
        ASSERT_TRUE(window.m_bShowTabOrder);
        window.Tracker().AddControl(&window, field);
        window.SetProperties(field);
        ASSERT_GT(xmlGrid.GetPropertyCount(), 0);
    };
    // Closing an unmodified document: the tab order ends and both grids are emptied.
    tabOrderAndSelection();
    // The tab-order command may have marked the document as modified. With the flag cleared,
    // SaveModified can agree without asking.
    m_doc->SetModifiedFlag(false);
    EXPECT_TRUE(m_doc->SaveModified());
    EXPECT_FALSE(window.m_bShowTabOrder);
    EXPECT_EQ(m_grid->GetPropertyCount(), 0);
    EXPECT_EQ(xmlGrid.GetPropertyCount(), 0);
    EXPECT_EQ(m_designer.ShownControl(), nullptr);
    // Saving: the tab order ends and the selection is cleared.
    window.Tracker().ClearSelection(true);
    tabOrderAndSelection();
    // The directory and the saved file in it are removed when this object goes out of scope.
    QTemporaryDir dir;
    m_doc->DoSave(dir.filePath(QStringLiteral("terv.vyx")), true);
    EXPECT_FALSE(window.m_bShowTabOrder);
    EXPECT_TRUE(Selected(window).empty());
    m_designer.xmlGrid = nullptr;
}

// A picture pasted after Ctrl+C, after Ctrl+X and with its whole page is saved with its image.
TEST_F(PageDesigner, PicturesKeepTheirBytesThroughCopyCutAndAWholePageCopy)
{
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray png;
    // The picture is encoded into memory once, and the same bytes serve as the reference for each
    // comparison, down to the saved container.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    CDocPageSettings* first = DesignerPage(0);
    auto* picture = At<CVyxCtrlPicture>(first, 1001, 50, 50, 60, 40);
    picture->SetImageData(png);
    DesignerPage(1);
    DesignerPage(2);
    CKvrEditorPageDlg& window = Show();
    // The control is taken from the page anew each time, since cutting and pasting put another
    // object in its place.
    const auto select = [&](CDocPageSettings* page) {
        window.Tracker().ClearSelection(true);
        ASSERT_EQ(page->GetControlCount(), 1);
        window.Tracker().AddControl(&window, page->GetControl(0));
    };
    const auto key = [&](Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
        QTest::keyClick(&window, k, modifiers);
    };
    // Copied onto the second page.
    select(first);
    key(Qt::Key_C);
    window.ChangePage(1, true, false);
    key(Qt::Key_V);
    // Cut and pasted back on the first.
    window.ChangePage(0, true, false);
    // Cutting deletes the picture set up above, so what Ctrl+V puts back is a new control whose
    // image can only come from the clipboard text.
    select(first);
    key(Qt::Key_X);
    ASSERT_EQ(first->GetControlCount(), 0);
    key(Qt::Key_V);
    // The whole first page onto the third.
    key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    window.ChangePage(2, true, false);
    key(Qt::Key_V);
    for (int i = 0; i < 3; ++i) {
        CDocPageSettings* page = m_doc->m_DesignerPages[size_t(i)];
        ASSERT_EQ(page->GetControlCount(), 1) << i;
        auto* pasted = dynamic_cast<CVyxCtrlPicture*>(page->GetControl(0));
        ASSERT_NE(pasted, nullptr) << i;
        EXPECT_EQ(pasted->ImageData(), png) << i;
    }
    // The saved container has one entry per picture, each the image's bytes; the definitions
    // carry only the length.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kepek.vyx"));
    ASSERT_TRUE(m_doc->OnSaveDocument(path)) << qPrintable(m_doc->m_strLastError);
    CZipArchive zip;
    zip.SetPassword(platform::ContainerObfuscation());
    ASSERT_TRUE(zip.OpenFile(path));
    const std::vector<int> entries = zip.FindMatches(QStringLiteral("Pic*.pic"));
    // One entry for each of the three pages. Pictures with equal bytes are stored separately and
    // not merged.
    EXPECT_EQ(entries.size(), 3u);
    for (int index : entries) {
        QByteArray bytes;
        zip.ExtractToMemory(index, bytes);
        EXPECT_EQ(bytes, png) << qPrintable(zip.GetFileName(index));
    }
    const std::vector<int> xml = zip.FindMatches(QStringLiteral("*.xml"));
    ASSERT_EQ(xml.size(), 1u);
    QByteArray definition;
    zip.ExtractToMemory(xml.front(), definition);
    // All three elements are empty and give only the byte count. The image data is in the Pic
    // entries and is not repeated in the XML.
    EXPECT_EQ(definition.count("<Picture PicLen=\"" + QByteArray::number(png.size()) + "\"></Picture>"), 3)
        << definition.constData();
}

// A picture whose carried bytes do not decode (one character cut from its base64): a whole-page
// paste is not read at all and leaves the page control for control as it was; a paste of controls passes over the picture and pastes the others.
TEST_F(PageDesigner, AnUndecodablePictureSpoilsNeitherThePageNorTheOtherControls)
{
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    CDocPageSettings* source = DesignerPage(0);
    At<CVyxCtrlCheck>(source, 1001, 50, 50, 40, 20);
    At<CVyxCtrlPicture>(source, 1002, 150, 50, 60, 40)->SetImageData(png);
    At<CVyxCtrlCheck>(source, 1003, 250, 50, 40, 20);
    CDocPageSettings* target = DesignerPage(1);
    At<CVyxCtrlCheck>(target, 1004, 50, 150, 40, 20)->m_strXmlName = QStringLiteral("marad");
    At<CVyxCtrlPicture>(target, 1005, 150, 150, 60, 40)->SetImageData(png);
    // The name and the paper width differ from those of the source page, so a paste that applied
    // the page settings before failing on the picture would show in the snapshot.
    target->m_strPageName = QStringLiteral("Cél");
    target->m_fPaperWidth = 20000;
    CKvrEditorPageDlg& window = Show();
    // The clipboard text with one character cut from the picture's base64.
    const QString encoded = QString::fromLatin1(Base64Coder::Encode(png));
    // Removing one character from the middle leaves a base64 length that is no longer a multiple
    // of four. The XML around it stays well formed, so the fault appears only when the picture is
    // decoded.
    const auto broken = [&encoded](QString text) {
        const qsizetype at = text.indexOf(encoded);
        EXPECT_GE(at, 0);
        return text.remove(at + encoded.size() / 2, 1);
    };
    // What a page is, control for control.
    const auto snapshot = [](const CDocPageSettings* page) {
        QStringList out{page->m_strPageName, QString::number(page->m_fPaperWidth)};
        for (const CVyxCtrl* control : page->m_Controls) {
            const CVyxRect r = control->GetRect();
            out << QStringLiteral("%1 %2 %3 %4,%5,%6,%7")
                       .arg(control->m_nType).arg(control->GetId()).arg(control->m_strXmlName)
                       .arg(r.left).arg(r.top).arg(r.right).arg(r.bottom);
            if (auto* picture = dynamic_cast<const CVyxCtrlPicture*>(control))
                out << QString::number(picture->ImageData().size());
        }
        return out;
    };
    const QStringList before = snapshot(target);
    // The whole first page, spoiled, pasted onto the second.
    window.OnEditCopypage();
    window.ChangePage(1, true, false);
    PutDesignerClipboardText(broken(DesignerClipboardText()));
    QTest::keyClick(&window, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(snapshot(target), before);
    // The page object itself must still be the same one, not only a page with equal contents.
    EXPECT_EQ(window.GetCurrentPage(), target);
    window.repaint();
    // The first page's three controls, spoiled, pasted onto the second: the two boxes come.
    window.ChangePage(0, true, false);
    // The selection order is box, picture, box, so the undecodable control stands between two good
    // ones and passing over it must not end the loop.
    for (CVyxCtrl* control : source->m_Controls)
        window.Tracker().AddControl(&window, control);
    QTest::keyClick(&window, Qt::Key_C, Qt::ControlModifier);
    window.ChangePage(1, true, false);
    PutDesignerClipboardText(broken(DesignerClipboardText()));
    QTest::keyClick(&window, Qt::Key_V, Qt::ControlModifier);
    // The two controls already there plus the two boxes. The new ones are appended, so they are
    // found at indexes 2 and 3.
    ASSERT_EQ(target->GetControlCount(), 4);
    EXPECT_EQ(target->GetControl(2)->m_nType, int(kVyxCheck));
    EXPECT_EQ(target->GetControl(3)->m_nType, int(kVyxCheck));
    // Only the controls that were really made are selected. The picture that was passed over
    // leaves no item behind.
    EXPECT_EQ(Selected(window).size(), 2u);
    window.repaint();
}

// The picture's file row read on an unmodified page: marking the page refills the grid, and the
// row that reported the change goes with it.
TEST_F(PageDesigner, PictureFileRowOutlivesTheGridRefillOfTheFirstChange)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("logo.png"));
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(Qt::darkRed);
    ASSERT_TRUE(image.save(path, "PNG"));
    CDocPageSettings* page = DesignerPage(0);
    auto* picture = At<CVyxCtrlPicture>(page, 1001, 50, 50, 60, 40);
    CKvrEditorPageDlg& window = Show();
    window.Tracker().AddControl(&window, picture);
    window.SetProperties(picture);
    // Both flags are cleared last, so that reading the file is the first change. Only a first
    // change marks the page and so refills the grid while the row is still being handled.
    m_doc->SetModifiedFlag(false);
    page->m_bChanged = false;
    CMFCPropertyGridPropertyX* row = m_grid->FindItemByData(CVyxCtrlPicture::kGridImageFile, true);
    ASSERT_NE(row, nullptr);
    m_grid->CommitText(row, path);
    // From here on the row pointer may be dead, so the checks below look at the picture and not at
    // the row.
    CKvrEditorPageDlg::PostRefreshProperties(&window, m_grid.get(), row);
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(picture->ImageData().isEmpty());
    EXPECT_EQ(picture->m_strImageFile, path);
}

// Qt sends ShortcutOverride before it looks for a shortcut. Accepting it makes the key arrive as
// an ordinary key press, so the page sees Ctrl+C and the like before the frame's menu does.
TEST_F(PageDesigner, DesignerKeysComeBeforeTheFramesShortcuts)
{
    CDocPageSettings* page = DesignerPage(0);
    auto* a = At<CVyxCtrlCheck>(page, 1001, 50, 50, 40, 20);
    At<CVyxCtrlCheck>(page, 1002, 150, 50, 40, 20);
    CKvrEditorPageDlg& window = Show();
    // The number is looked up by name at run time, so the test gets the same one as the code that
    // posts the message.
    const int postCommand = platform::RegisterNamedMessage(QStringLiteral("RM_POSTCOMMAND"));
    // Gives the command id of the newest posted message, or 0 when that message is not a posted
    // command.
    const auto lastPosted = [&]() -> int {
        const auto posted = m_services.Posted();
        return !posted.empty() && posted.back().message == postCommand ? int(posted.back().wParam) : 0;
    };

    // Every key but a bare modifier is the page's: no frame shortcut sees it.
    for (const QKeyCombination combination : {QKeyCombination(Qt::ControlModifier, Qt::Key_A),
                                              QKeyCombination(Qt::ControlModifier, Qt::Key_Left),
                                              QKeyCombination(Qt::Key_F1)}) {
        QKeyEvent override(QEvent::ShortcutOverride, combination.key(), combination.keyboardModifiers());
        // An event counts as accepted from its creation, so the flag is cleared first. Otherwise
        // the check would pass without the window doing anything.
        override.ignore();
        QApplication::sendEvent(&window, &override);
        EXPECT_TRUE(override.isAccepted()) << combination.toCombined();
    }
    QKeyEvent modifierOnly(QEvent::ShortcutOverride, Qt::Key_Control, Qt::ControlModifier);
    modifierOnly.ignore();
    QApplication::sendEvent(&window, &modifierOnly);
    EXPECT_FALSE(modifierOnly.isAccepted());

    // A key and what should have happened after it. The checks build on each other: the cut leaves
    // one control, and the paste after it brings the count back to two.
    struct Case
    {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"Ctrl+C copies the selection", Qt::Key_C, Qt::ControlModifier,
         [&] { EXPECT_TRUE(DesignerClipboardText().contains(QStringLiteral("Mode=\"0\""))); }},
        {"Ctrl+X cuts it", Qt::Key_X, Qt::ControlModifier, [&] { EXPECT_EQ(page->GetControlCount(), 1); }},
        {"Ctrl+V pastes it back", Qt::Key_V, Qt::ControlModifier, [&] { EXPECT_EQ(page->GetControlCount(), 2); }},
        {"Ctrl+Shift+C copies the page", Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier,
         [&] { EXPECT_TRUE(DesignerClipboardText().contains(QStringLiteral("Mode=\"2\""))); }},
        {"Ctrl+S saves through the frame", Qt::Key_S, Qt::ControlModifier, [&] { EXPECT_EQ(lastPosted(), 57603); }},
        {"F1 is the frame's help", Qt::Key_F1, Qt::NoModifier, [&] { EXPECT_EQ(lastPosted(), 32863); }},
        {"Ctrl+F opens the find dialog", Qt::Key_F, Qt::ControlModifier,
         [&] { EXPECT_NE(window.FindDialog(), nullptr); }},
    };
    window.Tracker().AddControl(&window, a);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTest::keyClick(&window, c.key, c.modifiers);
        c.check();
    }
    // The dialog stays open after Ctrl+F, so it is closed here and does not live on beside the
    // window being taken down.
    if (CFindDlg* find = window.FindDialog())
        find->close();
}

TEST_F(PageDesigner, DroppedToolsDeletionByIdAndTheModeSwitch)
{
    CDocPageSettings* page = DesignerPage(0);
    auto* a = At<CVyxCtrlCheck>(page, 1001, 50, 50, 40, 20);
    CKvrEditorPageDlg& window = Show();
    // RM_ADDCONTROL: the type and a screen point in signed words.
    const QPoint screen = window.mapToGlobal(QPoint(120, 140));
    // Packs y into the high word and x into the low one, so (120, 140) would give 0x008C0078.
    // Going through 16 bits first keeps a negative x, as on a screen to the left of the main one,
    // from overwriting the y word.
    const auto lParam = std::intptr_t((std::uint32_t(std::uint16_t(screen.y())) << 16) | std::uint16_t(screen.x()));
    platform::CNamedMessageEvent drop(CKvrEditorPageDlg::AddControlMessage(), kVyxCheck, lParam);
    QApplication::sendEvent(&window, &drop);
    ASSERT_EQ(page->GetControlCount(), 2);
    // The message carries screen coordinates, and the control stands at 120 in the window, so the
    // point is converted back on arrival.
    EXPECT_EQ(page->GetControl(1)->GetRect().Normalized().left, 120);
    // Unknown ids change nothing; a known one goes with its selection item.
    window.Tracker().AddControl(&window, a);
    window.DeleteControl(4242, true);
    EXPECT_EQ(page->GetControlCount(), 2);
    window.DeleteControl(1001, true);
    EXPECT_EQ(page->GetControlCount(), 1);
    CVyxCtrl* b = page->GetControl(0);
    EXPECT_EQ(Selected(window), std::vector<CVyxCtrl*>{b}); // the dropped one stays selected
    // Leaving the designer: the grid's values go to the shown first selected control.
    window.SetProperties();
    ASSERT_EQ(m_designer.ShownControl(), b);
    // Set in the row without a post, like a value typed but not yet reported. Switching the mode
    // has to collect it before the grid is emptied.
    m_grid->FindItemByData(3)->SetValue(QStringLiteral("Atvett"));
    window.ChangeDesignerMode();
    EXPECT_EQ(b->m_strName, QStringLiteral("Atvett"));
    EXPECT_EQ(m_designer.ShownControl(), nullptr);
    // The main frame's switch reaches the view, which hands it to its page window.
    platform::CNamedMessageEvent screenDesigner(CKvrEditorPageDlg::ScreenDesignerMessage(), 0, 0);
    // Sent to the view and not to the page window. The selection and page checks below can only
    // hold if the view passes it on.
    QApplication::sendEvent(m_view.get(), &screenDesigner);
    EXPECT_TRUE(Selected(window).empty());
    EXPECT_EQ(window.GetCurrentPageIndex(), 0);
}

} // namespace

namespace {

// The control is replaced by one of another type at the same index. The id, the place and the XML
// name are carried over, so links and structure that refer to it by id or name still fit.
TEST_F(PageDesigner, ChangingTheTypeKeepsIdPlaceAndNameOrChangesNothing)
{
    CDocPageSettings* page = DesignerPage(0);
    auto* a = At<CVyxCtrlCheck>(page, 1001, 50, 50, 88, 21);
    a->m_strXmlName = QStringLiteral("r1:Elem");
    const CVyxRect place = a->m_rcPos;
    CKvrEditorPageDlg& window = Show();
    window.Tracker().AddControl(&window, a);
    // The chooser stands in for the dialog and returns the index of the chosen type. A negative
    // index means that the choice was cancelled.
    window.SetNewTypeChooser([] { return -1; }); // Cancel
    window.OnCommand(32876);
    EXPECT_EQ(page->GetControl(0), a);
    window.SetNewTypeChooser([] { return 4; }); // "Editbox"
    window.OnCommand(32876);
    // The replacement is read from the page. The old pointer a may not be used any more once the
    // type has changed.
    CVyxCtrl* made = page->GetControl(0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->m_nType, kVyxEdit);
    EXPECT_EQ(made->GetId(), 1001);
    EXPECT_EQ(made->m_rcPos, place);
    EXPECT_EQ(made->m_strXmlName, QStringLiteral("r1:Elem"));
    EXPECT_EQ(page->FindControlByID(1001), made);
    EXPECT_EQ(Selected(window), std::vector<CVyxCtrl*>{made});
    // The selection and the grid have to change over to the new object too, as both would
    // otherwise keep a pointer to the old control.
    EXPECT_EQ(m_designer.ShownControl(), made);
    // The dialog itself: its buttons read "OK" and "Cancel", and "Cancel" changes nothing.
    window.SetNewTypeChooser({});
    QStringList captions;
    // The modal dialog keeps OnCommand from returning, so it has to be answered from a timer
    // running in its own event loop. As long as it is not visible, the function schedules itself
    // again after 10 ms.
    std::function<void()> answer = [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->objectName() == QStringLiteral("116") && top->isVisible()) {
                // The ampersand marks the access key and is not part of the caption being
                // compared.
                for (QPushButton* button : top->findChildren<QPushButton*>())
                    captions << button->text().remove(u'&');
                static_cast<QDialog*>(top)->reject();
                return;
            }
        }
        QTimer::singleShot(10, answer);
    };
    QTimer::singleShot(0, answer);
    window.OnCommand(32876);
    EXPECT_EQ(captions, (QStringList{QStringLiteral("OK"), QStringLiteral("Cancel")}));
    EXPECT_EQ(page->GetControl(0), made);
    EXPECT_EQ(CKvrEditorPageDlg::NewControlTypeOfChoice(9), kVyxStatic);
    // Index 9 is the last one that names a type. The next gives 0, which stands for no type.
    EXPECT_EQ(CKvrEditorPageDlg::NewControlTypeOfChoice(10), 0);
    window.repaint();
}

} // namespace

namespace {

// Moving the mouse without a selection fills the grid with what lies under it. Over an empty place
// that is the page itself, recognized by its rows while no control is shown.
TEST_F(PageDesigner, HoveringShowsTheControlOrThePageUnlessSomethingIsSelected)
{
    CDocPageSettings* page = DesignerPage(0);
    auto* a = At<CVyxCtrlCheck>(page, 1001, 50, 50, 40, 20);
    auto* block = At<CVyxCtrlGroup>(page, 1002, 300, 300, 100, 100);
    block->m_eSubType = CVyxCtrlGroup::kControlBlock;
    CKvrEditorPageDlg& window = Show();
    QTest::mouseMove(&window, QPoint(60, 60));
    EXPECT_EQ(m_designer.ShownControl(), a);
    QTest::mouseMove(&window, QPoint(350, 350)); // a hidden control block changes nothing
    EXPECT_EQ(m_designer.ShownControl(), a);
    // An empty place differs from a hidden block: here the grid leaves the control and goes back
    // to the page.
    QTest::mouseMove(&window, QPoint(600, 600));
    EXPECT_EQ(m_designer.ShownControl(), nullptr);
    EXPECT_NE(m_grid->FindItemByData(123), nullptr); // the page's rows
    // With a selection the grid stays with it.
    window.Tracker().AddControl(&window, a);
    window.SetProperties();
    // The point is empty as well and would bring up the page's rows if nothing were selected.
    QTest::mouseMove(&window, QPoint(610, 610));
    EXPECT_EQ(m_designer.ShownControl(), a);
}

} // namespace

namespace {

// A key the designer acts on stops at the page: the view does not scroll as well. A key it
// leaves alone (an arrow with nothing selected) still scrolls the view.
TEST_F(PageDesigner, ConsumedKeysLeaveTheScrollPosition)
{
    CDocPageSettings* page = DesignerPage(0);
    auto* edit = At<CVyxCtrlEdit>(page, 1001, 300, 600, 100, 20);
    CKvrEditorPageDlg& window = Show();
    // Makes the view smaller than the page, so that there is something to scroll. The events are
    // processed to let the scroll bar take its new range.
    m_view->resize(320, 300);
    QCoreApplication::processEvents();
    QScrollBar* bar = m_view->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 40);
    // The bar starts in the middle, so that a scroll in either direction would change its value.
    // At an end, half of the keys could not show one.
    bar->setValue(bar->maximum() / 2);
    const int before = bar->value();
    window.Tracker().AddControl(&window, edit);
    const int top = edit->GetRect().Normalized().top;
    // Page Down and End do not move the control, yet with a selection they are held back from the
    // view as well.
    for (int key : {int(Qt::Key_Down), int(Qt::Key_PageDown), int(Qt::Key_End), int(Qt::Key_Up)}) {
        SCOPED_TRACE(key);
        QTest::keyClick(&window, Qt::Key(key));
        EXPECT_EQ(bar->value(), before);
    }
    EXPECT_EQ(edit->GetRect().Normalized().top, top); // moved down one pixel and back up
    window.Tracker().ClearSelection(true);
    // The same key as first in the loop. Only the missing selection makes it reach the view.
    QTest::keyClick(&window, Qt::Key_Down);
    EXPECT_GT(bar->value(), before);
}

TEST_F(PageDesigner, StructureTreeShowsThePageNodesWithTheirChildren)
{
    CDocPageSettings* page = DesignerPage(0);
    auto* group = At<CVyxCtrlGroup>(page, 1001, 40, 40, 200, 100);
    auto* inner = At<CVyxCtrlCheck>(page, 1002, 50, 50, 40, 20);
    auto* alone = At<CVyxCtrlCheck>(page, 1003, 300, 50, 40, 20);
    page->AddChild(group);
    group->AddChild(inner);
    page->AddChild(alone);
    pagetest::CFakeStructureTree tree;
    m_designer.tree = &tree;
    CKvrEditorPageDlg& window = Show();
    // Walks the page's node tree and makes one tree item per node. Each node remembers its item in
    // m_hTreeItem.
    window.LoadNodeStruct();
    ASSERT_NE(group->m_hTreeItem, 0u);
    EXPECT_EQ(tree.GetItemNode(group->m_hTreeItem), group);
    // Item 0 stands for no parent. The page has no item of its own, so its direct children are at
    // the top of the tree.
    EXPECT_EQ(tree.GetParentItem(group->m_hTreeItem), 0u);
    EXPECT_EQ(tree.GetParentItem(inner->m_hTreeItem), group->m_hTreeItem);
    EXPECT_EQ(tree.GetParentItem(alone->m_hTreeItem), 0u);
    // Deleting a control refreshes the tree without it.
    window.Tracker().AddControl(&window, alone);
    // The fake tree keeps its earlier entries, so the entries from this index on are the ones the
    // refresh has added.
    const size_t before = tree.m_items.size();
    QTest::keyClick(&window, Qt::Key_Delete);
    size_t fresh = 0;
    for (size_t i = before; i < tree.m_items.size(); ++i)
        fresh += tree.m_items[i].node == alone ? 1 : 0;
    EXPECT_EQ(fresh, 0u);
    EXPECT_GT(tree.m_items.size(), before);
    m_designer.tree = nullptr;
}

} // namespace

namespace {

// SaveNodeStruct goes the other way from LoadNodeStruct: it rebuilds the children from the tree
// items and then fits each group around what it contains.
TEST_F(PageDesigner, NodeStructureFollowsTheTreeAndGroupsSpanTheirChildren)
{
    CDocPageSettings* page = DesignerPage(0);
    auto* group = At<CVyxCtrlGroup>(page, 1001, 10, 10, 20, 20);
    auto* inner = At<CVyxCtrlCheck>(page, 1002, 50, 50, 40, 20);
    auto* attribute = At<CVyxCtrlCheck>(page, 1003, 100, 100, 40, 20);
    // The tag type decides where a node goes. An attribute below a group is put into
    // m_AttrControls and not among its children.
    attribute->m_eXmlTagType = kTagAttributum;
    auto* alone = At<CVyxCtrlCheck>(page, 1004, 300, 50, 40, 20);
    pagetest::CFakeStructureTree tree;
    m_designer.tree = &tree;
    CKvrEditorPageDlg& window = Show();
    const HSTRUCTITEM g = tree.Add(0, group);
    tree.Add(g, inner);
    tree.Add(g, attribute);
    tree.Add(g, inner); // met twice: placed once
    tree.Add(0, alone);
    window.SaveNodeStruct(false);
    EXPECT_EQ(page->m_Children, (std::vector<CKvrNode*>{group, alone}));
    // The box is listed once although two items point to it. A second entry would give the group
    // the same child twice.
    EXPECT_EQ(group->m_Children, (std::vector<CKvrNode*>{inner}));
    ASSERT_EQ(group->m_AttrControls.size(), 1u);
    EXPECT_EQ(group->m_AttrControls[0], attribute);
    // The group spans the upper halves of its children, a half pixel larger.
    EXPECT_EQ(group->m_rcPos.left, inner->m_rcPos.left - 13);
    EXPECT_EQ(group->m_rcPos.top, inner->m_rcPos.top + 13);
    EXPECT_EQ(group->m_rcPos.right, attribute->m_rcPos.right + 13);
    EXPECT_EQ(group->m_rcPos.bottom,
              attribute->m_rcPos.top - (attribute->m_rcPos.top - attribute->m_rcPos.bottom) / 2 - 13);
    m_designer.tree = nullptr;
}

} // namespace

namespace {

// ---- clearing the page, the context menu of control types, the tab order by XML structure

TEST_F(PageDesigner, ClearingThePageResetsItsValuesOnlyWhereTheDocumentMayChange)
{
    g_bDesignerMode = false;
    CDocPageSettings* page = NewPage(1);
    CVyxCtrlEdit* edit = Edit(page, 1001, QStringLiteral("nev"), QStringLiteral("Kiss Anna"));
    page->AddChild(edit);
    CKvrEditorPageDlg& window = Show();
    ASSERT_EQ(window.GetCurrentPage(), page);
    // Puts the value and both flags back before each command, so that every round starts from a
    // filled and changed page.
    const auto clear = [&] {
        edit->m_strValue = QStringLiteral("Kiss Anna");
        page->m_bModified = true;
        page->m_bChanged = true;
        window.OnCommand(kCmdDeleteCurrentPage);
    };
    // A read-only or legacy document keeps its values even when the command arrives directly.
    for (bool CKvrEditorDoc::*flag : {&CKvrEditorDoc::m_bReadOnly, &CKvrEditorDoc::m_bLegacy}) {
        m_doc.get()->*flag = true;
        // The command is given to the window directly, past any menu that might be greyed out, so
        // the refusal has to be in the handler.
        clear();
        EXPECT_EQ(edit->m_strValue, QStringLiteral("Kiss Anna"));
        EXPECT_TRUE(page->m_bModified);
        m_doc.get()->*flag = false;
    }
    clear();
    EXPECT_TRUE(edit->m_strValue.isEmpty());
    EXPECT_FALSE(page->m_bModified);
    EXPECT_FALSE(page->m_bChanged);
    // Clearing must leave no paint lock behind, or the window would stay without repainting. The
    // designer round below checks the same.
    EXPECT_FALSE(window.PaintLock().IsLocked(&window));
    // In the designer the controls are reset as well.
    g_bDesignerMode = true;
    clear();
    EXPECT_TRUE(edit->m_strValue.isEmpty());
    EXPECT_FALSE(window.PaintLock().IsLocked(&window));
}

TEST_F(PageDesigner, ContextMenuAddsTheChosenTypeAtThePointOrOpensAnInfoBlock)
{
    CDocPageSettings* page = DesignerPage(0);
    auto* info = At<CVyxCtrlGroup>(page, 1001, 300, 300, 100, 50);
    info->m_eSubType = CVyxCtrlGroup::kInfoBlock;
    CKvrEditorPageDlg& window = Show();
    QStringList texts;
    int chosen = kVyxRadio;
    int runs = 0;
    // The runner takes the place of showing the menu. It receives the finished menu and returns
    // the command id as if the user had chosen it, and 0 means closed without a choice.
    window.SetDesignerMenuRunner([&](QMenu& menu, const QPoint&) {
        ++runs;
        texts.clear();
        for (QAction* action : menu.actions())
            texts << action->text() + u'=' + QString::number(action->data().toInt());
        // QUILLON_DESIGNER_MENU_SHOT=/tmp/x.png renders the menu as the user sees it.
        if (const QString shot = qEnvironmentVariable("QUILLON_DESIGNER_MENU_SHOT"); !shot.isEmpty()) {
            menu.adjustSize();
            menu.grab().save(shot);
        }
        return chosen;
    });
    CVyxCtrl* opened = nullptr;
    // Replaces the opening of the info-text editor, and the control it is called with is
    // remembered.
    window.SetInfoTextOpener([&](CVyxCtrl* control) { opened = control; });
    // The event carries the point both in the window and on the screen, as a real right click
    // does.
    const auto rightClick = [&](QPoint at) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, window.mapToGlobal(at));
        QApplication::sendEvent(&window, &event);
    };
    rightClick(QPoint(120, 140));
    // The control types in the toolbox's order, then the layout commands (groups as submenus).
    EXPECT_EQ(texts.mid(0, 10),
              QStringList({QStringLiteral("&Static Text=32840"), QStringLiteral("&Picture=32846"),
                           QStringLiteral("&Edit Control=32838"), QStringLiteral("&Combobox=32841"),
                           QStringLiteral("C&heck Box=32842"), QStringLiteral("&Radio Button=32843"),
                           QStringLiteral("I&nfobox=32845"), QStringLiteral("&Date Control=32844"),
                           QStringLiteral("&Multiline Edit Control=32839"), QStringLiteral("Dialo&g Box=33128")}));
    // An entry without a command of its own reads 0. These are the separator, whose text is empty,
    // and the three submenus.
    EXPECT_EQ(texts.mid(10), QStringList({QStringLiteral("=0"), QStringLiteral("&Igazítás=0"),
                                          QStringLiteral("&Azonos méretre állítás=0"), QStringLiteral("Egyen&letes közök=0"),
                                          QStringLiteral("&Típus változtatás=32876"), QStringLiteral("Ta&b sorrend=32856"),
                                          QStringLiteral("Cs&oportok megjelenítése=33144")}));
    ASSERT_EQ(page->GetControlCount(), 2);
    CVyxCtrl* added = page->GetControl(1);
    // The id returned by the runner is handled like the toolbar command, so it makes a control of
    // that type at the clicked point.
    EXPECT_EQ(added->m_nType, kVyxRadio);
    EXPECT_EQ(added->GetRect().Normalized().left, 120);
    EXPECT_EQ(added->GetRect().Normalized().top, 140);
    EXPECT_EQ(window.m_contextPoint, QPoint(-1, -1));
    // Closing the menu without a choice keeps the point for the next add.
    chosen = 0;
    rightClick(QPoint(40, 400));
    EXPECT_EQ(page->GetControlCount(), 2);
    EXPECT_EQ(window.m_contextPoint, QPoint(40, 400));
    // On an information block the info-text editor opens instead of the menu.
    const QRect infoRect = info->GetRect().Normalized().ToQRect();
    // The center of an empty rectangle would say nothing about a hit on the block, so the
    // rectangle is checked first.
    ASSERT_FALSE(infoRect.isEmpty());
    rightClick(infoRect.center());
    EXPECT_EQ(opened, info) << infoRect.x() << ' ' << infoRect.y() << ' ' << infoRect.width();
    // The count has stayed at two since the second right click, which shows that no menu was built
    // for the block.
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(page->GetControlCount(), 2);
}

// The order goes through the node tree: a group, its attributes, then its children. Each control
// is followed by its unnamed chain partners or radio partners. Controls reached by none of these
// come last, in page order.
TEST_F(PageDesigner, TabOrderByXmlStructureFollowsNodesChainsAndRadioGroups)
{
    CDocPageSettings* page = DesignerPage(0);
    auto* loose = At<CVyxCtrlCheck>(page, 1001, 10, 10, 20, 20);
    auto* named = At<CVyxCtrlEdit>(page, 1004, 10, 40, 20, 20);
    named->m_strXmlName = QStringLiteral("e3");
    auto* second = At<CVyxCtrlEdit>(page, 1003, 10, 70, 20, 20);
    // The name is cleared on purpose: an unnamed link belongs to the named field before it, and
    // only through such links does the walk go on.
    second->m_strXmlName.clear();
    auto* first = At<CVyxCtrlEdit>(page, 1002, 10, 100, 20, 20);
    first->m_strXmlName = QStringLiteral("e1");
    auto* group = At<CVyxCtrlGroup>(page, 1005, 5, 5, 300, 300);
    auto* attribute = At<CVyxCtrlEdit>(page, 1006, 10, 130, 20, 20);
    attribute->m_eXmlTagType = kTagAttributum;
    auto* radio2 = At<CVyxCtrlRadio>(page, 1008, 10, 160, 20, 20);
    radio2->m_strXmlName.clear();
    auto* radio1 = At<CVyxCtrlRadio>(page, 1007, 10, 190, 20, 20);
    radio1->m_strXmlName = QStringLiteral("r");
    page->AddChild(group);
    group->m_AttrControls.push_back(attribute);
    // The attribute is put into the list by hand, so its parent has to be set by hand too.
    attribute->m_pParent = group;
    group->AddChild(first);
    page->AddChild(radio1);
    const auto id = [page](std::uint16_t n) { return CKvrNode::ControlId(n, page->m_nPageId); };
    KvrSetChainNext(first, id(1003));
    KvrSetChainNext(second, id(1004)); // named: the chain's walk ends before it
    KvrSetRadioNext(radio1, id(1008));
    KvrSetRadioNext(radio2, id(1007)); // a link back into the group ends the walk
    // The group leads to the attribute and first, whose chain adds second and stops before named.
    // Then radio1 adds radio2. The rest, loose and named, follow in the order they have on the
    // page.
    const std::vector<CVyxCtrl*> expected{group, attribute, first, second, radio1, radio2, loose, named};
    EXPECT_EQ(CKvrEditorPageDlg::XmlStructureTabOrder(page), expected);

    // Through the tab-order command of a form type with filing XML.
    CKvrEditorPageDlg& window = Show();
    // The question gets the answer for ordering by XML structure here, instead of the Yes of the
    // order by position.
    m_services.ScriptAnswer({32875, false});
    window.OnCommand(32856);
    // Renumbering keeps the order; the group, outside the tab order, goes last.
    EXPECT_EQ(page->m_Controls,
              (std::vector<CVyxCtrl*>{attribute, first, second, radio1, radio2, loose, named, group}));
    // The indexes count from 0 without the group: attribute 0, first 1, second 2, and so on to
    // named at 6.
    EXPECT_EQ(second->m_nTabIndex, 2);
    EXPECT_EQ(named->m_nTabIndex, 6);
    EXPECT_TRUE(page->m_bChanged);
    page->Clear(true);
}

} // namespace

namespace {

// ---- the page window following the structure tree's selection

TEST_F(PageDesigner, SelectingAnItemWithoutAControlMakesAControlBlockAtTheDefaultPlace)
{
    CDocPageSettings* page = DesignerPage(0);
    At<CVyxCtrlCheck>(page, 1001, 300, 50, 40, 20);
    pagetest::CFakeStructureTree tree;
    m_designer.tree = &tree;
    CKvrEditorPageDlg& window = Show();
    // An item without a node, as when the user adds an entry to the tree that has no control
    // behind it.
    const HSTRUCTITEM bare = tree.Add(0, nullptr);
    tree.Select(bare, true);
    const size_t before = page->m_Controls.size();
    // The second argument is the item that lost the selection, and 0 means that none did.
    window.OnStructureTreeSelChanged(bare, 0);
    ASSERT_EQ(page->m_Controls.size(), before + 1);
    // The new block is entered in the tree item, and the item in the block. Without this link in
    // both directions the next selection would make a second block.
    auto* group = dynamic_cast<CVyxCtrlGroup*>(tree.GetItemNode(bare));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->m_eSubType, CVyxCtrlGroup::kControlBlock);
    EXPECT_EQ(group->m_hTreeItem, bare);
    EXPECT_EQ(page->FindControlByID(group->GetId()), group);
    const CVyxRect r = group->GetRect().Normalized();
    EXPECT_EQ(QPoint(r.left, r.top), QPoint(10, 50));
    EXPECT_EQ(Selected(window), (std::vector<CVyxCtrl*>{group}));
    EXPECT_EQ(m_designer.shown, group);
    EXPECT_TRUE(page->m_bChanged);
    // Selected again (a tree refreshing its selection): still one selection item.
    window.OnStructureTreeSelChanged(bare, 0);
    EXPECT_EQ(page->m_Controls.size(), before + 1);
    EXPECT_EQ(Selected(window).size(), 1u);
    m_designer.tree = nullptr;
}

TEST_F(PageDesigner, PageSelectionAndGridFollowTheTreeSelection)
{
    CDocPageSettings* page = DesignerPage(0);
    auto* a = At<CVyxCtrlCheck>(page, 1001, 40, 40, 40, 20);
    auto* b = At<CVyxCtrlCheck>(page, 1002, 140, 40, 40, 20);
    CDocPageSettings* other = DesignerPage(1);
    auto* foreign = At<CVyxCtrlCheck>(other, 1003, 40, 40, 40, 20);
    pagetest::CFakeStructureTree tree;
    m_designer.tree = &tree;
    CKvrEditorPageDlg& window = Show();
    const HSTRUCTITEM ia = tree.Add(0, a);
    const HSTRUCTITEM ib = tree.Add(0, b);
    const HSTRUCTITEM stray = tree.Add(0, foreign);
    // The steps run on one window, each from the state the former left. An old item of 0 stands
    // for a click that extends the selection, and a nonzero one for a plain click that moves it.
    struct Step
    {
        const char* what;
        HSTRUCTITEM item;
        bool selected;
        HSTRUCTITEM old;
        std::vector<CVyxCtrl*> expected;
        CVyxCtrl* shown;
    } steps[] = {
        {"click on a", ia, true, 0, {a}, a},
        {"ctrl-click on b", ib, true, 0, {a, b}, nullptr},
        {"ctrl-click on a again", ia, false, 0, {b}, b},
        {"plain click moves to a", ia, true, ib, {a}, a},
        {"another page's control", stray, true, ia, {}, nullptr},
    };
    for (const Step& s : steps) {
        // The tree changes its own selection before it notifies, so the same is done here and the
        // window can read the tree in its final state.
        if (s.old)
            tree.Select(s.old, false);
        tree.Select(s.item, s.selected);
        window.OnStructureTreeSelChanged(s.item, s.old);
        EXPECT_EQ(Selected(window), s.expected) << s.what;
        // Only a single selected control is shown. With two, or with a control of another page,
        // nothing is shown and the grid is empty.
        EXPECT_EQ(m_designer.shown, s.shown) << s.what;
        if (!s.shown) {
            EXPECT_EQ(m_grid->GetPropertyCount(), 0) << s.what;
        }
    }
    // Outside the designer nothing follows the tree.
    g_bDesignerMode = false;
    tree.Select(ib, true);
    window.OnStructureTreeSelChanged(ib, 0);
    EXPECT_TRUE(Selected(window).empty());
    g_bDesignerMode = true;
    m_designer.tree = nullptr;
}

// Selecting a group makes it take its members from the tree, so nodes placed elsewhere until then
// change their parent. The group is also fitted around them again.
TEST_F(PageDesigner, SelectingAGroupItemRegroupsItsMembersFromTheTree)
{
    CDocPageSettings* page = DesignerPage(0);
    auto* outer = At<CVyxCtrlGroup>(page, 1000, 0, 0, 400, 400);
    auto* group = At<CVyxCtrlGroup>(page, 1001, 10, 10, 20, 20);
    auto* inner = At<CVyxCtrlCheck>(page, 1002, 50, 50, 40, 20);
    auto* attribute = At<CVyxCtrlCheck>(page, 1003, 100, 100, 40, 20);
    attribute->m_eXmlTagType = kTagAttributum;
    page->AddChild(outer);
    outer->AddChild(group);
    page->AddChild(inner); // still at the top of the node tree
    pagetest::CFakeStructureTree tree;
    m_designer.tree = &tree;
    CKvrEditorPageDlg& window = Show();
    const HSTRUCTITEM io = tree.Add(0, outer);
    const HSTRUCTITEM ig = tree.Add(io, group);
    tree.Add(ig, inner);
    tree.Add(ig, attribute);
    tree.Add(ig, outer); // its own ancestor below it: skipped, no cycle
    tree.Select(ig, true);
    // Works only on the selected group. The outer group keeps it as its one child and stays below
    // the page.
    window.OnStructureTreeSelChanged(ig, 0);
    EXPECT_EQ(group->m_Children, (std::vector<CKvrNode*>{inner}));
    EXPECT_EQ(inner->m_pParent, group);
    // The box has to leave its old parent's list when it moves. Otherwise two lists would hold the
    // same node.
    EXPECT_EQ(std::count(page->m_Children.begin(), page->m_Children.end(), inner), 0);
    ASSERT_EQ(group->m_AttrControls.size(), 1u);
    EXPECT_EQ(group->m_AttrControls[0], attribute);
    EXPECT_EQ(outer->m_Children, (std::vector<CKvrNode*>{group}));
    EXPECT_EQ(outer->m_pParent, static_cast<CKvrNode*>(page));
    // The same fit as on saving the structure: the leftmost and rightmost members, widened by 13
    // on each side.
    EXPECT_EQ(group->m_rcPos.left, inner->m_rcPos.left - 13);
    EXPECT_EQ(group->m_rcPos.right, attribute->m_rcPos.right + 13);
    EXPECT_EQ(Selected(window), (std::vector<CVyxCtrl*>{group}));
    // The tracker's frame follows the group's new rectangle.
    EXPECT_EQ(window.Tracker().m_Items.front()->rect, group->GetRect());
    m_designer.tree = nullptr;
}

TEST_F(PageDesigner, RefreshingTheStructureGoesBackToTheSavedOne)
{
    CDocPageSettings* page = DesignerPage(0);
    auto* group = At<CVyxCtrlGroup>(page, 1001, 10, 10, 300, 300);
    auto* inner = At<CVyxCtrlCheck>(page, 1002, 50, 50, 40, 20);
    auto* alone = At<CVyxCtrlCheck>(page, 1003, 400, 50, 40, 20);
    // The saved structure names its nodes by control name, so it is built from the names the
    // controls have here: the inner one below the group, the third beside it.
    page->m_pStructure = Parse(QStringLiteral("<Structure><Child Name=\"%1\"><Child Name=\"%2\"/></Child>"
                                              "<Child Name=\"%3\"/></Structure>")
                                   .arg(group->GetName(), inner->GetName(), alone->GetName()));
    pagetest::CFakeStructureTree tree;
    m_designer.tree = &tree;
    CKvrEditorPageDlg& window = Show();
    // Regrouped in the tree and saved: all three at the top.
    tree.Add(0, group);
    tree.Add(0, inner);
    tree.Add(0, alone);
    // This changes only the node lists. The saved structure stays as it was, which is why
    // reloading can return to it.
    window.SaveNodeStruct(false);
    ASSERT_EQ(page->m_Children.size(), 3u);
    window.Tracker().AddControl(&window, inner);
    // Rebuilds the node lists from the saved structure and then fills the tree again from them.
    // The selection made just before is dropped on the way.
    window.ReloadNodeStruct();
    EXPECT_EQ(page->m_Children, (std::vector<CKvrNode*>{group, alone}));
    EXPECT_EQ(group->m_Children, (std::vector<CKvrNode*>{inner}));
    EXPECT_TRUE(Selected(window).empty());
    // The tree was refilled: the inner control's newest item lies below the group's.
    EXPECT_EQ(tree.GetParentItem(inner->m_hTreeItem), group->m_hTreeItem);
    // The group's handle leads to an item that holds the group again, so node and tree agree in
    // both directions after the refill.
    EXPECT_EQ(tree.GetItemNode(group->m_hTreeItem), group);
    m_designer.tree = nullptr;
}

} // namespace
