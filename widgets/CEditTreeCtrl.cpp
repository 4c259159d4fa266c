/*
 * A tree control whose items can be renamed, inserted, deleted, sorted and dragged. Key presses
 * and menu commands look up handlers in two maps filled by the constructor, and both lead to the
 * same Do… methods, most of which ask a Can… hook before they change anything. A drag lives in
 * m_pDragData from OnBeginDrag to EndDragging: mouse moves recompute the target, highlight and
 * cursor, and a release drops the item or opens a menu. The mouse handlers store m_cursorPos
 * first, because hit tests, drop position and the painted drag picture read it. A move is a copy
 * of the subtree followed by deletion of the source.
 */
#include "widgets/CEditTreeCtrl.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

#include <array>
#include <vector>

namespace {

// The name every inserted item starts with.
const char16_t kEditTreeNewItemText[] = u"New Item";

// The seven drag cursors, made once and kept for the whole run (cursors must not outlive the
// application object's shutdown, so they are never destroyed).
std::array<QCursor, 8>* g_editTreeCursors = nullptr;

// An arrow with a document symbol, 32 × 32: the arrow points up-left, down-left or down-right;
// `box` adds a plus box (1) or a cross box (2).
QCursor EditTreeMakeCursor(int direction, int box)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, false);
    // The arrow, drawn pointing up-left from (4, 2), then mirrored as asked.
    QPolygon arrow;
    arrow << QPoint(4, 2) << QPoint(4, 18) << QPoint(8, 14) << QPoint(11, 21) << QPoint(13, 20)
          << QPoint(10, 13) << QPoint(15, 13);
    // Both mirrorings turn a coordinate c into 31 - c, so the result stays within 0 to 31. The tip
    // (4, 2) becomes (4, 29) for direction 1 and (27, 29) for direction 2, which are the hot spots
    // used below.
    QTransform t;
    if (direction == 1) // down-left, tip at (4, 29)
        t = QTransform(1, 0, 0, -1, 0, 31);
    else if (direction == 2) // down-right, tip at (27, 29)
        t = QTransform(-1, 0, 0, -1, 31, 31);
    p.setPen(Qt::white);
    p.setBrush(Qt::black);
    p.drawPolygon(t.map(arrow));
    // The document symbol, with a folded corner.
    const int dx = direction == 2 ? 4 : 16, dy = direction == 0 ? 14 : 4;
    // The symbol starts at (16, 14) for the up-left arrow, (16, 4) for down-left and (4, 4) for
    // down-right, away from the tip. Its far corner is at most (16 + 9, 14 + 11) = (25, 25),
    // inside the pixmap.
    QPolygon doc;
    doc << QPoint(dx, dy) << QPoint(dx + 6, dy) << QPoint(dx + 9, dy + 3) << QPoint(dx + 9, dy + 11)
        << QPoint(dx, dy + 11);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawPolygon(doc);
    p.drawLine(dx + 2, dy + 5, dx + 7, dy + 5);
    p.drawLine(dx + 2, dy + 8, dx + 7, dy + 8);
    if (box) {
        const QRect r(direction == 2 ? 14 : 21, direction == 0 ? 4 : 18, 9, 9);
        p.setBrush(Qt::white);
        p.drawRect(r);
        if (box == 1) {
            p.drawLine(r.left() + 2, r.center().y(), r.right() - 2, r.center().y());
            p.drawLine(r.center().x(), r.top() + 2, r.center().x(), r.bottom() - 2);
        } else {
            p.drawLine(r.left() + 2, r.top() + 2, r.right() - 2, r.bottom() - 2);
            p.drawLine(r.right() - 2, r.top() + 2, r.left() + 2, r.bottom() - 2);
        }
    }
    // Painting has to be finished before the cursor takes the pixmap.
    p.end();
    // Indexed by direction, so callers must pass 0, 1 or 2. The points must follow the arrow's
    // transforms, or the cursor would point beside its tip.
    static const QPoint kHotSpots[] = {QPoint(4, 2), QPoint(4, 29), QPoint(27, 29)};
    return QCursor(pixmap, kHotSpots[direction].x(), kHotSpots[direction].y());
}

// Declared ahead because CreateDragCursors calls it before its definition. The later unnamed
// namespace block is the same namespace, so both name one function.
void EditTreeMakeCursors();

} // namespace

// ---------------------------------------------------------------------------------------------
// CDragData

CDragData::CDragData(CEditTreeCtrl* tree, HTREEITEM item, bool rightDrag)
    : m_pTree(tree), m_savedCursor(tree->viewport()->cursor()), m_hDragItem(item), m_bRightDrag(rightDrag)
{
}

CDragData::~CDragData() = default;

// StartDragging calls this before it selects the dragged item; OnSelChanging may then take the
// picture again. EndDrag undoes the picture and the tracking.
void CDragData::BeginDrag()
{
    CreateDragImage();
    // Moves keep arriving after a right-drag release, while the drop menu was dismissed.
    m_pTree->viewport()->setMouseTracking(true);
}

