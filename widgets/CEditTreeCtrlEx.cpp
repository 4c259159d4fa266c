/*
 * Adds multiple selection to the editable tree: Ctrl and Shift picking, a rubber band, and
 * dragging, dropping or deleting the whole selection at once. Selection lives in two places, the
 * TVIS_SELECTED state of the items and the list m_selected; SelectItemEx and DeselectItem change
 * both and announce the change through OnSelChanged. A caret change passes OnSelChanging first,
 * which notes in m_bOldItemSelected whether the old caret item was selected, and then
 * OnSelChanged, which uses that note to select it again. A band runs from TrackBand through
 * OnChangedRect to EndBand. Drop and delete work on GetSelectedTopItems, so a subtree is handled
 * once, through its topmost selected item.
 */
#include "widgets/CEditTreeCtrlEx.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <unordered_set>

// ---------------------------------------------------------------------------------------------
// CEditTreeTracker

void CEditTreeTracker::OnChangedRect(const QRect& rect)
{
    // The tree pointer is set by TrackBand and cleared by EndBand, so outside a band this call
    // does nothing.
    CEditTreeCtrlEx* tree = m_pTree;
    if (!tree)
        return;
    const QRect band = rect.normalized();
    const QRect client = tree->viewport()->rect();
    tree->SetRedraw(false);
    // Starts at the first item in the window, not at the root, so items scrolled out above keep
    // their state.
    for (HTREEITEM item = tree->GetFirstVisibleItem(); item; item = tree->GetNextVisibleItem(item)) {
        const QRect label = tree->GetItemRect(item, true);
        if (label.isEmpty())
            continue;
        // Rows run from top to bottom, so the first label below the viewport ends the walk.
        if (label.top() > client.bottom())
            break;
        // Only two corners decide. A label from (40,20) to (139,35) is hit by a band that covers
        // (40,20) or (139,35); a band from (60,10) to (120,50) crosses its middle, holds neither
        // corner and does not select it.
        const QPoint corners[] = {label.topLeft(), label.bottomRight()};
        bool inClient = false, inBand = false;
        for (const QPoint& corner : corners)
            if (client.contains(corner)) {
                inClient = true;
                inBand = inBand || band.contains(corner);
            }
        // With neither corner in the viewport the band cannot judge the label, so the item keeps
        // its state.
        if (!inClient)
            continue;
        // Only real changes are announced: the band reports every mouse move.
        if (inBand && !tree->IsItemSelected(item))
            tree->SelectItemEx(item);
        else if (!inBand && tree->IsItemSelected(item))
            tree->DeselectItem(item);
    }
    // The loop has no early return, so redrawing is switched on again whichever way it ends.
    tree->SetRedraw(true);
}

// ---------------------------------------------------------------------------------------------
// CDragDataEx

CDragDataEx::CDragDataEx(CEditTreeCtrlEx* tree, HTREEITEM item, bool rightDrag) : CDragData(tree, item, rightDrag) {}

void CDragDataEx::CreateDragImage()
{
    // The downcast holds because the constructor takes a CEditTreeCtrlEx and passes it to the base
    // class. The picture shows all selected items, not just the one the drag began on.
    m_dragImage = static_cast<CEditTreeCtrlEx*>(m_pTree)->CreateDragImageEx();
    m_pTree->viewport()->update();
}

// ---------------------------------------------------------------------------------------------
// CEditTreeCtrlEx

CEditTreeCtrlEx::CEditTreeCtrlEx(QWidget* parent) : CEditTreeCtrl(parent)
{
    // Ctrl+A without Shift. The handler ignores the caret item it is given.
    SetKeyHandler(Qt::Key_A, true, false, [this](HTREEITEM) { return SelectAll(); });
}

CEditTreeCtrlEx::~CEditTreeCtrlEx() = default;

// Keeps the list free of null and of duplicates, so callers may add an item that is already a
// member. The order is the order of joining, not the order on screen.
void CEditTreeCtrlEx::AddToSet(HTREEITEM item)
{
    if (item && std::find(m_selected.begin(), m_selected.end(), item) == m_selected.end())
        m_selected.push_back(item);
}

void CEditTreeCtrlEx::RemoveFromSet(HTREEITEM item)
{
    m_selected.erase(std::remove(m_selected.begin(), m_selected.end(), item), m_selected.end());
}

