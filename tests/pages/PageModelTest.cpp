// The page model: registry, removal and replacement, look-ups, hit testing, tab order,
// resetting with its question, chains and the page copy.

#include "PageTestSupport.h"

#include "core/XMLTree.h"
#include "pages/ControlAccess.h"
#include "pages/NodeTreeRules.h"
#include "tests/support/FormsTestHost.h"

using pagetest::CDocFixture;

// Exercises the page's control list, its look-ups and its links on pages built in code. The
// builders of CDocFixture register a control as they make it but set no tree or chain links, so a
// test adds those by hand before it calls the page operation. The result is then read back through
// several routes that have to agree, such as the page's look-ups by id and name, the document-wide
// key made of control id and page id, and the child lists.
class PageModelTest : public CDocFixture
{
};

// A control answers to its given name and to a default name made of its type and its id in four
// digits, so an edit with id 7 is also Edit_0007. A second control with an id the page already
// holds is turned down with -1, and neither the page's nor the document's look-ups may change.
TEST_F(PageModelTest, RegistryRefusesADuplicateIdAndFindsDefaultNames)
{
    auto* page = NewPage(3);
    auto* edit = Edit(page, 7, QStringLiteral("A"));
    edit->SetName(QStringLiteral("Saját"));
    // The name is set after Edit has registered the control, so the maps are rebuilt before the
    // new name is looked up.
    page->RebuildControlMaps({}, {}, {});
    EXPECT_EQ(page->FindControlByName(QStringLiteral("Saját")), edit);
    EXPECT_EQ(page->FindControlByName(QStringLiteral("Edit_0007")), edit);
    EXPECT_EQ(m_doc->FindControlByKey(CKvrNode::ControlId(7, 3).Value), edit);

    // Made with new because the Make builder reports a refused id as a test failure. A refused
    // control stays with the caller, so the test deletes it.
    auto* twin = new CVyxCtrlEdit(nullptr, page, 7, -1);
    EXPECT_EQ(page->AddControl(twin), -1);
    EXPECT_EQ(page->GetControlCount(), 1);
    EXPECT_EQ(page->FindControlByID(7), edit);
    EXPECT_EQ(m_doc->FindControlByKey(CKvrNode::ControlId(7, 3).Value), edit);
    delete twin; // leaves the registered control's entries alone
    EXPECT_EQ(m_doc->FindControlByKey(CKvrNode::ControlId(7, 3).Value), edit);
}

// Control 2 sits in two separate sets of links: the chain 1, 2, 3 and the tree in which group 4
// holds 2 and 2 holds 3. Taking it out has to close both gaps, so 1 and 3 point at each other and
// 3 becomes a child of group 4. Its attribute control 5 moves up to the group as well, and the
// structure XML has to show the same moves.
TEST_F(PageModelTest, RemovingTheMiddleOfAChainRelinksItAndMovesChildrenUp)
{
    auto* page = NewPage(1);
    auto* first = Edit(page, 1, QStringLiteral("A"));
    auto* middle = Edit(page, 2, QStringLiteral("B"));
    auto* last = Edit(page, 3, QStringLiteral("C"));
    first->m_idConnectedNext = middle->m_ControlId;
    middle->m_idConnectedPrev = first->m_ControlId;
    middle->m_idConnectedNext = last->m_ControlId;
    last->m_idConnectedPrev = middle->m_ControlId;
    auto* group = Group(page, 4, QStringLiteral("G"));
    page->AddChild(group);
    group->AddChild(middle);
    middle->AddChild(last);
    auto* attribute = Edit(page, 5, QStringLiteral("a"), {}, kTagAttributum);
    middle->AddAttributeControl(attribute);
    page->m_pStructure = m_doc->Xml().CreateNode(QStringLiteral("Structure"));
    XMLNode* structure = Parse(QStringLiteral("<Structure><Child Name=\"Group_0004\"><Child Name=\"Edit_0002\">"
                                              "<Attribute Name=\"Edit_0005\"/><Child Name=\"Edit_0003\"/></Child>"
                                              "</Child></Structure>"));
    m_doc->Xml().DeleteNode(page->m_pStructure);
    page->m_pStructure = structure;

    // The control comes back undeleted, without a parent and gone from the look-ups by id, name
    // and key. The caller owns it from here, hence the delete at the end.
    EXPECT_EQ(page->RemoveControl(2), middle);
    EXPECT_EQ(first->m_idConnectedNext, last->m_ControlId);
    EXPECT_EQ(last->m_idConnectedPrev, first->m_ControlId);
    EXPECT_EQ(page->FindControlByID(2), nullptr);
    EXPECT_EQ(page->FindControlByName(QStringLiteral("Edit_0002")), nullptr);
    EXPECT_EQ(m_doc->FindControlByKey(CKvrNode::ControlId(2, 1).Value), nullptr);
    ASSERT_EQ(group->m_Children.size(), 1u);
    EXPECT_EQ(group->m_Children[0], last);
    EXPECT_EQ(last->m_pParent, group);
    ASSERT_EQ(group->m_AttrControls.size(), 1u);
    EXPECT_EQ(group->m_AttrControls[0], attribute);
    EXPECT_EQ(middle->m_pParent, nullptr);
    EXPECT_EQ(Text(page->m_pStructure), QStringLiteral("<Structure><Child Name=\"Group_0004\"><Attribute Name=\"Edit_0005\"/>"
                                                       "<Child Name=\"Edit_0003\"/></Child></Structure>"));
    // Text has deleted the element it printed, so the page must let go of the pointer before the
    // structure is used or freed again.
    page->m_pStructure = nullptr;
    EXPECT_EQ(page->RemoveControl(99), nullptr);
    delete middle;
}