// Puts the tree back as it was to look at, but leaves this object alive; the owner destroys it
// afterwards. The cursor restored is the one read in the constructor, so the object must be
// created before the first drag cursor is set.
void CDragData::EndDrag()
{
    DeleteDragImage();
    m_pTree->SelectDropTarget(nullptr);
    // GetDropTarget scrolls the view during the drag, so the selected item may have left it by
    // now.
    if (HTREEITEM caret = m_pTree->GetSelectedItem())
        m_pTree->EnsureVisible(caret);
    m_pTree->viewport()->setCursor(m_savedCursor);
    m_pTree->viewport()->setMouseTracking(false);
}

void CDragData::CreateDragImage()
{
    // The grab below paints the viewport, and the tree's paintEvent draws m_dragImage when there
    // is one. Clearing it first keeps the old picture out of the new one.
    m_dragImage = QPixmap();
    // OnDeletingItem sets the item to null when it is deleted during the drag; there is then
    // nothing to picture.
    if (!m_hDragItem)
        return;
    const QRect label = m_pTree->GetItemRect(m_hDragItem, true);
    if (label.isEmpty())
        return;
    const QRect row = m_pTree->GetItemRect(m_hDragItem, false);
    // The picture runs from the start of the row to the end of the label, so it includes what is
    // drawn before the text. With a row starting at x = 0 and a label ending at x = 99, the width
    // is 100.
    const QRect cell(row.left(), label.top(), label.right() + 1, label.height());
    // Clipped to the viewport, so a label that runs past the edge gives only its visible part.
    m_dragImage = m_pTree->viewport()->grab(cell.intersected(m_pTree->viewport()->rect()));
    m_pTree->viewport()->update();
}

void CDragData::DeleteDragImage()
{
    if (m_dragImage.isNull())
        return;
    m_dragImage = QPixmap();
    m_pTree->viewport()->update();
}

// Counts calls in a row on one item and returns true when a branch should open. The first call
// only records the item and the 15th after it returns true, so 16 calls are needed, then 15 more
// for the next true. It counts calls from GetDropTarget, not time: a mouse at rest opens nothing.
bool CDragData::HoverTick(HTREEITEM item)
{
    if (item == m_hHoverItem) {
        if (++m_nHoverCount >= 15) {
            m_nHoverCount = 0;
            return true;
        }
        return false;
    }
    m_hHoverItem = item;
    m_nHoverCount = 0;
    return false;
}

// ---------------------------------------------------------------------------------------------
// CEditTreeCtrl

CEditTreeCtrl::CEditTreeCtrl(QWidget* parent) : CTreeCtrlEx(parent)
{
    SetEditLabels(true);
    // The two flags are Ctrl, then Shift. Setting a handler again for the same combination
    // replaces the one given here, and an empty handler removes it.
    SetKeyHandler(Qt::Key_F2, false, false, [this](HTREEITEM i) { return DoEditLabel(i); });
    SetKeyHandler(Qt::Key_Insert, false, false, [this](HTREEITEM i) { return DoInsertSibling(i); });
    SetKeyHandler(Qt::Key_Insert, true, false, [this](HTREEITEM i) { return DoInsertChild(i); });
    SetKeyHandler(Qt::Key_Insert, false, true, [this](HTREEITEM i) { return DoInsertRoot(i); });
    SetKeyHandler(Qt::Key_Delete, false, false, [this](HTREEITEM i) { return DoDeleteItem(i); });
    SetKeyHandler(Qt::Key_S, true, false, [this](HTREEITEM i) { return DoSortCurrentLevel(i); });
    SetKeyHandler(Qt::Key_S, true, true, [this](HTREEITEM i) { return DoSortRecursively(i); });
    SetCommandHandler(kTreeCmdRename, [this](HTREEITEM i) { return DoEditLabel(i); });
    SetCommandHandler(kTreeCmdDelete, [this](HTREEITEM i) { return DoDeleteItem(i); });
    SetCommandHandler(kTreeCmdNewSibling, [this](HTREEITEM i) { return DoInsertSibling(i); });
    SetCommandHandler(kTreeCmdNewChild, [this](HTREEITEM i) { return DoInsertChild(i); });
    SetCommandHandler(kTreeCmdNewRoot, [this](HTREEITEM i) { return DoInsertRoot(i); });
    SetCommandHandler(kTreeCmdSortLevel, [this](HTREEITEM i) { return DoSortCurrentLevel(i); });
    SetCommandHandler(kTreeCmdSortRecursive, [this](HTREEITEM i) { return DoSortRecursively(i); });
    SetCommandHandler(kTreeCmdRefresh, [this](HTREEITEM i) { return DoRefresh(i); });
}

CEditTreeCtrl::~CEditTreeCtrl()
{
    // EndDrag calls back into the tree and its viewport, so it has to run here, while both still
    // exist.
    if (m_pDragData)
        m_pDragData->EndDrag();
}

