/*
 * Shows rows of text either as a flat list or under collapsible group headers, with sorting, check
 * boxes, row colours and context menus. m_items holds record keys in list order, m_records maps a
 * key to the row's data, and groups hold positions in m_items; CListCtrlXModel reads these members
 * directly and keeps no copy. A change to m_items must therefore be announced to the model, and in
 * group view RebuildGroupRows must follow because the stored positions have shifted. Sorting in
 * group view groups again by the chosen column and then orders the groups. Clicks reach the owner
 * directly, or a signal without one, while check toggles travel through a posted message.
 */
#include "widgets/CMFCListCtrlX.h"

#include "platform/NamedMessages.h"
#include "widgets/CVyxCtrlCommon.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFont>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>

#include <QHash>

#include <algorithm>

// Red sits in the lowest byte: 0x0000FF is pure red, and 0xFF8000 gives red 0, green 128, blue
// 255. A negative value means no colour and returns an invalid QColor, which callers test with
// isValid.
QColor ColorFromColorRef(std::int64_t colorRef)
{
    if (colorRef < 0)
        return QColor();
    return QColor(int(colorRef & 0xFF), int((colorRef >> 8) & 0xFF), int((colorRef >> 16) & 0xFF));
}

namespace {

int ListCtrlXCheckItemMessage()
{
    static const int message = platform::RegisterNamedMessage(QStringLiteral("RM_CHECKITEM"));
    return message;
}

// The wait cursor for the length of a sort or a regrouping.
class ListCtrlXWaitCursor
{
public:
    ListCtrlXWaitCursor()
    {
        // The override cursor needs a GUI application. m_on remembers whether one was pushed, so
        // the destructor pops only what this object added to Qt's cursor stack.
        if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            m_on = true;
        }
    }
    ~ListCtrlXWaitCursor()
    {
        if (m_on)
            QGuiApplication::restoreOverrideCursor();
    }
    // A copy would restore the cursor a second time and disturb the stack.
    ListCtrlXWaitCursor(const ListCtrlXWaitCursor&) = delete;
    ListCtrlXWaitCursor& operator=(const ListCtrlXWaitCursor&) = delete;

private:
    bool m_on = false;
};

} // namespace

// The model behind the view: flat rows, or group rows with their items as children (and, while
// grouped, items without a group after the groups).
class CListCtrlXModel : public QAbstractItemModel
{
public:
    explicit CListCtrlXModel(CMFCListCtrlX* list) : QAbstractItemModel(list), m_list(list) {}

    // After a reset the view has lost its selection, expanded state and column spans, so callers
    // that need them must set them again.
    void Reset()
    {
        beginResetModel();
        endResetModel();
    }
    // The Begin call must come before the change to the list's vectors and the matching End call
    // after it; Qt reads the old and the new row counts around them.
    void BeginInsertFlat(int row) { beginInsertRows(QModelIndex(), row, row); }
    void EndInsertFlat() { endInsertRows(); }
    void BeginRemoveFlat(int row) { beginRemoveRows(QModelIndex(), row, row); }
    void EndRemoveFlat() { endRemoveRows(); }
    void BeginColumns(int at) { beginInsertColumns(QModelIndex(), at, at); }
    void EndColumns() { endInsertColumns(); }
    void ItemChanged(const QModelIndex& index)
    {
        // Reports the whole row. An invalid index, as IndexOfItem returns for an item without a
        // visible row, is ignored.
        if (index.isValid())
            emit dataChanged(index.siblingAtColumn(0), index.siblingAtColumn(columnCount() - 1));
    }
    void HeaderChanged(int column) { emit headerDataChanged(Qt::Horizontal, column, column); }

