/*
 * Presents a block item tree to Qt views by storing each item's handle as the internal pointer of
 * its index, so handle and index convert without a lookup table. Rows, texts and styles are read
 * from the tree on request; nothing is copied here. The tree reports its changes through the
 * observer methods, which turn them into Qt's begin and end notifications, so each Before call
 * must be followed by its After call.
 */
#include "blockdocs/BlockTreeModel.h"

#include <QColor>
#include <QFont>

CBlockTreeModel::CBlockTreeModel(CBlockItemTree* tree, QObject* parent) : QAbstractItemModel(parent)
{
    SetTree(tree);
}

CBlockTreeModel::~CBlockTreeModel()
{
    // Detaches the observer, since the tree would otherwise keep calling a destroyed model.
    if (m_tree)
        m_tree->SetObserver(nullptr);
}

void CBlockTreeModel::SetTree(CBlockItemTree* tree)
{
    // Both trees are switched inside one reset, because indexes held by views point at items of
    // the old tree.
    beginResetModel();
    if (m_tree)
        m_tree->SetObserver(nullptr);
    m_tree = tree;
    if (m_tree)
        m_tree->SetObserver(this);
    endResetModel();
}

HBLOCKITEM CBlockTreeModel::ItemFromIndex(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<HBLOCKITEM>(index.internalPointer()) : nullptr;
}

QModelIndex CBlockTreeModel::IndexFromItem(HBLOCKITEM item) const
{
    if (!m_tree || !item)
        return {};
    const int row = m_tree->IndexOf(item);
    // An item the tree can't place gets an invalid index, not a row of -1.
    return row < 0 ? QModelIndex() : createIndex(row, 0, item);
}

QModelIndex CBlockTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (!m_tree || column != 0 || row < 0)
        return {};
    // An invalid parent index becomes a null handle, which stands for the invisible root.
    const auto& children = m_tree->Children(ItemFromIndex(parent));
    if (row >= int(children.size()))
        return {};
    return createIndex(row, 0, children[row]);
}

QModelIndex CBlockTreeModel::parent(const QModelIndex& child) const
{
    HBLOCKITEM item = ItemFromIndex(child);
    return item ? IndexFromItem(item->parent) : QModelIndex();
}

int CBlockTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!m_tree || parent.column() > 0)
        return 0;
    return m_tree->GetChildCount(ItemFromIndex(parent));
}

int CBlockTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant CBlockTreeModel::headerData(int, Qt::Orientation, int) const
{
    return {};
}

QVariant CBlockTreeModel::data(const QModelIndex& index, int role) const
{
    HBLOCKITEM item = ItemFromIndex(index);
    if (!item)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return item->text;
    case Qt::ForegroundRole: {
        CBlockItemStyle style;
        // The lowest byte is red: 0xFF8000 gives red 0, green 128, blue 255.
        if (m_tree->GetItemStyle(item, style))
            return QColor(int(style.color & 0xFF), int((style.color >> 8) & 0xFF), int((style.color >> 16) & 0xFF));
        return {};
    }
    case Qt::FontRole: {
        CBlockItemStyle style;
        if (m_tree->GetItemStyle(item, style) && style.bold) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    }
    case kBlockRole:
        return QVariant::fromValue(item->data);
    default:
        return {};
    }
}

void CBlockTreeModel::BeforeInsert(HBLOCKITEM parent, int row)
{
    // Must run before the tree changes, as Qt requires; a null parent means a top-level row.
    beginInsertRows(IndexFromItem(parent), row, row);
}

void CBlockTreeModel::AfterInsert()
{
    endInsertRows();
}

void CBlockTreeModel::BeforeRemove(HBLOCKITEM parent, int row)
{
    beginRemoveRows(IndexFromItem(parent), row, row);
}

void CBlockTreeModel::AfterRemove()
{
    endRemoveRows();
}

void CBlockTreeModel::BeforeReset()
{
    beginResetModel();
}

void CBlockTreeModel::AfterReset()
{
    endResetModel();
}

void CBlockTreeModel::ItemChanged(HBLOCKITEM item)
{
    const QModelIndex index = IndexFromItem(item);
    if (index.isValid())
        emit dataChanged(index, index);
}
