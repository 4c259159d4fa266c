// The form designer's structure tree: the designer services' IStructureTree over the editable
// multi-select tree, and its regrouping, deleting and refreshing through the page window of the
// active form view.

#include "pages/KvrEditorTreeCtrl.h"

#include "controls/VyxCtrl.h"
#include "core/Trace.h"
#include "pages/DocPageSettings.h"
#include "pages/FormGlobals.h"
#include "pages/KvrEditorPageDlg.h"

#include <QAbstractItemModel>

#include <algorithm>

namespace {

// The items of a subtree in display order (the item first), without recursion.
std::vector<HTREEITEM> KvrTreeSubtree(HTREEITEM top)
{
    std::vector<HTREEITEM> out;
    std::vector<HTREEITEM> stack{top};
    while (!stack.empty()) {
        HTREEITEM item = stack.back();
        stack.pop_back();
        if (!item)
            continue;
        out.push_back(item);
        for (int i = item->childCount() - 1; i >= 0; --i)
            stack.push_back(item->child(i));
    }
    return out;
}

} // namespace

CKvrEditorTreeCtrl::CKvrEditorTreeCtrl(QWidget* parent) : CEditTreeCtrlEx(parent)
{
    setObjectName(QStringLiteral("tree_11136"));
    QAbstractItemModel* itemModel = model();
    connect(itemModel, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& parentIndex, int first, int last) {
        if (m_bLiveDirty)
            return;
        for (int row = first; row <= last; ++row)
            AddLiveSubtree(itemFromIndex(model()->index(row, 0, parentIndex)));
    });
    connect(itemModel, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex& parentIndex, int first, int last) {
                if (m_bLiveDirty)
                    return;
                for (int row = first; row <= last; ++row)
                    RemoveLiveSubtree(itemFromIndex(model()->index(row, 0, parentIndex)));
            });
    const auto dirty = [this] { m_bLiveDirty = true; };
    connect(itemModel, &QAbstractItemModel::modelReset, this, dirty);
    connect(itemModel, &QAbstractItemModel::layoutChanged, this, dirty);
    connect(itemModel, &QAbstractItemModel::rowsMoved, this, dirty);
}

CKvrEditorTreeCtrl::~CKvrEditorTreeCtrl()
{
    // The model's signals must not reach this half-destroyed tree while QTreeWidget deletes its
    // items.
    disconnect(model(), nullptr, this, nullptr);
}

CKvrEditorPageDlg* CKvrEditorTreeCtrl::ActivePageWindow() const
{
    return m_pageFinder ? m_pageFinder() : nullptr;
}

// ---- live items

void CKvrEditorTreeCtrl::AddLiveSubtree(HTREEITEM item)
{
    for (HTREEITEM each : KvrTreeSubtree(item))
        m_liveItems.insert(each);
}

void CKvrEditorTreeCtrl::RemoveLiveSubtree(HTREEITEM item)
{
    for (HTREEITEM each : KvrTreeSubtree(item))
        m_liveItems.remove(each);
}

void CKvrEditorTreeCtrl::RebuildLiveItems() const
{
    m_liveItems.clear();
    for (int i = 0; i < topLevelItemCount(); ++i)
        for (HTREEITEM each : KvrTreeSubtree(topLevelItem(i)))
            m_liveItems.insert(each);
    m_bLiveDirty = false;
}

HTREEITEM CKvrEditorTreeCtrl::TreeItem(HSTRUCTITEM handle) const
{
    if (!handle)
        return nullptr;
    if (m_bLiveDirty)
        RebuildLiveItems();
    auto* item = reinterpret_cast<const QTreeWidgetItem*>(handle);
    return m_liveItems.contains(item) ? const_cast<QTreeWidgetItem*>(item) : nullptr;
}

CVyxCtrl* CKvrEditorTreeCtrl::PageControlOf(HTREEITEM item) const
{
    CKvrEditorPageDlg* window = ActivePageWindow();
    CDocPageSettings* page = window ? window->GetCurrentPage() : nullptr;
    const auto* node = item ? reinterpret_cast<const CKvrNode*>(GetItemData(item)) : nullptr;
    if (!page || !node)
        return nullptr;
    for (CVyxCtrl* control : page->m_Controls)
        if (static_cast<const CKvrNode*>(control) == node)
            return control;
    return nullptr;
}

// ---- IStructureTree

void CKvrEditorTreeCtrl::SetItemImage(HSTRUCTITEM item, int image, int selectedImage)
{
    if (HTREEITEM it = TreeItem(item))
        CTreeCtrlEx::SetItemImage(it, image, selectedImage);
}

int CKvrEditorTreeCtrl::GetItemImage(HSTRUCTITEM item) const
{
    int image = 0;
    int selected = 0;
    if (HTREEITEM it = TreeItem(item); !it || !CTreeCtrlEx::GetItemImage(it, image, selected))
        return 0;
    return image;
}