    // -1 for a group row, otherwise the flat item index.
    int ItemOf(const QModelIndex& index) const
    {
        if (!index.isValid())
            return -1;
        // The internal id tells the level: 0 is a top-level row, g + 1 is a child of group g. The
        // shift by one keeps group 0's children apart from top-level rows.
        const auto parentRow = static_cast<qsizetype>(index.internalId());
        if (!m_list->m_bGroupView)
            return index.row();
        if (parentRow > 0)
            return m_list->m_groups[std::size_t(parentRow - 1)].items[std::size_t(index.row())];
        const int groups = int(m_list->m_groups.size());
        // The ungrouped items follow the group rows at top level. With 3 groups, row 4 is
        // m_ungrouped[1].
        return index.row() < groups ? -1 : m_list->m_ungrouped[std::size_t(index.row() - groups)];
    }
    // The group index of a group row, -1 otherwise.
    int GroupOf(const QModelIndex& index) const
    {
        if (!index.isValid() || !m_list->m_bGroupView || index.internalId() != 0)
            return -1;
        return index.row() < int(m_list->m_groups.size()) ? index.row() : -1;
    }

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override
    {
        if (row < 0 || column < 0 || column >= columnCount())
            return {};
        if (!parent.isValid()) {
            if (row >= rowCount())
                return {};
            return createIndex(row, column, quintptr(0));
        }
        // Only a group row can be a parent; under an ordinary item GroupOf gives -1 and no index
        // is made.
        const int g = GroupOf(parent);
        if (g < 0 || row >= int(m_list->m_groups[std::size_t(g)].items.size()))
            return {};
        return createIndex(row, column, quintptr(g + 1));
    }
    QModelIndex parent(const QModelIndex& child) const override
    {
        if (!child.isValid() || child.internalId() == 0)
            return {};
        // Undoes the id made in index(): id 3 leads to the group in row 2. Parents are reported in
        // column 0, where Qt expects children to hang.
        return createIndex(int(child.internalId() - 1), 0, quintptr(0));
    }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        if (!parent.isValid()) {
            if (!m_list->m_bGroupView)
                return int(m_list->m_items.size());
            return int(m_list->m_groups.size() + m_list->m_ungrouped.size());
        }
        // By Qt's convention only column 0 has children; otherwise each cell of a group row would
        // claim the same items.
        if (parent.column() != 0)
            return 0;
        const int g = GroupOf(parent);
        return g < 0 ? 0 : int(m_list->m_groups[std::size_t(g)].items.size());
    }
    int columnCount(const QModelIndex& = QModelIndex()) const override
    {
        // One column exists even before a title is inserted, so rows can be added first.
        // InsertColumn depends on this.
        return std::max<int>(1, int(m_list->m_columns.size()));
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < m_list->m_columns.size())
            return m_list->m_columns[section];
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        // Group rows are enabled but not selectable, so a click cannot put a header into the
        // selection.
        if (GroupOf(index) >= 0)
            return Qt::ItemIsEnabled;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (m_list->m_bCheckBoxes && index.column() == 0)
            f |= Qt::ItemIsUserCheckable;
        return f;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Group rows answer first and only in column 0, with the header text and a bold font. All
        // other rows go through the record below.
        const int g = GroupOf(index);
        if (g >= 0) {
            if (index.column() != 0)
                return {};
            if (role == Qt::DisplayRole)
                return m_list->m_groups[std::size_t(g)].header;
            if (role == Qt::FontRole) {
                QFont f = m_list->font();
                f.setBold(true);
                return f;
            }
            return {};
        }
        const int item = ItemOf(index);
        const CMFCListCtrlX::_tagItemData* r = m_list->Record(item);
        if (r == nullptr)
            return {};
        switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            // A row may hold fewer texts than there are columns; the missing ones read as empty.
            return index.column() < r->texts.size() ? r->texts[index.column()] : QString();
        case Qt::ForegroundRole:
            return m_list->ItemForeground(item);
        case Qt::TextAlignmentRole: {
            // Only the two lowest bits choose the alignment: 1 is right, 2 is centred, 0 and 3 are
            // left. A column without a stored format counts as 0.
            const int fmt = index.column() < int(m_list->m_columnFormats.size())
                                ? m_list->m_columnFormats[std::size_t(index.column())] & 3
                                : 0;
            const Qt::Alignment h = fmt == 1 ? Qt::AlignRight : fmt == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
            return QVariant::fromValue(h | Qt::AlignVCenter);
        }
        case Qt::BackgroundRole: {
            // An empty variant lets the view draw its normal background, which an invalid colour
            // inside a variant would not clearly ask for.
            const QColor c = m_list->ItemBackground(item);
            return c.isValid() ? QVariant(c) : QVariant();
        }
        case Qt::DecorationRole:
            // The image number is checked here, at drawing time, because SetItemImage stores it
            // without looking at the list of icons.
            if (index.column() == 0 && r->image >= 0 && r->image < int(m_list->m_images.size()))
                return m_list->m_images[std::size_t(r->image)];
            return {};
        case Qt::CheckStateRole:
            if (m_list->m_bCheckBoxes && index.column() == 0)
                return r->checked ? Qt::Checked : Qt::Unchecked;
            return {};
        default:
            return {};
        }
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (role != Qt::CheckStateRole || !m_list->m_bCheckBoxes || index.column() != 0)
            return false;
        const int item = ItemOf(index);
        CMFCListCtrlX::_tagItemData* r = m_list->Record(item);
        if (r == nullptr)
            return false;
        // Only the full Checked state counts; a partial state is stored as unchecked.
        r->checked = value.toInt() == Qt::Checked;
        emit dataChanged(index, index);
        // Toggles made through the view come this way and are reported to the owner. SetCheck
        // writes the record directly, so a check set by the program sends no message.
        m_list->AfterCheckToggled(item);
        return true;
    }

private:
    CMFCListCtrlX* m_list;
};

CMFCListCtrlX::CMFCListCtrlX(CVyxCtrlCommon* owner, QWidget* parent) : QTreeView(parent), m_pOwner(owner)
{
    // The model gets this control as its QObject parent, so Qt deletes it together with the
    // control.
    m_pModel = new CListCtrlXModel(this);
    setModel(m_pModel);
    setRootIsDecorated(false);
    // Lets the view measure one row and use that height for all, which keeps long lists fast.
    setUniformRowHeights(true);
    setItemsExpandable(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection); // not single-selection
    setAllColumnsShowFocus(true);
    header()->setSectionsMovable(true); // header drag and drop
    header()->setStretchLastSection(false);
    header()->setSortIndicatorShown(false);
    header()->setSectionsClickable(true);
    header()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header(), &QHeaderView::sectionClicked, this, &CMFCListCtrlX::OnColumnClick);
    connect(header(), &QHeaderView::customContextMenuRequested, this, &CMFCListCtrlX::OnHeaderMenu);
    connect(this, &QTreeView::clicked, this, &CMFCListCtrlX::OnClicked);
}