void CEditTreeCtrl::SetKeyHandler(int key, bool ctrl, bool shift, Handler handler)
{
    if (handler)
        m_keyMap[{key, ctrl, shift}] = std::move(handler);
    else
        m_keyMap.erase({key, ctrl, shift});
}

void CEditTreeCtrl::SetCommandHandler(int command, Handler handler)
{
    if (handler)
        m_commandMap[command] = std::move(handler);
    else
        m_commandMap.erase(command);
}

// Only Ctrl and Shift take part in the lookup: Alt+F2 finds the F2 handler, but Ctrl+F2 does not.
// The handler is returned as a copy, so it may replace its own map entry while it runs. An empty
// one means the key is not mapped.
CEditTreeCtrl::Handler CEditTreeCtrl::KeyHandler(int key, Qt::KeyboardModifiers modifiers) const
{
    const auto it = m_keyMap.find({key, (modifiers & Qt::ControlModifier) != 0, (modifiers & Qt::ShiftModifier) != 0});
    return it == m_keyMap.end() ? Handler() : it->second;
}

// The map comes first, so a handler set for a drop command takes the place of the code below.
// Mapped handlers receive the selected item, not the one under the mouse. The drop commands need
// an open drag and give false without one.
bool CEditTreeCtrl::OnCommand(int command)
{
    if (const auto it = m_commandMap.find(command); it != m_commandMap.end())
        return it->second(GetSelectedItem());
    if (command == kTreeCmdCopyHere || command == kTreeCmdMoveHere || command == kTreeCmdCancelDrop) {
        if (!m_pDragData)
            return false;
        // The stored position is the one from before GetDropTarget's checks, so DropItem has to
        // repeat them.
        if (command != kTreeCmdCancelDrop)
            DropItem(m_pDragData->m_hDragItem, m_pDragData->m_hDropTarget, m_pDragData->m_nDropPosition,
                     command == kTreeCmdCopyHere);
        // Must come after DropItem, whose arguments are read from the drag data destroyed here.
        EndDragging();
        return true;
    }
    return false;
}

// Asked both when the context menu is built and when an edit is about to start.
bool CEditTreeCtrl::CanEditLabel(HTREEITEM)
{
    return HasEditLabels();
}

bool CEditTreeCtrl::CanSetLabelText(HTREEITEM, const QString&)
{
    return true;
}

// Asked for the menu entry and by DoDeleteItem. The deletion that completes a move in DropItem
// does not ask it.
bool CEditTreeCtrl::CanDeleteItem(HTREEITEM)
{
    return true;
}

// The argument is the parent that would receive the item, null for a root item. Copies made by a
// drop are governed by CanDropItem instead.
bool CEditTreeCtrl::CanInsertItem(HTREEITEM)
{
    return true;
}

// The argument is an item standing for its level, the one it shares with its siblings; null stands
// for the root level.
bool CEditTreeCtrl::CanSortLevel(HTREEITEM)
{
    return true;
}

bool CEditTreeCtrl::CanDragItem(HTREEITEM)
{
    return true;
}

// Asked on mouse moves during a drag and again in DropItem, so its answer should depend only on
// its arguments and the tree's state. The target is null for a drop in the empty area.
bool CEditTreeCtrl::CanDropItem(HTREEITEM, HTREEITEM, int)
{
    return true;
}

// Returns true when the key is used up; otherwise keyPressEvent passes it to the base class. A
// mapped handler's own result is returned directly, so a false from it also skips the Escape and
// editor handling below.
bool CEditTreeCtrl::HandleKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    HTREEITEM caret = GetSelectedItem();
    // Mapped keys are off while a label is being edited, so Delete and Insert work on the text and
    // not on the tree.
    if (!GetEditControl())
        if (const Handler handler = KeyHandler(key, modifiers))
            return handler(caret);
    if (key == Qt::Key_Escape && m_pDragData) {
        EndDragging();
        return true;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) && GetEditControl()) {
        // The editor's own handling commits or cancels; a key it leaves comes back here
        // through its parents and is then only consumed.
        if (!m_forwardingKey) {
            // sendEvent delivers at once, so the flag is set for just the time in which the key
            // can come back. Without it, a key the editor ignores would be forwarded again and
            // again.
            m_forwardingKey = true;
            QKeyEvent press(QEvent::KeyPress, key, modifiers);
            QCoreApplication::sendEvent(GetEditControl(), &press);
            m_forwardingKey = false;
        }
        return true;
    }
    return false;
}

// Data and selection are set before OnItemInserted, so that hook finds the item complete except
// for its final name. The label editor opens last, and the result is true even if editing is
// refused, because the item exists.
bool CEditTreeCtrl::InsertNewItem(const TreeInsertStruct& insert)
{
    if (!CanInsertItem(insert.parent))
        return false;
    HTREEITEM item = InsertItem(insert.text, insert.image, insert.selectedImage, insert.parent, insert.insertAfter);
    if (!item)
        return false;
    SetItemData(item, insert.data);
    SelectItem(item);
    OnItemInserted(item);
    EditLabel(item);
    return true;
}

