/*
 * Lets a QTreeWidget be driven through Win32 tree-view style calls, state bits and notifications.
 * Qt's own selection is switched off: the current item, kept in m_caret, is the selection, and its
 * selected bit lives in the item's data, from which the delegate paints. SelectItemBy asks
 * OnSelChanging first, then moves Qt's current item; currentChanged updates caret and bits and
 * calls OnSelChanged with the cause left in m_cause. Mouse presses are only recorded, and become a
 * drag or a click at a later move or release. Looks are keyed by item pointer, so items must be
 * deleted through DeleteItem or DeleteAllItems.
 */
#include "widgets/CTreeCtrlEx.h"

#include "core/GeneralHelpers.h"
#include "core/UrlEncoding.h"
#include "widgets/CMFCPropertyGridCtrlX.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <vector>

namespace {

// Item roles: the data value, the state bits, the two images and the integral height.
constexpr int kTreeExDataRole = Qt::UserRole;
// TVIS_EXPANDED is never kept under this role; GetItemState reads it from the item itself.
constexpr int kTreeExStateRole = Qt::UserRole + 1;
// Images are indexes into the tree's image list; −1 means none.
constexpr int kTreeExImageRole = Qt::UserRole + 2;
constexpr int kTreeExSelImageRole = Qt::UserRole + 3;
// Not set on insertion: an item without this value counts as height 1.
constexpr int kTreeExHeightRole = Qt::UserRole + 4;
// The icon size of the image list and the gap between icon and label.
constexpr int kTreeExIconSize = 16;
constexpr int kTreeExIconGap = 3;
// Padding of the label text inside its rectangle.
constexpr int kTreeExLabelPad = 3;

// Items sort like the tree view's own child sorting: by text, case ignored (Hungarian order).
class CTreeCtrlExItem : public QTreeWidgetItem
{
public:
    explicit CTreeCtrlExItem(const QString& text) : QTreeWidgetItem(QStringList{text}) {}
    bool operator<(const QTreeWidgetItem& other) const override
    {
        // Equal texts give false in both directions, as a sort's "less than" must.
        return CompareHungarian(text(0), other.text(0), true) < 0;
    }
};

} // namespace

// Paints every item as the tree's look says (label-sized highlight, look map, bold) and hosts
// the label editor.
class CTreeCtrlExDelegate : public QStyledItemDelegate
{
public:
    explicit CTreeCtrlExDelegate(CTreeCtrlEx* tree) : QStyledItemDelegate(tree), m_tree(tree) {}

    // The base class's painting is not called, so what is seen comes from here alone: icon, label
    // background, text, then the focus frame on top.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        HTREEITEM item = m_tree->ItemOf(index);
        if (!item)
            return;
        painter->save();
        int image = -1, selImage = -1;
        m_tree->GetItemImage(item, image, selImage);
        // A selected item without a selected image keeps its ordinary one: images 2 and 5 draw 5
        // when selected, 2 and −1 draw 2.
        const int use = (m_tree->GetItemState(item, TVIS_SELECTED) && selImage >= 0) ? selImage : image;
        const QList<QPixmap>& images = m_tree->GetImageList();
        // An index beyond the image list draws no icon, but LabelRectIn may still leave room for
        // it.
        if (use >= 0 && use < images.size())
            painter->drawPixmap(QRect(option.rect.left() + 1,
                                      option.rect.top() + (option.rect.height() - kTreeExIconSize) / 2,
                                      kTreeExIconSize, kTreeExIconSize),
                                images[use]);
        const QRect label = m_tree->LabelRectIn(item, option.rect);
        QColor text = option.palette.color(QPalette::Text);
        QColor back;
        QFont font = m_tree->ItemFont(item);
        // Overwrites the defaults above only for an item that is selected, a drop target or has a
        // look. For the others back stays invalid and nothing is filled.
        m_tree->GetItemPaintLook(item, text, back, font);
        if (back.isValid())
            painter->fillRect(label, back);
        painter->setFont(font);
        painter->setPen(text);
        painter->drawText(label.adjusted(kTreeExLabelPad, 0, -kTreeExLabelPad, 0),
                          Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, item->text(0));
        if (item == m_tree->GetSelectedItem() && m_tree->hasFocus()) {
            painter->setPen(QPen(text, 1, Qt::DotLine));
            // A one-pixel outline reaches one pixel past the rectangle's width and height, so the
            // rectangle is shrunk to keep the frame inside the label.
            painter->drawRect(label.adjusted(0, 0, -1, -1));
        }
        painter->restore();
    }

    // The row must hold both text and icon: a font height of 15 gives max(19, 18) = 19, and an
    // item height of 2 doubles it to 38. The width ends where the label ends; a 50-pixel text with
    // an icon needs 19 + 56 = 75.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        HTREEITEM item = m_tree->ItemOf(index);
        if (!item)
            return QStyledItemDelegate::sizeHint(option, index);
        const QFontMetrics fm(m_tree->ItemFont(item));
        const int height = std::max(fm.height() + 4, kTreeExIconSize + 2) * std::max(1, m_tree->GetItemHeight(item));
        return {m_tree->LabelRectIn(item, QRect(0, 0, 0, height)).right() + 1, height};
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* edit = new QLineEdit(parent);
        edit->setObjectName(QStringLiteral("treeLabelEdit"));
        // EditLabel returns this pointer to its caller once Qt has called createEditor.
        m_tree->m_labelEdit = edit;
        return edit;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
            edit->setText(index.data(Qt::DisplayRole).toString());
            edit->selectAll();
        }
    }

    // The text goes through CommitLabel and not straight into the model, so that OnEndLabelEdit
    // can refuse it.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        auto* edit = qobject_cast<QLineEdit*>(editor);
        HTREEITEM item = m_tree->ItemOf(index);
        if (edit && item)
            m_tree->CommitLabel(item, edit->text());
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override
    {
        HTREEITEM item = m_tree->ItemOf(index);
        QRect r = item ? m_tree->LabelRectIn(item, option.rect) : option.rect;
        // Leaves room to type: a 40-pixel label gets an editor of 100, a 120-pixel label one of
        // 144.
        r.setWidth(std::max(r.width() + 24, 100));
        editor->setGeometry(r);
    }

