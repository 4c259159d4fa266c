// The control base: geometry, names, state rules, the factories' class choice and the enum tables.

#include "controls/EnumNameTable.h"
#include "controls/VyxCtrlFactory.h"
#include "controls/VyxCtrlTypes.h"
#include "document/KvrEditorDoc.h"
#include "pages/DocPageSettings.h"
#include "tests/support/FormsTestHost.h"
#include "tests/support/TestSupport.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Checks the control base without drawing anything: page-to-window geometry, construction
// defaults, names, the required mark, copying, creation by type, and the tables that turn numbers
// into names and back. The geometry tests pair a control with a test host, which supplies the dpi
// and records invalidated rectangles, and with a page, whose paper height flips the Y axis. The
// state tests mostly pass null for both, since names, flags and values need neither. Table-driven
// tests put the failing row into the message, because the loop alone would not tell which one
// broke.
struct GeometryCase
{
    // In HIMETRIC with Y counted upwards from the bottom of the page, so top is normally greater
    // than bottom; window is in pixels with Y counted downwards.
    CVyxRect logical;
    double pageHeight;
    double zoom;
    int dpi;
    CVyxRect window;
};

// dpi 2540 makes the HIMETRIC step an identity, so those rows show the roundings alone.
const GeometryCase kWindowRectCases[] = {
    {{1000, 29700, 3000, 29000}, 29700, 1.0, 96, {38, 0, 113, 26}},   // Y = page height: top 0
    {{1000, 29700, 3000, 29000}, 29700, 1.5, 120, {71, 0, 213, 50}},
    {{1000, 29700, 3000, 29000}, 29700, 2.0, 96, {76, 0, 227, 53}},
    {{1000, 20000, 3000, 19000}, 29700, 1.0, 120, {47, 458, 142, 506}},
    {{5, 1000, 15, 990}, 1000, 0.5, 2540, {3, 0, 8, 5}},               // 2.5 → 3
    {{-5, 1000, 5, 990}, 1000, 0.5, 2540, {-3, 0, 2, 5}},              // −2.5 → −3
    {{0, 1000, 100, 0}, 1000, 1.5, 2540, {0, 0, 150, 1500}},           // bottom 0 ends at H × zoom
};

TEST(ControlGeometry, WindowRectTable)
{
    // Zoom has to be applied before pixels are rounded: at zoom 2 and 96 dpi the right edge 3000
    // gives 226.77, so 227, while rounding 113.39 to 113 first and then doubling would give 226.
    // The right edge follows from the rounded left edge plus the scaled width: in the −5 to 5 row
    // that is −3 + 5 = 2.
    for (const GeometryCase& c : kWindowRectCases) {
        SCOPED_TRACE(testing::Message() << c.logical << " zoom " << c.zoom << " dpi " << c.dpi);
        EXPECT_EQ(vyxgeom::WindowRect(c.logical, c.pageHeight, c.zoom, c.dpi, c.dpi), c.window);
    }
}

TEST(ControlGeometry, LogicalToDeviceRoundsEachEdgeAndNormalises)
{
    // Each edge is rounded on its own (no width step), then top and bottom are swapped into order.
    EXPECT_EQ(vyxgeom::LogicalToDevice({5, 1000, 15, 990}, 1000, 0.5, 2540, 2540), (CVyxRect{3, 0, 8, 5}));
    // Both pairs of edges are given in reverse here, and the result must still come out as left
    // before right and top before bottom.
    EXPECT_EQ(vyxgeom::LogicalToDevice({15, 990, 5, 1000}, 1000, 0.5, 2540, 2540), (CVyxRect{3, 0, 8, 5}));
    // Same input as the −5 row of the table above, but the right edge is 3 and not 2: 2.5 is
    // rounded by itself here, not derived from the left edge. The two functions are therefore not
    // interchangeable.
    EXPECT_EQ(vyxgeom::LogicalToDevice({-5, 1000, 5, 990}, 1000, 0.5, 2540, 2540), (CVyxRect{-3, 0, 3, 5}));
}