// The replacement takes over the id, the place in the list, the parent and the child. The default
// name follows the type, so Edit_0002 has to vanish when Combo_0002 appears.
TEST_F(PageModelTest, ReplacingAControlLeavesNoOldNameBehind)
{
    auto* page = NewPage(1);
    auto* group = Group(page, 1, QStringLiteral("G"));
    page->AddChild(group);
    auto* old = Edit(page, 2, QStringLiteral("A"));
    old->SetName(QStringLiteral("Régi"));
    page->RebuildControlMaps({}, {}, {});
    group->AddChild(old);
    auto* child = Edit(page, 3, QStringLiteral("B"));
    old->AddChild(child);

    // It shares id 2 with a registered control, so AddControl would refuse it; ReplaceControl does
    // the exchange instead. The checks after the call must not touch the old pointer.
    auto* replacement = new CVyxCtrlCombo(nullptr, page, 2, -1);
    page->ReplaceControl(old, replacement); // old is deleted
    EXPECT_EQ(page->FindControlByID(2), replacement);
    EXPECT_EQ(page->FindControlByName(QStringLiteral("Combo_0002")), replacement);
    EXPECT_EQ(page->FindControlByName(QStringLiteral("Edit_0002")), nullptr);
    EXPECT_EQ(page->FindControlByName(QStringLiteral("Régi")), replacement); // the name was copied
    EXPECT_EQ(m_doc->FindControlByKey(replacement->m_ControlId.Value), replacement);
    ASSERT_EQ(group->m_Children.size(), 1u);
    EXPECT_EQ(group->m_Children[0], replacement);
    EXPECT_EQ(child->m_pParent, replacement);
    // The argument is an id and the result a position from 0: group 1 stands at 0 and the
    // replacement at 1, where the old edit was.
    EXPECT_EQ(page->GetControlIndex(2), 1);
}