private:
    CTreeCtrlEx* m_tree;
};

CTreeCtrlEx::CTreeCtrlEx(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(1);
    setHeaderHidden(true);
    // Qt must not keep a second selection beside the caret; the selected state is the
    // TVIS_SELECTED bit that currentChanged sets.
    setSelectionMode(QAbstractItemView::NoSelection);
    // No click or key opens the editor by itself; EditLabel does, after asking OnBeginLabelEdit.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIconSize(QSize(kTreeExIconSize, kTreeExIconSize));
    setItemDelegate(new CTreeCtrlExDelegate(this));
    setDragEnabled(false);
    setAutoScroll(false);
    // Connected to the view's signal, so OnItemExpanded runs however the item was opened: by
    // mouse, key, Expand, SetItemState or EnsureVisible.
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        if (HTREEITEM item = ItemOf(index))
            OnItemExpanded(item, true);
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        HTREEITEM item = ItemOf(index);
        if (!item)
            return;
        // A caret hidden by the collapse moves to the collapsed item, as in the tree view.
        for (HTREEITEM up = m_caret ? m_caret->parent() : nullptr; up; up = up->parent())
            if (up == item) {
                // Done before OnItemExpanded, so the handler already finds the caret on the
                // collapsed item, unless OnSelChanging refused the move.
                SelectItem(item);
                break;
            }
        OnItemExpanded(item, false);
    });
}

CTreeCtrlEx::~CTreeCtrlEx()
{
    m_looks.clear();
}

HTREEITEM CTreeCtrlEx::ItemOf(const QModelIndex& index) const
{
    return index.isValid() ? itemFromIndex(index) : nullptr;
}

HTREEITEM CTreeCtrlEx::InsertItem(const QString& text, HTREEITEM parent, HTREEITEM insertAfter)
{
    return InsertItem(text, -1, -1, parent, insertAfter);
}

// A null parent inserts at the top level; a parent from another tree gives null. With children A,
// B, C, inserting after A finds it at 0 and uses position 1. A null insertAfter, or one that is
// not a child of this parent, appends at the end.
HTREEITEM CTreeCtrlEx::InsertItem(const QString& text, int image, int selectedImage, HTREEITEM parent,
                                  HTREEITEM insertAfter)
{
    QTreeWidgetItem* owner = parent ? parent : invisibleRootItem();
    if (parent && parent->treeWidget() != this)
        return nullptr;
    int pos = owner->childCount();
    if (insertAfter == TVI_FIRST)
        pos = 0;
    else if (insertAfter != TVI_LAST && insertAfter) {
        const int at = owner->indexOfChild(insertAfter);
        if (at >= 0)
            pos = at + 1;
    }
    auto* item = new CTreeCtrlExItem(text);
    // Qt's default item flags leave out editing, and without this flag EditLabel could not open an
    // editor.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    // The roles are filled before insertChild, so the item enters the view complete and no change
    // signals are sent for them.
    item->setData(0, kTreeExDataRole, QVariant::fromValue<qulonglong>(0));
    item->setData(0, kTreeExStateRole, 0u);
    item->setData(0, kTreeExImageRole, image);
    item->setData(0, kTreeExSelImageRole, selectedImage);
    owner->insertChild(pos, item);
    return item;
}