TEST(ControlGeometry, SetWindowRectTruncatesAndCanMoveAnEdgeByOne)
{
    // The guard comes before the control because a control takes its zoom from the current mode
    // when it is constructed.
    testsupport::CFormsModeGuard mode(false, 1.5);
    testsupport::CFormsTestHost host(2540);
    CDocPageSettings page(0, nullptr, nullptr);
    page.m_fPaperHeight = 1000;
    CVyxCtrlEdit edit(&host, &page, 7, 0);
    edit.SetWindowRect({10, 10, 20, 20});
    // Pixels are divided by the zoom and the fraction is cut off: 10 / 1.5 = 6.67 gives 6, 1000 −
    // 6.67 = 993.33 gives 993, 13.33 gives 13 and 986.67 gives 986.
    EXPECT_EQ(edit.m_rcPos, (CVyxRect{6, 993, 13, 986}));
    // The way back does not restore the input. Left is 6 × 1.5 = 9, top is 7 × 1.5 = 10.5, rounded
    // to 11, and the bottom is that top plus the rounded height, 11 + 11 = 22. Repeating get and
    // set can thus make a control drift.
    EXPECT_EQ(edit.GetRect(), (CVyxRect{9, 11, 20, 22}));
}

TEST(ControlGeometry, GetRectWithoutWindowOrPageIsTheStoredRectangle)
{
    testsupport::CFormsTestHost host;
    CDocPageSettings page(0, nullptr, nullptr);
    page.m_fPaperHeight = 29700;
    // With a host and a page these numbers would be scaled and flipped, so getting them back
    // untouched shows that no conversion ran.
    const CVyxRect stored{100, 2000, 400, 1500};
    CVyxCtrlStatic noWindow(nullptr, &page, 1, 0);
    noWindow.m_rcPos = stored;
    EXPECT_EQ(noWindow.GetRect(), stored);
    CVyxCtrlStatic noPage(&host, nullptr, 2, 0);
    noPage.m_rcPos = stored;
    EXPECT_EQ(noPage.GetRect(), stored);
}

TEST(ControlGeometry, SetRectMovesByTruncatedDeltasAndInvalidatesTheOldRectangle)
{
    testsupport::CFormsModeGuard mode(false, 1.5);
    testsupport::CFormsTestHost host(2540);
    CDocPageSettings page(0, nullptr, nullptr);
    page.m_fPaperHeight = 1000;
    CVyxCtrlEdit edit(&host, &page, 7, 0);
    edit.m_rcPos = {100, 900, 200, 800};
    const CVyxRect old = edit.GetRect();
    ASSERT_EQ(old, (CVyxRect{150, 150, 300, 300}));

    // Setting the rectangle a control already has must change nothing and cause no repaint, so the
    // stored position cannot drift through repeated rounding.
    edit.SetRect(old);
    EXPECT_TRUE(host.invalidated.empty());
    EXPECT_EQ(edit.m_rcPos, (CVyxRect{100, 900, 200, 800}));

    // Only the pixel differences are converted, each cut towards zero and added to the stored
    // edge: +5 / 1.5 gives 3, −10 gives −6, +1 gives 0 and +2 gives 1. Y runs the other way, so
    // the top goes from 900 up to 906 and the bottom from 800 down to 799.
    edit.SetRect({155, 140, 301, 302}); // +5, −10, +1, +2 pixels
    ASSERT_EQ(host.invalidated.size(), 1u);
    EXPECT_EQ(host.invalidated[0].rect, old);
    EXPECT_TRUE(host.invalidated[0].erase);
    EXPECT_EQ(edit.m_rcPos, (CVyxRect{103, 906, 200, 799}));
}

