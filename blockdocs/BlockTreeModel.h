#pragma once

// An item model over a block item tree, for the frame's tree view: one column, the item
// texts, the colour and bold state of the tree's style table, and the block as user data.

#include "blockdocs/BlockItemTree.h"

#include <QAbstractItemModel>

class CBlockTreeModel : public QAbstractItemModel, private IBlockItemTreeObserver
{
    Q_OBJECT
public:
    // Observes the tree (which must outlive the model, or reset it by SetTree(nullptr)).
    explicit CBlockTreeModel(CBlockItemTree* tree, QObject* parent = nullptr);
    ~CBlockTreeModel() override;
    void SetTree(CBlockItemTree* tree);

    // The item of an index; null for the invisible root.
    HBLOCKITEM ItemFromIndex(const QModelIndex& index) const;
    // The index of an item; invalid for null.
    QModelIndex IndexFromItem(HBLOCKITEM item) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // No header text: the tree of blocks has no caption (the default would be a bare "1").
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The role that carries the item's data pointer.
    static constexpr int kBlockRole = Qt::UserRole + 1;

private:
    void BeforeInsert(HBLOCKITEM parent, int row) override;
    void AfterInsert() override;
    void BeforeRemove(HBLOCKITEM parent, int row) override;
    void AfterRemove() override;
    void BeforeReset() override;
    void AfterReset() override;
    void ItemChanged(HBLOCKITEM item) override;

    CBlockItemTree* m_tree = nullptr;
};