HSTRUCTITEM CKvrEditorTreeCtrl::GetParentItem(HSTRUCTITEM item) const
{
    HTREEITEM it = TreeItem(item);
    return it ? Handle(CTreeCtrlEx::GetParentItem(it)) : 0;
}

HSTRUCTITEM CKvrEditorTreeCtrl::GetChildItem(HSTRUCTITEM item) const
{
    if (!item)
        return Handle(CTreeCtrlEx::GetChildItem(TVI_ROOT));
    HTREEITEM it = TreeItem(item);
    return it ? Handle(CTreeCtrlEx::GetChildItem(it)) : 0;
}

HSTRUCTITEM CKvrEditorTreeCtrl::GetNextSiblingItem(HSTRUCTITEM item) const
{
    HTREEITEM it = TreeItem(item);
    return it ? Handle(CTreeCtrlEx::GetNextSiblingItem(it)) : 0;
}

CKvrNode* CKvrEditorTreeCtrl::GetItemNode(HSTRUCTITEM item) const
{
    HTREEITEM it = TreeItem(item);
    return it ? reinterpret_cast<CKvrNode*>(GetItemData(it)) : nullptr;
}

HSTRUCTITEM CKvrEditorTreeCtrl::InsertItem(const QString& text, HSTRUCTITEM parent, HSTRUCTITEM insertAfter,
                                           CKvrNode* node)
{
    HTREEITEM parentItem = TVI_ROOT;
    if (parent && !(parentItem = TreeItem(parent)))
        return 0;
    HTREEITEM after = TVI_LAST;
    if (HTREEITEM it = TreeItem(insertAfter); it && CTreeCtrlEx::GetParentItem(it) == parentItem)
        after = it;
    HTREEITEM made = CTreeCtrlEx::InsertItem(text, parentItem, after);
    if (!made)
        return 0;
    SetItemData(made, reinterpret_cast<quintptr>(node));
    return Handle(made);
}

void CKvrEditorTreeCtrl::SetItemText(HSTRUCTITEM item, const QString& text)
{
    if (HTREEITEM it = TreeItem(item))
        CTreeCtrlEx::SetItemText(it, text);
}

void CKvrEditorTreeCtrl::DeleteItem(HSTRUCTITEM item)
{
    HTREEITEM it = TreeItem(item);
    if (!it)
        return;
    const bool before = m_bProgramDelete;
    m_bProgramDelete = true;
    static_cast<CTreeCtrlEx*>(this)->DeleteItem(it);
    m_bProgramDelete = before;
}

void CKvrEditorTreeCtrl::SetItemNode(HSTRUCTITEM item, CKvrNode* node)
{
    if (HTREEITEM it = TreeItem(item))
        SetItemData(it, reinterpret_cast<quintptr>(node));
}

void CKvrEditorTreeCtrl::SetItemBold(HSTRUCTITEM item, bool bold)
{
    if (HTREEITEM it = TreeItem(item))
        CTreeCtrlEx::SetItemBold(it, bold);
}

void CKvrEditorTreeCtrl::SetItemColor(HSTRUCTITEM item, std::uint32_t color)
{
    if (HTREEITEM it = TreeItem(item))
        CTreeCtrlEx::SetItemColor(it, color);
}

void CKvrEditorTreeCtrl::ExpandItem(HSTRUCTITEM item)
{
    if (HTREEITEM it = TreeItem(item))
        Expand(it, TVE_EXPAND);
}

bool CKvrEditorTreeCtrl::IsItemSelected(HSTRUCTITEM item) const
{
    HTREEITEM it = TreeItem(item);
    return it && CEditTreeCtrlEx::IsItemSelected(it);
}

std::vector<HSTRUCTITEM> CKvrEditorTreeCtrl::GetSelectedItems() const
{
    std::vector<HSTRUCTITEM> items;
    for (HTREEITEM it = GetFirstSelectedItem(); it; it = GetNextSelectedItem(it))
        items.push_back(Handle(it));
    return items;
}

void CKvrEditorTreeCtrl::DeleteAllItems()
{
    const bool before = m_bProgramDelete;
    m_bProgramDelete = true;
    CTreeCtrlEx::DeleteAllItems();
    m_bProgramDelete = before;
}

// ---- the form structure tree

bool CKvrEditorTreeCtrl::CanDeleteItem(HTREEITEM item)
{
    if (!item)
        return false;
    if (!GetItemData(item))
        return true;
    // A control of the shown page: only a group. An item whose control is not on the shown page
    // (left behind) may go as well; its control is not touched.
    CVyxCtrl* control = PageControlOf(item);
    return !control || control->m_nType == kVyxGroup;
}

bool CKvrEditorTreeCtrl::DoRefresh(HTREEITEM item)
{
    (void)item;
    CKvrEditorPageDlg* window = ActivePageWindow();
    if (!window)
        return false;
    window->ReloadNodeStruct();
    return true;
}

void CKvrEditorTreeCtrl::DeselectAll(HTREEITEM except)
{
    if (GetSelectedCount() == 0)
        return;
    CEditTreeCtrlEx::DeselectAll(except);
    if (CKvrEditorPageDlg* window = ActivePageWindow()) {
        if (!except)
            window->Tracker().ClearSelection(true);
        window->SetCurrentPageModified(true);
    }
}