void CEditTreeCtrl::OnItemInserted(HTREEITEM) {}

void CEditTreeCtrl::CreateDragCursors()
{
    EditTreeMakeCursors();
}

namespace {

// The first call builds the set and later calls return at once. The indexing needs the four
// kTreeDrop… values to be 0 to 3; another position would need a larger array.
void EditTreeMakeCursors()
{
    if (g_editTreeCursors)
        return;
    // Index: position × 2 + copy. The no-drop cross serves both copy states.
    auto* cursors = new std::array<QCursor, 8>;
    (*cursors)[kTreeDropAfter * 2] = EditTreeMakeCursor(1, 0);
    (*cursors)[kTreeDropAfter * 2 + 1] = EditTreeMakeCursor(1, 1);
    (*cursors)[kTreeDropBefore * 2] = EditTreeMakeCursor(0, 0);
    (*cursors)[kTreeDropBefore * 2 + 1] = EditTreeMakeCursor(0, 1);
    (*cursors)[kTreeDropChild * 2] = EditTreeMakeCursor(2, 0);
    (*cursors)[kTreeDropChild * 2 + 1] = EditTreeMakeCursor(2, 1);
    (*cursors)[kTreeDropNone * 2] = EditTreeMakeCursor(0, 2);
    (*cursors)[kTreeDropNone * 2 + 1] = (*cursors)[kTreeDropNone * 2];
    g_editTreeCursors = cursors;
}

} // namespace

// A position out of range gets the no-drop cursor. The returned reference stays valid for the
// whole run, as the array is not destroyed. Position 1 with copy, for example, uses entry 1 × 2 +
// 1 = 3.
const QCursor& CEditTreeCtrl::DragCursor(int dropPosition, bool copy)
{
    EditTreeMakeCursors();
    const int position = (dropPosition < 0 || dropPosition > kTreeDropNone) ? kTreeDropNone : dropPosition;
    return (*g_editTreeCursors)[position * 2 + (copy ? 1 : 0)];
}

// Sorts the siblings of the item, not its children. Null means the selected item, and with no
// selection the root level is sorted.
void CEditTreeCtrl::SortLevel(HTREEITEM item)
{
    if (!item)
        item = GetSelectedItem();
    if (!CanSortLevel(item))
        return;
    QTreeWidgetItem* owner = (item && item->parent()) ? item->parent() : invisibleRootItem();
    owner->sortChildren(0, Qt::AscendingOrder);
}

void CEditTreeCtrl::SortLevelRecursive(HTREEITEM item)
{
    // Level by level with an explicit stack: the depth of the tree comes from its data.
    if (!item)
        item = GetSelectedItem();
    // Each entry is one item that stands for its whole level. The starting entry may be null,
    // meaning the root level, which is why the first round lets null through.
    std::vector<HTREEITEM> stack{item};
    bool first = true;
    while (!stack.empty()) {
        HTREEITEM at = stack.back();
        stack.pop_back();
        if (!at && !first)
            continue;
        first = false;
        SortLevel(at);
        QTreeWidgetItem* owner = (at && at->parent()) ? at->parent() : invisibleRootItem();
        // Read after the sort and pushed from last to first, so the branches are handled in their
        // new order. The first child stands for its level. A level that CanSortLevel refuses keeps
        // its order, but the levels below it are still visited.
        for (int i = owner->childCount() - 1; i >= 0; --i)
            if (owner->child(i)->childCount() > 0)
                stack.push_back(owner->child(i)->child(0));
    }
}

std::unique_ptr<QMenu> CEditTreeCtrl::BuildContextMenu(const QPoint& screenPoint)
{
    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName(QStringLiteral("treeContextMenu"));
    // The command number travels in the action's data, where ShowContextMenu reads it. The key
    // names after the tab are only shown; the key map does the work.
    const auto add = [](QMenu* to, const QString& text, int command) {
        QAction* action = to->addAction(text);
        action->setData(command);
        action->setObjectName(QStringLiteral("treeCmd_%1").arg(command));
    };
    unsigned flags = 0;
    // The item counts only when the point is on it. A point elsewhere in its row gives the menu
    // for the empty area, without sibling, child, rename or delete.
    HTREEITEM item = HitTest(viewport()->mapFromGlobal(screenPoint), &flags);
    if (!(flags & TVHT_ONITEM))
        item = nullptr;
    auto* addMenu = new QMenu(QStringLiteral("Add"), menu.get());
    addMenu->setObjectName(QStringLiteral("treeAddMenu"));
    if (item) {
        // A sibling goes under the item's own parent, which is null for a root item.
        if (CanInsertItem(item->parent()))
            add(addMenu, QStringLiteral("New Sibling\tINS"), kTreeCmdNewSibling);
        if (CanInsertItem(item))
            add(addMenu, QStringLiteral("New Child Item\tCtrl+INS"), kTreeCmdNewChild);
    }
    if (CanInsertItem(nullptr))
        add(addMenu, QStringLiteral("New Root Item\tShift+INS"), kTreeCmdNewRoot);
    if (item) {
        if (CanEditLabel(item))
            add(menu.get(), QStringLiteral("Rename\tF2"), kTreeCmdRename);
        if (CanDeleteItem(item))
            add(menu.get(), QStringLiteral("Delete\tDEL"), kTreeCmdDelete);
    }
    // An empty submenu is not shown. It still belongs to the menu and is destroyed with it.
    if (!addMenu->isEmpty())
        menu->addMenu(addMenu);
    if (!menu->isEmpty())
        menu->addSeparator();
    add(menu.get(), QStringLiteral("Refresh struct"), kTreeCmdRefresh);
    // Entries added here need a nonzero command number as their data, since ShowContextMenu takes
    // 0 to mean that nothing was chosen.
    AddCustomMenuItems(menu.get());
    return menu;
}