// Drops every reference the tree holds to an item and its descendants. It must run while they are
// still alive, because OnDeletingItem gets each one, a parent before its children. An explicit
// stack replaces recursion, so deep trees do not use up the call stack.
void CTreeCtrlEx::ForgetSubtree(HTREEITEM item)
{
    std::vector<HTREEITEM> stack{item};
    while (!stack.empty()) {
        HTREEITEM it = stack.back();
        stack.pop_back();
        OnDeletingItem(it);
        m_looks.erase(it);
        if (m_dropHilite == it)
            m_dropHilite = nullptr;
        if (m_caret == it)
            m_caret = nullptr;
        if (m_pressItem == it)
            m_pressItem = nullptr;
        for (int i = 0; i < it->childCount(); ++i)
            stack.push_back(it->child(i));
    }
}

bool CTreeCtrlEx::DeleteItem(HTREEITEM item)
{
    // Items are pointers: an entry left behind would colour a later item at the same address.
    if (!item || item->treeWidget() != this)
        return false;
    // This also sets m_caret to null if the caret is in the subtree. When the deletion then makes
    // Qt choose another current item, currentChanged does not write state bits into the dying one,
    // and OnSelChanged gets null as the old item.
    ForgetSubtree(item);
    delete item;
    return true;
}

bool CTreeCtrlEx::DeleteAllItems()
{
    // The looks go first here, so GetItemLook finds nothing for an item inside OnDeletingItem; in
    // DeleteItem the look is still present at that point.
    m_looks.clear();
    for (int i = 0; i < topLevelItemCount(); ++i)
        ForgetSubtree(topLevelItem(i));
    m_caret = nullptr;
    // The caret is already null, so when Qt drops its current item here currentChanged sees no
    // difference and OnSelChanged is not called.
    clear();
    return true;
}

QString CTreeCtrlEx::GetItemText(HTREEITEM item) const
{
    return item ? item->text(0) : QString();
}

bool CTreeCtrlEx::SetItemText(HTREEITEM item, const QString& text)
{
    if (!item)
        return false;
    item->setText(0, text);
    return true;
}

// Returns 0 for a null item as well as for one whose data was never set; callers cannot tell the
// two apart.
quintptr CTreeCtrlEx::GetItemData(HTREEITEM item) const
{
    return item ? quintptr(item->data(0, kTreeExDataRole).toULongLong()) : 0;
}

bool CTreeCtrlEx::SetItemData(HTREEITEM item, quintptr data)
{
    if (!item)
        return false;
    item->setData(0, kTreeExDataRole, QVariant::fromValue<qulonglong>(data));
    return true;
}

// The expanded bit is worked out at each call, so it cannot disagree with what the view shows.
unsigned CTreeCtrlEx::GetItemState(HTREEITEM item, unsigned mask) const
{
    if (!item)
        return 0;
    unsigned state = item->data(0, kTreeExStateRole).toUInt() & ~TVIS_EXPANDED;
    if (item->isExpanded())
        state |= TVIS_EXPANDED;
    return state & mask;
}

bool CTreeCtrlEx::SetItemState(HTREEITEM item, unsigned state, unsigned mask)
{
    if (!item)
        return false;
    const unsigned old = item->data(0, kTreeExStateRole).toUInt();
    // Only bits in mask change: an item that is selected and bold, given state 0 and mask
    // TVIS_SELECTED, stays bold. The expanded bit is stripped and handed to the view below.
    const unsigned now = ((old & ~mask) | (state & mask)) & ~TVIS_EXPANDED;
    if (now != old)
        item->setData(0, kTreeExStateRole, now);
    if (mask & TVIS_EXPANDED)
        item->setExpanded((state & TVIS_EXPANDED) != 0);
    return true;
}

// A null item leaves both outputs untouched, which is why callers set them to −1 beforehand.
bool CTreeCtrlEx::GetItemImage(HTREEITEM item, int& image, int& selectedImage) const
{
    if (!item)
        return false;
    image = item->data(0, kTreeExImageRole).isValid() ? item->data(0, kTreeExImageRole).toInt() : -1;
    selectedImage = item->data(0, kTreeExSelImageRole).isValid() ? item->data(0, kTreeExSelImageRole).toInt() : -1;
    return true;
}

bool CTreeCtrlEx::SetItemImage(HTREEITEM item, int image, int selectedImage)
{
    if (!item)
        return false;
    item->setData(0, kTreeExImageRole, image);
    item->setData(0, kTreeExSelImageRole, selectedImage);
    return true;
}

// The height is a multiple of the normal row height, not pixels; sizeHint multiplies by it.
int CTreeCtrlEx::GetItemHeight(HTREEITEM item) const
{
    if (!item)
        return 0;
    const QVariant v = item->data(0, kTreeExHeightRole);
    return v.isValid() ? v.toInt() : 1;
}

