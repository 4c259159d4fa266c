#pragma once

// The program's tree control over QTreeWidget, with the item model of a Windows tree view: item
// handles (HTREEITEM, a QTreeWidgetItem pointer), a caret item that carries the selected state,
// state bits per item (selected, drop-highlighted, bold), a data value per item, images from an
// image list, label rectangles and hit testing. On top of that: a text colour and font per item
// (the look map), key presses handed to the owner, and items found or created by a
// "/"-separated path of item texts.
//
// The tree does its own mouse handling: a press on an item's label starts a pending click; a
// move beyond the drag distance becomes a begin-drag (OnBeginDrag), a release becomes a click
// (OnClick, then the caret moves to the item by mouse). Selection changes ask OnSelChanging
// first (which may refuse) and report OnSelChanged afterwards; the base versions of those
// virtual calls emit the signals that the owner follows. Derived trees override the virtual
// calls and call the base to keep the owner informed.

#include "platform/LogFont.h"

#include <QElapsedTimer>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QTreeWidget>

#include <cstdint>
#include <unordered_map>

class QLineEdit;

using HTREEITEM = QTreeWidgetItem*;
using COLORREF = std::uint32_t; // 0x00BBGGRR

// Positions for InsertItem: the root level as a parent, and the first or last place among the
// parent's children as insertAfter.
inline HTREEITEM const TVI_ROOT = nullptr;
inline HTREEITEM const TVI_FIRST = reinterpret_cast<HTREEITEM>(~std::uintptr_t(0));
inline HTREEITEM const TVI_LAST = reinterpret_cast<HTREEITEM>(~std::uintptr_t(0) - 1);

// Item state bits.
inline constexpr unsigned TVIS_SELECTED = 0x0002;
inline constexpr unsigned TVIS_DROPHILITED = 0x0008;
inline constexpr unsigned TVIS_BOLD = 0x0010;
inline constexpr unsigned TVIS_EXPANDED = 0x0020;
inline constexpr unsigned TVIS_OVERLAYMASK = 0x0F00;
inline constexpr unsigned TVIS_STATEIMAGEMASK = 0xF000;

// Causes of a selection change.
inline constexpr int TVC_UNKNOWN = 0;
inline constexpr int TVC_BYMOUSE = 1;
inline constexpr int TVC_BYKEYBOARD = 2;

// Hit-test flags.
inline constexpr unsigned TVHT_NOWHERE = 0x0001;
inline constexpr unsigned TVHT_ONITEMICON = 0x0002;
inline constexpr unsigned TVHT_ONITEMLABEL = 0x0004;
inline constexpr unsigned TVHT_ONITEMINDENT = 0x0008;
inline constexpr unsigned TVHT_ONITEMBUTTON = 0x0010;
inline constexpr unsigned TVHT_ONITEMRIGHT = 0x0020;
inline constexpr unsigned TVHT_ONITEMSTATEICON = 0x0040;
inline constexpr unsigned TVHT_ONITEM = TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON;
inline constexpr unsigned TVHT_ABOVE = 0x0100;
inline constexpr unsigned TVHT_BELOW = 0x0200;

// Expand codes.
inline constexpr int TVE_COLLAPSE = 1;
inline constexpr int TVE_EXPAND = 2;
inline constexpr int TVE_TOGGLE = 3;

// The colour value that means the system's window-text colour.
inline constexpr COLORREF kTreeDefaultTextColor = 0xFFFFFFFFu;

class CTreeCtrlEx : public QTreeWidget
{
    Q_OBJECT

public:
    // An entry of the look map: the text colour (kTreeDefaultTextColor: the window-text colour)
    // and a font (an empty face name: the control's font).
    struct Color_Font
    {
        COLORREF color = kTreeDefaultTextColor;
        CLogFont logfont;
    };

    explicit CTreeCtrlEx(QWidget* parent = nullptr);
    ~CTreeCtrlEx() override; // empties the look map

    // ---- items
    // A new item with the text (and the images, -1: none) under parent (TVI_ROOT: top level),
    // after insertAfter (TVI_FIRST, TVI_LAST or a child of parent; another item counts as
    // TVI_LAST). Owned by the tree; null when parent is not an item of this tree.
    HTREEITEM InsertItem(const QString& text, HTREEITEM parent = TVI_ROOT, HTREEITEM insertAfter = TVI_LAST);
    HTREEITEM InsertItem(const QString& text, int image, int selectedImage, HTREEITEM parent,
                         HTREEITEM insertAfter);
    // Deletes the item with its subtree and drops their look-map entries; false for null.
    virtual bool DeleteItem(HTREEITEM item);
    // Empties the look map, then deletes every item.
    bool DeleteAllItems();