// Sets the state before the notification, because OnSelChanged reads it to decide between AddToSet
// and RemoveFromSet. The null old item and TVC_UNKNOWN match none of the branches there that
// select further items, which is what stops the two methods from calling each other endlessly.
void CEditTreeCtrlEx::SelectItemEx(HTREEITEM item)
{
    if (!item)
        return;
    SetItemState(item, TVIS_SELECTED, TVIS_SELECTED);
    OnSelChanged(nullptr, item, TVC_UNKNOWN);
    AddToSet(item);
}

void CEditTreeCtrlEx::DeselectItem(HTREEITEM item)
{
    if (!item)
        return;
    SetItemState(item, 0, TVIS_SELECTED);
    OnSelChanged(nullptr, item, TVC_UNKNOWN);
    RemoveFromSet(item);
}

// Empties the list from the front instead of iterating, since DeselectItem changes m_selected
// through OnSelChanged and would invalidate an iterator. Taking the entry out first guarantees
// that the loop ends. The excepted item keeps whatever state it has and is a member afterwards,
// even if it was not one before.
void CEditTreeCtrlEx::DeselectAll(HTREEITEM except)
{
    while (!m_selected.empty()) {
        HTREEITEM item = m_selected.front();
        m_selected.erase(m_selected.begin());
        if (item != except)
            DeselectItem(item);
    }
    if (except)
        AddToSet(except);
}

bool CEditTreeCtrlEx::SelectAll()
{
    for (HTREEITEM item = GetRootItem(); item; item = GetNextVisibleItem(item))
        SelectItemEx(item);
    return true;
}

// Selects both ends and what lies between them in display order; items selected elsewhere stay
// selected. Without a start, or with equal ends, only the target is selected.
void CEditTreeCtrlEx::SelectRange(HTREEITEM from, HTREEITEM to)
{
    if (!to)
        return;
    if (!from || from == to) {
        SelectItemEx(to);
        return;
    }
    bool inside = false;
    for (HTREEITEM item = GetRootItem(); item; item = GetNextVisibleItem(item)) {
        // Each end flips the flag, so the direction does not matter: from item 4 to item 2, the
        // walk meets 2 (on), selects 3, then meets 4 (off). Equal ends would flip it only once and
        // select to the end of the tree, which is why they are handled above.
        if (item == from || item == to) {
            inside = !inside;
            SelectItemEx(item);
        } else if (inside) {
            SelectItemEx(item);
        }
    }
}

// Covers the given item, its following siblings and everything below them. It follows child links
// instead of the visible-item walk, so it also reaches items under a collapsed parent. The stack
// holds the first item of each level still to be visited.
void CEditTreeCtrlEx::DeselectSubtree(HTREEITEM firstItem)
{
    std::vector<HTREEITEM> stack;
    if (firstItem)
        stack.push_back(firstItem);
    while (!stack.empty()) {
        HTREEITEM level = stack.back();
        stack.pop_back();
        for (HTREEITEM item = level; item; item = GetNextSiblingItem(item)) {
            if (IsItemSelected(item))
                DeselectItem(item);
            if (item->childCount() > 0)
                stack.push_back(item->child(0));
        }
    }
}

// Counts item states along the visible-item walk rather than taking the size of m_selected, so the
// cost grows with the number of items walked.
int CEditTreeCtrlEx::GetSelectedCount() const
{
    int count = 0;
    for (HTREEITEM item = GetRootItem(); item; item = GetNextVisibleItem(item))
        if (IsItemSelected(item))
            ++count;
    return count;
}

HTREEITEM CEditTreeCtrlEx::GetFirstSelectedItem() const
{
    for (HTREEITEM item = GetRootItem(); item; item = GetNextVisibleItem(item))
        if (IsItemSelected(item))
            return item;
    return nullptr;
}

HTREEITEM CEditTreeCtrlEx::GetNextSelectedItem(HTREEITEM item) const
{
    for (HTREEITEM next = GetNextVisibleItem(item); next; next = GetNextVisibleItem(next))
        if (IsItemSelected(next))
            return next;
    return nullptr;
}