TEST(ControlGeometry, HitTestIsPtInRect)
{
    testsupport::CFormsModeGuard mode(false, 1.0);
    testsupport::CFormsTestHost host(2540);
    CDocPageSettings page(0, nullptr, nullptr);
    page.m_fPaperHeight = 1000;
    CVyxCtrlCheck check(&host, &page, 3, 0);
    // Left and top edges belong to the control, right and bottom edges do not, so two controls
    // that share an edge never both claim the same pixel.
    check.m_rcPos = {10, 990, 20, 980}; // window {10, 10, 20, 20}
    EXPECT_EQ(check.HitTest(10, 10), &check);
    EXPECT_EQ(check.HitTest(19, 19), &check);
    EXPECT_EQ(check.HitTest(20, 15), nullptr);
    EXPECT_EQ(check.HitTest(15, 20), nullptr);

    // Clicks into an open text editor belong to the editor unless forced.
    CVyxCtrlEdit edit(&host, &page, 4, 0);
    edit.m_rcPos = check.m_rcPos;
    CColorEdit editor(nullptr, true, false, 0);
    edit.m_pEditor = &editor;
    EXPECT_EQ(edit.HitTest(12, 12), nullptr);
    EXPECT_EQ(edit.HitTest(12, 12, true), &edit);
    // The editor is a local declared after the control and is destroyed first, so the pointer must
    // be cleared before the scope ends. Clearing it also gives the clicks back to the control.
    edit.m_pEditor = nullptr;
    EXPECT_EQ(edit.HitTest(12, 12), &edit);
}

TEST(ControlBase, ConstructorDefaults)
{
    testsupport::CFormsModeGuard mode(false, 1.25);
    CVyxCtrlEdit edit(nullptr, nullptr, 7, 3);
    EXPECT_EQ(edit.m_nType, kVyxEdit);
    EXPECT_EQ(edit.m_dwStyle, 0x50030000u);
    EXPECT_FALSE(edit.m_bReadOnly);
    EXPECT_TRUE(edit.m_bVisible);
    EXPECT_TRUE(edit.m_bEnEdit);
    EXPECT_EQ(edit.m_nTabIndex, 3);
    EXPECT_EQ(edit.m_dZoom, 1.25);
    EXPECT_EQ(edit.m_eXmlTagType, kTagNormal);
    EXPECT_EQ(edit.m_nXmlTagTabOrder, -1);
    EXPECT_EQ(edit.m_nVAlign, 4);
    EXPECT_EQ(edit.m_lf.lfHeight, -12);
    EXPECT_EQ(edit.m_lf.lfWeight, 700);
    EXPECT_EQ(edit.m_lf.lfCharSet, 1);
    EXPECT_EQ(edit.m_lf.FaceName(), QStringLiteral("Times New Roman"));

    // One row per remaining control class. Holding each control through its base pointer lets one
    // loop check classes that differ only in type, style and the read-only default.
    struct TypeDefaults
    {
        std::unique_ptr<CVyxCtrl> control;
        int type;
        std::uint32_t style;
        bool readOnly;
    };
    TypeDefaults all[] = {
        {std::make_unique<CVyxCtrlEditMulti>(nullptr, nullptr, 1, 0), kVyxMultiEdit, 0x50010000u, false},
        {std::make_unique<CVyxCtrlStatic>(nullptr, nullptr, 1, 0), kVyxStatic, 0x50000000u, true},
        {std::make_unique<CVyxCtrlCombo>(nullptr, nullptr, 1, 0), kVyxCombo, 0x50210003u, false},
        {std::make_unique<CVyxCtrlCheck>(nullptr, nullptr, 1, 0), kVyxCheck, 0x50030003u, false},
        {std::make_unique<CVyxCtrlRadio>(nullptr, nullptr, 1, 0), kVyxRadio, 0x50010009u, false},
        {std::make_unique<CVyxCtrlDate>(nullptr, nullptr, 1, 0), kVyxDate, 0x50810002u, false},
        {std::make_unique<CVyxCtrlGroup>(nullptr, nullptr, 1, 0), kVyxGroup, 0x50000007u, true},
        {std::make_unique<CVyxCtrlPicture>(nullptr, nullptr, 1, 0), kVyxPicture, 0x50000000u, true},
        {std::make_unique<CVyxCtrlDialog>(nullptr, nullptr, 1, 0), kVyxDialog, 0x50000000u, true},
    };
    for (const TypeDefaults& t : all) {
        SCOPED_TRACE(t.type);
        EXPECT_EQ(t.control->m_nType, t.type);
        EXPECT_EQ(t.control->m_dwStyle, t.style);
        EXPECT_EQ(t.control->m_bReadOnly, t.readOnly);
    }
    CVyxCtrlStatic text(nullptr, nullptr, 1, 0);
    EXPECT_EQ(text.m_nHAlign, 0);
    EXPECT_EQ(text.m_nVAlign, 0);
}