void CEditTreeCtrl::ShowContextMenu(const QPoint& screenPoint)
{
    std::unique_ptr<QMenu> menu = BuildContextMenu(screenPoint);
    // The command is taken from the triggered action too: an action can be triggered without
    // the menu's own activation, which exec does not report.
    int command = 0;
    connect(menu.get(), &QMenu::triggered, this, [&command](QAction* action) { command = action->data().toInt(); });
    if (QAction* chosen = menu->exec(screenPoint))
        command = chosen->data().toInt();
    // The menu goes before the command runs, so a handler that opens the label editor does not do
    // so under a live menu. This also ends the connection that writes to the local variable.
    menu.reset();
    if (command)
        OnCommand(command);
}

void CEditTreeCtrl::AddCustomMenuItems(QMenu*) {}

void CEditTreeCtrl::StartDragging()
{
    if (!m_pDragData)
        return;
    m_pDragData->BeginDrag();
    // Comes after BeginDrag: the selection change reaches OnSelChanging, which marks the item and
    // renews the picture.
    SelectItem(m_pDragData->m_hDragItem);
}

void CEditTreeCtrl::OnDragMove()
{
    int position = kTreeDropNone;
    HTREEITEM target = GetDropTarget(position);
    SetDragCursor(target, position);
}

// Gives back the item under the mouse and, through the reference, the position after all checks. A
// refused drop still returns the item, with kTreeDropNone as its position. It also has side
// effects: it moves the highlight, opens branches after a long hover and scrolls.
HTREEITEM CEditTreeCtrl::GetDropTarget(int& dropPosition)
{
    unsigned flags = 0;
    HTREEITEM item = HitTest(m_cursorPos, &flags);
    dropPosition = GetDropPosition(flags);
    if (!m_pDragData)
        return nullptr;
    // Stored before the checks below, for the drop menu and the Ctrl key to use later.
    m_pDragData->m_nDropPosition = dropPosition;
    m_pDragData->m_hDropTarget = item;
    HTREEITEM dragged = m_pDragData->m_hDragItem;
    if (!item) {
        // No item: no highlight either, so that the drop "after the last root item" shows no other.
        SelectDropTarget(nullptr);
        if (dropPosition != kTreeDropNone && !CanDropItem(dragged, nullptr, dropPosition))
            dropPosition = kTreeDropNone;
        viewport()->update();
        return nullptr;
    }
    SelectDropTarget(item);
    if (m_pDragData->HoverTick(item))
        Expand(item, TVE_EXPAND);
    // Bringing the neighbours above and below into view makes the tree scroll row by row when the
    // mouse nears an edge.
    if (HTREEITEM prev = GetPrevVisibleItem(item))
        scrollToItem(prev);
    if (HTREEITEM next = GetNextVisibleItem(item))
        scrollToItem(next);
    // An item cannot land on itself or inside its own subtree.
    if (item == dragged || IsAncestor(dragged, item) || !CanDropItem(dragged, item, dropPosition))
        dropPosition = kTreeDropNone;
    viewport()->update();
    return item;
}

// To the right of the label means "as a child", on the item means before or after it, and the
// empty area means after, which DropItem takes as after the last root item.
int CEditTreeCtrl::GetDropPosition(unsigned flags) const
{
    if (flags & TVHT_ONITEMRIGHT)
        return kTreeDropChild;
    if (flags & TVHT_ONITEM) {
        // The half of the row under the mouse decides: upper half before, lower half after.
        const QRect row = GetItemRect(HitTest(m_cursorPos), false);
        if (row.isEmpty())
            return kTreeDropBefore;
        const int y = m_cursorPos.y();
        // For a row with top 40 and height 20, y = 50 compares 10 >= 10 and gives before, while y
        // = 51 compares 9 >= 11 and gives after.
        return (row.top() + row.height() - y >= y - row.top()) ? kTreeDropBefore : kTreeDropAfter;
    }
    if (flags & TVHT_NOWHERE)
        return kTreeDropAfter;
    return kTreeDropNone;
}