TEST_F(PageModelTest, ControlFromPointPrefersFieldsAndTheInnerInformationBlock)
{
    testsupport::CFormsTestHost host;
    auto* page = NewPage(1);
    host.page = page;
    auto* text = Make<CVyxCtrlStatic>(page, 1);
    auto* edit = Edit(page, 2, QStringLiteral("A"));
    auto* outer = Make<CVyxCtrlGroup>(page, 3);
    auto* inner = Make<CVyxCtrlGroup>(page, 4);
    auto* block = Group(page, 5, QStringLiteral("Blokk"));
    // Both controls cover the same area, so the last argument of ControlFromPoint decides which
    // one is found. Rectangles are left, top, right, bottom in hundredths of a millimetre, with y
    // growing upwards on the 29700 high page, so top is the larger number.
    text->m_rcPos = edit->m_rcPos = CVyxRect{1000, 20000, 3000, 19000};
    outer->m_rcPos = CVyxRect{500, 25000, 9000, 15000};
    inner->m_rcPos = CVyxRect{600, 24000, 8000, 16000};
    block->m_rcPos = CVyxRect{0, 26000, 10000, 14000};
    page->SetParentWnd(&host);
    // Information blocks answer clicks once their icon is made (on their first painting).
    outer->EnsureIcon();
    inner->EnsureIcon();

    const QRect field = KvrControlRect(edit);
    EXPECT_EQ(page->ControlFromPoint(field.center().x(), field.center().y(), false), edit);
    EXPECT_EQ(page->ControlFromPoint(field.center().x(), field.center().y(), true), text);
    const QRect innerRect = KvrControlRect(inner);
    // A point just inside the top right corner. The area of inner lies wholly within those of
    // outer and block, so the innermost of three nested groups has to win.
    const int x = innerRect.right() - 2, y = innerRect.top() + 2;
    EXPECT_EQ(page->ControlFromPoint(x, y, false), inner);
    g_bDesignerMode = true; // every group counts: the control block holds them all
    EXPECT_EQ(page->ControlFromPoint(x, y, false), inner);
    g_bDesignerMode = false;
    // The highest rectangle, that of block, starts 3700 units below the page top, about 140 pixels
    // at 96 dpi, so this point is above every control.
    EXPECT_EQ(page->ControlFromPoint(1, 1, false), nullptr);
    // The host is local to this test while the page lives until TearDown, so the page must not
    // keep a pointer to it.
    page->SetParentWnd(nullptr);
}

// Indexes count the controls that can take a tab stop, here the edit and the visible check, and
// the call returns their number, 2. The others get -1.
TEST_F(PageModelTest, TabIndexesSkipStaticTextsAndHiddenChecksAndSortThemLast)
{
    auto* page = NewPage(1);
    auto* hidden = Make<CVyxCtrlCheck>(page, 1);
    hidden->m_bVisible = false;
    auto* text = Make<CVyxCtrlStatic>(page, 2);
    auto* edit = Edit(page, 3, QStringLiteral("A"));
    auto* check = Make<CVyxCtrlCheck>(page, 4);
    EXPECT_EQ(page->SetTabIndexes(), 2);
    EXPECT_EQ(hidden->m_nTabIndex, -1);
    EXPECT_EQ(text->m_nTabIndex, -1);
    EXPECT_EQ(edit->m_nTabIndex, 0);
    EXPECT_EQ(check->m_nTabIndex, 1);
    // The list itself is reordered: the edit was registered third and now stands at 0, ahead of
    // the two controls with -1.
    EXPECT_EQ(page->GetControl(0), edit);
    EXPECT_EQ(page->GetControl(1), check);
    EXPECT_EQ(page->GetControl(4), nullptr);
}

TEST_F(PageModelTest, SortControlsPlacesNegativeKeysLast)
{
    auto* page = NewPage(1);
    const int keys[] = {3, -1, 0, 2, -1, 1};
    std::vector<CVyxCtrl*> controls;
    for (int i = 0; i < 6; ++i) {
        auto* edit = Edit(page, std::uint16_t(i + 1), {});
        edit->m_nXmlTagTabOrder = keys[i];
        controls.push_back(edit);
    }
    // Sorts the vector in place by m_nXmlTagTabOrder. A plain ascending sort would put both -1
    // keys in front of 0.
    CDocPageSettings::SortControls(controls, true);
    std::vector<int> sorted;
    for (CVyxCtrl* control : controls)
        sorted.push_back(control->m_nXmlTagTabOrder);
    EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3, -1, -1}));
}

