// The designer's structure tree widget: its item handles as the designer services' tree, and its
// selecting, regrouping, deleting and refreshing through the page window of the active form view.

#include "tests/pages/PageTestSupport.h"

#include "controls/IDesignerServices.h"
#include "pages/KvrEditorPageDlg.h"
#include "pages/KvrEditorTreeCtrl.h"
#include "pages/KvrEditorView.h"
#include "widgets/CMFCPropertyGridCtrlX.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTest>

namespace {

using pagetest::CDocFixture;

TEST(StructureTreeCtrlItems, HandlesOfLiveItemsOnly)
{
    CKvrEditorTreeCtrl tree;
    IStructureTree& s = tree;
    CKvrNode a(QStringLiteral("a"));
    CKvrNode b(QStringLiteral("b"));
    const HSTRUCTITEM top = s.InsertItem(QStringLiteral("A"), 0, 0, &a);
    const HSTRUCTITEM child = s.InsertItem(QStringLiteral("B"), top, 0, &b);
    const HSTRUCTITEM second = s.InsertItem(QStringLiteral("C"), 0, 0, nullptr);
    ASSERT_NE(top, 0u);
    ASSERT_NE(child, 0u);
    EXPECT_EQ(s.GetChildItem(0), top);
    EXPECT_EQ(s.GetNextSiblingItem(top), second);
    EXPECT_EQ(s.GetChildItem(top), child);
    EXPECT_EQ(s.GetParentItem(child), top);
    EXPECT_EQ(s.GetItemNode(child), &b);
    EXPECT_EQ(tree.GetItemText(tree.TreeItem(child)), QStringLiteral("B"));
    s.SetItemBold(top, true);
    s.SetItemColor(child, 0xff0000);
    EXPECT_TRUE(tree.GetItemState(tree.TreeItem(top), TVIS_BOLD));
    ASSERT_NE(tree.GetItemLook(tree.TreeItem(child)), nullptr);
    EXPECT_EQ(tree.GetItemLook(tree.TreeItem(child))->color, 0xff0000u);

    // A deleted item's handle (and its subtree's) answers nothing and changes nothing.
    s.DeleteItem(top);
    for (HSTRUCTITEM gone : {top, child}) {
        EXPECT_EQ(tree.TreeItem(gone), nullptr);
        EXPECT_EQ(s.GetItemNode(gone), nullptr);
        EXPECT_EQ(s.GetParentItem(gone), 0u);
        EXPECT_EQ(s.GetNextSiblingItem(gone), 0u);
        EXPECT_FALSE(s.IsItemSelected(gone));
        s.SetItemText(gone, QStringLiteral("x"));
        s.SetItemNode(gone, &a);
        s.ExpandItem(gone);
        s.DeleteItem(gone);
    }
    // Inserting below a gone parent makes nothing; after a gone item means last.
    EXPECT_EQ(s.InsertItem(QStringLiteral("D"), top, 0, nullptr), 0u);
    const HSTRUCTITEM last = s.InsertItem(QStringLiteral("E"), 0, child, nullptr);
    EXPECT_EQ(s.GetNextSiblingItem(second), last);
    // Another tree's item is no item of this one.
    CKvrEditorTreeCtrl other;
    const HSTRUCTITEM foreign = static_cast<IStructureTree&>(other).InsertItem(QStringLiteral("F"), 0, 0, &a);
    EXPECT_EQ(tree.TreeItem(foreign), nullptr);
    EXPECT_EQ(s.InsertItem(QStringLiteral("G"), foreign, 0, nullptr), 0u);
    s.DeleteAllItems();
    EXPECT_EQ(s.GetChildItem(0), 0u);
    EXPECT_EQ(tree.TreeItem(second), nullptr);
}

// ---- with a designer page window

class StructureTreeCtrl : public CDocFixture
{
protected:
    void SetUp() override
    {
        CDocFixture::SetUp();
        m_grid = std::make_unique<CMFCPropertyGridCtrlX>();
        m_tree = std::make_unique<CKvrEditorTreeCtrl>();
        m_tree->resize(300, 400);
        m_designer.grid = m_grid.get();
        m_designer.tree = m_tree.get();
        SetDesignerServices(&m_designer);
        g_bDesignerMode = true;
    }
    void TearDown() override
    {
        m_view.reset();
        SetDesignerServices(nullptr);
        m_tree.reset();
        CDocFixture::TearDown();
        m_grid.reset();
    }
    // The page window of a shown view, the tree's active page window; the tree filled.
    CKvrEditorPageDlg& Show()
    {
        m_view = std::make_unique<CKvrEditorView>(m_doc.get());
        m_view->resize(900, 700);
        m_view->show();
        m_view->OnInitialUpdate();
        QCoreApplication::processEvents();
        CKvrEditorPageDlg* window = m_view->PageWindow();
        m_tree->SetActivePageFinder([window] { return window; });
        m_tree->show();
        window->LoadNodeStruct();
        return *window;
    }
    HTREEITEM ItemOf(CVyxCtrl* control) { return m_tree->TreeItem(control->m_hTreeItem); }
    std::vector<CVyxCtrl*> Selected(CKvrEditorPageDlg& window)
    {
        std::vector<CVyxCtrl*> controls;
        for (TrackerItem* item : window.Tracker().m_Items)
            controls.push_back(item->control);
        return controls;
    }
    // The controls of the top-level items, in order.
    std::vector<CKvrNode*> TopNodes()
    {
        std::vector<CKvrNode*> nodes;
        IStructureTree& s = *m_tree;
        for (HSTRUCTITEM item = s.GetChildItem(0); item; item = s.GetNextSiblingItem(item))
            nodes.push_back(s.GetItemNode(item));
        return nodes;
    }
    void Click(HTREEITEM item, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(m_tree->viewport(), Qt::LeftButton, modifiers, m_tree->GetItemRect(item, true).center());
    }