CMFCListCtrlX::~CMFCListCtrlX() = default;

int CMFCListCtrlX::InsertColumn(int index, const QString& title, int width)
{
    // A negative position is refused, while one beyond the end is cut back to an append. The value
    // returned is the position actually used.
    if (index < 0)
        return -1;
    index = std::min<int>(index, int(m_columns.size()));
    if (m_columns.isEmpty()) {
        // The model always has one column; the first title only names it.
        m_columns.append(title);
        m_pModel->HeaderChanged(0);
    } else {
        m_pModel->BeginColumns(index);
        m_columns.insert(index, title);
        // The format list may be shorter than the column list, so it is shifted only when the new
        // column falls inside it; formats behind it then stay with their columns.
        if (index < int(m_columnFormats.size()))
            m_columnFormats.insert(m_columnFormats.begin() + index, 0);
        // Each record's texts shift along with the columns. Shorter records need no change,
        // because a missing text reads as empty.
        for (auto& [key, rec] : m_records)
            if (index < rec->texts.size())
                rec->texts.insert(index, QString());
        m_pModel->EndColumns();
    }
    header()->resizeSection(index, width);
    return index;
}

int CMFCListCtrlX::GetColumnCount() const { return int(m_columns.size()); }

QString CMFCListCtrlX::GetColumnTitle(int column) const
{
    return column >= 0 && column < m_columns.size() ? m_columns[column] : QString();
}

void CMFCListCtrlX::SetColumnWidth(int column, int width) { header()->resizeSection(column, width); }

void CMFCListCtrlX::SetColumnFormat(int column, int format)
{
    if (column < 0 || column >= GetColumnCount())
        return;
    // Columns skipped on the way are filled with 0, which means left-aligned.
    if (int(m_columnFormats.size()) <= column)
        m_columnFormats.resize(std::size_t(column) + 1, 0);
    m_columnFormats[std::size_t(column)] = format;
}

// Records a sort order the rows already have, without sorting. The next header click on the same
// column then reverses the direction.
void CMFCListCtrlX::SetSortState(int column, bool ascending)
{
    m_nSortColumn = column;
    m_bAscending = ascending;
    SetSortArrow(column, ascending);
}

int CMFCListCtrlX::GetColumnWidth(int column) const { return header()->sectionSize(column); }

// Goes from position to key to record. Positions change with every insert, delete or sort, while
// the key stays with its row, so keep a key and not a position across such calls. Returns null
// outside the list.
CMFCListCtrlX::_tagItemData* CMFCListCtrlX::Record(int item) const
{
    if (item < 0 || item >= int(m_items.size()))
        return nullptr;
    const auto it = m_records.find(m_items[std::size_t(item)]);
    return it == m_records.end() ? nullptr : it->second.get();
}

const CMFCListCtrlX::_tagItemData* CMFCListCtrlX::GetItemRecord(int item) const { return Record(item); }

int CMFCListCtrlX::InsertItem(int index, const QString& text)
{
    // Out-of-range positions are moved to the nearest end. The return value is the position used.
    index = std::clamp(index, 0, int(m_items.size()));
    auto rec = std::make_unique<_tagItemData>();
    rec->texts.append(text);
    // Keys count upwards and are not handed out again after a delete. OnColumnClick uses 0 for "no
    // row", so 0 must not become a key.
    const int key = ++m_nLastKey;
    m_records.emplace(key, std::move(rec));
    if (!m_bGroupView) {
        m_pModel->BeginInsertFlat(index);
        m_items.insert(m_items.begin() + index, key);
        m_pModel->EndInsertFlat();
    } else {
        // Every position from index on moves up by one, which makes the positions held by the
        // groups stale; they are all collected again.
        m_items.insert(m_items.begin() + index, key);
        RebuildGroupRows();
    }
    return index;
}

bool CMFCListCtrlX::SetItemText(int item, int column, const QString& text)
{
    _tagItemData* r = Record(item);
    // Column 0 is accepted even before a column was inserted, matching the single column the model
    // then shows.
    if (r == nullptr || column < 0 || column >= std::max<int>(1, int(m_columns.size())))
        return false;
    // Pads the row with empty texts up to the column: writing column 3 of a row that has one text
    // adds two empty ones and then the target.
    while (r->texts.size() <= column)
        r->texts.append(QString());
    r->texts[column] = text;
    m_pModel->ItemChanged(IndexOfItem(item));
    return true;
}

QString CMFCListCtrlX::GetItemText(int item, int column) const
{
    const _tagItemData* r = Record(item);
    if (r == nullptr || column < 0 || column >= r->texts.size())
        return {};
    return r->texts[column];
}

bool CMFCListCtrlX::SetItemData(int item, std::uint32_t data)
{
    _tagItemData* r = Record(item);
    if (r == nullptr)
        return false;
    // The number is not displayed, so the model is not told. An existing grouping by data also
    // stays as it is until the list is grouped again.
    r->data = data;
    return true;
}

