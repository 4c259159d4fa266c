// The designer's side of the controls: the common and the text field's properties in the grid,
// the control check with its repairs against a scripted checker, the structure-tree items and
// the selection tracker driven with the mouse.

#include "controls/IDesignerServices.h"
#include "controls/KvrEditorTracker.h"
#include "controls/VyxCtrlEdit.h"
#include "controls/VyxCtrlTypes.h"
#include "core/GeneralHelpers.h"
#include "core/XMLTree.h"
#include "document/KvrEditorDoc.h"
#include "document/PageBackgrounds.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "tests/controls/DesignerTestSupport.h"
#include "tests/support/FormsTestHost.h"
#include "validation/CheckerInterfaces.h"
#include "validation/XercesSupport.h"
#include "widgets/CMFCPropertyGridCtrlX.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <array>
#include <map>

namespace {

using Prop = CMFCPropertyGridPropertyX;

// ---------------------------------------------------------------------------------------------
// A structure tree that records items and their looks.

class CRecordingTree : public IStructureTree
{
public:
    // InsertItem builds this as Item{text, parent, node}, so those three members have to stay
    // first and in this order; the looks after them start from their defaults and change through
    // the setters. Handle 0 as parent stands for the root.
    struct Item
    {
        QString text;
        HSTRUCTITEM parent = 0;
        CKvrNode* node = nullptr;
        int image = 0;
        bool bold = false;
        std::uint32_t color = 0;
        bool expanded = false;
        bool deleted = false;
    };

    void SetItemImage(HSTRUCTITEM item, int image, int) override
    {
        // Handle 0 means no item. Without the guard, operator[] would create an entry under key 0
        // whose parent is also 0, and GetChildItem(0) would then find that entry first and return
        // 0, as if the root had no children.
        if (item)
            items[item].image = image;
    }
    // A const method cannot use operator[], so at() is used here: a handle that was not given out
    // by InsertItem throws std::out_of_range, while handle 0 answers with 0.
    int GetItemImage(HSTRUCTITEM item) const override { return item ? items.at(item).image : 0; }
    HSTRUCTITEM GetParentItem(HSTRUCTITEM item) const override { return item ? items.at(item).parent : 0; }
    HSTRUCTITEM GetChildItem(HSTRUCTITEM item) const override
    {
        // The map is ordered by handle and handles only grow, so the first match is the oldest
        // child still alive. Items marked as deleted stay in the map and have to be skipped here.
        for (const auto& [h, i] : items)
            if (i.parent == item && !i.deleted)
                return h;
        return 0;
    }
    HSTRUCTITEM GetNextSiblingItem(HSTRUCTITEM item) const override
    {
        // The search starts just behind the given handle and compares parents, so siblings come in
        // the order they were inserted. Because deleted items keep their entry, this also works
        // from an item that has been deleted in the meantime.
        const HSTRUCTITEM parent = GetParentItem(item);
        for (auto it = items.upper_bound(item); it != items.end(); ++it)
            if (it->second.parent == parent && !it->second.deleted)
                return it->first;
        return 0;
    }
    CKvrNode* GetItemNode(HSTRUCTITEM item) const override { return item ? items.at(item).node : nullptr; }
    HSTRUCTITEM InsertItem(const QString& text, HSTRUCTITEM parent, HSTRUCTITEM, CKvrNode* node) override
    {
        // The insert-after argument is ignored: a new item becomes the last child of its parent.
        // Handles start at 1 and are not reused, so 0 stays free for "no item" and an old handle
        // cannot come to mean a new item.
        const HSTRUCTITEM h = ++last;
        items[h] = Item{text, parent, node};
        order.push_back(h);
        return h;
    }
    void SetItemText(HSTRUCTITEM item, const QString& text) override { items[item].text = text; }
    // Only marks the entry, so a test can still look up the old handle and see that it was
    // deleted. Items below it are not marked and keep their parent handle.
    void DeleteItem(HSTRUCTITEM item) override { items[item].deleted = true; }
    bool HasWindow() const override { return window; }
    void SetItemNode(HSTRUCTITEM item, CKvrNode* node) override { items[item].node = node; }
    void SetItemBold(HSTRUCTITEM item, bool bold) override { items[item].bold = bold; }
    void SetItemColor(HSTRUCTITEM item, std::uint32_t color) override { items[item].color = color; }
    void ExpandItem(HSTRUCTITEM item) override { items[item].expanded = true; }

    std::map<HSTRUCTITEM, Item> items;
    // Handles in order of creation, deleted ones included, so back() is the newest item and size()
    // is the number of insertions.
    std::vector<HSTRUCTITEM> order;
    HSTRUCTITEM last = 0;
    // What HasWindow answers; a test sets it to false to see that a tree without a window receives
    // no items.
    bool window = true;
};

// ---------------------------------------------------------------------------------------------
// A page with a grid installed as the designer's.

class DesignerFixture : public designertest::PageGridFixture
{
protected:
    DesignerFixture()
    {
        // In hundredths of a millimetre like the control rectangles, so 29700 is a page 297 mm
        // high.
        page->m_fPaperHeight = 29700;
        services.tree = &tree;
    }
    // The tree is a member of this class and is destroyed before the base fixture, which holds the
    // services. The pointer is cleared first so that the base's teardown cannot reach a dead tree
    // through it.
    ~DesignerFixture() override { services.tree = nullptr; }

    CVyxCtrlEdit* AddEdit(std::uint16_t id, const QString& name = {})
    {
        auto* f = new CVyxCtrlEdit(&host, page, id, 0);
        f->SetName(name);
        page->AddControl(f);
        // Left, top, right, bottom with the vertical axis growing upwards, so top is larger than
        // bottom: 40 mm wide and 10 mm high, with the left edge at 10 mm and the top at 200 mm.
        // The expected rectangles and row texts of the geometry tests start from these numbers.
        f->m_rcPos = CVyxRect{1000, 20000, 5000, 19000};
        return f;
    }
    // Edits the row as the user would (the grid's own commit), the type handler answering.
    bool Edit(CVyxCtrl* control, int id, const QString& text)
    {
        // True does not mean that the value was accepted: tests that type an unknown caption also
        // assert true and then check that the field stayed as it was. The grid must already be
        // filled for this control.
        return designertest::EditRow(grid, control, id, text);
    }
    QString Shown(int id) { return designertest::ShownRow(grid, id); }
    // Rows are found by the property id stored as their data, so tests do not depend on captions
    // or on the order of rows.
    bool Has(int id) { return grid.FindItemByData(std::uintptr_t(id)) != nullptr; }