// Returns the selected items in display order, leaving out those with a selected item above them.
std::vector<HTREEITEM> CEditTreeCtrlEx::GetSelectedTopItems()
{
    // The set is announced again (state and notifications); members the caret left are skipped.
    const std::vector<HTREEITEM> members = m_selected;
    // Runs over a copy because SelectItemEx notifies, and m_selected may change during that.
    for (HTREEITEM item : members)
        if (IsItemSelected(item))
            SelectItemEx(item);
    std::vector<HTREEITEM> tops;
    std::unordered_set<HTREEITEM> listed;
    for (HTREEITEM item = GetFirstSelectedItem(); item; item = GetNextSelectedItem(item)) {
        bool inside = false;
        // A parent comes before its children in the walk, so a selected ancestor is already
        // listed. With A and its grandchild C selected, A is listed first; C climbs through its
        // parent to A and is left out.
        for (HTREEITEM up = item->parent(); up && !inside; up = up->parent())
            inside = listed.count(up) != 0;
        if (!inside) {
            tops.push_back(item);
            listed.insert(item);
        }
    }
    return tops;
}

void CEditTreeCtrlEx::InvalidateSelected()
{
    for (HTREEITEM item = GetFirstSelectedItem(); item; item = GetNextSelectedItem(item))
        viewport()->update(GetItemRect(item, true));
}

// Draws one row per selected item, icon and text, on a transparent background. Without a selection
// the result is a null pixmap.
QPixmap CEditTreeCtrlEx::CreateDragImageEx() const
{
    std::vector<HTREEITEM> items;
    for (HTREEITEM item = GetFirstSelectedItem(); item; item = GetNextSelectedItem(item))
        items.push_back(item);
    if (items.empty())
        return {};
    const QFontMetrics fm(font());
    // 16 pixels of icon plus a gap of 4; without an image list the text starts at the left edge.
    const int iconWidth = GetImageList().isEmpty() ? 0 : 16 + 4;
    int width = 0;
    for (HTREEITEM item : items)
        width = std::max(width, fm.horizontalAdvance(GetItemText(item)) + iconWidth);
    // Rows are as high as the taller of font and icon, plus 2 pixels of spacing: a font height of
    // 14 with icons gives h = 16, so three items need 3 * 18 = 54 pixels.
    const int h = std::max(fm.height(), iconWidth ? 16 : 0);
    QPixmap image(width + 2, (h + 2) * int(items.size()));
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(font());
    p.setPen(Qt::black);
    int y = 1;
    for (HTREEITEM item : items) {
        int icon = -1, selIcon = -1;
        GetItemImage(item, icon, selIcon);
        if (iconWidth && icon >= 0 && icon < GetImageList().size())
            p.drawPixmap(QRect(3, y + (h - 16) / 2, 16, 16), GetImageList()[icon]);
        p.drawText(QRect(1 + iconWidth, y, width, h), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   GetItemText(item));
        y += h + 2;
    }
    // The painter must be finished before setMask, which may not be used on a pixmap that is being
    // painted on. The mask makes every pure white pixel transparent, including those inside icons.
    p.end();
    image.setMask(image.createMaskFromColor(Qt::white));
    return image;
}

// Starts a band at the point with nothing selected. The former selection is kept in m_bandSaved,
// so that EndBand can bring it back if the gesture turns out to be a mere click.
bool CEditTreeCtrlEx::TrackBand(const QPoint& point)
{
    m_tracker.m_pTree = this;
    m_bandSaved.clear();
    for (HTREEITEM item = GetFirstSelectedItem(); item; item = GetNextSelectedItem(item))
        m_bandSaved.push_back(item);
    for (HTREEITEM item : m_bandSaved)
        DeselectItem(item);
    m_tracker.m_origin = point;
    m_tracker.m_rect = QRect(point, QSize(0, 0));
    viewport()->update();
    return true;
}

void CEditTreeCtrlEx::EndBand(const QPoint& point)
{
    // A QRect made from two points includes both, so a straight horizontal move from (10,10) to
    // (30,10) gives width 21 and height 1. The height test then treats it as a click although the
    // distance is 20.
    const QRect last = QRect(m_tracker.m_origin, point).normalized();
    if ((point - m_tracker.m_origin).manhattanLength() < QApplication::startDragDistance() || last.width() <= 1 ||
        last.height() <= 1) {
        // A click without a band: the selection stays as it was.
        DeselectAll(nullptr);
        // Works on a copy, since SelectItemEx notifies and OnDeletingItem may remove entries from
        // m_bandSaved.
        const std::vector<HTREEITEM> saved = m_bandSaved;
        for (HTREEITEM item : saved)
            SelectItemEx(item);
    } else {
        m_tracker.m_rect = last;
        m_tracker.OnChangedRect(last);
    }
    m_tracker.m_pTree = nullptr;
    m_tracker.m_rect = QRect();
    m_bandSaved.clear();
    viewport()->update();
}

