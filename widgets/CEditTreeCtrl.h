#pragma once

// The editable tree: new items (sibling, child, root) named in place, renaming, deleting,
// sorting a level or a subtree, moving and copying items by drag and drop with the left or
// right button, a key map and a context menu. Every action passes through a virtual permission
// hook (Can…), and the actions themselves (Do…, DropItem, SortLevel, …) are virtual, so that a
// derived tree decides what may happen where. CDragData holds the state of one drag.

#include "widgets/CTreeCtrlEx.h"

#include <QCursor>
#include <QPixmap>

#include <functional>
#include <map>
#include <memory>
#include <tuple>

class CEditTreeCtrl;
class QMenu;

// Drop positions: after the target (next sibling), before it, as its last child, no drop.
inline constexpr int kTreeDropAfter = 0;
inline constexpr int kTreeDropBefore = 1;
inline constexpr int kTreeDropChild = 2;
inline constexpr int kTreeDropNone = 3;

// Context-menu commands (the command map) and the right-drag drop menu's commands.
inline constexpr int kTreeCmdRename = 1;
inline constexpr int kTreeCmdDelete = 2;
inline constexpr int kTreeCmdNewSibling = 3;
inline constexpr int kTreeCmdNewChild = 4;
inline constexpr int kTreeCmdNewRoot = 5;
inline constexpr int kTreeCmdSortLevel = 6;
inline constexpr int kTreeCmdSortRecursive = 7;
inline constexpr int kTreeCmdRefresh = 8;
inline constexpr int kTreeCmdCopyHere = 15;
inline constexpr int kTreeCmdMoveHere = 16;
inline constexpr int kTreeCmdCancelDrop = 17;

// One insertion: text, parent (TVI_ROOT: top level), place among its children, data, images.
struct TreeInsertStruct
{
    QString text;
    HTREEITEM parent = TVI_ROOT;
    HTREEITEM insertAfter = TVI_LAST;
    quintptr data = 0;
    int image = -1;
    int selectedImage = -1;
};

// The state of one drag, owned by the tree while the drag lasts.
class CDragData
{
public:
    // The saved cursor is the tree's cursor now; no drop target, no image, count 0, position 0.
    CDragData(CEditTreeCtrl* tree, HTREEITEM item, bool rightDrag);
    virtual ~CDragData();
    CDragData(const CDragData&) = delete;
    CDragData& operator=(const CDragData&) = delete;

    // Makes the drag image and follows the mouse.
    virtual void BeginDrag();
    // Drops the image and the drop highlight, shows the caret item, restores the cursor.
    virtual void EndDrag();
    // The image of the dragged item (a picture of its label); none when it cannot be made.
    virtual void CreateDragImage();
    virtual void DeleteDragImage();
    // Counts consecutive moves over one item: true on the 16th (then the count starts again).
    virtual bool HoverTick(HTREEITEM item);

    CEditTreeCtrl* GetTree() const { return m_pTree; }
    HTREEITEM GetDragItem() const { return m_hDragItem; }
    HTREEITEM GetDropTarget() const { return m_hDropTarget; }
    int GetDropPosition() const { return m_nDropPosition; }
    bool IsRightDrag() const { return m_bRightDrag; }
    // The drag image; null when there is none.
    const QPixmap& GetDragImage() const { return m_dragImage; }

protected:
    friend class CEditTreeCtrl;
    CEditTreeCtrl* m_pTree;
    QCursor m_savedCursor;
    HTREEITEM m_hDragItem;
    HTREEITEM m_hDropTarget = nullptr;
    HTREEITEM m_hHoverItem = nullptr;
    quint16 m_nHoverCount = 0;
    QPixmap m_dragImage;
    bool m_bRightDrag;
    int m_nDropPosition = 0;
};

class CEditTreeCtrl : public CTreeCtrlEx
{
    Q_OBJECT

public:
    // An action of the key and command maps, called with the caret item.
    using Handler = std::function<bool(HTREEITEM)>;

    // Labels are editable (the edit-labels style is on); the default key and command maps.
    explicit CEditTreeCtrl(QWidget* parent = nullptr);
    ~CEditTreeCtrl() override;

    // ---- the maps (an empty handler removes the entry)
    void SetKeyHandler(int key, bool ctrl, bool shift, Handler handler);
    void SetCommandHandler(int command, Handler handler);
    // Runs a command: the command map (1–8, on the caret item), the drop menu (15–17); false
    // when the command is unknown or its action answered false.
    virtual bool OnCommand(int command);