    CRecordingTree tree;
};

// ---- common properties

TEST_F(DesignerFixture, ObjectGroupRowsAndCollapsedSubgroups)
{
    CVyxCtrlEdit* f = AddEdit(1000);
    f->FillPropertyGrid(nullptr);
    EXPECT_EQ(services.shown, f);
    EXPECT_EQ(Shown(1), QStringLiteral("Edit"));
    EXPECT_EQ(Shown(2), QStringLiteral("1000"));
    // The control has no name of its own here, so the row shows the default made from its type and
    // id. m_strName itself stays empty in that state, as the name test below checks.
    EXPECT_EQ(Shown(3), QStringLiteral("Edit_1000"));
    // Texts are millimetres with two decimals and a decimal comma: left 1000 gives 10,00, top
    // 20000 gives 200,00, width 5000 - 1000 gives 40,00 and height 20000 - 19000 gives 10,00.
    EXPECT_EQ(Shown(7), QStringLiteral("10,00"));
    EXPECT_EQ(Shown(8), QStringLiteral("200,00"));
    EXPECT_EQ(Shown(9), QStringLiteral("40,00"));
    EXPECT_EQ(Shown(10), QStringLiteral("10,00"));
    // Rows 7 and 9 sit in subgroups of their own, position and size, so the parent of each is
    // asked for its expansion.
    EXPECT_FALSE(grid.FindItemByData(7)->GetParent()->IsExpanded());
    EXPECT_FALSE(grid.FindItemByData(9)->GetParent()->IsExpanded());
    EXPECT_FALSE(grid.FindItemByData(1)->IsAllowEdit());
    // Editors by name: "prop_<id>".
    grid.EditProperty(grid.FindItemByData(3));
    EXPECT_NE(grid.findChild<QLineEdit*>(QStringLiteral("prop_3")), nullptr);
    grid.EditProperty(grid.FindItemByData(18));
    EXPECT_NE(grid.findChild<QComboBox*>(QStringLiteral("prop_18")), nullptr);
    // Rows that a plain text field does not get; the control-block group in the next test does get
    // 5, 20 and 21.
    EXPECT_FALSE(Has(5));
    EXPECT_FALSE(Has(20));
    EXPECT_FALSE(Has(21));
    EXPECT_FALSE(Has(17));
}

TEST_F(DesignerFixture, ControlBlockGroupOffersNoPositionSizeOrTooltip)
{
    auto* g = new CVyxCtrlGroup(&host, page, 1001, 0);
    page->AddControl(g);
    // The subtype and the tag name are set before the fill because the fill decides from the
    // control's present state which rows to add; a change afterwards would need a new fill to
    // show.
    g->m_eSubType = CVyxCtrlGroup::kControlBlock;
    g->m_strXmlName = QStringLiteral("r9:Alrovat");
    g->FillPropertyGrid(nullptr);
    EXPECT_FALSE(Has(7));
    EXPECT_FALSE(Has(10));
    EXPECT_FALSE(Has(13));
    EXPECT_TRUE(Has(5));  // a sub-head group
    EXPECT_TRUE(Has(20)); // not required
    EXPECT_TRUE(Has(21));
    EXPECT_EQ(grid.FindItemByData(21)->GetDescription(), QStringLiteral("A tag attributumának neve"));
}

TEST_F(DesignerFixture, PositionAndSizeTexts)
{
    // Rows 7 and 8 move the control and keep its size: left 1234 takes right from 5000 to 5234,
    // top 15000 takes bottom to 14000. Rows 9 and 10 resize from the left and top edges: height
    // 2,5 gives 250, so bottom becomes 20000 - 250 = 19750. Only the comma separates decimals, so
    // "12.34" reads as 12, and a text that is no number reads as 0.
    struct Case
    {
        int id;
        const char* text;
        CVyxRect expected; // left, top, right, bottom (HIMETRIC)
    } cases[] = {
        {7, "12,34", {1234, 20000, 5234, 19000}},
        {7, "12.34", {1200, 20000, 5200, 19000}},
        {7, "abc", {0, 20000, 4000, 19000}},
        {7, "99999999", {1000, 20000, 5000, 19000}}, // × 100 leaves 32 bits: ignored
        {7, "-0,005", {-1, 20000, 3999, 19000}},     // half away from zero
        {8, "150", {1000, 15000, 5000, 14000}},
        {9, "20", {1000, 20000, 3000, 19000}},
        {10, "2,5", {1000, 20000, 5000, 19750}},
        {10, "10", {1000, 20000, 5000, 19000}},
    };
    // Rebuilds the row text from the stored rectangle. QString::number writes a decimal point,
    // which is replaced by the comma the grid uses; the long long parameter lets the callers take
    // differences of edges without 32-bit overflow.
    const auto mm = [](long long v) { return QString::number(v / 100.0, 'f', 2).replace(u'.', u','); };
    for (const Case& c : cases) {
        CVyxCtrlEdit* f = AddEdit(1000);
        f->FillPropertyGrid(nullptr);
        // Emptied after the fill, so the counts below come from this one edit and not from adding
        // the control or filling the grid.
        host.changedRects.clear();
        host.pageModified.clear();
        ASSERT_TRUE(Edit(f, c.id, QString::fromUtf8(c.text)));
        const CVyxRect& r = f->m_rcPos;
        EXPECT_EQ(r, c.expected) << c.id << " " << c.text;
        // Two cases end on the starting rectangle, the overflowing left and the height typed as it
        // already was. They must neither report a changed rectangle nor mark the page as modified.
        const bool changed = !(c.expected == CVyxRect{1000, 20000, 5000, 19000});
        EXPECT_EQ(host.changedRects.size(), changed ? 1u : 0u) << c.text;
        EXPECT_EQ(!host.pageModified.empty(), changed) << c.text;
        // The refilled grid shows the stored geometry.
        EXPECT_EQ(Shown(7), mm(r.left));
        EXPECT_EQ(Shown(8), mm(r.top));
        EXPECT_EQ(Shown(9), mm((long long)r.right - r.left));
        EXPECT_EQ(Shown(10), mm((long long)r.top - r.bottom));
        // RemoveControl hands the control back without freeing it, so the test deletes it. It has
        // to go before the next round, which adds a control with id 1000 again.
        delete page->RemoveControl(1000);
    }
}

TEST_F(DesignerFixture, NameChangesFollowThePageMapsAndEmptyShowsTheDefault)
{
    CVyxCtrlEdit* f = AddEdit(1000, QStringLiteral("Régi"));
    f->FillPropertyGrid(nullptr);
    Prop* row = grid.FindItemByData(3);
    // CommitText only puts the text in the row; with no handler connected to the grid here, the
    // control learns of it from the direct call on the next line.
    grid.CommitText(row, QStringLiteral("Új"));
    f->OnTypePropertyChanged(grid.FindItemByData(3), false);
    EXPECT_EQ(f->m_strName, QStringLiteral("Új"));
    // The page finds controls by name through its own map, so a rename has to drop the old key and
    // add the new one; a stale key would still lead to this control.
    EXPECT_EQ(page->FindControlByName(QStringLiteral("Új")), f);
    EXPECT_EQ(page->FindControlByName(QStringLiteral("Régi")), nullptr);

    row = grid.FindItemByData(3);
    row->SetValue(QString());
    f->OnTypePropertyChanged(row, false);
    EXPECT_TRUE(f->m_strName.isEmpty());
    // The row is read again after the handler, which works only because the handler, called with
    // false, leaves the rows of the grid in place.
    EXPECT_EQ(row->FormatProperty(), QStringLiteral("Edit_1000"));
    EXPECT_EQ(page->FindControlByName(QStringLiteral("Új")), nullptr);
}

TEST_F(DesignerFixture, CaptionsMatchExactlyAndUnmatchedChangeNothing)
{
    CVyxCtrlEdit* f = AddEdit(1000);
    // A caption that matches none leaves the member at its starting value, so the expected 0,
    // kTagNormal and kNonRequired below mean "not changed". Matching is case-sensitive, as
    // "jobb-alsó" shows, but the last case is accepted with blanks around its caption.
    struct Case
    {
        int id;
        const char* text;
        int CVyxCtrl::*member;
        int expected;
    } cases[] = {
        {6, "Jobb-Alsó", &CVyxCtrl::m_eTabnumPos, 3},
        {6, "jobb-alsó", &CVyxCtrl::m_eTabnumPos, 0},
        {18, "Attributum", &CVyxCtrl::m_eXmlTagType, kTagAttributum},
        {18, "Semmi", &CVyxCtrl::m_eXmlTagType, kTagNormal},
        {19, "Kötelező", &CVyxCtrl::m_eXmlTagRequired, kRequired},
        {19, "Feltételesen kötelező", &CVyxCtrl::m_eXmlTagRequired, kNonRequired}, // not offered
        {23, "Kötelező, ha nem üres", &CVyxCtrl::m_eRequiredInCheck, kRequiredIsNotEmpty},
        {26, "  A kontrol közepén ", &CVyxCtrl::m_ePicturePos, kPicCenterIn},
    };
    for (const Case& c : cases) {
        // Each case starts from the same values, set before the fill; otherwise a value left by an
        // earlier case could pass for a result of this one.
        f->m_eTabnumPos = 0;
        f->m_eXmlTagType = kTagNormal;
        f->m_eXmlTagRequired = kNonRequired;
        f->m_eRequiredInCheck = kNonRequired;
        f->m_ePicturePos = 0;
        f->FillPropertyGrid(nullptr);
        Prop* row = grid.FindItemByData(std::uintptr_t(c.id));
        row->SetValue(QString::fromUtf8(c.text));
        // OnPropertyChanged reports back through this reference whether an update is wanted. The
        // test passes it because the call needs it and checks only the member.
        bool update = false;
        f->OnPropertyChanged(row, update);
        EXPECT_EQ(f->*c.member, c.expected) << c.text;
    }
}

TEST_F(DesignerFixture, RequiredRowOffersTwoCaptionsYetShowsConditional)
{
    CVyxCtrlEdit* f = AddEdit(1000);
    f->m_eXmlTagRequired = kConditionalRequired;
    f->FillPropertyGrid(nullptr);
    Prop* row = grid.FindItemByData(19);
    EXPECT_EQ(row->Options(), (QStringList{QStringLiteral("Nem kötelező"), QStringLiteral("Kötelező")}));
    // The text shown comes from the stored value and not from the options, so a field already set
    // to conditional displays it although the user cannot choose it in this row. Row 23 offers
    // four captions.
    EXPECT_EQ(row->FormatProperty(), QStringLiteral("Feltételesen kötelező"));
    EXPECT_EQ(grid.FindItemByData(23)->GetOptionCount(), 4);
}

TEST_F(DesignerFixture, TagTypeAttributeRefillsAndShowsAttributeText)
{
    CVyxCtrlEdit* f = AddEdit(1000);
    f->FillPropertyGrid(nullptr);
    EXPECT_FALSE(Has(22));
    // Through the grid's own report, as the page window receives it.
    QObject::connect(&grid, &CMFCPropertyGridCtrlX::propertyChanged, &grid,
                     [f](Prop* row) { f->OnTypePropertyChanged(row, true); });
    // CommitText emits propertyChanged and the connected handler passes true, which lets the grid
    // be filled again. Row 22 exists only after that, so the rows are looked up anew below instead
    // of being kept from before the commit.
    EXPECT_TRUE(grid.CommitText(grid.FindItemByData(18), QStringLiteral("Attributum")));
    EXPECT_EQ(f->m_eXmlTagType, kTagAttributum);
    EXPECT_TRUE(Has(22));
    EXPECT_TRUE(grid.FindItemByData(22)->GetDescription().isEmpty());
}

TEST_F(DesignerFixture, TagNameAttachesAParentlessControlAndRefreshesItsItem)
{
    CVyxCtrlEdit* f = AddEdit(1000);
    // AddEdit puts the control in the page's list of controls but gives it no parent node. This
    // precondition makes the parent check after the edit meaningful.
    ASSERT_EQ(f->m_pParent, nullptr);
    f->FillPropertyGrid(nullptr);
    ASSERT_TRUE(Edit(f, 15, QStringLiteral("r1:Név")));
    EXPECT_EQ(f->m_pParent, page);
    EXPECT_EQ(f->m_strXmlName, QStringLiteral("r1:Név"));
    // Asserted before the lookup, because operator[] with handle 0 would quietly create an empty
    // entry and make the failure harder to read.
    ASSERT_NE(f->m_hTreeItem, 0u);
    EXPECT_EQ(tree.items[f->m_hTreeItem].text, QStringLiteral("r1:Név"));
}

TEST_F(DesignerFixture, CommitReadsTheGridOnlyForTheShownControl)
{
    CVyxCtrlEdit* a = AddEdit(1000);
    CVyxCtrlEdit* b = AddEdit(1001);
    a->FillPropertyGrid(nullptr);
    // The values go into the rows without calling any handler, so only CommitProperties can carry
    // them into a control.
    grid.FindItemByData(13)->SetValue(QStringLiteral("súgó"));
    grid.FindItemByData(82)->SetValue(7);
    // Control b is not the one recorded in services.shown, so it must take nothing; otherwise the
    // tooltip and length typed for a would end up in b.
    b->CommitProperties(nullptr);
    EXPECT_TRUE(b->m_strToolTip.isEmpty());
    EXPECT_EQ(b->m_nTextLength, 0);
    a->CommitProperties(nullptr);
    EXPECT_EQ(a->m_strToolTip, QStringLiteral("súgó"));
    EXPECT_EQ(a->m_nTextLength, 7);
    // A deleted control leaves the record.
    delete page->RemoveControl(1000);
    // The record is a plain pointer to the control whose rows are shown; were it kept after the
    // deletion, the next commit would compare with a dead object.
    EXPECT_EQ(services.shown, nullptr);
}

TEST_F(DesignerFixture, SameXmlPropertiesCommandCopiesFromTheFirstSelected)
{
    CVyxCtrlEdit* a = AddEdit(1000);
    CVyxCtrlEdit* b = AddEdit(1001);
    CVyxCtrlEdit* c = AddEdit(1002);
    // The first control added to the tracker is the source. The three properties differ from the
    // defaults, so each copied value can be told apart from one that was left alone.
    a->m_strXmlName = QStringLiteral("r1:A");
    a->m_eXmlTagType = kTagAttributum;
    a->m_strXmlAttrValue = QStringLiteral("v");
    CKvrEditorTracker tracker;
    tracker.SetPageWindow(&host);
    tracker.AddControl(&host, a);
    CopyXmlPropertiesOfSelection(tracker); // one control: nothing
    EXPECT_TRUE(host.pageModified.empty());
    tracker.AddControl(&host, b);
    tracker.AddControl(&host, c);
    CopyXmlPropertiesOfSelection(tracker);
    for (CVyxCtrlEdit* x : {b, c}) {
        EXPECT_EQ(x->m_strXmlName, QStringLiteral("r1:A"));
        EXPECT_EQ(x->m_eXmlTagType, kTagAttributum);
        EXPECT_EQ(x->m_strXmlAttrValue, QStringLiteral("v"));
        // The copied tag name also gives each target its item in the structure tree. The colour is
        // in the Windows order 0x00BBGGRR, so 0xff0000 is the blue used for attributes.
        ASSERT_NE(x->m_hTreeItem, 0u);
        EXPECT_EQ(tree.items[x->m_hTreeItem].color, 0xff0000u);
    }
    // One report for each control that received the properties; the source is not reported as
    // modified.
    EXPECT_EQ(host.pageModified.size(), 2u);
}

// ---- the text field's properties

TEST_F(DesignerFixture, CategoryOfSubTypeByFormType)
{
    // The category depends on the form type as well as on the subtype: 18 belongs to category 2
    // under forms 0, 3 and 4 but to category 3 under form 5.
    struct Case
    {
        int subType, form, category;
    } cases[] = {{18, 0, 2}, {18, 4, 2}, {18, 3, 2}, {18, 5, 3}, {0, 4, 0}, {6, 0, 0}, {24, 4, 3}, {30, 5, 4}};
    for (const Case& c : cases)
        EXPECT_EQ(CVyxCtrlEdit::DesignerCategoryOf(c.subType, c.form), c.category) << c.subType << "/" << c.form;
}

TEST_F(DesignerFixture, CategoryChangeKeepsOrChoosesTheFirstRow)
{
    // Subtype 18 is also in the list of the new category, so it is kept. Subtype 0 is not, so the
    // field takes the first entry of that list, 26, whose caption is option 0 of row 80.
    struct Case
    {
        int subType;
        int expected;
        const char* caption;
    } cases[] = {{18, 18, "FMH Kamatperiódus"}, {0, 26, "Közjegyzők gombbal"}};
    for (const Case& c : cases) {
        CVyxCtrlEdit* f = AddEdit(1000);
        f->m_eSubType = c.subType;
        f->FillPropertyGrid(nullptr);
        ASSERT_TRUE(Edit(f, 79, QStringLiteral("Fizetési meghagyás")));
        EXPECT_EQ(f->m_eSubType, c.expected);
        EXPECT_EQ(Shown(79), QStringLiteral("Fizetési meghagyás"));
        EXPECT_EQ(Shown(80), QString::fromUtf8(c.caption));
        EXPECT_EQ(grid.FindItemByData(80)->GetOption(0), QStringLiteral("Közjegyzők gombbal"));
        delete page->RemoveControl(1000);
    }
}

TEST_F(DesignerFixture, SubTypeChangesNormaliseTheField)
{
    CVyxCtrlEdit* f = AddEdit(1000);
    // Length and character type start at values the new subtype must overwrite: choosing TEÁOR
    // forces four digits without decimals and fills in the tag name.
    f->m_bNumeric = false;
    f->m_nTextLength = 10;
    f->FillPropertyGrid(nullptr);
    host.pageModified.clear();
    ASSERT_TRUE(Edit(f, 80, QStringLiteral("TEÁOR kód")));
    EXPECT_EQ(f->m_eSubType, kEditTeaor);
    EXPECT_EQ(f->m_nTextLength, 4);
    EXPECT_TRUE(f->m_bNumeric);
    EXPECT_EQ(f->m_nDecimals, 0);
    EXPECT_EQ(f->m_strXmlName, QStringLiteral("TEÁOR25"));
    EXPECT_FALSE(host.pageModified.empty());
    EXPECT_FALSE(Has(83)); // TEÁOR offers no character type

    // Set by hand and filled again so that the second change has something to undo: the district
    // subtype is not numeric and must also reset the decimals, which would have no meaning on a
    // text field.
    f->m_bNumeric = true;
    f->m_nDecimals = 2;
    f->FillPropertyGrid(nullptr);
    ASSERT_TRUE(Edit(f, 80, QStringLiteral("Kerület")));
    EXPECT_FALSE(f->m_bNumeric);
    EXPECT_EQ(f->m_nDecimals, 0);
    EXPECT_FALSE(Has(83));

    // An unknown caption changes nothing at all.
    host.invalidated.clear();
    ASSERT_TRUE(Edit(f, 80, QStringLiteral("Nem létező")));
    EXPECT_EQ(f->m_eSubType, kEditDistrict);
    EXPECT_TRUE(host.invalidated.empty());
}

TEST_F(DesignerFixture, NumericRowsAndStyleDependentRows)
{
    CVyxCtrlEdit* f = AddEdit(1000);
    // Rows 84, 85 and 87 follow the numeric flag. The structured style adds row 88 and takes away
    // row 78. The only structured case here is also numeric, so the table does not tell whether
    // row 88 needs both.
    struct Case
    {
        bool numeric;
        int drawType;
        bool has84, has85, has87, has88, has78;
    } cases[] = {
        {true, kEditDrawNormal, true, true, true, false, true},
        {false, kEditDrawNormal, false, false, false, false, true},
        {true, kEditDrawStructured, true, true, true, true, false},
        {false, kEditDrawCurrency, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        f->m_bNumeric = c.numeric;
        f->m_eDrawType = c.drawType;
        f->FillPropertyGrid(nullptr);
        EXPECT_TRUE(Has(83));
        EXPECT_EQ(Has(84), c.has84);
        EXPECT_EQ(Has(85), c.has85);
        EXPECT_EQ(Has(87), c.has87);
        EXPECT_EQ(Has(88), c.has88);
        EXPECT_EQ(Has(78), c.has78);
    }
}

TEST_F(DesignerFixture, NumbersFromTheGridStayInRange)
{
    CVyxCtrlEdit* f = AddEdit(1000);
    f->m_bNumeric = true;
    f->FillPropertyGrid(nullptr);
    // The typed text is parsed first and limited afterwards. Parsing stops at the first character
    // that does not fit a whole number, so "1e9" gives 1 and "x" gives 0. Then the length is held
    // at 0 or more and the decimals within 0 to 20, so 99 becomes 20; the minimum value may be
    // negative.
    struct Case
    {
        int id;
        const char* text;
        int CVyxCtrlEdit::*member;
        int expected;
    } cases[] = {
        {82, "-5", &CVyxCtrlEdit::m_nTextLength, 0},  {82, "12", &CVyxCtrlEdit::m_nTextLength, 12},
        {84, "99", &CVyxCtrlEdit::m_nDecimals, 20},   {84, "-1", &CVyxCtrlEdit::m_nDecimals, 0},
        {84, "x", &CVyxCtrlEdit::m_nDecimals, 0},     {85, "-100", &CVyxCtrlEdit::m_nMinValue, -100},
        {86, "1e9", &CVyxCtrlEdit::m_nMaxValue, 1},
    };
    for (const Case& c : cases) {
        Prop* row = grid.FindItemByData(std::uintptr_t(c.id));
        ASSERT_NE(row, nullptr) << c.id;
        // TextToVar does the parsing of the row alone; the handler called next applies the limits
        // and stores the result in the field.
        row->TextToVar(QString::fromUtf8(c.text));
        f->OnTypePropertyChanged(row, false);
        EXPECT_EQ(f->*c.member, c.expected) << c.id << " " << c.text;
    }
}

TEST_F(DesignerFixture, DefaultIsTrimmedAndBecomesTheValue)
{
    CVyxCtrlEdit* f = AddEdit(1000);
    f->FillPropertyGrid(nullptr);
    ASSERT_TRUE(Edit(f, 73, QStringLiteral("  alap  ")));
    EXPECT_EQ(f->m_strDefault, QStringLiteral("alap"));
    // A new default is also written into the current value, so the field shows it at once; both
    // hold the trimmed text.
    EXPECT_EQ(f->m_strValue, QStringLiteral("alap"));
}

TEST_F(DesignerFixture, AlignmentCaptionsAndUnknownOnesWithoutRedraw)
{
    CVyxCtrlEdit* f = AddEdit(1000);
    f->FillPropertyGrid(nullptr);
    ASSERT_TRUE(Edit(f, 77, QStringLiteral("Alulra")));
    EXPECT_EQ(f->m_nVAlign, 8);
    ASSERT_TRUE(Edit(f, 76, QStringLiteral("Jobbra")));
    EXPECT_EQ(f->m_nHAlign, 2);
    // Emptied after the valid changes, so that anything recorded afterwards can only come from the
    // lower-case caption, which matches nothing and must cause neither a redraw nor a modified
    // page.
    host.invalidated.clear();
    host.pageModified.clear();
    ASSERT_TRUE(Edit(f, 76, QStringLiteral("jobbra")));
    EXPECT_EQ(f->m_nHAlign, 2);
    EXPECT_TRUE(host.invalidated.empty());
    EXPECT_TRUE(host.pageModified.empty());
}

TEST_F(DesignerFixture, ContinuationOptionsAreTheOtherFieldsInHungarianOrder)
{
    CVyxCtrlEdit* f = AddEdit(1000, QStringLiteral("b"));
    AddEdit(1001, QStringLiteral("Ödön"));
    AddEdit(1002, QStringLiteral("cs"));
    AddEdit(1003, QStringLiteral("A"));
    AddEdit(1004, QStringLiteral("c"));
    // A date control on the same page, which must not appear among the options because only text
    // fields can continue a text field. The field being edited, "b", is missing from them too.
    auto* date = new CVyxCtrlDate(&host, page, 1005, 0);
    page->AddControl(date);
    f->FillPropertyGrid(nullptr);
    // In Hungarian "cs" is a letter of its own after "c", and "Ö" is a separate letter late in the
    // alphabet, so "Ödön" comes last here although it was added first. "Nincs" stays on top
    // outside the sorting.
    EXPECT_EQ(grid.FindItemByData(81)->Options(),
              (QStringList{QStringLiteral("Nincs"), QStringLiteral("A"), QStringLiteral("c"), QStringLiteral("cs"),
                           QStringLiteral("Ödön")}));
    EXPECT_EQ(Shown(81), QStringLiteral("Nincs"));

    // The sort keys order as the comparison does.
    const QStringList words{QStringLiteral("a"),   QStringLiteral("á"),  QStringLiteral("A"),    QStringLiteral("cz"),
                            QStringLiteral("cs"),  QStringLiteral("c"),  QStringLiteral("ssz"),  QStringLiteral("sz"),
                            QStringLiteral("ő"),   QStringLiteral("öt"), QStringLiteral("Mező 10"), QStringLiteral("Mező 9"),
                            QStringLiteral(""),    QStringLiteral("ab"), QStringLiteral("ű"),     QStringLiteral("x-y")};
    // Each of the 16 words is compared with each, itself included, with and without regard to
    // case: 512 comparisons. So both orders of a pair are covered, and equal words must give equal
    // keys.
    for (const QString& a : words)
        for (const QString& b : words)
            for (bool ignoreCase : {true, false}) {
                const QByteArray ka = HungarianSortKey(a, ignoreCase);
                const QByteArray kb = HungarianSortKey(b, ignoreCase);
                // Reduces the plain byte order of the keys to -1, 0 or 1. CompareHungarian is
                // compared for equality, so it has to return exactly these values and not just a
                // number of the right sign.
                const int byKey = ka < kb ? -1 : (kb < ka ? 1 : 0);
                EXPECT_EQ(byKey, CompareHungarian(a, b, ignoreCase)) << qPrintable(a) << " " << qPrintable(b);
            }
}

TEST_F(DesignerFixture, ContinuationLinksBothWaysAndCleansOldLinks)
{
    CVyxCtrlEdit* a = AddEdit(1000, QStringLiteral("a"));
    CVyxCtrlEdit* b = AddEdit(1001, QStringLiteral("b"));
    CVyxCtrlEdit* c = AddEdit(1002, QStringLiteral("c"));
    CVyxCtrlEdit* d = AddEdit(1003, QStringLiteral("d"));
    auto* date = new CVyxCtrlDate(&host, page, 1004, 0);
    date->SetName(QStringLiteral("dátum"));
    page->AddControl(date);
    // Links are stored as control ids and not as pointers; an id whose Value is 0 means no link. A
    // link is kept on both fields, next on one and previous on the other, and each step below
    // checks that the two ends agree.
    const auto ref = [](CVyxCtrl* x) { return x->GetControlId(); };

    // The grid holds the rows of one field at a time, so the test fills it anew whenever it goes
    // on to edit another field.
    a->FillPropertyGrid(nullptr);
    ASSERT_TRUE(Edit(a, 81, QStringLiteral("b")));
    EXPECT_EQ(a->m_idConnectedNext, ref(b));
    EXPECT_EQ(b->m_idConnectedPrev, ref(a));

    // a → c: b loses its back link to a.
    ASSERT_TRUE(Edit(a, 81, QStringLiteral("c")));
    EXPECT_EQ(a->m_idConnectedNext, ref(c));
    EXPECT_EQ(b->m_idConnectedPrev.Value, 0u);

    // d → c: c's former previous field (a) loses its next link.
    d->FillPropertyGrid(nullptr);
    ASSERT_TRUE(Edit(d, 81, QStringLiteral("c")));
    EXPECT_EQ(c->m_idConnectedPrev, ref(d));
    EXPECT_EQ(a->m_idConnectedNext.Value, 0u);

    // c → d closes a ring; c → c is itself: both refused, unchanged.
    c->FillPropertyGrid(nullptr);
    ASSERT_TRUE(Edit(c, 81, QStringLiteral("d")));
    // At this point d already leads to c, so a link from c to d would make anything that follows
    // the chain run forever.
    EXPECT_EQ(c->m_idConnectedNext.Value, 0u);
    EXPECT_EQ(d->m_idConnectedNext, ref(c));
    ASSERT_TRUE(Edit(c, 81, QStringLiteral("c")));
    EXPECT_EQ(c->m_idConnectedNext.Value, 0u);
    EXPECT_EQ(Shown(81), QStringLiteral("Nincs"));

    // A name that is no Edit field shows "Nincs" and removes the link.
    d->FillPropertyGrid(nullptr);
    ASSERT_TRUE(Edit(d, 81, QStringLiteral("dátum")));
    EXPECT_EQ(d->m_idConnectedNext.Value, 0u);
    EXPECT_EQ(c->m_idConnectedPrev.Value, 0u);
    EXPECT_EQ(Shown(81), QStringLiteral("Nincs"));

    // "Nincs" clears this link and the next field's back link.
    ASSERT_TRUE(Edit(d, 81, QStringLiteral("b")));
    // The link d to b is made just before so that there is something to remove; b's previous id
    // shows that the other end was cleaned as well.
    ASSERT_TRUE(Edit(d, 81, QStringLiteral("Nincs")));
    EXPECT_EQ(d->m_idConnectedNext.Value, 0u);
    EXPECT_EQ(b->m_idConnectedPrev.Value, 0u);
}

TEST_F(DesignerFixture, SummaryNoneEmptiesItAndHidesThePageName)
{
    CVyxCtrlEdit* f = AddEdit(1000);
    f->m_strSummary = QStringLiteral("Összesen");
    f->m_strSummaryPage = QStringLiteral("Első");
    f->FillPropertyGrid(nullptr);
    // Row 91, the page name of the summary, is present only while a summary is set. Choosing
    // "Nincs" therefore has to rebuild the rows, not just empty the text.
    EXPECT_TRUE(Has(91));
    ASSERT_TRUE(Edit(f, 90, QStringLiteral("Nincs")));
    EXPECT_TRUE(f->m_strSummary.isEmpty());
    EXPECT_FALSE(Has(91));
    EXPECT_EQ(Shown(90), QStringLiteral("Nincs"));
}

TEST_F(DesignerFixture, ValidateReferencesDropsWhatNamesNothing)
{
    // Gives the summary name "Összesen" a field to refer to, so only the page name decides whether
    // a case is kept. Its id 1001 is also the target of the previous link that must survive.
    CVyxCtrlEdit* total = AddEdit(1001, QStringLiteral("Összesen"));
    (void)total;
    // Form type 0 accepts the page name with "$$" in front, while "$Első" under form type 1 names
    // no page. An unknown page drops summary and page name together; an empty page name is valid
    // and keeps the summary.
    struct Case
    {
        int form;
        const char* summaryPage;
        bool kept;
    } cases[] = {{0, "$$Első", true}, {1, "$Első", false}, {1, "Első", true}, {0, "Másik", false}, {0, "", true}};
    for (const Case& c : cases) {
        doc.m_eFormDocType = c.form;
        CVyxCtrlEdit* f = AddEdit(1000);
        f->m_strSummary = QStringLiteral("Összesen");
        f->m_strSummaryPage = QString::fromUtf8(c.summaryPage);
        // No control has the id 4242, so this link must be cleared, while the previous link to
        // 1001 stays. The two ends are judged one by one, whatever happens to the summary.
        f->m_idConnectedNext = CKvrNode::ControlId(4242, 0);
        f->m_idConnectedPrev = CKvrNode::ControlId(1001, 0);
        f->ValidateReferences();
        EXPECT_EQ(f->m_strSummary.isEmpty(), !c.kept) << c.form << c.summaryPage;
        EXPECT_EQ(f->m_strSummaryPage.isEmpty(), !c.kept || !*c.summaryPage) << c.summaryPage;
        EXPECT_EQ(f->m_idConnectedNext.Value, 0u);
        EXPECT_EQ(f->m_idConnectedPrev.ID(), 1001);
        delete page->RemoveControl(1000);
    }
}

TEST_F(DesignerFixture, RenumberingFollowsLinksAndSummaryName)
{
    CVyxCtrlEdit* f = AddEdit(1000);
    f->m_idConnectedNext = CKvrNode::ControlId(1001, 0);
    f->m_idConnectedPrev = CKvrNode::ControlId(1007, 0);
    f->m_strSummary = QStringLiteral("Edit_1001");
    // The map of ids is keyed by the full Value of a control id and not by the bare number; the
    // map of names leads from the old name to the new one. What is missing from a map keeps its
    // reference.
    const std::map<std::uint32_t, std::uint32_t> ids{{CKvrNode::ControlId(1001, 0).Value, CKvrNode::ControlId(1500, 0).Value}};
    const std::map<QString, QString> names{{QStringLiteral("Edit_1001"), QStringLiteral("Edit_1500")}};
    f->UpdateTreeText(ids, names);
    EXPECT_EQ(f->m_idConnectedNext.ID(), 1500);
    EXPECT_EQ(f->m_idConnectedPrev.ID(), 1007); // not in the map: unchanged
    EXPECT_EQ(f->m_strSummary, QStringLiteral("Edit_1500"));
}

TEST_F(DesignerFixture, FillDoesNothingOutsideTheDesigner)
{
    // The fixture starts in designer mode; switched off, the fill must neither add rows nor record
    // the control as shown, since a later commit relies on that record.
    mode.Set(false, 1.0);
    CVyxCtrlEdit* f = AddEdit(1000);
    f->FillPropertyGrid(nullptr);
    EXPECT_EQ(grid.GetPropertyCount(), 0);
    EXPECT_EQ(services.shown, nullptr);
}

// ---- structure-tree items

TEST_F(DesignerFixture, TreeItemsBoldHeadsBlueAttributesAndRefresh)
{
    auto* head = new CVyxCtrlGroup(&host, page, 1000, 0);
    page->AddControl(head);
    head->m_strXmlName = QStringLiteral("r1:Rovat");
    head->m_eXmlTagType = kTagHead;
    CVyxCtrlEdit* attr = AddEdit(1001);
    attr->m_strXmlName = QStringLiteral("rovat");
    attr->m_eXmlTagType = kTagAttributum;
    // Attributes and child elements are kept in separate lists of the head, yet their items both
    // go directly below the head's item.
    head->AddAttributeControl(attr);
    CVyxCtrlEdit* child = AddEdit(1002);
    child->m_strXmlName = QStringLiteral("r1:Név");
    head->AddChild(child);

    // The head's own item has to exist first, because InsertTreeChildren hangs the others below
    // its handle.
    const HSTRUCTITEM h = head->InsertTreeItem(&tree, 0, 0);
    head->InsertTreeChildren(&tree);
    EXPECT_TRUE(tree.items[h].bold);
    EXPECT_TRUE(tree.items[h].expanded);
    EXPECT_EQ(tree.items[h].node, head);
    EXPECT_EQ(tree.items[attr->m_hTreeItem].color, 0xff0000u);
    EXPECT_EQ(tree.items[attr->m_hTreeItem].parent, h);
    EXPECT_EQ(tree.items[child->m_hTreeItem].parent, h);
    EXPECT_FALSE(tree.items[child->m_hTreeItem].bold);

    // Type changed back to normal: black again; bold of a head is never taken away.
    attr->m_eXmlTagType = kTagNormal;
    // Updates the existing item in place, while RefreshTreeItem below may also delete an item or
    // create one when the tag name is emptied or filled.
    attr->UpdateTreeItem(&tree);
    EXPECT_EQ(tree.items[attr->m_hTreeItem].color, 0u);

    // Name emptied: the item goes; named again: a new item at the root, last.
    child->m_strXmlName.clear();
    // Kept before the refresh, which sets the control's handle to 0; the recording tree still has
    // the entry under the old one.
    const HSTRUCTITEM old = child->m_hTreeItem;
    child->RefreshTreeItem(&tree);
    EXPECT_TRUE(tree.items[old].deleted);
    EXPECT_EQ(child->m_hTreeItem, 0u);
    child->m_strXmlName = QStringLiteral("r1:Új");
    child->RefreshTreeItem(&tree);
    ASSERT_NE(child->m_hTreeItem, 0u);
    EXPECT_EQ(tree.items[child->m_hTreeItem].parent, 0u);
    EXPECT_EQ(tree.order.back(), child->m_hTreeItem);

    // A tree without a window gets nothing.
    tree.window = false;
    EXPECT_EQ(AddEdit(1003)->InsertTreeItem(&tree, 0, 0), 0u);
}

TEST_F(DesignerFixture, TreeChildrenOfADeepNestingNeedNoRecursion)
{
    std::vector<CVyxCtrlGroup*> groups;
    // Each group is the only child of the one before, 3000 levels deep with ids 2000 to 4999. A
    // walk that called itself for each level would use stack in step with the depth, so a loop
    // with its own list of work is expected.
    for (int i = 0; i < 3000; ++i) {
        auto* g = new CVyxCtrlGroup(&host, page, std::uint16_t(2000 + i), 0);
        g->m_strXmlName = QStringLiteral("g%1").arg(i);
        page->AddControl(g);
        if (!groups.empty())
            groups.back()->AddChild(g);
        groups.push_back(g);
    }
    groups.front()->InsertTreeItem(&tree, 0, 0);
    groups.front()->InsertTreeChildren(&tree);
    // The deepest group hangs below the one before it, which shows that parents were inserted
    // before their children all the way down; the count shows one item for each group.
    EXPECT_EQ(tree.items[groups.back()->m_hTreeItem].parent, groups[groups.size() - 2]->m_hTreeItem);
    EXPECT_EQ(tree.order.size(), groups.size());
}

// ---------------------------------------------------------------------------------------------
// The control check against a scripted checker.

class CScriptedChecker : public IControlChecker
{
public:
    int CheckXml(XMLNode* root, CKvrEditorDoc* doc, ICheckListControl* list) override
    {
        // The document built for the check is stored as text, one entry per call. So the size of
        // xml tells how many builds reached the checker, and an empty list proves that none did.
        QString text;
        doc->Xml().ToString(root, text);
        xml.append(text);
        // Rows are added only when the caller gave a list. Their position text is the running
        // index from 0, which lets a test tell which rows were kept afterwards.
        if (list)
            for (int i = 0; i < rowsToAdd; ++i)
                list->AppendRow({QStringLiteral("r"), 3, QString::number(i), QStringLiteral("m%1").arg(i)});
        return schemaSeverity;
    }
    QStringList SchemaMessages() const override { return messages; }
    int CheckContentQuick(XMLNode*, CKvrEditorDoc*) override
    {
        ++quickChecks;
        return contentSeverity;
    }
    bool MetDeletedSection() const override { return deleted; }
    bool ShowWarning() const override { return showWarning; }

    QStringList xml;
    QStringList messages;
    int rowsToAdd = 0;
    int schemaSeverity = 1;
    int contentSeverity = 1;
    int quickChecks = 0;
    bool deleted = false;
    bool showWarning = true;
};

class CRowList : public ICheckListControl
{
public:
    void DeleteAllItems() override { rows.clear(); }
    void AppendRow(const CCheckListRow& row) override { rows.append(row); }
    void Redraw() override {}
    int GetItemCount() const override { return int(rows.size()); }
    bool DeleteItem(int index) override
    {
        // An index out of range gives false, because removeAt requires a valid one.
        if (index < 0 || index >= rows.size())
            return false;
        rows.removeAt(index);
        return true;
    }
    QList<CCheckListRow> rows;
};

class CheckXmlFixture : public DesignerFixture
{
protected:
    CheckXmlFixture()
    {
        // The check does nothing in designer mode, which the base fixture switches on, so the
        // fixture turns it off before anything else.
        mode.Set(false, 1.0);
        services.checker = &checker;
        services.documentTree = &docTree;
        schema = dir.filePath(QStringLiteral("form.xsd"));
        QFile f(schema);
        f.open(QIODevice::WriteOnly);
        // The file only has to exist, since the check stops when the schema is missing. Its
        // content does not matter because the scripted checker does not read it.
        f.write("<xs:schema/>");
        f.close();
        doc.m_strSchemaPath = schema;
        doc.m_eFormDocType = kFormCompanyRegistration;
        doc.m_strXmlName = QStringLiteral("ck:CégbejegyzésiKérelem");
        doc.AddChild(page);
    }
    // A head group with one text field below it (at the given path below the root).
    CVyxCtrlEdit* Section(const QString& headName, std::uint16_t id, int required = kNonRequired,
                          CKvrNode* parent = nullptr)
    {
        // The head takes the given id and its field the next one, so callers have to leave at
        // least two ids between sections. The field is returned and not the head; tests reach the
        // head with GetHead(false).
        auto* head = new CVyxCtrlGroup(&host, page, id, 0);
        head->m_strXmlName = headName;
        head->m_eXmlTagType = kTagHead;
        head->m_eXmlTagRequired = required;
        page->AddControl(head);
        (parent ? parent : page)->AddChild(head);
        CVyxCtrlEdit* field = AddEdit(std::uint16_t(id + 1));
        field->m_strXmlName = QStringLiteral("Érték");
        head->AddChild(field);
        return field;
    }
    // An XML node (no control) as a path step; the fixture frees it.
    CKvrNode* XmlStep(const QString& name, CKvrNode* parent)
    {
        // A plain node is not among the page's controls, so nothing else is relied on to free it;
        // the list of steps is what the destructor works from.
        auto* n = new CKvrNode(name);
        parent->AddChild(n);
        steps.push_back(n);
        return n;
    }
    ~CheckXmlFixture() override
    {
        // Outermost steps only: a step deletes the steps below it.
        std::vector<CKvrNode*> outer;
        // A step whose parent is also in the list is freed by that parent and deleting it here as
        // well would free it twice. This runs in the destructor's body, while the page above the
        // steps still exists.
        for (CKvrNode* n : steps)
            if (std::find(steps.begin(), steps.end(), n->m_pParent) == steps.end())
                outer.push_back(n);
        for (CKvrNode* n : outer) {
            // Detached first, so that the page does not keep a pointer to a node that is about to
            // be freed.
            n->m_pParent->RemoveChild(n);
            delete n;
        }
    }
    // The serialised XML without line breaks and indentation.
    static QString Compact(const QString& xml)
    {
        // Works on a copy because remove changes the string it is called on. It takes out each
        // line break with the white space behind it, so a test can look for neighbouring elements
        // as one piece of text.
        return QString(xml).remove(QRegularExpression(QStringLiteral("\\r?\\n\\s*")));
    }

    std::vector<CKvrNode*> steps;
    QTemporaryDir dir;
    QString schema;
    CScriptedChecker checker;
    CRecordingTree docTree;
};

TEST_F(CheckXmlFixture, NothingInTheDesignerWithoutFilingXmlOrSchema)
{
    CVyxCtrlEdit* f = Section(QStringLiteral("r1:Név"), 1000, kRequired);
    // Required and filled, this section would otherwise be built. The three conditions are broken
    // one at a time, with the one before restored, so each of them has to stop the check by
    // itself.
    f->m_strValue = QStringLiteral("x");
    mode.Set(true, 1.0);
    EXPECT_FALSE(f->CheckXml(nullptr));
    mode.Set(false, 1.0);
    doc.m_eFormDocType = kFormPaymentOrderOld; // no filing XML
    EXPECT_FALSE(f->CheckXml(nullptr));
    doc.m_eFormDocType = kFormCompanyRegistration;
    doc.m_strSchemaPath = dir.filePath(QStringLiteral("missing.xsd"));
    EXPECT_FALSE(f->CheckXml(nullptr));
    EXPECT_TRUE(checker.xml.isEmpty());
}

TEST_F(CheckXmlFixture, EmptyNonRequiredHeadIsNotBuiltButARequiredOneIs)
{
    CVyxCtrlEdit* f = Section(QStringLiteral("r1:Név"), 1000);
    CVyxCtrl* head = f->GetHead(false);
    // Set by hand so that there is a change to report: CheckXml returns whether the head's state
    // differs from before, and from the initial 0 an unbuilt section would return false.
    head->m_nStateImage = 3;
    EXPECT_TRUE(f->CheckXml(nullptr)); // 3 → 0
    EXPECT_EQ(head->m_nStateImage, 0);
    EXPECT_TRUE(checker.xml.isEmpty());

    head->m_eXmlTagRequired = kRequired;
    checker.contentSeverity = 2;
    EXPECT_TRUE(f->CheckXml(nullptr));
    // Counting the builds separates the two halves of the test: the empty optional head changed
    // its state without any document, the required one is built although it has no value.
    ASSERT_EQ(checker.xml.size(), 1);
    EXPECT_TRUE(checker.xml[0].contains(u"<r1:Név"));
    EXPECT_EQ(head->m_nStateImage, 2);
    // The same unchanged field again: no change.
    EXPECT_FALSE(f->CheckXml(nullptr));
}

TEST_F(CheckXmlFixture, StatesFromTheContentRules)
{
    CVyxCtrlEdit* f = Section(QStringLiteral("r1:Név"), 1000, kRequired);
    CVyxCtrl* head = f->GetHead(false);
    // Severities 1 to 3 become the state of the same number, with two exceptions: a warning counts
    // as 1 when warnings are not shown, and severity 0 is treated like an error, 3. A deleted
    // section overrides them with 4, even when the severity is 3.
    struct Case
    {
        int severity;
        bool deleted;
        bool showWarning;
        int state;
    } cases[] = {{1, false, true, 1}, {2, false, true, 2}, {2, false, false, 1}, {3, false, true, 3},
                 {0, false, true, 3}, {3, true, true, 4}};
    for (const Case& c : cases) {
        checker.contentSeverity = c.severity;
        checker.deleted = c.deleted;
        checker.showWarning = c.showWarning;
        f->CheckXml(nullptr);
        EXPECT_EQ(head->m_nStateImage, c.state) << c.severity << c.deleted << c.showWarning;
    }
}

// The schema's messages of a section built alone: those about the elements above the head (which
// the partial build leaves incomplete) neither mark the head nor are listed; those about the
// section's own content are listed as rows of the head and mark it faulty.
TEST_F(CheckXmlFixture, SchemaMessagesAboutAncestorsDoNotMakeTheHeadRed)
{
    CKvrNode* general = XmlStep(QStringLiteral("ck:ÁltalánosAdatok"), page);
    CVyxCtrlEdit* f = Section(QStringLiteral("r1:Név"), 1000, kRequired, general);
    CVyxCtrl* head = f->GetHead(false);
    // The messages are made from the templates the product itself uses, {0} being the element and
    // {1} the content model, so the test stays in step with the text that the check takes apart.
    const auto message = [](const char* element, const char* model) {
        return QString::fromUtf16(kContentModelMessageHu)
            .replace(QStringLiteral("{0}"), QString::fromUtf8(element))
            .replace(QStringLiteral("{1}"), QString::fromUtf8(model));
    };
    const auto missing = [](const char* model) {
        return QString::fromUtf16(kMissingElementsMessageHu).replace(QStringLiteral("{0}"), QString::fromUtf8(model));
    };
    struct Case
    {
        QString message;
        int state;
        bool row;
    } cases[] = {
        {message("ck:ÁltalánosAdatok", "(a,b)"), 1, false},           // an ancestor of the head
        {message("r1:Név", "(r1:Név,b)"), 1, false},                 // the head, allowed by its parent's model
        {message("r1:Név", "(a,b)"), 3, true},                       // the head where its parent has no place
        {message("Érték", "(Kelte,Érték?)"), 3, true},               // a field of the section after a missing one
        {message("Más", "(Kelte,Érték?)"), 3, true},                 // an element the section's model lacks
        {missing("(Kelte,Érték?)"), 3, true},                        // the section's model misses elements
        {missing("(r0:Cím,r1:Név,r2:Székhely)"), 1, false},          // the model of the head's parent
        {missing("(ck:ÁltalánosAdatok,ck:Mellékletek)"), 1, false},  // the model above it
        {QStringLiteral("no apostrophes"), 1, false},
    };
    for (const Case& c : cases) {
        checker.messages = {c.message};
        // Checked first without and then with a list, since the state must not depend on whether
        // somebody displays the messages; only the rows may differ.
        f->CheckXml(nullptr);
        EXPECT_EQ(head->m_nStateImage, c.state) << qPrintable(c.message);
        CRowList list;
        f->CheckXml(&list);
        EXPECT_EQ(head->m_nStateImage, c.state) << qPrintable(c.message);
        // Asserted before rows[0] is read. The row carries the head's tag name rather than the
        // element the message speaks of, because the head is what the list refers to.
        ASSERT_EQ(list.rows.size(), c.row ? 1 : 0) << qPrintable(c.message);
        if (c.row) {
            EXPECT_EQ(list.rows[0].text, QStringLiteral("r1:Név"));
            EXPECT_EQ(list.rows[0].image, 3);
            EXPECT_EQ(list.rows[0].message, c.message);
        }
    }
    // A message that names the schema file is ignored.
    checker.messages = {message("r1:Név", "(a)") + schema};
    // The same kind of message about r1:Név, with a model that lacks it, gave state 3 in the
    // table; with the path of the schema added to it the head must come out as 1.
    f->CheckXml(nullptr);
    EXPECT_EQ(head->m_nStateImage, 1);
}

TEST_F(CheckXmlFixture, ContentModelTextIsTheCheckersOwn)
{
    // The check tells ancestors from the section by the parts in apostrophes. So translating the
    // parser's English message has to keep the element and the model unchanged and give the
    // Hungarian wording the check looks for.
    const QString hungarian = validation_detail::TranslateParserMessage(
        QStringLiteral("element 'r1:Név' is not allowed for content model '(a,b)'"));
    EXPECT_TRUE(hungarian.startsWith(QStringLiteral("A(z) 'r1:Név' elem nem érvényes tartalommodell esetén")))
        << qPrintable(hungarian);
    EXPECT_TRUE(hungarian.endsWith(QStringLiteral("'(a,b)'")));
}

TEST_F(CheckXmlFixture, CompanyRegistrationRepairs)
{
    // Two branches below the page: the data sheet with the attachments, and the general data with
    // the activities. Each section is checked alone, so each build shows the repairs made for its
    // own branch.
    CKvrNode* sheet = XmlStep(QStringLiteral("ck:Adatlap"), page);
    CKvrNode* general = XmlStep(QStringLiteral("ck:ÁltalánosAdatok"), page);
    CKvrNode* activities = XmlStep(QStringLiteral("r9:CégTevékenységiKöre"), general);
    CVyxCtrlEdit* act = Section(QStringLiteral("r9:Alrovat"), 1100, kRequired, activities);
    act->m_strValue = QStringLiteral("tev");
    CVyxCtrlEdit* att1 = Section(QStringLiteral("Mellékletek"), 1000, kRequired, sheet);
    att1->m_strValue = QStringLiteral("első");
    checker.xml.clear();
    att1->CheckXml(nullptr);
    ASSERT_EQ(checker.xml.size(), 1);
    // Line breaks and indentation are taken out so that the nested elements can be compared as one
    // string.
    const QString x = Compact(checker.xml[0]);
    EXPECT_TRUE(x.contains(u"xsi:schemaLocation=\"\"")) << qPrintable(x);
    EXPECT_TRUE(x.contains(u"<Mellékletek><Érték>első</Érték></Mellékletek>")) << qPrintable(x);

    // The activity section: renamed with the repair children, its copy keeps the old name.
    act->CheckXml(nullptr);
    const QString y = Compact(checker.xml.back());
    EXPECT_TRUE(y.contains(u"<r9:Alrovat1>")) << qPrintable(y);
    EXPECT_TRUE(y.contains(u"<teaor:TEÁOR25>9900</teaor:TEÁOR25>"));
    EXPECT_TRUE(y.contains(u"<r9:TevékenységiKörMegnevezés>Területen kívüli szervezet</r9:TevékenységiKörMegnevezés>"));
    EXPECT_TRUE(y.contains(u"<r9:Főtevékenység>igen</r9:Főtevékenység>"));
    EXPECT_TRUE(y.contains(u"<r9:Alrovat><Érték>tev</Érték></r9:Alrovat>")) << qPrintable(y);
    // The words for true and false are globals that a build may change, as other form types use
    // different ones; after the check they must be back at the Hungarian words.
    EXPECT_EQ(g_strXmlTrue, QStringLiteral("igen"));
    EXPECT_EQ(g_strXmlFalse, QStringLiteral("nem"));
}

TEST_F(CheckXmlFixture, ChangeRegistrationNumberFromBusinessType)
{
    doc.m_eFormDocType = kFormChangeRegistration;
    doc.m_strXmlName = QStringLiteral("vk:VáltozásbejegyzésiKérelem");
    CVyxCtrlEdit* f = Section(QStringLiteral("r1:Név"), 1000, kRequired);
    // The number is "99", then at most the first two characters of the business type, then
    // "999999": "0123" gives 99 01 999999, "1" gives 99 1 999999 and an empty type leaves just the
    // eight nines.
    struct Case
    {
        const char* businessType;
        const char* number;
    } cases[] = {{"0123", "9901999999"}, {"1", "991999999"}, {"", "99999999"}};
    for (const Case& c : cases) {
        doc.m_strBusinessType = QString::fromUtf8(c.businessType);
        f->CheckXml(nullptr);
        EXPECT_TRUE(checker.xml.back().contains(QStringLiteral("cégjegyzékszám=\"%1\"").arg(QString::fromUtf8(c.number))))
            << qPrintable(checker.xml.back());
    }
}

TEST_F(CheckXmlFixture, PaymentOrderDoublesALonePersonAndHalvesTheList)
{
    doc.m_eFormDocType = kFormPaymentOrder;
    doc.m_strXmlName = QStringLiteral("order");
    doc.m_strVersion = QStringLiteral("3.0.0");
    CKvrNode* persons = XmlStep(QStringLiteral("persons"), page);
    CVyxCtrlEdit* f = Section(QStringLiteral("person"), 1000, kRequired, persons);
    f->m_strValue = QStringLiteral("Kiss");
    // Six rows stand for messages reported twice because the person is in the document twice. Half
    // of them are expected to remain.
    checker.rowsToAdd = 6;
    CRowList list;
    f->CheckXml(&list);
    EXPECT_EQ(checker.xml.back().count(u"<person>"), 2) << qPrintable(checker.xml.back());
    ASSERT_EQ(list.rows.size(), 3);
    // The first half is kept, positions 0 to 2; removing rows from the front would leave 5 here.
    EXPECT_EQ(list.rows.back().position, QStringLiteral("2"));
    EXPECT_EQ(g_strXmlTrue, QStringLiteral("igen")); // set back after the build of a "true" form
    // An empty list stays empty.
    checker.rowsToAdd = 0;
    CRowList empty;
    f->CheckXml(&empty);
    EXPECT_TRUE(empty.rows.isEmpty());
}

TEST_F(CheckXmlFixture, OldPaymentOrderGetsTheCurrency)
{
    doc.m_eFormDocType = kFormPaymentOrder;
    doc.m_strXmlName = QStringLiteral("order");
    // The last version that gets the repair: the currency has to come as the first element of the
    // section, before the field's own. From 2.8.5 the same form is built without it.
    doc.m_strVersion = QStringLiteral("2.8.4");
    CVyxCtrlEdit* f = Section(QStringLiteral("principal"), 1000, kRequired);
    f->m_strValue = QStringLiteral("100");
    f->CheckXml(nullptr);
    EXPECT_TRUE(Compact(checker.xml.back()).contains(u"<principal><currency>HUF</currency><Érték>100</Érték>"))
        << qPrintable(checker.xml.back());
    doc.m_strVersion = QStringLiteral("2.8.5");
    f->CheckXml(nullptr);
    EXPECT_FALSE(checker.xml.back().contains(u"currency"));
}

TEST_F(CheckXmlFixture, EmptyVatSectionChecksTheSmallTaxpayerHeadsAgain)
{
    // Empty and not required, so this section is not built itself and its head ends with state 0.
    // The one document that reaches the checker therefore belongs to the other section.
    CVyxCtrlEdit* vat = Section(QStringLiteral("afa:ÁfaNyilatkozat"), 1000);
    CVyxCtrlEdit* small = Section(QStringLiteral("ck:KisadózóiNyilatkozat"), 1100, kRequired);
    small->m_strValue = QStringLiteral("igen");
    checker.contentSeverity = 2;
    vat->GetHead(false)->CheckXml(nullptr); // the rule looks at the checked control's own name
    ASSERT_EQ(checker.xml.size(), 1);
    EXPECT_TRUE(Compact(checker.xml[0]).contains(u"<ck:KisadózóiNyilatkozat><Érték>igen</Érték>"));
    EXPECT_EQ(small->GetHead(false)->m_nStateImage, 2);
    EXPECT_EQ(vat->GetHead(false)->m_nStateImage, 0);
    // A field below it, or another section, does not start the round.
    checker.xml.clear();
    vat->CheckXml(nullptr);
    // This new section is empty and not required as well, so it causes no build of its own; any
    // document found here would come from the extra round having been started.
    Section(QStringLiteral("r1:Név"), 1200)->GetHead(false)->CheckXml(nullptr);
    EXPECT_TRUE(checker.xml.isEmpty());
}

TEST_F(CheckXmlFixture, CapitalMergingFieldsBuildTheWholeEnclosingSection)
{
    CKvrNode* merging = XmlStep(QStringLiteral("r63:Tőkeegyesítés"), page);
    CVyxCtrlEdit* successor = Section(QStringLiteral("r64:Jogutód"), 1000, kRequired, merging);
    CVyxCtrlEdit* predecessor = Section(QStringLiteral("r63:Jogelőd"), 1100, kRequired, merging);
    successor->m_strValue = QStringLiteral("A");
    predecessor->m_strValue = QStringLiteral("B");
    successor->CheckXml(nullptr);
    // With an ordinary field name only the field's own section is built and its neighbour is
    // absent. This is the state the second half is compared with.
    EXPECT_FALSE(Compact(checker.xml.back()).contains(u"<r63:Jogelőd>")) << qPrintable(checker.xml.back());
    // Only the field's tag name changes, the head keeps r64:Jogutód. So it is the name of the
    // checked field that widens the build to both sections under the enclosing element.
    successor->m_strXmlName = QStringLiteral("r64:TőkeegyesítőJogutód");
    successor->m_strValue = QStringLiteral("A");
    successor->CheckXml(nullptr);
    const QString x = Compact(checker.xml.back());
    EXPECT_TRUE(x.contains(u"<r63:Jogelőd>")) << qPrintable(x);
    EXPECT_TRUE(x.contains(u"<r64:Jogutód>")) << qPrintable(x);
}

TEST_F(CheckXmlFixture, StateGoesToTheDocumentTree)
{
    CVyxCtrlEdit* f = Section(QStringLiteral("r1:Név"), 1000, kRequired);
    CVyxCtrl* head = f->GetHead(false);
    // The head's handle belongs to the tree it was inserted in, so it goes into the document tree,
    // where the check writes the state, and not into the structure tree of the base fixture.
    head->InsertTreeItem(&docTree, 0, 0);
    checker.contentSeverity = 3;
    EXPECT_TRUE(f->CheckXml(nullptr));
    EXPECT_EQ(docTree.items[head->m_hTreeItem].image, 3);
}

// ---------------------------------------------------------------------------------------------
// The tracker.

// A control whose window rectangle is stored as given and whose calls are counted.
class CTrackerTestCtrl : public CVyxCtrlNoValue
{
public:
    CTrackerTestCtrl(IPageWindow* w, CDocPageSettings* p, int type, std::uint16_t id, CVyxRect r)
        : CVyxCtrlNoValue(w, p, type, id, 0), window(r)
    {
    }
    CVyxRect GetRect() const override { return window; }
    void SetRect(const CVyxRect& r) override
    {
        // The counter lets tests see how often the tracker wrote to the control. Assigning window
        // directly moves the control without counting and without the tracker knowing.
        window = r;
        ++setRects;
    }
    CVyxRect window;
    int setRects = 0;
};

class TrackerFixture : public testing::Test
{
protected:
    TrackerFixture()
    {
        page = new CDocPageSettings(0, &doc, nullptr);
        doc.AddDocumentPage(page);
        host.page = page;
        host.document = &doc;
        tracker.SetPageWindow(&host);
    }
    CTrackerTestCtrl* Add(std::uint16_t id, CVyxRect r, int type = kVyxStatic)
    {
        auto* c = new CTrackerTestCtrl(&host, page, type, id, r);
        page->AddControl(c);
        return c;
    }

    testsupport::CFormsModeGuard mode{true, 1.0};
    testsupport::CFormsTestHost host{96};
    CKvrEditorDoc doc;
    CDocPageSettings* page = nullptr;
    // Declared last and so destroyed first: a tracker that still holds a selection is gone before
    // the document and the host it refers to.
    CKvrEditorTracker tracker;
};

TEST(TrackerGeometry, HandlesHitCodesAndMinimumSize)
{
    // Handles are 4 pixels wide and lie outside the rectangle, so the frame reaches from 96,96 to
    // 204,154. Hit codes go clockwise, 0 to 3 for the corners from the top left and 4 to 7 for the
    // sides from the top; 8 is the inside or the border between handles, -1 is outside.
    const CVyxRect r{100, 100, 200, 150};
    const int s = trackergeom::kReferenceStyle;
    EXPECT_EQ(s, 22);
    EXPECT_EQ(trackergeom::kItemStyle, 20);
    EXPECT_EQ(trackergeom::TrueRect(r, s), (CVyxRect{96, 96, 204, 154}));
    EXPECT_EQ(trackergeom::HandleRect(r, s, trackergeom::kHitTopLeft), (CVyxRect{96, 96, 100, 100}));
    EXPECT_EQ(trackergeom::HandleRect(r, s, trackergeom::kHitBottomRight), (CVyxRect{200, 150, 204, 154}));
    struct Case
    {
        QPoint p;
        int code;
    } cases[] = {{{97, 97}, 0},  {{202, 97}, 1}, {{202, 152}, 2}, {{97, 152}, 3}, {{148, 97}, 4},
                 {{202, 123}, 5}, {{148, 152}, 6}, {{97, 123}, 7}, {{150, 125}, 8}, {{99, 130}, 8}, {{300, 300}, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(trackergeom::HitTest(r, s, c.p), c.code) << c.p.x() << "," << c.p.y();
    // A small rectangle has no side handles.
    EXPECT_EQ(trackergeom::HandleMask(CVyxRect{0, 0, 10, 10}, s), 0x0Fu);
    // The mask has one bit per handle: 0x0F is the four corners, 0xFF all eight.
    EXPECT_EQ(trackergeom::HandleMask(r, s), 0xFFu);
    // Dragging a handle keeps at least the minimum size.
    EXPECT_EQ(trackergeom::TrackHandle(r, trackergeom::kHitRight, {-200, 0}, false), (CVyxRect{100, 100, 108, 150}));
    // With the last argument true the edge may pass the opposite one: right goes from 200 to 0 and
    // the result is put in order again as 0 to 100. With false the same drag stops at a width of
    // 8, so right is 108.
    EXPECT_EQ(trackergeom::TrackHandle(r, trackergeom::kHitRight, {-200, 0}, true), (CVyxRect{0, 100, 100, 150}));
    EXPECT_EQ(trackergeom::TrackHandle(r, trackergeom::kHitTopLeft, {10, -20}, false), (CVyxRect{110, 80, 200, 150}));
}

TEST(TrackerGeometry, KeysAndCommandTexts)
{
    int l, t, r, b;
    ASSERT_TRUE(TrackerArrowDeltas(Qt::Key_Right, false, true, l, t, r, b));
    // The four deltas are for left, top, right and bottom. The second flag makes the step 10
    // instead of 1. The first one moves a single edge, the one the arrow points to, so the control
    // is resized; without it opposite edges move together and the control is shifted.
    EXPECT_EQ((std::array<int, 4>{l, t, r, b}), (std::array<int, 4>{10, 0, 10, 0}));
    ASSERT_TRUE(TrackerArrowDeltas(Qt::Key_Right, true, false, l, t, r, b));
    EXPECT_EQ((std::array<int, 4>{l, t, r, b}), (std::array<int, 4>{0, 0, 1, 0}));
    ASSERT_TRUE(TrackerArrowDeltas(Qt::Key_Up, true, true, l, t, r, b));
    EXPECT_EQ((std::array<int, 4>{l, t, r, b}), (std::array<int, 4>{0, -10, 0, 0}));
    EXPECT_FALSE(TrackerArrowDeltas(Qt::Key_A, false, false, l, t, r, b));
    EXPECT_EQ(TrackerAcceleratorCommand(Qt::Key_Left), 32847);
    EXPECT_EQ(TrackerAcceleratorCommand(Qt::Key_Down), 32850);
    EXPECT_EQ(TrackerCommandTexts().size(), 7u);
    EXPECT_EQ(QString::fromUtf16(TrackerCommandTexts().back().menuText),
              QStringLiteral("&Azonos méretre állítás > Mind&ketto"));
}

TEST_F(TrackerFixture, ReferenceStylesAndNullControls)
{
    EXPECT_FALSE(tracker.AddItem({0, 0, 10, 10}, &host, 1, nullptr));
    EXPECT_FALSE(tracker.AddControl(&host, nullptr));
    EXPECT_TRUE(tracker.m_Items.empty());
    CTrackerTestCtrl* a = Add(1000, {10, 10, 60, 30});
    CTrackerTestCtrl* b = Add(1001, {100, 10, 130, 40});
    EXPECT_TRUE(tracker.AddControl(&host, a));
    EXPECT_TRUE(tracker.AddControl(&host, b));
    // The first control added becomes the reference and gets its own style; later ones get the
    // ordinary item style.
    EXPECT_EQ(tracker.m_Items[0]->style, 22);
    EXPECT_EQ(tracker.m_Items[0]->reference, 1);
    EXPECT_EQ(tracker.m_Items[1]->style, 20);
    EXPECT_EQ(tracker.m_Items[1]->reference, 0);
    EXPECT_TRUE(a->m_bSelected);
    EXPECT_TRUE(tracker.RemoveControl(a));
    EXPECT_FALSE(a->m_bSelected);
    EXPECT_FALSE(tracker.RemoveControl(a));
    // Without the reference the alignment changes nothing and calls no control.
    tracker.AlignSelection(kCmdAlignLeft);
    // Removing the reference does not promote the next item, so there is nothing to align to until
    // the selection is made anew.
    EXPECT_EQ(b->setRects, 0);
}

TEST_F(TrackerFixture, AlignToTheReference)
{
    // The reference is {10, 10, 60, 30}. Aligning shifts and keeps the size: for the left edge b
    // moves by -90 to 10..40, for the right one c moves by -240 and may end at a negative
    // position. The size commands keep left and top: width 50 turns 100..130 into 100..150.
    struct Case
    {
        int command;
        CVyxRect b, c;
    } cases[] = {
        {kCmdAlignLeft, {10, 50, 40, 90}, {10, 100, 110, 105}},
        {kCmdAlignRight, {30, 50, 60, 90}, {-40, 100, 60, 105}},
        {kCmdAlignTop, {100, 10, 130, 50}, {200, 10, 300, 15}},
        {kCmdAlignBottom, {100, -10, 130, 30}, {200, 25, 300, 30}},
        {kCmdSameWidth, {100, 50, 150, 90}, {200, 100, 250, 105}},
        {kCmdSameHeight, {100, 50, 130, 70}, {200, 100, 300, 120}},
        {kCmdSameSize, {100, 50, 150, 70}, {200, 100, 250, 120}},
        {12345, {100, 50, 130, 90}, {200, 100, 300, 105}},
    };
    for (const Case& k : cases) {
        // The selection is emptied before its controls are deleted, and the page is emptied from
        // the front until nothing is left, so each command starts with the same three rectangles
        // and ids.
        tracker.ClearSelection(true);
        while (page->GetControlCount())
            delete page->RemoveControl(page->GetControl(0)->GetId());
        CTrackerTestCtrl* a = Add(1000, {10, 10, 60, 30});
        CTrackerTestCtrl* b = Add(1001, {100, 50, 130, 90});
        CTrackerTestCtrl* c = Add(1002, {200, 100, 300, 105});
        for (CTrackerTestCtrl* x : {a, b, c})
            tracker.AddControl(&host, x);
        host.pageModified.clear();
        tracker.AlignSelection(k.command);
        EXPECT_EQ(a->window, (CVyxRect{10, 10, 60, 30})) << k.command;
        EXPECT_EQ(b->window, k.b) << k.command;
        EXPECT_EQ(c->window, k.c) << k.command;
        // The tracker's item has to follow the control, otherwise the frame would be drawn at the
        // old place.
        EXPECT_EQ(tracker.m_Items[2]->rect, k.c);
        // One report for each selected control, the reference included; the table expects this for
        // the unknown command too, although it moves nothing.
        EXPECT_EQ(host.pageModified.size(), 3u);
    }
}

TEST_F(TrackerFixture, HitTestPrefersControlsInsideGroups)
{
    CTrackerTestCtrl* group = Add(1000, {0, 0, 300, 300}, kVyxGroup);
    CTrackerTestCtrl* inner = Add(1001, {50, 50, 100, 80});
    tracker.AddControl(&host, group);
    tracker.AddControl(&host, inner);
    // The group was selected first and contains the point as well. HitTest still chooses the inner
    // control, while HitTestHandles takes the first item that is hit. Both leave their choice in
    // m_pCurrent.
    EXPECT_EQ(tracker.HitTest({60, 60}), 8);
    EXPECT_EQ(tracker.m_pCurrent->control, inner);
    EXPECT_EQ(tracker.HitTestHandles({60, 60}), 8);
    EXPECT_EQ(tracker.m_pCurrent->control, group);
    EXPECT_EQ(tracker.HitTest({500, 500}), -1);
}

// A page window widget that tracks presses as the designer's page window does.
class CTrackerTestWidget : public QWidget
{
public:
    explicit CTrackerTestWidget(CKvrEditorTracker& t) : tracker(t) { resize(400, 300); }
    // Track follows the mouse until the button is released or the move is cancelled, and only then
    // returns. The press event therefore lasts for the whole drag, and the result is known as soon
    // as the simulated press comes back.
    void mousePressEvent(QMouseEvent* e) override { result = tracker.Track(this, e->position().toPoint()); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        tracker.Draw(p);
    }
    CKvrEditorTracker& tracker;
    bool result = false;
};

TEST_F(TrackerFixture, DragFourControlsWithTheMouse)
{
    std::vector<CTrackerTestCtrl*> cs{Add(1000, {10, 10, 60, 30}), Add(1001, {80, 10, 120, 30}),
                                      Add(1002, {10, 60, 60, 90}), Add(1003, {150, 100, 200, 140})};
    for (CTrackerTestCtrl* c : cs)
        tracker.AddControl(&host, c);
    CTrackerTestWidget w(tracker);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QPoint press(30, 20);
    // Queued before the press, because the press does not return until the drag is over; the timer
    // fires while Track is handling events and supplies the moves and the release from inside.
    QTimer::singleShot(0, &w, [&] {
        QTest::mouseMove(&w, press + QPoint(5, 0));
        QTest::mouseMove(&w, press + QPoint(15, -5));
        QTest::mouseRelease(&w, Qt::LeftButton, {}, press + QPoint(15, -5));
    });
    QTest::mousePress(&w, Qt::LeftButton, {}, press);
    EXPECT_TRUE(w.result);
    // The distance is measured from the press to the release, 15 and -5, and not added up over the
    // moves, which would give 20. All four controls shift by it and keep their sizes.
    EXPECT_EQ(cs[0]->window, (CVyxRect{25, 5, 75, 25}));
    EXPECT_EQ(cs[1]->window, (CVyxRect{95, 5, 135, 25}));
    EXPECT_EQ(cs[2]->window, (CVyxRect{25, 55, 75, 85}));
    EXPECT_EQ(cs[3]->window, (CVyxRect{165, 95, 215, 135}));
    // The controls are written once, at the end; during the drag only the tracker's own rectangles
    // change.
    for (CTrackerTestCtrl* c : cs)
        EXPECT_EQ(c->setRects, 1);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

TEST_F(TrackerFixture, EscapeDuringAMoveReturnsEverything)
{
    CTrackerTestCtrl* a = Add(1000, {10, 10, 60, 30});
    CTrackerTestCtrl* b = Add(1001, {80, 10, 120, 30});
    tracker.AddControl(&host, a);
    tracker.AddControl(&host, b);
    CTrackerTestWidget w(tracker);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Escape, then a right press: each ends the move with everything back.
    for (bool escape : {true, false}) {
        // A new timer for each round, queued before the press that starts the move. The mouse
        // first goes away from its starting point, so that there is something to take back.
        QTimer::singleShot(0, &w, [&] {
            QTest::mouseMove(&w, QPoint(50, 50));
            if (escape)
                QTest::keyClick(&w, Qt::Key_Escape);
            else
                QTest::mousePress(&w, Qt::RightButton, {}, QPoint(50, 50));
        });
        QTest::mousePress(&w, Qt::LeftButton, {}, QPoint(30, 20));
        EXPECT_FALSE(w.result);
        // Cancelling restores the tracker's rectangles and does not write to the controls at all,
        // which is why the counters stay at 0 and Track reports false.
        EXPECT_EQ(a->setRects, 0);
        EXPECT_EQ(b->setRects, 0);
        EXPECT_EQ(tracker.m_Items[0]->rect, (CVyxRect{10, 10, 60, 30}));
        EXPECT_EQ(tracker.m_Items[0]->savedRect, (CVyxRect{10, 10, 60, 30}));
        EXPECT_FALSE(tracker.IsMoving());
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
        // The left button is still held after the cancelled move; it is released here so that the
        // next round starts with a fresh press.
        QTest::mouseRelease(&w, Qt::LeftButton, {}, QPoint(50, 50));
    }
}

TEST_F(TrackerFixture, HandlePressCollapsesTheSelectionAndResizes)
{
    CTrackerTestCtrl* a = Add(1000, {10, 10, 60, 30});
    CTrackerTestCtrl* b = Add(1001, {100, 10, 150, 30});
    tracker.AddControl(&host, a);
    tracker.AddControl(&host, b);
    CTrackerTestWidget w(tracker);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // The right edge is 150 and the handle covers the 4 pixels beyond it, halfway between top 10
    // and bottom 30. The drag of 20 then takes right from 150 to 170.
    const QPoint handle(152, 20); // b's right handle
    QTimer::singleShot(0, &w, [&] {
        QTest::mouseMove(&w, handle + QPoint(20, 0));
        QTest::mouseRelease(&w, Qt::LeftButton, {}, handle + QPoint(20, 0));
    });
    QTest::mousePress(&w, Qt::LeftButton, {}, handle);
    EXPECT_TRUE(w.result);
    // Resizing works on one control, so the press on b's handle drops a from the selection and b
    // becomes the reference, although it was added second.
    ASSERT_EQ(tracker.m_Items.size(), 1u);
    EXPECT_EQ(tracker.m_Items[0]->control, b);
    EXPECT_EQ(tracker.m_Items[0]->reference, 1);
    EXPECT_FALSE(a->m_bSelected);
    EXPECT_EQ(b->window, (CVyxRect{100, 10, 170, 30}));
}

TEST_F(TrackerFixture, TrackOfAVanishedControlClearsTheSelection)
{
    CTrackerTestCtrl* a = Add(1000, {10, 10, 60, 30});
    tracker.AddControl(&host, a);
    tracker.m_Items[0]->controlId = 4242; // names no control of the page
    CTrackerTestWidget w(tracker);
    // The point is on the right handle of the control, but the item's id no longer leads to a
    // control of the page. Track gives up before following the mouse, so the widget need not be
    // shown and no timer is needed.
    EXPECT_FALSE(tracker.Track(&w, QPoint(62, 20)));
    EXPECT_TRUE(tracker.m_Items.empty());
    EXPECT_FALSE(a->m_bSelected);
    EXPECT_FALSE(tracker.Track(&w, QPoint(62, 20))); // empty selection
}

// Controls deleted while selected (their page went): every step of the selection passes them by
// and moves, aligns or unselects only the ones that live (checked under the sanitizers).
TEST_F(TrackerFixture, ControlsDeletedUnderTheSelectionAreNeverReached)
{
    CTrackerTestCtrl* a = Add(1000, {10, 10, 60, 30});
    CTrackerTestCtrl* b = Add(1001, {100, 50, 130, 90});
    CTrackerTestCtrl* c = Add(1002, {200, 100, 300, 105});
    for (CTrackerTestCtrl* x : {a, b, c})
        tracker.AddControl(&host, x);
    delete page->RemoveControl(1000); // the reference
    delete page->RemoveControl(1002);
    // The items stay in the selection and only their control pointers become null, so code that
    // goes through the items has to test each pointer.
    ASSERT_EQ(tracker.m_Items.size(), 3u);
    EXPECT_EQ(tracker.m_Items[0]->control, nullptr);
    EXPECT_EQ(tracker.m_Items[1]->control, b);
    EXPECT_EQ(tracker.m_Items[2]->control, nullptr);
    tracker.MoveSelection(5, 0, 5, 0);
    EXPECT_EQ(b->window, (CVyxRect{105, 50, 135, 90}));
    // The item of the deleted reference still holds its rectangle, so b is aligned to top 10:
    // {105, 50, 135, 90} becomes {105, 10, 135, 50}. This differs from RemoveControl, which takes
    // the reference's item away.
    tracker.AlignSelection(kCmdAlignTop);
    tracker.RefreshFromControls();
    CopyXmlPropertiesOfSelection(tracker);
    // A move can be run without Track by calling its two ends: from 110 to 112 is 2 pixels, so b
    // goes from 105..135 to 107..137.
    tracker.BeginMove(QPoint(110, 60));
    EXPECT_TRUE(tracker.EndMove(QPoint(112, 60)));
    EXPECT_EQ(b->window, (CVyxRect{107, 10, 137, 50}));
    tracker.ClearSelection(true);
    EXPECT_TRUE(tracker.m_Items.empty());
    EXPECT_FALSE(b->m_bSelected);
}

TEST_F(TrackerFixture, ClearSelectionEmptiesTheDesignerGrid)
{
    CMFCPropertyGridCtrlX grid;
    CDesignerServices services;
    services.grid = &grid;
    SetDesignerServices(&services);
    CTrackerTestCtrl* a = Add(1000, {10, 10, 60, 30});
    a->FillPropertyGrid(nullptr);
    ASSERT_GT(grid.GetPropertyCount(), 0);
    tracker.AddControl(&host, a);
    tracker.ClearSelection(true);
    EXPECT_EQ(grid.GetPropertyCount(), 0);
    EXPECT_EQ(services.shown, nullptr);
    // Both objects are local to this test, while the page and its controls are destroyed later
    // with the fixture. The global pointer has to be reset so that their teardown does not reach
    // services that no longer exist.
    SetDesignerServices(nullptr);
}

TEST_F(TrackerFixture, KeyboardMoveAndRefresh)
{
    CTrackerTestCtrl* a = Add(1000, {10, 10, 60, 30});
    tracker.AddControl(&host, a);
    // The four deltas are added to left, top, right and bottom separately; only the left edge
    // moves here, so the control grows by 1.
    tracker.MoveSelection(-1, 0, 0, 0);
    EXPECT_EQ(a->window, (CVyxRect{9, 10, 60, 30}));
    EXPECT_TRUE(a->m_bSelected);
    // Written past SetRect, as if something other than the tracker had moved the control. The
    // items keep the old rectangle until RefreshFromControls copies it, into savedRect too, which
    // a cancelled move goes back to.
    a->window = {0, 0, 5, 5};
    tracker.RefreshFromControls();
    EXPECT_EQ(tracker.m_Items[0]->rect, (CVyxRect{0, 0, 5, 5}));
    EXPECT_EQ(tracker.m_Items[0]->savedRect, (CVyxRect{0, 0, 5, 5}));
}

TEST_F(TrackerFixture, DrawsFramesOnTheScreenOnly)
{
    CTrackerTestCtrl* a = Add(1000, {20, 20, 80, 50});
    tracker.AddControl(&host, a);
    // Draws the tracker on a white image and returns it with the number of pure black pixels. The
    // painter is ended before the pixels are read, so that all drawing has reached the image.
    const auto render = [&](int kind) {
        QImage image(120, 80, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        tracker.Draw(p, kind);
        p.end();
        int black = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                black += image.pixel(x, y) == qRgb(0, 0, 0);
        return std::make_pair(image, black);
    };
    for (int kind : {1, 2})
        EXPECT_EQ(render(kind).second, 0) << kind;
    auto [image, black] = render(0);
    EXPECT_GT(black, 0);
    // The handles lie 4 pixels outside the rectangle {20, 20, 80, 50}, so the top-left one begins
    // at 16,16. The point 50,35 is the middle of the control, which the frame must not cover.
    EXPECT_EQ(image.pixel(16, 16), qRgb(0, 0, 0));   // top-left handle
    EXPECT_EQ(image.pixel(50, 35), qRgb(255, 255, 255)); // inside stays clear
    // The hatched border: the diagonal rows of the pattern.
    EXPECT_EQ(image.pixel(30, 16), qRgb(255, 255, 255));
    // Row 16 is the outermost row of the border, and both points lie between the corner handle and
    // the middle one. White at 30 and black at 31 fixes the phase of the pattern, which a shifted
    // or solid border would not meet.
    EXPECT_EQ(image.pixel(31, 16), qRgb(0, 0, 0));
}

} // namespace