void CEditTreeCtrl::OnDragDrop()
{
    if (!m_pDragData)
        return;
    // Worked out again at the release point, as the last move may have been elsewhere.
    int position = kTreeDropNone;
    HTREEITEM target = GetDropTarget(position);
    // A left drag drops at once and ends, even when the position allows no drop. A right drag asks
    // through the menu, and OnCommand then ends it.
    if (!m_pDragData->m_bRightDrag) {
        DropItem(m_pDragData->m_hDragItem, target, position, (KeyModifiers() & Qt::ControlModifier) != 0);
        EndDragging();
    } else if (position != kTreeDropNone) {
        ShowDropMenu(viewport()->mapToGlobal(m_cursorPos));
    } else {
        EndDragging();
    }
}

// EndDrag needs the object, so it runs before the reset. A call without a drag does nothing.
void CEditTreeCtrl::EndDragging()
{
    if (!m_pDragData)
        return;
    m_pDragData->EndDrag();
    m_pDragData.reset();
    viewport()->update();
}

void CEditTreeCtrl::SetDragCursor(HTREEITEM, int dropPosition)
{
    CreateDragCursors();
    viewport()->setCursor(DragCursor(dropPosition, (KeyModifiers() & Qt::ControlModifier) != 0));
}

// An item is not its own ancestor here, so callers compare the two items separately. Null on
// either side gives false.
bool CEditTreeCtrl::IsAncestor(HTREEITEM ancestor, HTREEITEM item) const
{
    if (!ancestor || !item)
        return false;
    for (HTREEITEM up = item->parent(); up; up = up->parent())
        if (up == ancestor)
            return true;
    return false;
}

void CEditTreeCtrl::DropItem(HTREEITEM item, HTREEITEM target, int dropPosition, bool copy)
{
    if (!item || dropPosition == kTreeDropNone || target == item || IsAncestor(item, target))
        return;
    if (!CanDropItem(item, target, dropPosition))
        return;
    // Comes after CanDropItem, so the hook sees the null target as it did during the drag. If the
    // dragged item is itself the last root item, the copy goes after it and a move then deletes
    // the original, leaving the order as it was.
    if (!target && dropPosition == kTreeDropAfter)
        target = topLevelItemCount() > 0 ? topLevelItem(topLevelItemCount() - 1) : nullptr;
    HTREEITEM parent = TVI_ROOT;
    HTREEITEM after = TVI_LAST;
    if (target && dropPosition == kTreeDropAfter) {
        parent = target->parent();
        after = target;
    } else if (target && dropPosition == kTreeDropBefore) {
        // Insertion only knows "after", so "before" becomes after the previous sibling: before C
        // in A, B, C means after B. Without a previous sibling, TVI_FIRST is used.
        parent = target->parent();
        HTREEITEM prev = GetPrevSiblingItem(target);
        after = prev ? prev : TVI_FIRST;
    } else if (target && dropPosition == kTreeDropChild) {
        parent = target;
    }
    HTREEITEM copied = CopyItemTree(item, parent, after);
    if (!copied)
        return;
    // The copy is selected before the source goes, so the selection ends on the item that landed.
    // A moved item is a new object; pointers to the old one are no longer valid after a move.
    SelectItem(copied);
    if (!copy)
        DeleteItem(item);
}

HTREEITEM CEditTreeCtrl::CopyItemTree(HTREEITEM item, HTREEITEM parent, HTREEITEM insertAfter)
{
    // Items of another tree are refused.
    if (!item || item->treeWidget() != this)
        return nullptr;
    // The source subtree is listed before anything is inserted, so that a copy made inside the
    // item itself cannot feed the walk; each entry names the index of its parent's entry.
    std::vector<std::pair<HTREEITEM, int>> sources{{item, -1}};
    // The list grows while it is walked, level by level, so a parent stands before its children. A
    // with children B and C, and D under B, gives (A, -1), (B, 0), (C, 0), (D, 1).
    for (size_t i = 0; i < sources.size(); ++i)
        for (int c = 0; c < sources[i].first->childCount(); ++c)
            sources.emplace_back(sources[i].first->child(c), int(i));
    std::vector<HTREEITEM> copies(sources.size(), nullptr);
    for (size_t i = 0; i < sources.size(); ++i) {
        HTREEITEM src = sources[i].first;
        // The parent's copy already exists, because its entry comes earlier in the list.
        HTREEITEM under = sources[i].second < 0 ? parent : copies[size_t(sources[i].second)];
        int image = -1, selImage = -1;
        GetItemImage(src, image, selImage);
        // Only the top item uses the requested place. The rest are appended, which keeps the order
        // of siblings.
        HTREEITEM dst = InsertItem(GetItemText(src), image, selImage, under, i == 0 ? insertAfter : TVI_LAST);
        if (!dst)
            return copies[0];
        SetItemData(dst, GetItemData(src));
        SetItemHeight(dst, GetItemHeight(src));
        SetItemState(dst, GetItemState(src, TVIS_OVERLAYMASK | TVIS_STATEIMAGEMASK | TVIS_BOLD),
                     TVIS_OVERLAYMASK | TVIS_STATEIMAGEMASK | TVIS_BOLD);
        // The colour and font go along: a moved item shows the same state as before.
        if (const Color_Font* look = GetItemLook(src)) {
            // The values are copied before the setters run, so they do not depend on the base
            // class's pointer staying valid.
            const Color_Font keep = *look;
            SetItemColor(dst, keep.color);
            SetItemFont(dst, keep.logfont);
        }
        copies[i] = dst;
    }
    // Expanded items stay expanded where they land.
    for (size_t i = 0; i < sources.size(); ++i)
        if (sources[i].first->isExpanded() && copies[i]->childCount() > 0)
            copies[i]->setExpanded(true);
    return copies[0];
}