    // ---- permission hooks (true here unless noted)
    virtual bool CanEditLabel(HTREEITEM item); // the edit-labels style
    virtual bool CanSetLabelText(HTREEITEM item, const QString& text);
    virtual bool CanDeleteItem(HTREEITEM item);
    virtual bool CanInsertItem(HTREEITEM parent); // parent null: the top level
    virtual bool CanSortLevel(HTREEITEM item);
    virtual bool CanDragItem(HTREEITEM item);
    virtual bool CanDropItem(HTREEITEM dragged, HTREEITEM target, int dropPosition);

    // ---- operations
    // A key of the key map (or Escape during a drag, Enter/Escape for a label editor): true
    // when handled.
    virtual bool HandleKeyDown(int key, Qt::KeyboardModifiers modifiers);
    // Inserts when CanInsertItem (parent) allows: the item becomes the caret item,
    // OnItemInserted runs and its label opens for editing. False when refused.
    virtual bool InsertNewItem(const TreeInsertStruct& insert);
    virtual void OnItemInserted(HTREEITEM item);
    // Makes the program's drag cursors (once per run).
    virtual void CreateDragCursors();
    // Sorts the children of the item's parent (the top level without parent; null item: the
    // caret item) when CanSortLevel allows; the recursive form then sorts every level below.
    virtual void SortLevel(HTREEITEM item);
    virtual void SortLevelRecursive(HTREEITEM item);
    // The context menu at a screen point (BuildContextMenu, then the chosen command).
    virtual void ShowContextMenu(const QPoint& screenPoint);
    virtual void AddCustomMenuItems(QMenu* menu);
    virtual void StartDragging();
    virtual void OnDragMove();
    virtual void OnDragDrop();
    virtual void EndDragging();
    virtual void SetDragCursor(HTREEITEM target, int dropPosition);
    // Copies (or moves) item with its subtree to the drop position; nothing for position 3,
    // a target inside the item or a refused drop.
    virtual void DropItem(HTREEITEM item, HTREEITEM target, int dropPosition, bool copy);
    virtual void ShowDropMenu(const QPoint& screenPoint);
    // The drag data of a new drag (owned by the tree afterwards).
    virtual CDragData* CreateDragData(HTREEITEM item, bool rightDrag);

    // ---- the actions of the key and command maps
    virtual bool DoEditLabel(HTREEITEM item);
    virtual bool DoInsertSibling(HTREEITEM item);
    virtual bool DoInsertChild(HTREEITEM item);
    virtual bool DoInsertRoot(HTREEITEM item);
    virtual bool DoDeleteItem(HTREEITEM item);
    virtual bool DoSortCurrentLevel(HTREEITEM item);
    virtual bool DoSortRecursively(HTREEITEM item);
    virtual bool DoRefresh(HTREEITEM item);

    // ---- helpers
    // The item under the mouse during a drag and the drop position there (3 where no drop is
    // allowed); null over empty space.
    HTREEITEM GetDropTarget(int& dropPosition);
    // The drop position for hit-test flags at the mouse position.
    int GetDropPosition(unsigned flags) const;
    // True when item lies below ancestor (not for the item itself).
    bool IsAncestor(HTREEITEM ancestor, HTREEITEM item) const;
    // A copy of item with its subtree under parent after insertAfter; null when it cannot be made.
    HTREEITEM CopyItemTree(HTREEITEM item, HTREEITEM parent, HTREEITEM insertAfter);
    // The context menu that ShowContextMenu shows; owned by the caller. Actions carry their
    // command as data.
    std::unique_ptr<QMenu> BuildContextMenu(const QPoint& screenPoint);

    bool IsDragging() const { return m_pDragData != nullptr; }
    CDragData* GetDragData() const { return m_pDragData.get(); }
    // The drag cursor for a drop position and the copy state (made on first use).
    static const QCursor& DragCursor(int dropPosition, bool copy);
    // The last mouse position in the tree (viewport coordinates).
    QPoint CursorPos() const { return m_cursorPos; }

protected:
    bool OnBeginLabelEdit(HTREEITEM item) override;
    bool OnEndLabelEdit(HTREEITEM item, const QString& text) override;
    bool OnSelChanging(HTREEITEM oldItem, HTREEITEM newItem, int action) override;
    bool OnRClick(const QPoint& point) override;
    bool OnContextMenu(const QPoint& globalPos) override;
    void OnBeginDrag(HTREEITEM item, bool rightButton) override;
    void OnDeletingItem(HTREEITEM item) override;

    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    // The handler of the key map for the key and state; empty when none.
    Handler KeyHandler(int key, Qt::KeyboardModifiers modifiers) const;

private:
    std::map<std::tuple<int, bool, bool>, Handler> m_keyMap;
    std::map<int, Handler> m_commandMap;
    std::unique_ptr<CDragData> m_pDragData;
    QPoint m_cursorPos;
    bool m_forwardingKey = false;
};