std::uint32_t CMFCListCtrlX::GetItemData(int item) const
{
    const _tagItemData* r = Record(item);
    return r == nullptr ? 0 : r->data;
}

void CMFCListCtrlX::SetItemColors(int item, std::int64_t textColor, std::int64_t backColor)
{
    _tagItemData* r = Record(item);
    if (r == nullptr)
        return;
    r->textColor = textColor;
    r->backColor = backColor;
    m_pModel->ItemChanged(IndexOfItem(item));
}

void CMFCListCtrlX::SetRowColors(std::int64_t first, std::int64_t second)
{
    m_crFirstRow = first;
    m_crSecondRow = second;
    // The model works out row colours while painting, so a repaint is enough to show the new ones.
    viewport()->update();
}

QColor CMFCListCtrlX::ItemBackground(int item) const
{
    const _tagItemData* r = Record(item);
    if (r == nullptr)
        return {};
    // The row's own colour wins, then the alternating pair if both halves are set, then the view's
    // default. The alternation follows the item position: items 0 and 2 take the first colour, 1
    // and 3 the second, so rows next to each other inside a group can look alike.
    if (r->backColor != -1)
        return ColorFromColorRef(r->backColor);
    if (m_crFirstRow != -1 && m_crSecondRow != -1)
        return ColorFromColorRef(item % 2 == 0 ? m_crFirstRow : m_crSecondRow);
    return {};
}

QColor CMFCListCtrlX::ItemForeground(int item) const
{
    const _tagItemData* r = Record(item);
    if (r == nullptr)
        return {};
    // Text without a colour of its own is black whatever the palette says.
    return r->textColor != -1 ? ColorFromColorRef(r->textColor) : QColor(Qt::black);
}

int CMFCListCtrlX::GetItemCount() const { return int(m_items.size()); }

bool CMFCListCtrlX::DeleteItem(int item)
{
    if (item < 0 || item >= int(m_items.size()))
        return false;
    // The record stays until the control is destroyed.
    if (!m_bGroupView) {
        // The flat view can remove the single row, which keeps the selection and scroll position
        // of the others.
        m_pModel->BeginRemoveFlat(item);
        m_items.erase(m_items.begin() + item);
        m_pModel->EndRemoveFlat();
    } else {
        m_items.erase(m_items.begin() + item);
        RebuildGroupRows();
    }
    return true;
}

void CMFCListCtrlX::DeleteAllItems()
{
    m_items.clear();
    m_groups.clear();
    m_ungrouped.clear();
    // Emptying the list also leaves group view. All members are settled before Reset, because the
    // view may query the model while it is being reset.
    m_bGroupView = false;
    setRootIsDecorated(false);
    m_pModel->Reset();
}

QModelIndex CMFCListCtrlX::IndexOfItem(int item) const
{
    if (item < 0 || item >= int(m_items.size()))
        return {};
    if (!m_bGroupView)
        return m_pModel->index(item, 0);
    const _tagItemData* r = Record(item);
    // The record holds a group id and not a position, since sorting reorders m_groups while ids
    // stay with their groups.
    const int g = r != nullptr ? GroupIndexOf(r->groupId) : -1;
    if (g >= 0) {
        const auto& items = m_groups[std::size_t(g)].items;
        // The binary search needs rising positions; RebuildGroupRows guarantees them by walking
        // m_items from front to back.
        const auto at = std::lower_bound(items.begin(), items.end(), item);
        if (at != items.end() && *at == item)
            return m_pModel->index(int(at - items.begin()), 0, m_pModel->index(g, 0));
        return {};
    }
    const auto at = std::lower_bound(m_ungrouped.begin(), m_ungrouped.end(), item);
    // Adds the number of group rows in front: with 2 groups and ungrouped items 3 and 7, item 7 is
    // in top-level row 3.
    if (at != m_ungrouped.end() && *at == item)
        return m_pModel->index(int(m_groups.size() + (at - m_ungrouped.begin())), 0);
    return {};
}

int CMFCListCtrlX::ItemOfIndex(const QModelIndex& index) const { return m_pModel->ItemOf(index); }

int CMFCListCtrlX::GetSelectedItem() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    int best = -1;
    for (const QModelIndex& i : rows) {
        const int item = ItemOfIndex(i);
        // Returns the smallest selected position, because selectedRows does not promise list
        // order. -1 means that nothing is selected.
        if (item >= 0 && (best < 0 || item < best))
            best = item;
    }
    return best;
}

std::vector<int> CMFCListCtrlX::GetSelectedItems() const
{
    std::vector<int> items;
    for (const QModelIndex& i : selectionModel()->selectedRows()) {
        const int item = ItemOfIndex(i);
        if (item >= 0)
            items.push_back(item);
    }
    std::sort(items.begin(), items.end());
    return items;
}