bool CTreeCtrlEx::SetItemHeight(HTREEITEM item, int height)
{
    if (!item || height < 1)
        return false;
    item->setData(0, kTreeExHeightRole, height);
    return true;
}

HTREEITEM CTreeCtrlEx::GetRootItem() const
{
    return topLevelItem(0);
}

HTREEITEM CTreeCtrlEx::GetParentItem(HTREEITEM item) const
{
    return item ? item->parent() : nullptr;
}

// A null item stands for the root, so the first top-level item is returned, or null in an empty
// tree.
HTREEITEM CTreeCtrlEx::GetChildItem(HTREEITEM item) const
{
    return item ? item->child(0) : topLevelItem(0);
}

HTREEITEM CTreeCtrlEx::GetNextSiblingItem(HTREEITEM item) const
{
    if (!item)
        return nullptr;
    // Top-level items have no parent(); their siblings are the children of the invisible root.
    QTreeWidgetItem* owner = item->parent() ? item->parent() : invisibleRootItem();
    // After the last sibling the index is out of range, for which child() returns null.
    return owner->child(owner->indexOfChild(item) + 1);
}

HTREEITEM CTreeCtrlEx::GetPrevSiblingItem(HTREEITEM item) const
{
    if (!item)
        return nullptr;
    QTreeWidgetItem* owner = item->parent() ? item->parent() : invisibleRootItem();
    const int at = owner->indexOfChild(item);
    return at > 0 ? owner->child(at - 1) : nullptr;
}

// Visible means not hidden inside a collapsed parent; the item may well be scrolled out of the
// viewport.
HTREEITEM CTreeCtrlEx::GetNextVisibleItem(HTREEITEM item) const
{
    return item ? itemBelow(item) : nullptr;
}

HTREEITEM CTreeCtrlEx::GetPrevVisibleItem(HTREEITEM item) const
{
    return item ? itemAbove(item) : nullptr;
}

// Probes the top row in the middle of the viewport, then near its left edge, where even a narrow
// column reaches. If neither hits, the first top-level item is returned, or null when the tree is
// empty.
HTREEITEM CTreeCtrlEx::GetFirstVisibleItem() const
{
    if (HTREEITEM item = ItemOf(indexAt(QPoint(viewport()->width() / 2, 1))))
        return item;
    HTREEITEM top = ItemOf(indexAt(QPoint(1, 1)));
    return top ? top : topLevelItem(0);
}

// Counts whole rows as if all were as high as the first one: a viewport of 200 and a row of 19
// give 10. An empty tree assumes 18 pixels a row.
int CTreeCtrlEx::GetVisibleCount() const
{
    HTREEITEM first = topLevelItem(0);
    const int row = first ? std::max(1, rowHeight(indexFromItem(first))) : 18;
    return viewport()->height() / std::max(1, row);
}

bool CTreeCtrlEx::ItemHasChildren(HTREEITEM item) const
{
    return item && item->childCount() > 0;
}

int CTreeCtrlEx::GetChildCount(HTREEITEM item) const
{
    return item ? item->childCount() : topLevelItemCount();
}

bool CTreeCtrlEx::SelectItem(HTREEITEM item)
{
    return SelectItemBy(item, TVC_UNKNOWN);
}

// Choosing the caret item again succeeds without any notification; a null item clears the
// selection. False means a foreign item or a refusal by OnSelChanging, and the caret then has not
// moved.
bool CTreeCtrlEx::SelectItemBy(HTREEITEM item, int action)
{
    if (item == m_caret)
        return true;
    if (item && item->treeWidget() != this)
        return false;
    if (!OnSelChanging(m_caret, item, action))
        return false;
    // currentChanged runs inside setCurrentItem and reads m_cause. The previous value is put back
    // afterwards, so a selection made from within another notification does not change the outer
    // one's cause.
    const int before = m_cause;
    m_cause = action;
    if (item) {
        setCurrentItem(item);
        EnsureVisible(item); // the caret is never hidden in a collapsed item
    } else {
        setCurrentIndex(QModelIndex());
    }
    m_cause = before;
    return true;
}

// Follows each change of Qt's current item, whether from SelectItemBy, a key or a deletion, and so
// keeps caret, selected bit and notification in step.
void CTreeCtrlEx::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTreeWidget::currentChanged(current, previous);
    HTREEITEM now = ItemOf(current);
    HTREEITEM old = m_caret;
    if (now == old)
        return;
    // The caret carries the selected state, as in the tree view it stands for.
    m_caret = now;
    if (old)
        SetItemState(old, 0, TVIS_SELECTED);
    if (now)
        SetItemState(now, TVIS_SELECTED, TVIS_SELECTED);
    OnSelChanged(old, now, m_cause);
}