void CEditTreeCtrlEx::OnItemInserted(HTREEITEM item)
{
    // A new item is the one selection, so that its label can be typed at once.
    DeselectAll(item);
    CEditTreeCtrl::OnItemInserted(item);
}

// Naming needs a single item; an empty selection passes too. OnItemInserted reduces the selection
// to the new item, so this test does not block naming it.
bool CEditTreeCtrlEx::CanEditLabel(HTREEITEM item)
{
    return GetSelectedCount() <= 1 && CEditTreeCtrl::CanEditLabel(item);
}

bool CEditTreeCtrlEx::CanInsertItem(HTREEITEM parent)
{
    return GetSelectedCount() < 2 && CEditTreeCtrl::CanInsertItem(parent);
}

// Refuses a target that is selected or lies below a selected item, because the whole selection is
// being dragged and would land inside itself. A null target skips the climb and goes straight to
// the base rule.
bool CEditTreeCtrlEx::CanDropItem(HTREEITEM dragged, HTREEITEM target, int dropPosition)
{
    for (HTREEITEM up = target; up; up = up->parent())
        if (IsItemSelected(up))
            return false;
    return CEditTreeCtrl::CanDropItem(dragged, target, dropPosition);
}

// The actions carry their command number as data, and OnCommand of this class answers both numbers
// before the base class sees them.
void CEditTreeCtrlEx::AddCustomMenuItems(QMenu* menu)
{
    if (m_bMultiSel) {
        if (!menu->isEmpty())
            menu->addSeparator();
        QAction* all = menu->addAction(QStringLiteral("Select All"));
        all->setData(kTreeCmdSelectAll);
        all->setObjectName(QStringLiteral("treeCmd_%1").arg(kTreeCmdSelectAll));
        QAction* none = menu->addAction(QStringLiteral("Select None"));
        none->setData(kTreeCmdSelectNone);
        none->setObjectName(QStringLiteral("treeCmd_%1").arg(kTreeCmdSelectNone));
    }
    CEditTreeCtrl::AddCustomMenuItems(menu);
}

bool CEditTreeCtrlEx::OnCommand(int command)
{
    if (command == kTreeCmdSelectAll)
        return SelectAll();
    if (command == kTreeCmdSelectNone) {
        DeselectAll(nullptr);
        return true;
    }
    return CEditTreeCtrl::OnCommand(command);
}

void CEditTreeCtrlEx::StartDragging()
{
    CEditTreeCtrl::StartDragging();
    InvalidateSelected();
    viewport()->update();
}

void CEditTreeCtrlEx::EndDragging()
{
    CEditTreeCtrl::EndDragging();
    InvalidateSelected();
    viewport()->update();
}

// Ignores the item passed in and drops the selection. For A and B dropped after T, the reversed
// order places B first (T, B) and then A (T, A, B). The other positions need no reversal: each
// item lands directly before the target or as its last child, behind the one dropped earlier.
void CEditTreeCtrlEx::DropItem(HTREEITEM, HTREEITEM target, int dropPosition, bool copy)
{
    std::vector<HTREEITEM> tops = GetSelectedTopItems();
    // Each item dropped after the same target lands right after it: going backwards keeps the
    // items in their order.
    if (target && dropPosition == kTreeDropAfter)
        std::reverse(tops.begin(), tops.end());
    SetRedraw(false);
    for (HTREEITEM item : tops)
        CEditTreeCtrl::DropItem(item, target, dropPosition, copy);
    SetRedraw(true);
}

// Deletes the selection, not the item passed in. Taking only topmost items matters here: a
// selected descendant goes with its ancestor, and its pointer would be stale by its turn. The
// first refusal ends the loop with false, and items deleted before it stay deleted.
bool CEditTreeCtrlEx::DoDeleteItem(HTREEITEM)
{
    const std::vector<HTREEITEM> tops = GetSelectedTopItems();
    if (tops.empty())
        return false;
    for (HTREEITEM item : tops)
        if (!CEditTreeCtrl::DoDeleteItem(item))
            return false;
    return true;
}

CDragData* CEditTreeCtrlEx::CreateDragData(HTREEITEM item, bool rightDrag)
{
    return new CDragDataEx(this, item, rightDrag);
}