void CEditTreeCtrl::ShowDropMenu(const QPoint& screenPoint)
{
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("treeDropMenu"));
    QAction* copyHere = menu.addAction(QStringLiteral("Copy Here"));
    copyHere->setData(kTreeCmdCopyHere);
    copyHere->setObjectName(QStringLiteral("treeCmd_15"));
    QAction* moveHere = menu.addAction(QStringLiteral("Move Here"));
    moveHere->setData(kTreeCmdMoveHere);
    moveHere->setObjectName(QStringLiteral("treeCmd_16"));
    menu.addSeparator();
    QAction* cancel = menu.addAction(QStringLiteral("Cancel"));
    cancel->setData(kTreeCmdCancelDrop);
    cancel->setObjectName(QStringLiteral("treeCmd_17"));
    // Only the default entry follows Ctrl; the user may still choose the other one.
    menu.setDefaultAction((KeyModifiers() & Qt::ControlModifier) ? copyHere : moveHere);
    int command = 0;
    connect(&menu, &QMenu::triggered, this, [&command](QAction* action) { command = action->data().toInt(); });
    if (QAction* chosen = menu.exec(screenPoint))
        command = chosen->data().toInt();
    // A dismissed menu leaves the drag going: the next release asks again.
    if (command)
        OnCommand(command);
}

// The caller takes ownership of the object. Null means that no drag starts.
CDragData* CEditTreeCtrl::CreateDragData(HTREEITEM item, bool rightDrag)
{
    return new CDragData(this, item, rightDrag);
}

bool CEditTreeCtrl::DoEditLabel(HTREEITEM item)
{
    return item && EditLabel(item) != nullptr;
}

// Without an item the new one goes to the root level.
bool CEditTreeCtrl::DoInsertSibling(HTREEITEM item)
{
    TreeInsertStruct insert;
    insert.text = QString::fromUtf16(kEditTreeNewItemText);
    insert.parent = item ? item->parent() : TVI_ROOT;
    return InsertNewItem(insert);
}

bool CEditTreeCtrl::DoInsertChild(HTREEITEM item)
{
    TreeInsertStruct insert;
    insert.text = QString::fromUtf16(kEditTreeNewItemText);
    insert.parent = item;
    return InsertNewItem(insert);
}

bool CEditTreeCtrl::DoInsertRoot(HTREEITEM)
{
    TreeInsertStruct insert;
    insert.text = QString::fromUtf16(kEditTreeNewItemText);
    insert.parent = TVI_ROOT;
    return InsertNewItem(insert);
}

// True only if the item was really deleted; a null item or a refusal gives false.
bool CEditTreeCtrl::DoDeleteItem(HTREEITEM item)
{
    return item && CanDeleteItem(item) && DeleteItem(item);
}

// True even if CanSortLevel refuses, so the key counts as used.
bool CEditTreeCtrl::DoSortCurrentLevel(HTREEITEM item)
{
    SortLevel(item);
    return true;
}

bool CEditTreeCtrl::DoSortRecursively(HTREEITEM item)
{
    SortLevelRecursive(item);
    return true;
}

bool CEditTreeCtrl::DoRefresh(HTREEITEM)
{
    return true;
}

bool CEditTreeCtrl::OnBeginLabelEdit(HTREEITEM item)
{
    return CanEditLabel(item);
}

bool CEditTreeCtrl::OnEndLabelEdit(HTREEITEM item, const QString& text)
{
    return CanSetLabelText(item, text);
}

bool CEditTreeCtrl::OnSelChanging(HTREEITEM oldItem, HTREEITEM newItem, int action)
{
    // The caret moving during a drag (to the dragged item) marks it and renews the image.
    if (m_pDragData && action == TVC_UNKNOWN && newItem && !GetItemState(newItem, TVIS_SELECTED)) {
        // Marked before the picture is taken again, so that the grab is made with the selected
        // state set.
        SetItemState(newItem, TVIS_SELECTED, TVIS_SELECTED);
        m_pDragData->DeleteDragImage();
        m_pDragData->CreateDragImage();
    }
    return CTreeCtrlEx::OnSelChanging(oldItem, newItem, action);
}