// Moves the drop highlight without touching the caret. Only one item carries it, since the old one
// is cleared first; null just removes it.
bool CTreeCtrlEx::SelectDropTarget(HTREEITEM item)
{
    if (item && item->treeWidget() != this)
        return false;
    if (m_dropHilite)
        SetItemState(m_dropHilite, 0, TVIS_DROPHILITED);
    m_dropHilite = item;
    if (item)
        SetItemState(item, TVIS_DROPHILITED, TVIS_DROPHILITED);
    viewport()->update();
    return true;
}

// Fails for an item without children and for an unknown code. An item already in the wanted state
// still gives true.
bool CTreeCtrlEx::Expand(HTREEITEM item, int code)
{
    if (!item || item->childCount() == 0)
        return false;
    if (code == TVE_EXPAND)
        item->setExpanded(true);
    else if (code == TVE_COLLAPSE)
        item->setExpanded(false);
    else if (code == TVE_TOGGLE)
        item->setExpanded(!item->isExpanded());
    else
        return false;
    return true;
}

bool CTreeCtrlEx::EnsureVisible(HTREEITEM item)
{
    if (!item)
        return false;
    // Opens the ancestors but not the item itself. This has to come before scrolling, as an item
    // in a collapsed parent has no row to scroll to; each ancestor that was closed triggers
    // OnItemExpanded.
    for (HTREEITEM up = item->parent(); up; up = up->parent())
        up->setExpanded(true);
    scrollToItem(item);
    return true;
}

// For bulk changes: painting stops while off, and switching it on repaints the viewport.
void CTreeCtrlEx::SetRedraw(bool redraw)
{
    viewport()->setUpdatesEnabled(redraw);
    if (redraw)
        viewport()->update();
}

QFont CTreeCtrlEx::ItemFont(HTREEITEM item) const
{
    QFont f = font();
    // A look with an empty face name, such as one meant for colour alone, keeps the tree's font.
    // The bold bit is then added to whichever font was chosen.
    if (auto it = m_looks.find(item); it != m_looks.end() && !it->second.logfont.FaceName().isEmpty())
        f = LogFontToQFont(it->second.logfont);
    if (GetItemState(item, TVIS_BOLD))
        f.setBold(true);
    return f;
}

// The one place that fixes where a label lies; painting, size, hit test and editor all use it, so
// they agree. With a cell at 20, an icon and a 50-pixel text, the label starts at 20 + 16 + 3 = 39
// and is 50 + 6 = 56 wide.
QRect CTreeCtrlEx::LabelRectIn(HTREEITEM item, const QRect& cell) const
{
    int left = cell.left();
    int image = -1, selImage = -1;
    GetItemImage(item, image, selImage);
    // Either image reserves the icon's room, so the label does not jump when selection switches
    // between them.
    if (!m_images.isEmpty() && (image >= 0 || selImage >= 0))
        left += kTreeExIconSize + kTreeExIconGap;
    const QFontMetrics fm(ItemFont(item));
    return {left, cell.top(), fm.horizontalAdvance(item->text(0)) + 2 * kTreeExLabelPad, cell.height()};
}

// Rectangles are in viewport coordinates. The full row spans the viewport's whole width, whatever
// the indentation; an item hidden in a collapsed parent gives an empty rectangle.
QRect CTreeCtrlEx::GetItemRect(HTREEITEM item, bool textOnly) const
{
    if (!item || item->treeWidget() != this)
        return {};
    const QRect cell = visualRect(indexFromItem(item));
    if (!cell.isValid() || cell.height() <= 0)
        return {};
    if (textOnly)
        return LabelRectIn(item, cell);
    return {0, cell.top(), viewport()->width(), cell.height()};
}

HTREEITEM CTreeCtrlEx::HitTest(const QPoint& point, unsigned* flags) const
{
    unsigned f = 0;
    HTREEITEM item = nullptr;
    if (point.y() < 0)
        f = TVHT_ABOVE;
    else if (point.y() >= viewport()->height())
        f = TVHT_BELOW;
    else {
        item = ItemOf(indexAt(point));
        if (!item) {
            // Right of the column (a narrow column leaves room beside a row): the row's item.
            item = ItemOf(indexAt(QPoint(0, point.y())));
        }
        if (!item)
            f = TVHT_NOWHERE;
        else {
            const QRect cell = visualRect(indexFromItem(item));
            const QRect label = LabelRectIn(item, cell);
            // The cell starts after the indentation. With a cell at 40 and an indentation of 20, x
            // from 20 to 39 is the expand button if the item has children, and anything further
            // left is indent.
            if (point.x() < cell.left())
                f = (item->childCount() > 0 && point.x() >= cell.left() - indentation()) ? TVHT_ONITEMBUTTON
                                                                                       : TVHT_ONITEMINDENT;
            else if (point.x() < label.left())
                f = TVHT_ONITEMICON;
            else if (point.x() <= label.right())
                f = TVHT_ONITEMLABEL;
            else
                f = TVHT_ONITEMRIGHT;
        }
    }
    if (flags)
        *flags = f;
    return item;
}