bool CEditTreeCtrlEx::GetItemPaintLook(HTREEITEM item, QColor& text, QColor& back, QFont& font) const
{
    // The base class fills in the look first; the override below replaces only the two colours and
    // leaves the font as the base set it.
    const bool own = CEditTreeCtrl::GetItemPaintLook(item, text, back, font);
    // While a drop target is highlighted, the dragged (selected) items step back.
    if (IsDragging() && GetDropHilightItem() && item != GetDropHilightItem() && IsItemSelected(item)) {
        back = palette().color(QPalette::Button);
        text = palette().color(QPalette::ButtonText);
        return true;
    }
    return own;
}

// Runs before the caret moves; returning false keeps the caret where it is. In single mode it
// merely clears everything but the new item.
bool CEditTreeCtrlEx::OnSelChanging(HTREEITEM oldItem, HTREEITEM newItem, int action)
{
    if (!m_bMultiSel) {
        DeselectAll(newItem);
        return CEditTreeCtrl::OnSelChanging(oldItem, newItem, action);
    }
    const bool ctrl = (KeyModifiers() & Qt::ControlModifier) != 0;
    const bool shift = (KeyModifiers() & Qt::ShiftModifier) != 0;
    m_bOldItemSelected = oldItem && IsItemSelected(oldItem);
    if (action == TVC_BYMOUSE && ctrl) {
        if (newItem && IsItemSelected(newItem)) {
            // Ctrl-click on a selected item takes it out of the selection; the caret stays.
            DeselectItem(newItem);
            viewport()->update();
            return false;
        }
    } else if (action == TVC_BYKEYBOARD && shift) {
        // Moving back over a selected item shrinks the range. After Shift+Down from item 1 to 3,
        // Shift+Up reaches item 2, which is already selected, so item 3 is not selected again and
        // items 1 and 2 remain.
        if (newItem && IsItemSelected(newItem))
            m_bOldItemSelected = false;
    } else if (action == TVC_UNKNOWN && IsDragging() && newItem && !IsItemSelected(newItem)) {
        // A drag that begins on an unselected item makes it the selection, or adds it when Ctrl is
        // held. Clearing the flag keeps OnSelChanged from selecting the old caret item again.
        if (!ctrl) {
            DeselectAll(newItem);
            m_bOldItemSelected = false;
        }
        SelectItemEx(newItem);
        // The drag image shows the selected items, so it has to be made again after the selection
        // changed.
        if (CDragData* drag = GetDragData()) {
            drag->DeleteDragImage();
            drag->CreateDragImage();
        }
    }
    return CEditTreeCtrl::OnSelChanging(oldItem, newItem, action);
}

void CEditTreeCtrlEx::OnSelChanged(HTREEITEM oldItem, HTREEITEM newItem, int action)
{
    // The caret's own selected state is part of the set.
    if (newItem) {
        if (IsItemSelected(newItem))
            AddToSet(newItem);
        else
            RemoveFromSet(newItem);
    }
    // In single mode only the membership update above applies.
    if (m_bMultiSel) {
        const bool ctrl = (KeyModifiers() & Qt::ControlModifier) != 0;
        const bool shift = (KeyModifiers() & Qt::ShiftModifier) != 0;
        if ((ctrl && action == TVC_BYMOUSE) || (shift && action == TVC_BYKEYBOARD)) {
            // Adds to the selection instead of replacing it: the old caret item is selected again
            // if OnSelChanging found it selected.
            if (oldItem && m_bOldItemSelected)
                SelectItemEx(oldItem);
        } else if (shift && action == TVC_BYMOUSE) {
            SelectRange(oldItem, newItem);
        } else if (action == TVC_BYMOUSE || action == TVC_BYKEYBOARD) {
            // This clears the new item's state as well, so it must be selected afterwards, not
            // before.
            DeselectAll(nullptr);
            SelectItemEx(newItem);
        } else if (oldItem && m_bOldItemSelected) {
            // The flag is used up here, so a later change by code does not select an old item on
            // the strength of an earlier note.
            m_bOldItemSelected = false;
            SelectItemEx(oldItem);
        }
    }
    CEditTreeCtrl::OnSelChanged(oldItem, newItem, action);
}

// Collapsing would leave selected items that the visible-item walks no longer reach, so they are
// deselected. The collapsed item itself keeps its state, since the subtree walk starts at its
// first child.
void CEditTreeCtrlEx::OnItemExpanded(HTREEITEM item, bool expanded)
{
    if (m_bMultiSel && !expanded && item && item->childCount() > 0)
        DeselectSubtree(item->child(0));
    CEditTreeCtrl::OnItemExpanded(item, expanded);
}