void CMFCListCtrlX::SelectItem(int item)
{
    const QModelIndex index = IndexOfItem(item);
    // An item outside the list clears the selection, so SelectItem(-1) can be used to deselect.
    if (!index.isValid()) {
        selectionModel()->clearSelection();
        return;
    }
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void CMFCListCtrlX::SetImageList(const std::vector<QIcon>& icons)
{
    m_images = icons;
    setIconSize(QSize(16, 16));
    viewport()->update();
}

bool CMFCListCtrlX::SetItemImage(int item, int image)
{
    _tagItemData* r = Record(item);
    if (r == nullptr)
        return false;
    r->image = image;
    const QModelIndex index = IndexOfItem(item);
    // Only this one cell needs painting, as the image appears in column 0 alone.
    if (index.isValid())
        update(index);
    return true;
}

int CMFCListCtrlX::GetItemImage(int item) const
{
    const _tagItemData* r = Record(item);
    return r ? r->image : -1;
}

int CMFCListCtrlX::GetTopIndex() const
{
    QModelIndex top = indexAt(QPoint(1, 1));
    // No row at the top corner gives -1 for an empty list and 0 otherwise.
    if (!top.isValid())
        return m_items.empty() ? -1 : 0;
    int item = ItemOfIndex(top);
    // The top row is a group header here, so the group's first item stands in for it. The header
    // of an empty group leaves -1.
    if (item < 0) {
        const int g = m_pModel->GroupOf(top);
        if (g >= 0 && !m_groups[std::size_t(g)].items.empty())
            item = m_groups[std::size_t(g)].items.front();
    }
    return item;
}

void CMFCListCtrlX::SetCheckBoxes(bool on)
{
    m_bCheckBoxes = on;
    // The change touches the flags and data of every row, hence the full reset. The reset closes
    // the groups, so they are opened again.
    m_pModel->Reset();
    if (m_bGroupView)
        expandAll();
}

bool CMFCListCtrlX::GetCheck(int item) const
{
    const _tagItemData* r = Record(item);
    return r != nullptr && r->checked;
}

void CMFCListCtrlX::SetCheck(int item, bool check)
{
    _tagItemData* r = Record(item);
    if (r == nullptr)
        return;
    r->checked = check;
    m_pModel->ItemChanged(IndexOfItem(item));
}

// Compares without regard to case and takes the first match in list order. On success text is
// replaced by the full item text, so it is both input and output; without a match it stays
// unchanged and -1 is returned. An empty text matches the first item.
int CMFCListCtrlX::FindItemByPrefix(QString& text, int column)
{
    const QString lowered = text.toLower();
    for (int item = 0; item < int(m_items.size()); ++item) {
        const QString itemText = GetItemText(item, column);
        if (!itemText.toLower().startsWith(lowered))
            continue;
        const QModelIndex index = IndexOfItem(item);
        if (index.isValid()) {
            scrollTo(index, QAbstractItemView::EnsureVisible);
            scrollTo(index, QAbstractItemView::PositionAtTop); // as far as the last page allows
        }
        text = itemText;
        return item;
    }
    return -1;
}

bool CMFCListCtrlX::SortColumn(int column, bool ascending)
{
    ListCtrlXWaitCursor wait;
    if (!m_bGroupView) {
        // Each text is fetched once and paired with its key. Only the keys are reordered
        // afterwards; the records stay in place, so record pointers remain valid.
        std::vector<std::pair<QString, int>> keyed;
        keyed.reserve(m_items.size());
        for (int item = 0; item < int(m_items.size()); ++item)
            keyed.emplace_back(GetItemText(item, column), m_items[std::size_t(item)]);
        // Ordinal, code unit by code unit; equal texts keep their order.
        std::stable_sort(keyed.begin(), keyed.end(), [ascending](const auto& a, const auto& b) {
            // Digits are compared as characters, so "10" sorts before "9", and capital letters
            // come before small ones.
            const int c = QString::compare(a.first, b.first, Qt::CaseSensitive);
            return ascending ? c < 0 : c > 0;
        });
        for (std::size_t k = 0; k < keyed.size(); ++k)
            m_items[k] = keyed[k].second;
        m_pModel->Reset();
        return true;
    }
    // Replaces the current grouping, whatever it was based on. Inside a group the items keep their
    // list order; only the groups themselves are sorted.
    GroupByColumn(column);
    std::stable_sort(m_groups.begin(), m_groups.end(), [ascending](const Group& a, const Group& b) {
        const int c = QString::compare(a.header, b.header, Qt::CaseSensitive);
        return ascending ? c < 0 : c > 0;
    });
    // The reset makes the view read the new group order but drops the header spans and the
    // expansion, so both are set again after it.
    m_pModel->Reset();
    for (int g = 0; g < int(m_groups.size()); ++g)
        setFirstColumnSpanned(g, QModelIndex(), true);
    expandAll();
    return true;
}

void CMFCListCtrlX::SetSortArrow(int column, bool ascending)
{
    if (column < 0) {
        header()->setSortIndicatorShown(false);
        header()->setSortIndicator(-1, Qt::AscendingOrder);
        return;
    }
    // QHeaderView draws AscendingOrder as the downward mark.
    header()->setSortIndicatorShown(true);
    header()->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void CMFCListCtrlX::OnColumnClick(int column)
{
    // The selected row is found again by its record, not by its text: two rows may share a prefix.
    const int selected = GetSelectedItem();
    // Rows get new positions in the sort and the selection is lost in the reset, so the key is
    // noted first.
    const int selectedKey = selected >= 0 ? m_items[std::size_t(selected)] : 0;
    // A second click on the same column reverses the order; another column starts ascending.
    if (column == m_nSortColumn) {
        m_bAscending = !m_bAscending;
    } else {
        m_nSortColumn = column;
        m_bAscending = true;
    }
    SortColumn(column, m_bAscending);
    // Must come after SortColumn, because in group view that ends up in GroupItems, which hides
    // the arrow.
    SetSortArrow(column, m_bAscending);
    if (selectedKey != 0) {
        const auto at = std::find(m_items.begin(), m_items.end(), selectedKey);
        if (at != m_items.end()) {
            const int item = int(at - m_items.begin());
            SelectItem(item);
            const QModelIndex index = IndexOfItem(item);
            if (index.isValid())
                scrollTo(index, QAbstractItemView::PositionAtTop);
        }
    }
}

int CMFCListCtrlX::GroupIndexOf(int groupId) const
{
    for (std::size_t g = 0; g < m_groups.size(); ++g)
        if (m_groups[g].id == groupId)
            return int(g);
    return -1;
}

// Fills the groups again from the group ids in the records. Items whose id matches no group land
// in m_ungrouped, and a group left without items keeps its header row. Since the reset and
// expandAll run each time, groups the user had closed open again after an insert or delete in
// group view.
void CMFCListCtrlX::RebuildGroupRows()
{
    for (Group& g : m_groups)
        g.items.clear();
    m_ungrouped.clear();
    for (int item = 0; item < int(m_items.size()); ++item) {
        const _tagItemData* r = Record(item);
        const int g = r != nullptr ? GroupIndexOf(r->groupId) : -1;
        if (g >= 0)
            m_groups[std::size_t(g)].items.push_back(item);
        else
            m_ungrouped.push_back(item);
    }
    m_pModel->Reset();
    for (int g = 0; g < int(m_groups.size()); ++g)
        setFirstColumnSpanned(g, QModelIndex(), true); // the header runs across the columns
    expandAll();
}

// Items with equal keys form one group, created at the first appearance of the key and titled with
// that item's header. Keys A, B, A give ids 0, 1, 0, so group A holds items 0 and 2. Both vectors
// need an entry for each item. Returns 1 when grouped and 0 for an empty list.
int CMFCListCtrlX::GroupItems(const std::vector<QString>& keysPerItem, const std::vector<QString>& headers)
{
    ListCtrlXWaitCursor wait;
    SetSortArrow(-1, false);
    m_groups.clear();
    m_ungrouped.clear();
    // Ids from an earlier grouping must go, or they could match one of the new groups, whose ids
    // start at 0 again.
    for (auto& [key, rec] : m_records)
        rec->groupId = -1;
    // An empty list cannot be grouped; it falls back to the flat view.
    m_bGroupView = !m_items.empty();
    if (!m_bGroupView) {
        setRootIsDecorated(false);
        m_pModel->Reset();
        return 0;
    }
    QHash<QString, int> ids;
    for (int item = 0; item < int(m_items.size()); ++item) {
        const QString& key = keysPerItem[std::size_t(item)];
        auto it = ids.find(key);
        if (it == ids.end()) {
            const int id = int(m_groups.size());
            it = ids.insert(key, id);
            m_groups.push_back({id, headers[std::size_t(item)], {}});
        }
        Record(item)->groupId = *it;
    }
    setRootIsDecorated(true);
    RebuildGroupRows();
    return 1;
}

int CMFCListCtrlX::GroupByColumn(int column)
{
    std::vector<QString> keys;
    keys.reserve(m_items.size());
    for (int item = 0; item < int(m_items.size()); ++item)
        keys.push_back(GetItemText(item, column));
    // The column text serves as both key and header, so texts that differ only in case form
    // separate groups.
    return GroupItems(keys, keys);
}

int CMFCListCtrlX::GroupByItemData(const QStringList* groupNames)
{
    // The first table ever passed is kept for later calls with null. A different table passed
    // later applies to that call alone and does not replace the kept one.
    if (groupNames != nullptr && !m_bHaveGroupNames) {
        m_groupNames = *groupNames;
        m_bHaveGroupNames = true;
    }
    const QStringList* names = groupNames != nullptr ? groupNames : (m_bHaveGroupNames ? &m_groupNames : nullptr);
    // No table now and none kept: the present grouping is left as it is.
    if (names == nullptr)
        return 0;
    std::vector<QString> keys, headers;
    for (int item = 0; item < int(m_items.size()); ++item) {
        const std::uint32_t data = GetItemData(item);
        // The number is the key, not the name, so two different values outside the table form two
        // groups, both with an empty header.
        keys.push_back(QString::number(data));
        // Data outside the table gives an empty header rather than reading past it.
        headers.push_back(data < std::uint32_t(names->size()) ? names->at(int(data)) : QString());
    }
    return GroupItems(keys, headers);
}

int CMFCListCtrlX::GroupByItemDataLowWord(const QStringList& names)
{
    std::vector<QString> keys, headers;
    for (int item = 0; item < int(m_items.size()); ++item) {
        // Data 0x00030002 gives 2 and takes the third name. The upper half is ignored, so rows
        // that differ only there share a group.
        const int low = int(GetItemData(item) & 0xFFFFu);
        keys.push_back(QString::number(low));
        headers.push_back(low < names.size() ? names.at(low) : QString());
    }
    return GroupItems(keys, headers);
}

// The rows stay in their present order; only the group data and the tree look are removed.
void CMFCListCtrlX::RemoveAllGroups()
{
    m_groups.clear();
    m_ungrouped.clear();
    for (auto& [key, rec] : m_records)
        rec->groupId = -1;
    m_bGroupView = false;
    setRootIsDecorated(false);
    m_pModel->Reset();
}

QString CMFCListCtrlX::GetGroupHeader(int groupId) const
{
    const int g = GroupIndexOf(groupId);
    return g >= 0 ? m_groups[std::size_t(g)].header : QString();
}

int CMFCListCtrlX::GetItemGroupId(int item) const
{
    const _tagItemData* r = Record(item);
    return r != nullptr && m_bGroupView ? r->groupId : -1;
}

std::vector<int> CMFCListCtrlX::GetGroupItems(int groupId) const
{
    const int g = GroupIndexOf(groupId);
    return g >= 0 ? m_groups[std::size_t(g)].items : std::vector<int>{};
}

int CMFCListCtrlX::GroupHitTest(const QPoint& point) const
{
    if (!m_bGroupView)
        return -1;
    // Only a header row counts as a hit. Item rows and empty space give -1.
    const int g = m_pModel->GroupOf(indexAt(point));
    return g >= 0 ? m_groups[std::size_t(g)].id : -1;
}

bool CMFCListCtrlX::HasGroupState(int groupId, int flag) const
{
    const int g = GroupIndexOf(groupId);
    if (g < 0 || !m_bGroupView)
        return false;
    // Bit 8 is set for every group and bit 1 is added when it is collapsed: 8 when open, 9 when
    // closed. All bits in flag must be present, so asking for 9 is true only for a closed group.
    const int state = 8 | (isExpanded(m_pModel->index(g, 0)) ? 0 : 1);
    return (state & flag) == flag;
}

bool CMFCListCtrlX::SetGroupState(int groupId, bool collapsed)
{
    const int g = GroupIndexOf(groupId);
    if (!IsGroupStateSupported() || g < 0)
        return false;
    setExpanded(m_pModel->index(g, 0), !collapsed);
    return true;
}

void CMFCListCtrlX::CollapseAllGroups()
{
    if (IsGroupStateSupported())
        collapseAll();
}

void CMFCListCtrlX::ExpandAllGroups()
{
    if (IsGroupStateSupported())
        expandAll();
}

void CMFCListCtrlX::CheckEntireGroup(int groupId, bool check)
{
    if (!m_bCheckBoxes)
        return;
    // SetCheck sends no message, so the owner is not told about each row.
    for (int item : GetGroupItems(groupId))
        SetCheck(item, check);
}

void CMFCListCtrlX::DeleteEntireGroup(int groupId)
{
    const int g = GroupIndexOf(groupId);
    if (g < 0)
        return;
    // Erasing from the highest position down keeps the remaining ones valid: for items 1 and 4,
    // removing 1 first would move item 4 to position 3.
    std::vector<int> items = m_groups[std::size_t(g)].items;
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        m_items.erase(m_items.begin() + *it);
    // The group is removed before the rebuild, which would otherwise keep its header with no rows.
    // The other groups keep their ids, so their items find them again.
    m_groups.erase(m_groups.begin() + g);
    RebuildGroupRows();
}

// Only builds the entries; OnHeaderMenu shows them and runs the choice. The column is written even
// when the point hits none, in which case it is -1 and the menu is empty.
std::vector<CMFCListCtrlX::MenuEntry> CMFCListCtrlX::HeaderMenu(const QPoint& pointOnHeader, int* column) const
{
    const int col = header()->logicalIndexAt(pointOnHeader);
    if (column != nullptr)
        *column = col;
    if (col < 0)
        return {};
    std::vector<MenuEntry> menu{{CmdGroupByColumn, QStringLiteral("Csoportosítás: ") + GetColumnTitle(col)}};
    if (m_bGroupView)
        menu.push_back({CmdUngroupHeader, QStringLiteral("Csoportosítás megszüntetése")});
    return menu;
}

std::vector<CMFCListCtrlX::MenuEntry> CMFCListCtrlX::ListMenu(const QPoint& pointInList, int* groupId) const
{
    if (groupId != nullptr)
        *groupId = -1;
    // The point (-1, -1) is the mark contextMenuEvent passes for a menu asked for by keyboard, and
    // the flat view has no list menu.
    if (!m_bGroupView || pointInList == QPoint(-1, -1))
        return {};
    std::vector<MenuEntry> menu;
    const int id = GroupHitTest(pointInList);
    if (id >= 0) {
        const QString head = GetGroupHeader(id);
        menu.push_back({CmdCheckGroup, QStringLiteral("Csoport megjelölése: ") + head});
        menu.push_back({CmdUncheckGroup, QStringLiteral("Csoportjelölés törlése: ") + head});
        menu.push_back({CmdDeleteGroup, QStringLiteral("Csoport törlése: ") + head});
        // Command 0 marks a separator; no real entry may use it, because 0 also means that nothing
        // was chosen.
        menu.push_back({0, QString()});
        if (groupId != nullptr)
            *groupId = id;
    }
    // A group header also counts as no item, so it gets its own commands plus the general ones.
    // Empty space gets just the general ones, and an item row gets no menu.
    if (ItemOfIndex(indexAt(pointInList)) < 0) {
        if (IsGroupStateSupported()) {
            menu.push_back({CmdExpandAll, QStringLiteral("Összes csoport kinyitása")});
            menu.push_back({CmdCollapseAll, QStringLiteral("Összes csoport bezárása")});
        }
        menu.push_back({CmdUngroup, QStringLiteral("Csoportosítás megszüntetése")});
    }
    return menu;
}

// The meaning of context depends on the command: a column for grouping by column, a group id for
// the check, uncheck and delete commands. The others ignore it.
void CMFCListCtrlX::RunMenuCommand(int command, int context)
{
    switch (command) {
    case CmdGroupByColumn:
        // The kept table of group names groups by data; a list that was never given one is
        // grouped by the column the menu names, so that the command always does what it says.
        if (m_bHaveGroupNames)
            GroupByItemData(nullptr);
        else
            GroupByColumn(context);
        break;
    case CmdUngroupHeader:
    case CmdUngroup:
        RemoveAllGroups();
        break;
    case CmdCheckGroup:
        CheckEntireGroup(context, true);
        break;
    case CmdUncheckGroup:
        CheckEntireGroup(context, false);
        break;
    case CmdDeleteGroup:
        DeleteEntireGroup(context);
        break;
    case CmdExpandAll:
        ExpandAllGroups();
        break;
    case CmdCollapseAll:
        CollapseAllGroups();
        break;
    default:
        break;
    }
}

namespace {

int ListCtrlXExecMenu(QWidget* parent, const std::vector<CMFCListCtrlX::MenuEntry>& entries, const QPoint& globalPos)
{
    if (entries.empty())
        return 0;
    QMenu menu(parent);
    for (const auto& e : entries) {
        if (e.command == 0)
            menu.addSeparator();
        else
            menu.addAction(e.text)->setData(e.command);
    }
    const QAction* chosen = menu.exec(globalPos);
    // Dismissing the menu gives a null action and so 0, which the callers take as nothing to run.
    return chosen != nullptr ? chosen->data().toInt() : 0;
}

} // namespace

void CMFCListCtrlX::OnHeaderMenu(const QPoint& pos)
{
    int column = -1;
    const auto entries = HeaderMenu(pos, &column);
    const int cmd = ListCtrlXExecMenu(this, entries, header()->mapToGlobal(pos));
    if (cmd != 0)
        RunMenuCommand(cmd, column);
}

void CMFCListCtrlX::contextMenuEvent(QContextMenuEvent* event)
{
    const QPoint pos = event->reason() == QContextMenuEvent::Keyboard ? QPoint(-1, -1)
                                                                      : viewport()->mapFrom(this, event->pos());
    int groupId = -1;
    const auto entries = ListMenu(pos, &groupId);
    event->accept();
    const int cmd = ListCtrlXExecMenu(this, entries, event->globalPos());
    if (cmd != 0)
        RunMenuCommand(cmd, groupId);
}

void CMFCListCtrlX::AfterCheckToggled(int item)
{
    // The owner hears of the check only after the list has toggled it.
    m_bCheckToggled = true;
    // Posting delays the report until the event loop runs again, when the view has finished with
    // the toggle.
    platform::PostNamedMessage(this, ListCtrlXCheckItemMessage(), 0,
                               std::intptr_t(item & 0xFFFF)); // sub-item 0 in the high word
}

void CMFCListCtrlX::OnClicked(const QModelIndex& index)
{
    if (m_bCheckToggled) {
        m_bCheckToggled = false; // reported through "RM_CHECKITEM"
        return;
    }
    const int item = ItemOfIndex(index);
    // Clicks on group headers are not reported.
    if (item < 0)
        return;
    // With an owner the call goes straight to it and itemClicked is not emitted; the signal serves
    // lists without one.
    if (m_pOwner != nullptr)
        m_pOwner->OnListItemSelected(item, index.column());
    else
        emit itemClicked(item, index.column());
}

bool CMFCListCtrlX::event(QEvent* e)
{
    if (e->type() == platform::CNamedMessageEvent::EventType()) {
        const auto* m = static_cast<platform::CNamedMessageEvent*>(e);
        if (m->Message() == ListCtrlXCheckItemMessage()) {
            // A check toggled by keyboard brings no clicked signal to clear the flag. Clearing it
            // here keeps the next real click from being swallowed.
            m_bCheckToggled = false;
            // The low word is the item and the high word the column, which AfterCheckToggled
            // leaves at 0. Without an owner the message is still consumed.
            if (m_pOwner != nullptr)
                m_pOwner->OnListItemSelected(int(m->LParam() & 0xFFFF), int((m->LParam() >> 16) & 0xFFFF));
            return true;
        }
    }
    return QTreeView::event(e);
}