    CDesignerServices m_designer;
    std::unique_ptr<CMFCPropertyGridCtrlX> m_grid;
    std::unique_ptr<CKvrEditorTreeCtrl> m_tree;
    std::unique_ptr<CKvrEditorView> m_view;
};

TEST_F(StructureTreeCtrl, ClicksInTheTreeSelectTheControlsOnThePage)
{
    CDocPageSettings* page = DesignerPage();
    auto* group = At<CVyxCtrlGroup>(page, 1001, 40, 40, 200, 100);
    auto* inner = At<CVyxCtrlCheck>(page, 1002, 50, 50, 40, 20);
    auto* alone = At<CVyxCtrlCheck>(page, 1003, 300, 50, 40, 20);
    auto* attribute = At<CVyxCtrlCheck>(page, 1004, 60, 80, 40, 20);
    group->m_eXmlTagType = kTagHead;
    attribute->m_eXmlTagType = kTagAttributum;
    page->AddChild(group);
    group->AddAttributeControl(attribute);
    group->AddChild(inner);
    page->AddChild(alone);
    CKvrEditorPageDlg& window = Show();
    EXPECT_EQ(TopNodes(), (std::vector<CKvrNode*>{group, alone}));
    // A head is bold, an attribute blue.
    EXPECT_TRUE(m_tree->GetItemState(ItemOf(group), TVIS_BOLD));
    ASSERT_NE(m_tree->GetItemLook(ItemOf(attribute)), nullptr);
    EXPECT_EQ(m_tree->GetItemLook(ItemOf(attribute))->color, 0xff0000u);
    Click(ItemOf(alone));
    EXPECT_EQ(Selected(window), (std::vector<CVyxCtrl*>{alone}));
    EXPECT_EQ(m_designer.shown, alone);
    Click(ItemOf(inner), Qt::ControlModifier);
    EXPECT_EQ(Selected(window), (std::vector<CVyxCtrl*>{alone, inner}));
    EXPECT_EQ(m_designer.shown, nullptr);
    // A plain click: only that one.
    Click(ItemOf(inner));
    EXPECT_EQ(Selected(window), (std::vector<CVyxCtrl*>{inner}));
    EXPECT_EQ(m_designer.shown, inner);
    // Refilling the tree (its caret item deleted, the caret moving over the others) selects
    // nothing more on the page.
    Click(ItemOf(group));
    EXPECT_EQ(Selected(window), (std::vector<CVyxCtrl*>{group}));
    window.LoadNodeStruct();
    EXPECT_EQ(Selected(window), (std::vector<CVyxCtrl*>{group}));
    EXPECT_EQ(TopNodes(), (std::vector<CKvrNode*>{group, alone}));
    if (const QString shot = qEnvironmentVariable("QUILLON_STRUCTTREE_SHOT"); !shot.isEmpty())
        m_tree->grab().save(shot);
}

TEST_F(StructureTreeCtrl, DeletingAGroupItemDissolvesTheGroupAndKeepsItsFields)
{
    CDocPageSettings* page = DesignerPage();
    auto* outer = At<CVyxCtrlGroup>(page, 1001, 10, 10, 400, 400);
    auto* nested = At<CVyxCtrlGroup>(page, 1002, 20, 20, 200, 200);
    auto* a = At<CVyxCtrlCheck>(page, 1003, 30, 30, 40, 20);
    auto* b = At<CVyxCtrlCheck>(page, 1004, 300, 300, 40, 20);
    auto* alone = At<CVyxCtrlCheck>(page, 1005, 500, 50, 40, 20);
    page->AddChild(outer);
    outer->AddChild(nested);
    nested->AddChild(a);
    outer->AddChild(b);
    page->AddChild(alone);
    CKvrEditorPageDlg& window = Show();
    // A field item cannot be deleted; nor a selection holding one (nothing goes then).
    EXPECT_FALSE(m_tree->CanDeleteItem(ItemOf(a)));
    Click(ItemOf(outer));
    Click(ItemOf(alone), Qt::ControlModifier);
    EXPECT_FALSE(m_tree->DoDeleteItem(ItemOf(outer)));
    EXPECT_EQ(page->FindControlByID(1001), outer);
    EXPECT_NE(ItemOf(alone), nullptr);

    Click(ItemOf(outer));
    // Outside designer mode the page's controls are never deleted from the tree.
    g_bDesignerMode = false;
    EXPECT_FALSE(m_tree->DoDeleteItem(ItemOf(outer)));
    EXPECT_EQ(page->FindControlByID(1001), outer);
    g_bDesignerMode = true;
    EXPECT_TRUE(m_tree->OnCommand(kTreeCmdDelete));
    EXPECT_EQ(page->FindControlByID(1001), nullptr);
    EXPECT_EQ(page->FindControlByID(1002), nullptr);
    // The fields stay on the page, at the top of the structure and of the tree.
    EXPECT_EQ(TopNodes(), (std::vector<CKvrNode*>{alone, a, b}));
    EXPECT_EQ(page->m_Children, (std::vector<CKvrNode*>{alone, a, b}));
    EXPECT_EQ(a->m_pParent, static_cast<CKvrNode*>(page));
    // The page's selection is what the tree still selects (its caret moved on), nothing freed.
    std::vector<CVyxCtrl*> treeSelected;
    for (HSTRUCTITEM item : m_tree->GetSelectedItems())
        treeSelected.push_back(static_cast<CVyxCtrl*>(m_tree->GetItemNode(item)));
    EXPECT_EQ(Selected(window), treeSelected);
    EXPECT_TRUE(page->m_bChanged);
}

TEST_F(StructureTreeCtrl, DroppingAnItemOnAGroupRegroupsTheControl)
{
    CDocPageSettings* page = DesignerPage();
    auto* group = At<CVyxCtrlGroup>(page, 1001, 40, 40, 200, 100);
    auto* inner = At<CVyxCtrlCheck>(page, 1002, 50, 50, 40, 20);
    auto* alone = At<CVyxCtrlCheck>(page, 1003, 300, 300, 40, 20);
    page->AddChild(group);
    group->AddChild(inner);
    page->AddChild(alone);
    CKvrEditorPageDlg& window = Show();
    // Dragged with the mouse to the right of the group's label: dropped as its child.
    const QPoint from = m_tree->GetItemRect(ItemOf(alone), true).center();
    const QRect label = m_tree->GetItemRect(ItemOf(group), true);
    const QPoint to(label.right() + 15, label.center().y());
    QTest::mousePress(m_tree->viewport(), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(m_tree->viewport(), from + QPoint(0, 3));
    QTest::mouseMove(m_tree->viewport(), from + QPoint(0, 6));
    QTest::mouseMove(m_tree->viewport(), to);
    QTest::mouseMove(m_tree->viewport(), to);
    QTest::mouseRelease(m_tree->viewport(), Qt::LeftButton, Qt::NoModifier, to);
    EXPECT_FALSE(m_tree->IsDragging());
    EXPECT_EQ(page->m_Children, (std::vector<CKvrNode*>{group}));
    EXPECT_EQ(group->m_Children, (std::vector<CKvrNode*>{inner, alone}));
    ASSERT_NE(ItemOf(alone), nullptr);
    EXPECT_EQ(m_tree->CTreeCtrlEx::GetParentItem(ItemOf(alone)), ItemOf(group));
    // The group now spans both upper halves, a half pixel larger.
    EXPECT_EQ(group->m_rcPos.right, alone->m_rcPos.right + 13);
    EXPECT_EQ(group->m_rcPos.bottom, alone->m_rcPos.top - (alone->m_rcPos.top - alone->m_rcPos.bottom) / 2 - 13);
    // The drop target is the selection afterwards, in the tree and on the page.
    EXPECT_EQ(m_tree->GetSelectedItems(), (std::vector<HSTRUCTITEM>{group->m_hTreeItem}));
    EXPECT_EQ(Selected(window), (std::vector<CVyxCtrl*>{group}));
    EXPECT_TRUE(page->m_bModified || m_doc->IsModified());
}

TEST_F(StructureTreeCtrl, AnAddedItemBecomesAControlBlockAndRefreshGoesBackToTheSaved)
{
    CDocPageSettings* page = DesignerPage();
    auto* field = At<CVyxCtrlCheck>(page, 1001, 50, 50, 40, 20);
    page->m_pStructure = Parse(QStringLiteral("<Structure><Child Name=\"%1\"/></Structure>").arg(field->GetName()));
    page->AddChild(field);
    CKvrEditorPageDlg& window = Show();
    const size_t before = page->m_Controls.size();
    // An item the user adds from the menu (no control yet) gets a control block once selected.
    ASSERT_TRUE(m_tree->OnCommand(kTreeCmdNewRoot));
    if (QLineEdit* edit = m_tree->GetEditControl()) {
        edit->setText(QStringLiteral("Új csoport"));
        QTest::keyClick(edit, Qt::Key_Return);
    }
    ASSERT_EQ(page->m_Controls.size(), before + 1);
    auto* group = dynamic_cast<CVyxCtrlGroup*>(page->m_Controls.back());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->m_eSubType, CVyxCtrlGroup::kControlBlock);
    EXPECT_NE(ItemOf(group), nullptr);
    EXPECT_EQ(Selected(window), (std::vector<CVyxCtrl*>{group}));
    // "Refresh struct": the saved structure again (the new group is not in it).
    EXPECT_TRUE(m_tree->OnCommand(kTreeCmdRefresh));
    EXPECT_EQ(page->m_Children, (std::vector<CKvrNode*>{field}));
    EXPECT_EQ(TopNodes(), (std::vector<CKvrNode*>{field}));
    // Without a page window the refresh answers false.
    m_tree->SetActivePageFinder({});
    EXPECT_FALSE(m_tree->DoRefresh(nullptr));
}

} // namespace