bool CEditTreeCtrl::OnRClick(const QPoint& point)
{
    unsigned flags = 0;
    HTREEITEM item = HitTest(point, &flags);
    // Commands work on the selected item, so the clicked one is selected before the menu opens. A
    // click beside the items leaves the selection alone.
    if (item && (flags & TVHT_ONITEM))
        SelectItem(item);
    ShowContextMenu(viewport()->mapToGlobal(point));
    return true;
}

bool CEditTreeCtrl::OnContextMenu(const QPoint& globalPos)
{
    ShowContextMenu(globalPos);
    return true;
}

void CEditTreeCtrl::OnBeginDrag(HTREEITEM item, bool rightButton)
{
    // One drag at a time: a second start is ignored until the first has ended.
    if (m_pDragData || !item || !CanDragItem(item))
        return;
    m_pDragData.reset(CreateDragData(item, rightButton));
    if (m_pDragData)
        StartDragging();
}

void CEditTreeCtrl::OnDeletingItem(HTREEITEM item)
{
    // Clears the drag's pointers to an item about to go, which would otherwise dangle. This also
    // happens in a normal move, where DropItem deletes the dragged item while the drag data still
    // exists.
    if (m_pDragData) {
        if (m_pDragData->m_hDragItem == item)
            m_pDragData->m_hDragItem = nullptr;
        if (m_pDragData->m_hDropTarget == item)
            m_pDragData->m_hDropTarget = nullptr;
        if (m_pDragData->m_hHoverItem == item)
            m_pDragData->m_hHoverItem = nullptr;
    }
    CTreeCtrlEx::OnDeletingItem(item);
}

bool CEditTreeCtrl::event(QEvent* event)
{
    // Keys of the key map are the tree's own, ahead of any window shortcut using them.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((!GetEditControl() && KeyHandler(key->key(), key->modifiers())) ||
            (m_pDragData && key->key() == Qt::Key_Escape)) {
            event->accept();
            return true;
        }
    }
    return CTreeCtrlEx::event(event);
}

void CEditTreeCtrl::mousePressEvent(QMouseEvent* event)
{
    m_cursorPos = event->position().toPoint();
    if (m_pDragData) {
        // Presses during a drag are swallowed; the drag ends at a release.
        event->accept();
        return;
    }
    CTreeCtrlEx::mousePressEvent(event);
}

void CEditTreeCtrl::mouseMoveEvent(QMouseEvent* event)
{
    m_cursorPos = event->position().toPoint();
    if (m_pDragData) {
        CTreeCtrlEx::mouseMoveEvent(event); // keeps the modifier state
        OnDragMove();
        event->accept();
        return;
    }
    CTreeCtrlEx::mouseMoveEvent(event);
}

void CEditTreeCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    m_cursorPos = event->position().toPoint();
    if (m_pDragData) {
        CTreeCtrlEx::mouseReleaseEvent(event); // keeps the modifier state
        // The button that started the drag completes it. A right release cancels a left drag,
        // while a left release leaves a right drag going. These calls may destroy m_pDragData, so
        // nothing below reads it.
        if (event->button() == Qt::LeftButton && !m_pDragData->m_bRightDrag)
            OnDragDrop();
        else if (event->button() == Qt::RightButton) {
            if (m_pDragData->m_bRightDrag)
                OnDragDrop();
            else
                EndDragging();
        }
        event->accept();
        return;
    }
    CTreeCtrlEx::mouseReleaseEvent(event);
}

void CEditTreeCtrl::keyPressEvent(QKeyEvent* event)
{
    if (HandleKeyDown(event->key(), event->modifiers())) {
        event->accept();
        return;
    }
    CTreeCtrlEx::keyPressEvent(event);
    // Ctrl switches between moving and copying while the drag goes on.
    if (m_pDragData && event->key() == Qt::Key_Control)
        SetDragCursor(m_pDragData->m_hDropTarget, m_pDragData->m_nDropPosition);
}

void CEditTreeCtrl::keyReleaseEvent(QKeyEvent* event)
{
    CTreeCtrlEx::keyReleaseEvent(event);
    if (m_pDragData && event->key() == Qt::Key_Control)
        SetDragCursor(m_pDragData->m_hDropTarget, m_pDragData->m_nDropPosition);
}

void CEditTreeCtrl::paintEvent(QPaintEvent* event)
{
    CTreeCtrlEx::paintEvent(event);
    // Drawn after the base class, so the picture lies over the items, with its top left corner at
    // the mouse. It follows the mouse because GetDropTarget asks for a repaint on each move.
    if (m_pDragData && !m_pDragData->m_dragImage.isNull()) {
        QPainter p(viewport());
        p.setOpacity(0.6);
        p.drawPixmap(m_cursorPos, m_pDragData->m_dragImage);
    }
}