TEST(ControlBase, NamesAndDefaultNames)
{
    CVyxCtrlEdit edit(nullptr, nullptr, 7, 0);
    // Without a name of its own a control answers with its default name, the class word and the id
    // padded to four digits. The padding is a minimum, so id 12345 further down keeps all five.
    EXPECT_EQ(edit.GetName(), QStringLiteral("Edit_0007"));
    edit.SetName(QStringLiteral("Cégnév"));
    EXPECT_EQ(edit.GetName(), QStringLiteral("Cégnév"));
    EXPECT_EQ(edit.GetDefaultName(), QStringLiteral("Edit_0007"));
    CVyxCtrlDialog dialog(nullptr, nullptr, 12345, 0);
    EXPECT_EQ(dialog.GetName(), QStringLiteral("Dialog_12345"));
}

TEST(ControlBase, RequiredStateRules)
{
    CVyxCtrlEdit edit(nullptr, nullptr, 1, 0);
    EXPECT_FALSE(edit.SetRequiredState(1)); // NonRequired: nothing changes
    EXPECT_EQ(edit.m_nRequiredState, 0);
    // Even force does not get past a control that is not required; the requirement setting is
    // looked at before anything else.
    EXPECT_FALSE(edit.ControlRequired(1, true));
    EXPECT_EQ(edit.m_nRequiredState, 0);

    edit.m_eRequiredInCheck = kRequired;
    // The result tells whether the state changed, so a caller can repaint only when needed;
    // setting 2 a second time returns false.
    EXPECT_TRUE(edit.SetRequiredState(2));
    EXPECT_FALSE(edit.SetRequiredState(2));
    // Empty (default) value: the state is taken.
    EXPECT_TRUE(edit.ControlRequired(1, false));
    EXPECT_EQ(edit.m_nRequiredState, 1);
    EXPECT_FALSE(edit.ControlRequired(1, false));
    // A filled control clears the mark and reports whether one was shown.
    edit.SetValue(QStringLiteral("Kft."));
    EXPECT_TRUE(edit.ControlRequired(1, false));
    EXPECT_EQ(edit.m_nRequiredState, 0);
    EXPECT_FALSE(edit.ControlRequired(1, false));
    // Force sets it whatever the value.
    EXPECT_TRUE(edit.ControlRequired(2, true));
    EXPECT_EQ(edit.m_nRequiredState, 2);
}