QLineEdit* CTreeCtrlEx::EditLabel(HTREEITEM item)
{
    if (!item || item->treeWidget() != this || !OnBeginLabelEdit(item))
        return nullptr;
    // Cleared first, so that null is returned if Qt opens no editor; otherwise createEditor fills
    // it during editItem.
    m_labelEdit = nullptr;
    scrollToItem(item);
    editItem(item, 0);
    return m_labelEdit;
}

QLineEdit* CTreeCtrlEx::GetEditControl() const
{
    return state() == QAbstractItemView::EditingState ? m_labelEdit.data() : nullptr;
}

// A refusal by OnEndLabelEdit leaves the old text in place.
void CTreeCtrlEx::CommitLabel(HTREEITEM item, const QString& text)
{
    if (OnEndLabelEdit(item, text))
        item->setText(0, text);
}

void CTreeCtrlEx::SetItemColor(HTREEITEM item, COLORREF color)
{
    if (!item)
        return;
    // The entry is made on first use, so colour and font can be set in either order without losing
    // each other.
    m_looks[item].color = color;
    viewport()->update();
}

void CTreeCtrlEx::SetItemFont(HTREEITEM item, const CLogFont& logfont)
{
    if (!item)
        return;
    m_looks[item].logfont = logfont;
    viewport()->update();
}

void CTreeCtrlEx::SetItemBold(HTREEITEM item, bool bold)
{
    SetItemState(item, bold ? TVIS_BOLD : 0, TVIS_BOLD);
}

// Points into m_looks, so it must not be kept beyond the item's deletion.
const CTreeCtrlEx::Color_Font* CTreeCtrlEx::GetItemLook(HTREEITEM item) const
{
    const auto it = m_looks.find(item);
    return it == m_looks.end() ? nullptr : &it->second;
}

// A selected or drop-highlighted item ignores its look: it gets the tree's font, bold if its bit
// is set, and the highlight colours. Next comes the look, on the base colour. With neither, false
// is returned and the arguments stay as they were.
bool CTreeCtrlEx::GetItemPaintLook(HTREEITEM item, QColor& text, QColor& back, QFont& font) const
{
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    if (GetItemState(item, TVIS_SELECTED | TVIS_DROPHILITED)) {
        font = this->font();
        font.setBold(GetItemState(item, TVIS_BOLD) != 0);
        text = palette().color(group, QPalette::HighlightedText);
        back = palette().color(group, QPalette::Highlight);
        return true;
    }
    const auto it = m_looks.find(item);
    if (it == m_looks.end())
        return false;
    font = ItemFont(item);
    text = it->second.color == kTreeDefaultTextColor ? palette().color(group, QPalette::Text)
                                                     : ColorRefToQColor(it->second.color);
    back = palette().color(group, QPalette::Base);
    return true;
}

// Built from the item upwards, so the root comes first: C below B below A gives "A/B/C". Null
// gives an empty string.
QString CTreeCtrlEx::GetItemPath(HTREEITEM item) const
{
    QStringList parts;
    for (HTREEITEM it = item; it; it = it->parent())
        parts.prepend(it->text(0));
    return parts.join(QLatin1Char('/'));
}

namespace {

// Walks the "/"-separated path from parent: each segment is percent-decoded and matched
// exactly among the children; a missing one is inserted when `tree` allows it.
HTREEITEM TreeCtrlExWalkPath(const CTreeCtrlEx& view, CTreeCtrlEx* tree, HTREEITEM parent, const QString& path)
{
    // Example: "//a%20b/c/" has 10 characters. The leading slashes are skipped, 2 to 6 decode to
    // "a b", and the walk goes on at 8; "c" ends at 9, and as 9 + 1 reaches 10, the item "c" is
    // returned.
    const qsizetype n = path.size();
    qsizetype pos = 0;
    HTREEITEM node = parent;
    for (;;) {
        while (pos < n && path[pos] == QLatin1Char('/'))
            ++pos;
        if (pos >= n)
            return nullptr; // a path (or rest) with no segment
        qsizetype end = path.indexOf(QLatin1Char('/'), pos);
        if (end < 0)
            end = n;
        const QString segment = UrlDecode(path.mid(pos, end - pos));
        HTREEITEM found = nullptr;
        // The search stops at the first match, so among children with the same text the first
        // wins. A null node means the top level.
        for (int i = 0, count = view.GetChildCount(node); i < count && !found; ++i) {
            HTREEITEM child = node ? node->child(i) : view.topLevelItem(i);
            if (child->text(0) == segment)
                found = child;
        }
        if (!found) {
            if (!tree)
                return nullptr;
            found = tree->InsertItem(segment, node, TVI_LAST);
        }
        if (end + 1 >= n)
            return found; // nothing follows the segment (or only its "/")
        node = found;
        pos = end + 1;
    }
}

} // namespace

