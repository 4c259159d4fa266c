#pragma once

// The editable tree with multiple selection: Ctrl-click and Shift-click, a rubber band drawn in
// the empty part of the tree (CEditTreeTracker), "Select All" and "Select None" (commands 34555
// and 34556, Ctrl+A), dragging and dropping every selected item at once with a drag image that
// lists them (CDragDataEx), and deleting them together. Every change of an item's selected
// state goes through OnSelChanged (oldItem null, action TVC_UNKNOWN), whose base emits
// selChanged, so that the owner and derived trees can follow the selection. Collapsing an item
// drops its hidden descendants from the selection.

#include "widgets/CEditTreeCtrl.h"

#include <QRect>

#include <vector>

class CEditTreeCtrlEx;

// Commands of the context menu added with multiple selection.
inline constexpr int kTreeCmdSelectAll = 34555;
inline constexpr int kTreeCmdSelectNone = 34556;

// The rubber band of the tree: its tree is set only while a band is being drawn.
class CEditTreeTracker
{
public:
    virtual ~CEditTreeTracker() = default;
    // Called with the band's previous rectangle at each change and with the last one at the
    // release: items whose label has a corner inside the rectangle (and inside the client area)
    // are selected, the other items there deselected.
    virtual void OnChangedRect(const QRect& rect);

    CEditTreeCtrlEx* m_pTree = nullptr;
    QPoint m_origin;
    QRect m_rect; // the band now (normalised), in viewport coordinates
};

class CEditTreeCtrlEx : public CEditTreeCtrl
{
    Q_OBJECT

public:
    // Multiple selection is on; Ctrl+A selects all.
    explicit CEditTreeCtrlEx(QWidget* parent = nullptr);
    ~CEditTreeCtrlEx() override;

    // Deselects every selected item but except (null: all); except stays selected.
    virtual void DeselectAll(HTREEITEM except = nullptr);
    // Selects every visible item; true.
    virtual bool SelectAll();

    // Selects or deselects one item, with a notification; nothing for null.
    void SelectItemEx(HTREEITEM item);
    void DeselectItem(HTREEITEM item);
    // Selects from, to and every visible item between them; others keep their state.
    void SelectRange(HTREEITEM from, HTREEITEM to);
    // Deselects the selected items of firstItem's level and every level below it.
    void DeselectSubtree(HTREEITEM firstItem);
    // Over the visible items in display order, those selected.
    int GetSelectedCount() const;
    HTREEITEM GetFirstSelectedItem() const;        // null when none
    HTREEITEM GetNextSelectedItem(HTREEITEM item) const; // null after the last
    bool IsItemSelected(HTREEITEM item) const { return GetItemState(item, TVIS_SELECTED) != 0; }
    // The selected items in display order, without items that lie inside a listed one (the
    // selection is re-announced first).
    std::vector<HTREEITEM> GetSelectedTopItems();
    void InvalidateSelected();
    // The drag image listing the selected items (icon and text per row); null without any.
    QPixmap CreateDragImageEx() const;
    // Starts the rubber band at the point (viewport coordinates).
    bool TrackBand(const QPoint& point);
    bool IsTrackingBand() const { return m_tracker.m_pTree != nullptr; }
    const CEditTreeTracker& Tracker() const { return m_tracker; }

    void SetMultipleSelection(bool on) { m_bMultiSel = on; }
    bool IsMultipleSelection() const { return m_bMultiSel; }

    // Replaced permission hooks and operations.
    // A new item becomes the only selected item (derived trees call this base).
    void OnItemInserted(HTREEITEM item) override;
    bool CanEditLabel(HTREEITEM item) override;   // at most one item selected
    bool CanInsertItem(HTREEITEM parent) override; // fewer than two items selected
    bool CanDropItem(HTREEITEM dragged, HTREEITEM target, int dropPosition) override;
    void AddCustomMenuItems(QMenu* menu) override;
    void StartDragging() override;
    void EndDragging() override;
    // Drops every top selected item (the item argument is ignored).
    void DropItem(HTREEITEM item, HTREEITEM target, int dropPosition, bool copy) override;
    // Deletes every top selected item (the item argument is ignored); false at the first refusal.
    bool DoDeleteItem(HTREEITEM item) override;
    CDragData* CreateDragData(HTREEITEM item, bool rightDrag) override;
    bool OnCommand(int command) override;
    bool GetItemPaintLook(HTREEITEM item, QColor& text, QColor& back, QFont& font) const override;

protected:
    bool OnSelChanging(HTREEITEM oldItem, HTREEITEM newItem, int action) override;
    void OnSelChanged(HTREEITEM oldItem, HTREEITEM newItem, int action) override;
    void OnItemExpanded(HTREEITEM item, bool expanded) override;
    bool OnClick(const QPoint& point, Qt::KeyboardModifiers modifiers) override;
    void OnDeletingItem(HTREEITEM item) override;

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    friend class CDragDataEx;
    void AddToSet(HTREEITEM item);
    void RemoveFromSet(HTREEITEM item);
    void EndBand(const QPoint& point);

    bool m_bOldItemSelected = false;
    CEditTreeTracker m_tracker;
    bool m_bMultiSel = true;
    std::vector<HTREEITEM> m_selected; // the selected set, in the order items entered it
    std::vector<HTREEITEM> m_bandSaved; // the selection before the band
};

// The drag data of the multi-select tree: its image lists every selected item.
class CDragDataEx : public CDragData
{
public:
    CDragDataEx(CEditTreeCtrlEx* tree, HTREEITEM item, bool rightDrag);
    void CreateDragImage() override;
};