TEST(ControlBase, EditabilityTabIndexAndControlledBy)
{
    CVyxCtrlEdit edit(nullptr, nullptr, 1, 4);
    EXPECT_TRUE(edit.IsEditable());
    edit.DisableEdit(true);
    EXPECT_FALSE(edit.IsEditable());
    edit.DisableEdit(false);
    EXPECT_TRUE(edit.IsEditable());
    CVyxCtrlStatic text(nullptr, nullptr, 2, 0);
    // The EnEdit flag of a read-only control starts out true, and this call, which asks for
    // editing to be enabled, turns it off. The flag follows ReadOnly here, not just the argument.
    text.DisableEdit(false); // read-only stays not editable
    EXPECT_FALSE(text.m_bEnEdit);
    EXPECT_FALSE(text.IsEditable());

    // Returns the previous index, not the new one; −1 is accepted as a value.
    EXPECT_EQ(edit.SetTabIndex(-1), 4);
    EXPECT_EQ(edit.m_nTabIndex, -1);

    edit.AddControlledBy(CKvrNode::ControlId(1012, 3));
    edit.AddControlledBy(CKvrNode::ControlId(1013, 3));
    // A repeated reference is dropped, so two entries remain in the order they were first added.
    // The page number sits in the upper 16 bits and the control id in the lower: (3 << 16) | 1012
    // = 197620.
    edit.AddControlledBy(CKvrNode::ControlId(1012, 3));
    ASSERT_EQ(edit.m_ControlRefs.size(), 2u);
    EXPECT_EQ(edit.m_ControlRefs[0].Value, (3u << 16) | 1012u);
}

TEST(ControlBase, CopyValuesCopiesTheCommonPropertiesOnly)
{
    CVyxCtrlEdit source(nullptr, nullptr, 5, 2);
    source.m_rcPos = {1, 2, 3, 4};
    source.m_strName = QStringLiteral("Forrás");
    source.m_strXmlName = QStringLiteral("r9:Cégnév");
    source.m_eXmlTagType = kTagHead;
    source.m_ePicturePos = kPicCenterIn;
    source.m_nRequiredState = 2;
    source.m_bChecked = true;
    source.m_crText = 0x0000FF;
    source.m_lf.lfWeight = 400;
    // Style and EnEdit get values that differ from the target's own, so the checks at the end
    // would fail if CopyValues began to carry them over.
    source.m_dwStyle = 0x1234;
    source.m_bEnEdit = false;
    source.m_strToolTip = QStringLiteral("Súgó");
    // Source and target are of different classes on purpose: copying must not turn a static text
    // into an edit field or change its id.
    CVyxCtrlStatic target(nullptr, nullptr, 6, 0);
    target.m_bMarked = true;
    target.CopyValues(source);
    EXPECT_EQ(target.m_rcPos, source.m_rcPos);
    EXPECT_EQ(target.m_strName, source.m_strName);
    EXPECT_EQ(target.m_strXmlName, source.m_strXmlName);
    EXPECT_EQ(target.m_eXmlTagType, kTagHead);
    EXPECT_EQ(target.m_ePicturePos, kPicCenterIn);
    EXPECT_EQ(target.m_nRequiredState, 2);
    EXPECT_TRUE(target.m_bChecked);
    EXPECT_EQ(target.m_crText, 0x0000FFu);
    EXPECT_EQ(target.m_lf.lfWeight, 400);
    EXPECT_EQ(target.m_strToolTip, source.m_strToolTip);
    EXPECT_FALSE(target.m_bMarked);
    // Type, style, ReadOnly and EnEdit stay.
    EXPECT_EQ(target.m_nType, kVyxStatic);
    EXPECT_EQ(target.m_dwStyle, 0x50000000u);
    EXPECT_TRUE(target.m_bReadOnly);
    EXPECT_TRUE(target.m_bEnEdit);
    EXPECT_EQ(target.GetId(), 6);
}