// Passing no tree to insert into makes the walk read-only: the first missing segment ends it with
// null.
HTREEITEM CTreeCtrlEx::FindItemByPath(HTREEITEM parent, const QString& path) const
{
    return TreeCtrlExWalkPath(*this, nullptr, parent, path);
}

// Creates just the missing levels: when "x" exists, "x/y" adds only "y" below it.
HTREEITEM CTreeCtrlEx::InsertItemByPath(HTREEITEM parent, const QString& path)
{
    return TreeCtrlExWalkPath(*this, this, parent, path);
}

// This version lets every move pass. SelectItemBy and moveCursor both take false as a refusal and
// leave the caret where it is.
bool CTreeCtrlEx::OnSelChanging(HTREEITEM oldItem, HTREEITEM newItem, int action)
{
    emit selChanging(oldItem, newItem, action);
    return true;
}

void CTreeCtrlEx::OnSelChanged(HTREEITEM oldItem, HTREEITEM newItem, int action)
{
    emit selChanged(oldItem, newItem, action);
}

void CTreeCtrlEx::OnItemExpanded(HTREEITEM item, bool expanded)
{
    emit itemExpandChanged(item, expanded);
}

// The signal is sent for empty space too, then with a null item. Returning false lets
// mouseReleaseEvent go on to select the item.
bool CTreeCtrlEx::OnClick(const QPoint& point, Qt::KeyboardModifiers)
{
    unsigned flags = 0;
    HTREEITEM item = HitTest(point, &flags);
    emit itemClicked(item, flags);
    return false;
}

bool CTreeCtrlEx::OnRClick(const QPoint&)
{
    // Not handled, so the release goes on to send a context-menu request.
    return false;
}

void CTreeCtrlEx::OnBeginDrag(HTREEITEM, bool) {}

bool CTreeCtrlEx::OnBeginLabelEdit(HTREEITEM)
{
    return m_editLabels;
}

bool CTreeCtrlEx::OnEndLabelEdit(HTREEITEM, const QString&)
{
    return true;
}

// Called from ForgetSubtree while the item, its text and its data are still intact.
void CTreeCtrlEx::OnDeletingItem(HTREEITEM) {}

// The base class's handler is not called, so Qt neither selects nor starts a drag on a press.
void CTreeCtrlEx::mousePressEvent(QMouseEvent* event)
{
    m_modifiers = event->modifiers();
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) {
        // Other buttons neither select nor drag.
        event->ignore();
        return;
    }
    const QPoint pos = event->position().toPoint();
    unsigned flags = 0;
    HTREEITEM item = HitTest(pos, &flags);
    setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton && item && (flags & TVHT_ONITEMBUTTON)) {
        // The expand button acts at the press. Returning before a press is recorded keeps it from
        // also becoming a click or a drag.
        item->setExpanded(!item->isExpanded());
        event->accept();
        return;
    }
    // The click or the drag is decided by what follows: a move beyond the drag distance or the release.
    m_pressButton = event->button();
    m_pressPos = pos;
    // A press beside icon and label leaves no item to drag, but its release still counts as a
    // click.
    m_pressItem = (flags & TVHT_ONITEM) ? item : nullptr;
    event->accept();
}