    QString GetItemText(HTREEITEM item) const;   // empty for null
    bool SetItemText(HTREEITEM item, const QString& text);
    quintptr GetItemData(HTREEITEM item) const;  // 0 for null
    bool SetItemData(HTREEITEM item, quintptr data);
    unsigned GetItemState(HTREEITEM item, unsigned mask) const; // 0 for null
    bool SetItemState(HTREEITEM item, unsigned state, unsigned mask);
    bool GetItemImage(HTREEITEM item, int& image, int& selectedImage) const;
    bool SetItemImage(HTREEITEM item, int image, int selectedImage);
    // The integral height of the item (1 unless set); kept with the item and copied with it.
    int GetItemHeight(HTREEITEM item) const;
    bool SetItemHeight(HTREEITEM item, int height);

    // ---- navigation (null when there is none)
    HTREEITEM GetRootItem() const;
    HTREEITEM GetParentItem(HTREEITEM item) const;
    HTREEITEM GetChildItem(HTREEITEM item) const; // TVI_ROOT: the first top-level item
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
    HTREEITEM GetPrevSiblingItem(HTREEITEM item) const;
    // The items whose ancestors are all expanded, in display order.
    HTREEITEM GetNextVisibleItem(HTREEITEM item) const;
    HTREEITEM GetPrevVisibleItem(HTREEITEM item) const;
    // The first item shown at the top of the window.
    HTREEITEM GetFirstVisibleItem() const;
    // The number of items that fit fully into the window.
    int GetVisibleCount() const;
    bool ItemHasChildren(HTREEITEM item) const;
    // The caret item (the tree's selected item).
    HTREEITEM GetSelectedItem() const { return m_caret; }
    HTREEITEM GetDropHilightItem() const { return m_dropHilite; }
    // The number of direct children (of the top level for TVI_ROOT).
    int GetChildCount(HTREEITEM item) const;

    // ---- selection, expansion, scrolling
    // Makes the item the caret item (cause TVC_UNKNOWN); false when OnSelChanging refuses.
    bool SelectItem(HTREEITEM item);
    // Moves the drop highlight to the item (null: none).
    bool SelectDropTarget(HTREEITEM item);
    bool Expand(HTREEITEM item, int code);
    bool EnsureVisible(HTREEITEM item);
    // Redrawing off and on (suspends the viewport's painting).
    void SetRedraw(bool redraw);

    // ---- geometry (viewport coordinates, the tree's client area)
    // The item's row, or with textOnly its label; empty when the item is not shown.
    QRect GetItemRect(HTREEITEM item, bool textOnly) const;
    // The item at the point and the hit-test flags.
    HTREEITEM HitTest(const QPoint& point, unsigned* flags = nullptr) const;

    // ---- label editing
    // Whether items may be renamed in place (the edit-labels style); off by default.
    void SetEditLabels(bool on) { m_editLabels = on; }
    bool HasEditLabels() const { return m_editLabels; }
    // Starts editing the item's label when OnBeginLabelEdit allows it; the edit control or null.
    QLineEdit* EditLabel(HTREEITEM item);
    // The edit control of the label being edited; null when none.
    QLineEdit* GetEditControl() const;

    // ---- images
    // The normal image list (image indexes refer to it); icons are drawn 16 × 16.
    void SetImageList(const QList<QPixmap>& images) { m_images = images; viewport()->update(); }
    const QList<QPixmap>& GetImageList() const { return m_images; }

    // ---- the look map
    // The item's entry gets the colour; an item without entry gets one with no own font.
    void SetItemColor(HTREEITEM item, COLORREF color);
    // The item's font (a new entry, window-text colour, when it has none).
    void SetItemFont(HTREEITEM item, const CLogFont& logfont);
    // Sets or clears the bold state (TVIS_BOLD).
    void SetItemBold(HTREEITEM item, bool bold);
    // The item's entry; null when it has none.
    const Color_Font* GetItemLook(HTREEITEM item) const;

    // ---- paths
    // The texts of the item's top-level ancestor, every ancestor below it and the item, joined
    // with "/" as they stand; empty for null.
    QString GetItemPath(HTREEITEM item) const;
    // The item at the path below parent (TVI_ROOT: top level): segments split at "/" (empty
    // ones skipped), each percent-decoded and compared exactly; null when a segment is missing
    // or the path has none.
    HTREEITEM FindItemByPath(HTREEITEM parent, const QString& path) const;
    // The same, inserting missing segments as last children; null only for a path without
    // segments.
    HTREEITEM InsertItemByPath(HTREEITEM parent, const QString& path);