TEST(ControlBase, CopyConstructorRulesAndPageNumber)
{
    CVyxCtrlEdit source(nullptr, nullptr, 5, 2);
    source.m_rcTabNum = {1, 1, 5, 5};
    source.m_bMarked = true;
    source.m_strXmlName = QStringLiteral("Név");
    source.m_nStateImage = 3;
    source.m_idConnectedNext = CKvrNode::ControlId(6, 0);
    source.AddControlledBy(CKvrNode::ControlId(1012, 0));
    source.SetValue(QStringLiteral("érték"));
    CDocPageSettings page(0, nullptr, nullptr);
    // Must be set before the copy is made, because the stored links are rewritten to the new page
    // during copying: control 6 on page 0 becomes (4 << 16) | 6. Keeping the old page number would
    // leave the copy linked to controls on the source's page.
    page.m_nPageId = 4;
    CVyxCtrlEdit copy(source, &page);
    EXPECT_EQ(copy.m_pPage, &page);
    EXPECT_EQ(copy.m_rcTabNum, CVyxRect{});
    EXPECT_FALSE(copy.m_bMarked);
    EXPECT_EQ(copy.m_strXmlName, QStringLiteral("Név"));
    EXPECT_EQ(copy.m_nStateImage, 3);
    EXPECT_EQ(copy.GetValue(), QStringLiteral("érték"));
    EXPECT_EQ(copy.GetControlId().Value, (4u << 16) | 5u);
    EXPECT_EQ(copy.m_idConnectedNext.Value, (4u << 16) | 6u);
    ASSERT_EQ(copy.m_ControlRefs.size(), 1u);
    EXPECT_EQ(copy.m_ControlRefs[0].Value, (4u << 16) | 1012u);
    // Locals are destroyed in reverse order, the copy before the page, so the page has to let go
    // of it first.
    page.RemoveControl(copy.GetId()); // the stack copy stays ours
}

TEST(ControlFactory, CreateByTypePlacesTheDefaultSizeAtThePoint)
{
    testsupport::CFormsModeGuard mode(false, 1.0);
    testsupport::CFormsTestHost host(2540);
    CDocPageSettings page(0, nullptr, nullptr);
    page.m_fPaperHeight = 1000;
    // The zoom argument wins over the mode's 1.0, and the caller owns the returned control. From
    // the point (30, 40), the left edge is 30 / 2 = 15, the top 1000 − 20 = 980, the right (30 +
    // 110) / 2 = 70 and the bottom 1000 − 30.5 = 969.5, cut to 969.
    std::unique_ptr<CVyxCtrl> date(CVyxCtrl::CreateByType(&host, &page, kVyxDate, 9, 1, 30, 40, 2.0));
    ASSERT_TRUE(date);
    EXPECT_EQ(date->m_nType, kVyxDate);
    EXPECT_EQ(date->m_dZoom, 2.0);
    EXPECT_EQ(date->m_rcPos, (CVyxRect{15, 980, 70, 969})); // 110 × 21 pixels at zoom 2
    EXPECT_EQ(page.FindControlByID(9), nullptr);           // the caller registers it
    EXPECT_EQ(CVyxCtrl::CreateByType(&host, &page, 32847, 9, 1, 0, 0, 1.0), nullptr);
    EXPECT_EQ(CVyxCtrl::CreateByType(&host, &page, kVyxDialogOld, 9, 1, 0, 0, 1.0), nullptr);
}