bool CEditTreeCtrlEx::OnClick(const QPoint& point, Qt::KeyboardModifiers modifiers)
{
    if (m_bMultiSel) {
        unsigned flags = 0;
        HTREEITEM item = HitTest(point, &flags);
        // OnSelChanging and OnSelChanged deal with a caret that moves; a click on the label of the
        // current caret item is settled here. Ctrl toggles it, and a plain click reduces a larger
        // selection to it.
        const bool onCaretLabel = item && item == GetSelectedItem() && (flags & TVHT_ONITEMLABEL);
        if (onCaretLabel && (modifiers & Qt::ControlModifier)) {
            if (IsItemSelected(item))
                DeselectItem(item);
            else
                SelectItemEx(item);
            viewport()->update();
            return true;
        }
        if (onCaretLabel && !(modifiers & (Qt::ControlModifier | Qt::ShiftModifier)) && GetSelectedCount() > 1) {
            DeselectAll(item);
            viewport()->update();
            return true;
        }
    }
    return CEditTreeCtrl::OnClick(point, modifiers);
}

// Removes the item from both lists that hold item pointers, so that neither DeselectAll nor
// EndBand touches it after it is gone.
void CEditTreeCtrlEx::OnDeletingItem(HTREEITEM item)
{
    RemoveFromSet(item);
    m_bandSaved.erase(std::remove(m_bandSaved.begin(), m_bandSaved.end(), item), m_bandSaved.end());
    CEditTreeCtrl::OnDeletingItem(item);
}

void CEditTreeCtrlEx::mousePressEvent(QMouseEvent* event)
{
    if (m_bMultiSel && event->button() == Qt::LeftButton && !IsDragging() && !IsTrackingBand()) {
        unsigned flags = 0;
        HitTest(event->position().toPoint(), &flags);
        // A left press on empty space or to the right of a label starts a band. The base class
        // does not see this press, so the focus is set here.
        if (flags & (TVHT_NOWHERE | TVHT_ONITEMRIGHT)) {
            setFocus(Qt::MouseFocusReason);
            TrackBand(event->position().toPoint());
            event->accept();
            return;
        }
    }
    CEditTreeCtrl::mousePressEvent(event);
}

void CEditTreeCtrlEx::mouseMoveEvent(QMouseEvent* event)
{
    if (IsTrackingBand()) {
        const QRect previous = m_tracker.m_rect;
        m_tracker.m_rect = QRect(m_tracker.m_origin, event->position().toPoint()).normalized();
        m_tracker.OnChangedRect(previous);
        viewport()->update();
        event->accept();
        return;
    }
    CEditTreeCtrl::mouseMoveEvent(event);
}

void CEditTreeCtrlEx::mouseReleaseEvent(QMouseEvent* event)
{
    if (IsTrackingBand()) {
        // Releasing another button during a band is swallowed and the band goes on; only the left
        // button ends it.
        if (event->button() == Qt::LeftButton)
            EndBand(event->position().toPoint());
        event->accept();
        return;
    }
    CEditTreeCtrl::mouseReleaseEvent(event);
}

void CEditTreeCtrlEx::focusInEvent(QFocusEvent* event)
{
    CEditTreeCtrl::focusInEvent(event);
    if (GetSelectedCount() > 1)
        InvalidateSelected();
}

void CEditTreeCtrlEx::focusOutEvent(QFocusEvent* event)
{
    CEditTreeCtrl::focusOutEvent(event);
    if (GetSelectedCount() > 1)
        InvalidateSelected();
}

// The band is painted after the base class so that it lies over the items. TrackBand sets an empty
// rectangle, so nothing is drawn before the mouse moves.
void CEditTreeCtrlEx::paintEvent(QPaintEvent* event)
{
    CEditTreeCtrl::paintEvent(event);
    if (IsTrackingBand() && !m_tracker.m_rect.isEmpty()) {
        QPainter p(viewport());
        QColor fill = palette().color(QPalette::Highlight);
        fill.setAlpha(40);
        p.setBrush(fill);
        p.setPen(QPen(palette().color(QPalette::Text), 1, Qt::DotLine));
        // A 1-pixel pen makes drawRect cover one pixel more than the given width and height.
        // Shrinking by 1 keeps the outline inside the band: for a width of 50 it passes 49 and
        // covers 50 pixels.
        p.drawRect(m_tracker.m_rect.adjusted(0, 0, -1, -1));
    }
}