// A checked box of kind kHeadNewSubHead among the head checks makes the reset ask first. The
// answer no must return false and leave the value as it was.
TEST_F(PageModelTest, ResetAsksBeforeDroppingSupplementPages)
{
    auto* page = NewPage(1);
    auto* head = Group(page, 1, QStringLiteral("Rovat"), kTagHead);
    page->AddChild(head);
    auto* edit = Edit(page, 2, QStringLiteral("A"), QStringLiteral("kitöltve"));
    head->AddChild(edit);
    auto* box = Make<CVyxCtrlCheck>(page, 3);
    box->m_eHeadType = CVyxCtrlCheck::kHeadNewSubHead;
    box->m_bChecked = true;
    page->m_HeadChecks = {box};
    page->m_bModified = true;

    m_services.ScriptAnswer({platform::IDNO, false});
    EXPECT_FALSE(ResetPageControls(page, false));
    EXPECT_EQ(edit->m_strValue, QStringLiteral("kitöltve"));
    ASSERT_EQ(m_services.MessageBoxes().size(), 1u);
    const platform::TaskDialogParams shown = m_services.MessageBoxes()[0];
    EXPECT_EQ(shown.mainInstruction, QStringLiteral("Az oldal törlésekor törlődnek a kapcsolódó pótlapok is!"));
    EXPECT_EQ(shown.content, QStringLiteral("Folytatja a törlést?"));
    EXPECT_EQ(shown.commonButtons, platform::TDCBF_YES_BUTTON | platform::TDCBF_NO_BUTTON);
    EXPECT_EQ(shown.icon, platform::TD_WARNING_ICON);

    m_services.ScriptAnswer({platform::IDYES, false});
    // This call also differs from the first in its second argument, so the cleared m_bModified is
    // shown here for true.
    EXPECT_TRUE(ResetPageControls(page, true));
    EXPECT_EQ(edit->m_strValue, QString());
    EXPECT_FALSE(edit->m_bEnEdit);
    EXPECT_FALSE(page->m_bModified);
}

// Each page's continue check leads to the other page, so the reset has to follow the links and
// still stop. Both values start filled, which proves that page 2 was reached from page 1.
TEST_F(PageModelTest, ResetThroughContinuePagesEndsOnARing)
{
    auto* page1 = NewPage(1);
    auto* page2 = NewPage(2);
    auto* edit1 = Edit(page1, 1, QStringLiteral("A"), QStringLiteral("x"));
    auto* edit2 = Edit(page2, 1, QStringLiteral("B"), QStringLiteral("y"));
    page1->AddChild(edit1);
    page2->AddChild(edit2);
    auto* cont1 = Make<CVyxCtrlCheck>(page1, 2);
    auto* cont2 = Make<CVyxCtrlCheck>(page2, 2);
    cont1->m_eHeadType = cont2->m_eHeadType = CVyxCtrlCheck::kHeadContinue;
    page1->m_HeadChecks = {cont1};
    page2->m_HeadChecks = {cont2};
    cont1->m_Children = {page2};
    cont2->m_Children = {page1};
    EXPECT_TRUE(ResetPageControls(page1, false));
    EXPECT_EQ(edit1->m_strValue, QString());
    EXPECT_EQ(edit2->m_strValue, QString());
    // The ring is taken apart before TearDown destroys the document with its pages.
    cont1->m_Children.clear();
    cont2->m_Children.clear();
}

// The page-local id 5 stays the same, but the document-wide key contains the page id and has to
// move from (5, 1) to (5, 9), with no entry left under the old one.
TEST_F(PageModelTest, SetPageNumberMovesEveryControlToItsNewKey)
{
    auto* page = NewPage(1);
    auto* edit = Edit(page, 5, QStringLiteral("A"));
    page->m_nPageId = 9;
    page->SetPageNumber(9);
    EXPECT_EQ(edit->m_ControlId, CKvrNode::ControlId(5, 9));
    EXPECT_EQ(page->FindControlByID(5), edit);
    EXPECT_EQ(m_doc->FindControlByKey(CKvrNode::ControlId(5, 9).Value), edit);
    EXPECT_EQ(m_doc->FindControlByKey(CKvrNode::ControlId(5, 1).Value), nullptr);
}