TEST(ControlFactory, OldSubTypeMigration)
{
    // Old numbers do not shift evenly: 1 to 5, 7 and 8 move up by one, 11, 30 and 55 move down by
    // one, 57 stays, and 6 becomes −1. Numbers outside the range, such as 58 or −3, fall back to
    // 0.
    const struct
    {
        int old;
        int now;
    } cases[] = {{0, 0},   {1, 2},   {2, 3},   {3, 4},   {4, 5},  {5, 6},    {6, -1}, {7, 8},  {8, 9},
                 {9, 6},   {10, 0},  {11, 10}, {30, 29}, {55, 54}, {56, 0},  {57, 57}, {58, 0}, {-3, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(MigrateOldEditSubType(c.old), c.now) << c.old;
    // A name gives the current number directly and is not migrated; running 6 through the
    // migration would give −1. Text made of digits is taken as an old number, so "9" below becomes
    // 6, and one too large for an int gives 0.
    EXPECT_EQ(EditSubTypeFromText(QStringLiteral("Country")), 6);
    EXPECT_EQ(EditSubTypeFromText(QStringLiteral("Tőkeegyesítő Jogutódlás")), 56);
    EXPECT_EQ(EditSubTypeFromText(QStringLiteral("country")), 0); // other case: not a name, not a number
    EXPECT_EQ(EditSubTypeFromText(QStringLiteral("9")), 6);
    EXPECT_EQ(EditSubTypeFromText(QStringLiteral("99999999999999999999")), 0);
}

TEST(ControlFactory, ListIdsAndClassChoice)
{
    // The flag selects the payment order variant for some subtypes, whose list id is one lower
    // than the ordinary one. −1 means that the subtype has no list.
    EXPECT_EQ(GetEditSubTypeListId(15, false), 26);
    EXPECT_EQ(GetEditSubTypeListId(15, true), 25);
    EXPECT_EQ(GetEditSubTypeListId(11, false), -1);
    EXPECT_EQ(GetEditSubTypeListId(11, true), -1);
    EXPECT_EQ(GetEditSubTypeListId(57, false), 44);
    for (int s : {15, 16, 17, 18, 19, 20, 21, 23, 25})
        EXPECT_EQ(GetEditSubTypeListId(s, false), GetEditSubTypeListId(s, true) + 1) << s;

    // Only the list class carries a list id, and it must agree with GetEditSubTypeListId for the
    // same arguments; the other classes have −1.
    const struct
    {
        int subType;
        bool paymentOrder;
        EditClassChoice choice;
    } cases[] = {
        {0, false, {EditClass::Std, -1}},          {4, false, {EditClass::Std, -1}},
        {1, false, {EditClass::StdCont, -1}},      {2, false, {EditClass::StdZipCode, -1}},
        {3, false, {EditClass::StdCity, -1}},      {5, false, {EditClass::StdTeaorCode, -1}},
        {7, false, {EditClass::StdMulti, -1}},     {8, false, {EditClass::StdTeaorName, -1}},
        {14, false, {EditClass::StdSzemelyKepviselet, -1}}, {10, false, {EditClass::Edit, -1}},
        {6, false, {EditClass::StdLst, 34}},       {15, false, {EditClass::StdLst, 26}},
        {15, true, {EditClass::StdLst, 25}},       {57, true, {EditClass::StdLst, 44}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseEditClass(c.subType, c.paymentOrder), c.choice) << c.subType << ' ' << c.paymentOrder;
}

TEST(ControlEnums, LookupsAreExactAndValueToNameNeedsAUniqueName)
{
    int v = -1;
    EXPECT_TRUE(NameToTabnumPos(QStringLiteral("UpperRight"), v));
    EXPECT_EQ(v, 2);
    // Reset so that the failed lookup can be seen to leave the output variable alone; callers may
    // therefore preset a default.
    v = -1;
    EXPECT_FALSE(NameToTabnumPos(QStringLiteral("upperright"), v));
    EXPECT_EQ(v, -1);
    EXPECT_EQ(TypeIdToName(kVyxDialog), QStringLiteral("Dialog"));
    EXPECT_EQ(TypeIdToName(32847), QString());
    EXPECT_EQ(TypeIdToName(kVyxDialogOld), QString());
    EXPECT_FALSE(TypeNameToId(QStringLiteral("edit"), v));
    EXPECT_EQ(XmlTagTypeToName(9), QStringLiteral("CheckGroup"));
    EXPECT_EQ(EditSubTypeToName(57), QStringLiteral("Nyelvek"));
    EXPECT_EQ(EditSubTypeToName(58), QString());
    EXPECT_EQ(PicturePosCaption(4), QStringLiteral("A kontrol közepén"));

    // Two names share the value 1, so the reverse lookup has no single answer and returns an empty
    // string, just as it does for the absent value 3. Adding an alias to a table thus takes away
    // the name that value had before.
    EnumNameTable twice{{u"A", 1}, {u"B", 1}, {u"C", 2}};
    EXPECT_EQ(twice.ValueToName(1), QString());
    EXPECT_EQ(twice.ValueToName(2), QStringLiteral("C"));
    EXPECT_EQ(twice.ValueToName(3), QString());
}

} // namespace
