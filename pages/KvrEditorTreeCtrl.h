#pragma once

// CKvrEditorTreeCtrl: the form designer's structure tree ("XML struktúra" on the properties
// pane): the controls of the shown designer page as a tree, group controls with the controls
// inside them. Each item carries its control (or nothing, for an item the user added). Dragging
// items regroups the controls, deleting a group item dissolves the group, refreshing reads the
// page's saved structure again; every change and every selection change goes to the page window
// of the active form view. It is the designer services' structure tree (IStructureTree), whose
// item handles are checked against the tree's live items before use.

#include "pages/IStructureTree.h"
#include "widgets/CEditTreeCtrlEx.h"

#include <QSet>

#include <functional>
#include <vector>

class CKvrEditorPageDlg;
class CVyxCtrl;

class CKvrEditorTreeCtrl : public CEditTreeCtrlEx, public IStructureTree
{
    Q_OBJECT

public:
    explicit CKvrEditorTreeCtrl(QWidget* parent = nullptr);
    ~CKvrEditorTreeCtrl() override;

    // The page window of the active form view; null (or no finder): the page steps are skipped.
    void SetActivePageFinder(std::function<CKvrEditorPageDlg*()> finder) { m_pageFinder = std::move(finder); }
    CKvrEditorPageDlg* ActivePageWindow() const;

    // The handle of an item and back; TreeItem answers null for a handle that is no live item
    // of this tree (a deleted item, another tree's, 0).
    static HSTRUCTITEM Handle(HTREEITEM item) { return reinterpret_cast<HSTRUCTITEM>(item); }
    HTREEITEM TreeItem(HSTRUCTITEM handle) const;
    // The control the item carries when it is one of the active page window's page controls;
    // null otherwise (no control, a control of another page, a stale one).
    CVyxCtrl* PageControlOf(HTREEITEM item) const;

    // ---- IStructureTree (the tree's own item calls stay reachable with HTREEITEM)
    using CTreeCtrlEx::DeleteItem;
    void SetItemImage(HSTRUCTITEM item, int image, int selectedImage) override;
    int GetItemImage(HSTRUCTITEM item) const override;
    HSTRUCTITEM GetParentItem(HSTRUCTITEM item) const override;
    HSTRUCTITEM GetChildItem(HSTRUCTITEM item) const override;
    HSTRUCTITEM GetNextSiblingItem(HSTRUCTITEM item) const override;
    CKvrNode* GetItemNode(HSTRUCTITEM item) const override;
    HSTRUCTITEM InsertItem(const QString& text, HSTRUCTITEM parent, HSTRUCTITEM insertAfter,
                           CKvrNode* node) override;
    void SetItemText(HSTRUCTITEM item, const QString& text) override;
    void DeleteItem(HSTRUCTITEM item) override;
    void SetItemNode(HSTRUCTITEM item, CKvrNode* node) override;
    void SetItemBold(HSTRUCTITEM item, bool bold) override;
    void SetItemColor(HSTRUCTITEM item, std::uint32_t color) override;
    void ExpandItem(HSTRUCTITEM item) override;
    bool IsItemSelected(HSTRUCTITEM item) const override;
    std::vector<HSTRUCTITEM> GetSelectedItems() const override;
    void SelectNothing() override;
    void DeleteAllItems() override;

    // ---- the form structure tree's hooks and actions
    // Only an item without a control, or with a group control, may be deleted.
    bool CanDeleteItem(HTREEITEM item) override;
    // "Refresh struct": the page window rereads the page's structure; false without one.
    bool DoRefresh(HTREEITEM item) override;
    // As the base; then (with a page window) the page's selection is cleared when nothing is
    // kept, and the page is marked modified. Nothing when no item is selected.
    void DeselectAll(HTREEITEM except = nullptr) override;
    // The drag ends; the page takes the new structure and the drop target becomes the selection.
    void EndDragging() override;
    // The top selected items are dropped; each moved control records its item and the control of
    // its parent item; the page takes the new structure.
    void DropItem(HTREEITEM item, HTREEITEM target, int dropPosition, bool copy) override;
    // The top selected items are deleted: group controls below them are deleted from the page,
    // every other control below them comes back as a top-level item. False without a page window.
    bool DoDeleteItem(HTREEITEM item) override;

protected:
    // Every selection change also goes to the active page window.
    void OnSelChanged(HTREEITEM oldItem, HTREEITEM newItem, int action) override;

private:
    // The live items: kept up to date from the model's insertions and removals.
    void AddLiveSubtree(HTREEITEM item);
    void RemoveLiveSubtree(HTREEITEM item);
    void RebuildLiveItems() const;

    std::function<CKvrEditorPageDlg*()> m_pageFinder;
    // Set while the program deletes items: the caret moving off a deleted item is no choice of
    // the user's and selects nothing on the page.
    bool m_bProgramDelete = false;
    mutable QSet<const QTreeWidgetItem*> m_liveItems;
    mutable bool m_bLiveDirty = true;
};