    // The colours and font the item is painted with (the look map, the selection and drop
    // highlight); false to leave the item in the tree's plain look.
    virtual bool GetItemPaintLook(HTREEITEM item, QColor& text, QColor& back, QFont& font) const;

    // The Ctrl and Shift state of the latest input event the tree received.
    Qt::KeyboardModifiers KeyModifiers() const { return m_modifiers; }

signals:
    // A key press, before the tree processes it; the receiver accepts the event to consume it.
    void keyDown(QKeyEvent* event);
    // The caret is about to move (after OnSelChanging allowed it).
    void selChanging(HTREEITEM oldItem, HTREEITEM newItem, int action);
    // The selection changed: the caret moved, or (from multi-select trees, oldItem null and
    // action TVC_UNKNOWN) newItem's selected state changed; read it with GetItemState.
    void selChanged(HTREEITEM oldItem, HTREEITEM newItem, int action);
    // The item was expanded or collapsed.
    void itemExpandChanged(HTREEITEM item, bool expanded);
    // A left click that the tree itself did not handle (hit-test flags of the click point).
    void itemClicked(HTREEITEM item, unsigned flags);

protected:
    // TVN_SELCHANGING: true allows the change. The base emits selChanging and allows.
    virtual bool OnSelChanging(HTREEITEM oldItem, HTREEITEM newItem, int action);
    // TVN_SELCHANGED. The base emits selChanged.
    virtual void OnSelChanged(HTREEITEM oldItem, HTREEITEM newItem, int action);
    // TVN_ITEMEXPANDED. The base emits itemExpandChanged.
    virtual void OnItemExpanded(HTREEITEM item, bool expanded);
    // NM_CLICK, before the caret moves: true when handled (the caret stays, the owner is not
    // told). The base emits itemClicked and answers false.
    virtual bool OnClick(const QPoint& point, Qt::KeyboardModifiers modifiers);
    // NM_RCLICK at a right-button release without dragging: true when handled. Base: false.
    virtual bool OnRClick(const QPoint& point);
    // WM_CONTEXTMENU (the keyboard's menu key, or a right click OnRClick left): true when
    // handled. Base: false (the request goes on to the owner).
    virtual bool OnContextMenu(const QPoint& globalPos);
    // TVN_BEGINDRAG / TVN_BEGINRDRAG. Base: nothing.
    virtual void OnBeginDrag(HTREEITEM item, bool rightButton);
    // TVN_BEGINLABELEDIT: true allows editing. Base: the edit-labels style.
    virtual bool OnBeginLabelEdit(HTREEITEM item);
    // TVN_ENDLABELEDIT with the edited text (not called for a cancelled edit): true sets the
    // item's text. Base: true.
    virtual bool OnEndLabelEdit(HTREEITEM item, const QString& text);
    // Called for every item of a subtree about to be deleted (TVN_DELETEITEM): drop references.
    virtual void OnDeletingItem(HTREEITEM item);

    // The caret change by mouse or keyboard: OnSelChanging, then the move; false when refused.
    bool SelectItemBy(HTREEITEM item, int action);
    // True when a mouse button press is pending (neither click nor drag yet).
    bool IsPressPending() const { return m_pressButton != Qt::NoButton; }

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void keyboardSearch(const QString& search) override;

private:
    friend class CTreeCtrlExDelegate;
    HTREEITEM ItemOf(const QModelIndex& index) const;
    void ForgetSubtree(HTREEITEM item);
    QRect LabelRectIn(HTREEITEM item, const QRect& cell) const;
    QFont ItemFont(HTREEITEM item) const;
    void CommitLabel(HTREEITEM item, const QString& text);

    std::unordered_map<HTREEITEM, Color_Font> m_looks;
    HTREEITEM m_caret = nullptr;
    HTREEITEM m_dropHilite = nullptr;
    QList<QPixmap> m_images;
    QPointer<QLineEdit> m_labelEdit;
    bool m_editLabels = false;
    bool m_syntheticMenu = false;
    int m_cause = TVC_UNKNOWN;
    Qt::KeyboardModifiers m_modifiers;
    Qt::MouseButton m_pressButton = Qt::NoButton;
    QPoint m_pressPos;
    HTREEITEM m_pressItem = nullptr;
    QString m_search;
    QElapsedTimer m_searchTimer;
};