// The forward link decides and the back link is derived from it, so the stale 77 in b gives way to
// the id of a. A forward link to a control that does not exist, such as 99, is set to zero.
TEST_F(PageModelTest, LinkContinuationsSetsBackLinksAndFindsTheActivityName)
{
    auto* page = NewPage(1);
    auto* a = Edit(page, 1, QStringLiteral("A"));
    auto* b = Edit(page, 2, QStringLiteral("B"));
    auto* code = Edit(page, 3, QStringLiteral("Kód"));
    auto* text = Make<CVyxCtrlStatic>(page, 4);
    auto* name = Edit(page, 5, QStringLiteral("Név"));
    auto* dangling = Make<CVyxCtrlDate>(page, 6);
    a->m_idConnectedNext = b->m_ControlId;
    b->m_idConnectedPrev = CKvrNode::ControlId(77, 1); // stale
    code->m_eSubType = 5;
    code->m_idConnectedNext = text->m_ControlId; // not an Edit: the next TeaorName is taken
    name->m_eSubType = 8;
    dangling->m_idConnectedNext = CKvrNode::ControlId(99, 1);
    page->LinkContinuations();
    EXPECT_EQ(b->m_idConnectedPrev, a->m_ControlId);
    EXPECT_EQ(code->m_idConnectedNext, name->m_ControlId);
    EXPECT_EQ(name->m_idConnectedPrev, code->m_ControlId);
    EXPECT_EQ(dangling->m_idConnectedNext.Value, 0u);

    // Radios use their own pair, m_idNext and m_idPrev, repaired by the same rule. An
    // m_idConnected that names no control is cleared too.
    auto* r1 = Make<CVyxCtrlRadio>(page, 7);
    auto* r2 = Make<CVyxCtrlRadio>(page, 8);
    r1->m_idNext = r2->m_ControlId;
    r1->m_idConnected = CKvrNode::ControlId(123, 1);
    page->LinkContinuations();
    EXPECT_EQ(r2->m_idPrev, r1->m_ControlId);
    EXPECT_EQ(r1->m_idConnected.Value, 0u);
}

TEST_F(PageModelTest, CopyMakesADocumentPageWithItsStructureLinked)
{
    auto* designer = new CDocPageSettings(0, m_doc.get(), m_doc->NewBackgrounds());
    m_doc->m_DesignerPages.push_back(designer);
    designer->m_strPageName = QStringLiteral("Első");
    designer->m_fPaperHeight = 29700;
    auto* head = Group(designer, 1001, QStringLiteral("Rovat"), kTagHead);
    Edit(designer, 1002, QStringLiteral("Név"));
    // Nothing calls AddChild here, so the group and the edit are related through this XML alone.
    // The parent and child links checked in the copy therefore have to come from the structure's
    // names.
    designer->m_pStructure = Parse(QStringLiteral("<Structure><Child Name=\"Group_1001\"><Child Name=\"Edit_1002\"/>"
                                                  "</Child></Structure>"));
    (void)head;

    // The constructor enters the copy in the document under page id 42, so no AddDocumentPage call
    // follows and the test does not delete it. The copied controls keep their ids 1001 and 1002
    // but get keys with page 42.
    auto* copy = new CDocPageSettings(42, 0, *designer, true);
    EXPECT_EQ(m_doc->FindPage(std::uint16_t(42)), copy);
    EXPECT_FALSE(copy->m_bTemplate);
    EXPECT_EQ(copy->m_strPageName, QStringLiteral("Első"));
    ASSERT_EQ(copy->GetControlCount(), 2);
    CVyxCtrl* copiedHead = copy->FindControlByID(1001);
    ASSERT_NE(copiedHead, nullptr);
    EXPECT_NE(copiedHead, head);
    EXPECT_EQ(copiedHead->m_ControlId, CKvrNode::ControlId(1001, 42));
    EXPECT_EQ(m_doc->FindControlByKey(CKvrNode::ControlId(1002, 42).Value), copy->FindControlByID(1002));
    ASSERT_EQ(copy->m_Children.size(), 1u);
    EXPECT_EQ(copy->m_Children[0], copiedHead);
    ASSERT_EQ(copiedHead->m_Children.size(), 1u);
    EXPECT_EQ(copiedHead->m_Children[0], copy->FindControlByID(1002));
    EXPECT_NE(copy->m_pStructure, designer->m_pStructure);
}