void CKvrEditorTreeCtrl::EndDragging()
{
    if (!IsDragging())
        return;
    const HSTRUCTITEM target = Handle(GetDragData()->GetDropTarget());
    CEditTreeCtrlEx::EndDragging();
    CKvrEditorPageDlg* window = ActivePageWindow();
    if (!window)
        return;
    window->SaveNodeStruct(false);
    window->SetCurrentPageModified(true);
    DeselectAll(nullptr);
    // The target may have gone with the drop (checked, never followed blindly).
    if (HTREEITEM it = TreeItem(target))
        SelectItemEx(it);
}

void CKvrEditorTreeCtrl::DropItem(HTREEITEM item, HTREEITEM target, int dropPosition, bool copy)
{
    CEditTreeCtrlEx::DropItem(item, target, dropPosition, copy);
    // The page's structure is rebuilt from the tree below, in designer mode only: outside it the
    // parent links set here would stay half made.
    CKvrEditorPageDlg* window = ActivePageWindow();
    if (!window || !g_bDesignerMode)
        return;
    // Each moved control records its item and the control of its parent item (null at the top).
    for (HTREEITEM top : GetSelectedTopItems()) {
        if (!TreeItem(Handle(top)))
            continue;
        for (HTREEITEM each : KvrTreeSubtree(top)) {
            CVyxCtrl* control = PageControlOf(each);
            if (!control)
                continue;
            control->m_hTreeItem = Handle(each);
            HTREEITEM parentItem = CTreeCtrlEx::GetParentItem(each);
            CVyxCtrl* parentControl = parentItem ? PageControlOf(parentItem) : nullptr;
            if (parentControl != control)
                control->m_pParent = parentControl;
        }
    }
    window->SaveNodeStruct(false);
    window->SetCurrentPageModified(true);
}

bool CKvrEditorTreeCtrl::DoDeleteItem(HTREEITEM item)
{
    CTraceScope scope(u"CKvrEditorTreeCtrl::DoDeleteItem");
    // Group controls are deleted from the page: never outside designer mode, where the page holds
    // the user's values.
    CKvrEditorPageDlg* window = ActivePageWindow();
    if (!window || !g_bDesignerMode)
        return false;
    const std::vector<HTREEITEM> tops = GetSelectedTopItems();
    if (tops.empty())
        return false;
    // All or nothing: a refusal met half-way would leave the controls of the items already
    // deleted out of the tree, and the next save would drop them from the page's structure.
    for (HTREEITEM top : tops)
        if (!CanDeleteItem(top))
            return false;
    window->SaveNodeStruct(false);
    window->Tracker().ClearSelection(true);
    // The controls below the items that go, in display order (a group's members follow it),
    // each once; groups by id (deleted from the page), the others to come back at the top.
    std::vector<std::uint16_t> groupIds;
    std::vector<CVyxCtrl*> members;
    QSet<const CVyxCtrl*> seen;
    for (HTREEITEM top : tops)
        for (HTREEITEM each : KvrTreeSubtree(TreeItem(Handle(top)))) {
            CVyxCtrl* control = PageControlOf(each);
            if (!control || seen.contains(control))
                continue;
            seen.insert(control);
            if (control->m_nType == kVyxGroup)
                groupIds.push_back(control->GetId());
            else
                members.push_back(control);
        }
    SetRedraw(false);
    const bool deleted = CEditTreeCtrlEx::DoDeleteItem(item);
    if (deleted) {
        for (CVyxCtrl* control : members)
            control->m_hTreeItem = 0;
        for (std::uint16_t id : groupIds)
            window->DeleteControl(id, false);
        // The members left on the page come back as the last top-level items.
        CDocPageSettings* page = window->GetCurrentPage();
        for (CVyxCtrl* control : members)
            if (page && std::find(page->m_Controls.begin(), page->m_Controls.end(), control) != page->m_Controls.end())
                control->InsertTreeItem(this, 0, 0);
        window->SaveNodeStruct(false);
    }
    SetRedraw(true);
    if (!deleted)
        return false;
    window->repaint();
    window->SetCurrentPageModified(true);
    return true;
}

void CKvrEditorTreeCtrl::SelectNothing()
{
    // The page asked for it: no report back to the page (it is filling its grids).
    const bool before = m_bProgramDelete;
    m_bProgramDelete = true;
    DeselectAll(nullptr);
    setCurrentItem(nullptr);
    m_bProgramDelete = before;
}

void CKvrEditorTreeCtrl::OnSelChanged(HTREEITEM oldItem, HTREEITEM newItem, int action)
{
    CEditTreeCtrlEx::OnSelChanged(oldItem, newItem, action);
    if (m_bProgramDelete)
        return;
    if (CKvrEditorPageDlg* window = ActivePageWindow())
        window->OnStructureTreeSelChanged(Handle(newItem), Handle(oldItem));
}