void CTreeCtrlEx::mouseMoveEvent(QMouseEvent* event)
{
    m_modifiers = event->modifiers();
    if (IsPressPending()) {
        const QPoint pos = event->position().toPoint();
        // The distance is horizontal plus vertical: with a limit of 10, a move of 6 right and 4
        // down starts the drag.
        if (m_pressItem && (pos - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
            HTREEITEM item = m_pressItem;
            const bool right = m_pressButton == Qt::RightButton;
            // The press is forgotten before OnBeginDrag, so the release that ends the drag is not
            // taken for a click.
            m_pressButton = Qt::NoButton;
            m_pressItem = nullptr;
            OnBeginDrag(item, right);
        }
        event->accept();
        return;
    }
    if (event->buttons() == Qt::NoButton)
        QTreeWidget::mouseMoveEvent(event);
}

void CTreeCtrlEx::mouseReleaseEvent(QMouseEvent* event)
{
    m_modifiers = event->modifiers();
    // Nothing is pending after a drag or a press on the expand button; releasing a different
    // button does not end the press either.
    if (!IsPressPending() || event->button() != m_pressButton) {
        event->accept();
        return;
    }
    m_pressButton = Qt::NoButton;
    m_pressItem = nullptr;
    const QPoint pos = event->position().toPoint();
    event->accept();
    if (event->button() == Qt::LeftButton) {
        if (OnClick(pos, m_modifiers))
            return;
        unsigned flags = 0;
        // Hit-tested again after OnClick, because a receiver of itemClicked may have changed the
        // tree. The item under the release is selected, not the one that was pressed.
        HTREEITEM item = HitTest(pos, &flags);
        if (item && (flags & TVHT_ONITEM))
            SelectItemBy(item, TVC_BYMOUSE);
        return;
    }
    if (OnRClick(pos))
        return;
    // An unhandled right click becomes a context-menu request, as the owner may want one.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, pos, viewport()->mapToGlobal(pos), m_modifiers);
    // Marks the request as the tree's own, since contextMenuEvent drops other mouse requests.
    // sendEvent returns only after handling, so the mark can be cleared right away.
    m_syntheticMenu = true;
    QCoreApplication::sendEvent(viewport(), &menu);
    m_syntheticMenu = false;
}

void CTreeCtrlEx::mouseDoubleClickEvent(QMouseEvent* event)
{
    m_modifiers = event->modifiers();
    unsigned flags = 0;
    HTREEITEM item = HitTest(event->position().toPoint(), &flags);
    // Qt sends this in place of the second press, so the button is included here: each of two
    // quick clicks on it toggles the item. The signal is sent for items without children too.
    if (event->button() == Qt::LeftButton && item && (flags & (TVHT_ONITEM | TVHT_ONITEMBUTTON))) {
        item->setExpanded(!item->isExpanded());
        emit itemDoubleClicked(item, 0);
    }
    event->accept();
}

void CTreeCtrlEx::keyPressEvent(QKeyEvent* event)
{
    m_modifiers = event->modifiers();
    // The owner sees every key first and may consume it.
    event->ignore();
    emit keyDown(event);
    if (event->isAccepted())
        return;
    event->accept(); // the view ignores what it does not handle
    const int before = m_cause;
    // Tells moveCursor and currentChanged that the move they see comes from a key.
    m_cause = TVC_BYKEYBOARD;
    QTreeWidget::keyPressEvent(event);
    m_cause = before;
}

void CTreeCtrlEx::keyReleaseEvent(QKeyEvent* event)
{
    m_modifiers = event->modifiers();
    QTreeWidget::keyReleaseEvent(event);
}

void CTreeCtrlEx::keyboardSearch(const QString& search)
{
    // Typed letters find the next visible item whose text starts with them (case ignored);
    // letters typed within the input interval add up. The caret moves as by any key.
    if (search.isEmpty())
        return;
    // Letters typed quickly add up: "b" and then "u" search for "bu", while after a pause "u"
    // starts afresh.
    const bool continued = m_searchTimer.isValid() && m_searchTimer.elapsed() < QApplication::keyboardInputInterval();
    m_searchTimer.start();
    m_search = continued ? m_search + search : search;
    HTREEITEM start = m_caret ? m_caret : topLevelItem(0);
    if (!start)
        return;
    // A longer search may stay on the caret item; a new one starts after it.
    HTREEITEM item = start;
    if (!continued || m_search.size() == 1)
        item = GetNextVisibleItem(start) ? GetNextVisibleItem(start) : topLevelItem(0);
    // The scan wraps from the last visible item to the first and gives up on coming round to where
    // it began; the caret then stays.
    for (HTREEITEM first = item; item;) {
        if (item->text(0).startsWith(m_search, Qt::CaseInsensitive)) {
            SelectItemBy(item, TVC_BYKEYBOARD);
            EnsureVisible(item);
            return;
        }
        item = GetNextVisibleItem(item) ? GetNextVisibleItem(item) : topLevelItem(0);
        if (item == first)
            break;
    }
}

QModelIndex CTreeCtrlEx::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex next = QTreeWidget::moveCursor(cursorAction, modifiers);
    HTREEITEM to = ItemOf(next);
    // Key moves do not pass through SelectItemBy, so OnSelChanging is asked here, before Qt moves.
    // Returning the current index on a refusal leaves the caret in place.
    if (m_cause == TVC_BYKEYBOARD && to && to != m_caret && !OnSelChanging(m_caret, to, TVC_BYKEYBOARD))
        return currentIndex();
    return next;
}

void CTreeCtrlEx::contextMenuEvent(QContextMenuEvent* event)
{
    // The platform's own mouse request is dropped: right clicks are decided at the release.
    if (event->reason() == QContextMenuEvent::Mouse && !m_syntheticMenu) {
        event->accept();
        return;
    }
    if (!OnContextMenu(event->globalPos()))
        event->ignore();
    else
        event->accept();
}

bool CTreeCtrlEx::OnContextMenu(const QPoint&)
{
    return false;
}
