#pragma once

// A headless item tree: the only hierarchy of a block document's blocks. Items have a text,
// a data pointer, an expanded flag and ordered children; a colour and font table per item is
// kept for the view and emptied on rebuilds. The tree reports every change to one observer
// (the item model a frame shows) and every expand or collapse to its expand hook.

#include "blockdocs/Block.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

struct CBlockTreeItem
{
    CBlockTreeItem* parent = nullptr; // null for a top-level item
    std::vector<CBlockTreeItem*> children;
    QString text;
    void* data = nullptr;
    bool expanded = false;
};

// Receives the changes of a tree, before and after each one.
class IBlockItemTreeObserver
{
public:
    virtual ~IBlockItemTreeObserver() = default;
    virtual void BeforeInsert(HBLOCKITEM parent, int row) = 0;
    virtual void AfterInsert() = 0;
    virtual void BeforeRemove(HBLOCKITEM parent, int row) = 0;
    virtual void AfterRemove() = 0;
    virtual void BeforeReset() = 0;
    virtual void AfterReset() = 0;
    virtual void ItemChanged(HBLOCKITEM item) = 0;
};

// Per-item style of the view: a COLORREF-like 0x00BBGGRR colour and a bold flag.
struct CBlockItemStyle
{
    std::uint32_t color = 0;
    bool bold = false;
};

class CBlockItemTree
{
public:
    CBlockItemTree() = default;
    CBlockItemTree(const CBlockItemTree&) = delete;
    CBlockItemTree& operator=(const CBlockItemTree&) = delete;
    ~CBlockItemTree();

    // Inserts a new item under parent (null: the top level) at position (-1 or beyond the end:
    // last); returns it.
    HBLOCKITEM InsertItem(const QString& text, HBLOCKITEM parent, int position = -1);
    // Deletes the item with its subtree (item data is not touched).
    void DeleteItem(HBLOCKITEM item);
    void DeleteAllItems();

    // The first top-level item; null when the tree is empty.
    HBLOCKITEM GetRootItem() const { return m_top.empty() ? nullptr : m_top.front(); }
    HBLOCKITEM GetParentItem(HBLOCKITEM item) const { return item ? item->parent : nullptr; }
    // The first child; null when none.
    HBLOCKITEM GetChildItem(HBLOCKITEM item) const;
    // The next sibling; null after the last.
    HBLOCKITEM GetNextSiblingItem(HBLOCKITEM item) const;
    // The children of an item (null: the top-level items).
    const std::vector<HBLOCKITEM>& Children(HBLOCKITEM parent) const { return parent ? parent->children : m_top; }
    int GetChildCount(HBLOCKITEM item) const { return int(Children(item).size()); }
    // Position of the item among its siblings; -1 for null.
    int IndexOf(HBLOCKITEM item) const;
    // Number of items in the tree.
    int GetCount() const { return m_count; }

    QString GetItemText(HBLOCKITEM item) const { return item ? item->text : QString(); }
    void SetItemText(HBLOCKITEM item, const QString& text);
    void* GetItemData(HBLOCKITEM item) const { return item ? item->data : nullptr; }
    void SetItemData(HBLOCKITEM item, void* data);
    bool IsExpanded(HBLOCKITEM item) const { return item && item->expanded; }
    // Expands or collapses an item (an item without children too) and tells the expand hook.
    void Expand(HBLOCKITEM item, bool expand);

    // The view's colour and font table.
    void SetItemStyle(HBLOCKITEM item, const CBlockItemStyle& style);
    // The style of the item; false when it has none.
    bool GetItemStyle(HBLOCKITEM item, CBlockItemStyle& style) const;
    void ClearItemStyles();

    // Swaps the whole content (items and styles) with another tree; observers see a reset.
    void Swap(CBlockItemTree& other);

    void SetObserver(IBlockItemTreeObserver* observer) { m_observer = observer; }
    // Called with (item, expanded) after each Expand.
    void SetExpandHook(std::function<void(HBLOCKITEM, bool)> hook) { m_expandHook = std::move(hook); }
    // Stand-in for locking a window against repaints during bulk changes; the hook (when set)
    // is told true at the first suspend and false when the last one ends.
    void SetUpdateSuspendHook(std::function<void(bool)> hook) { m_suspendHook = std::move(hook); }
    void SuspendUpdates(bool suspend);

private:
    std::vector<HBLOCKITEM>& MutableChildren(HBLOCKITEM parent) { return parent ? parent->children : m_top; }
    void FreeSubtree(HBLOCKITEM item);

    std::vector<HBLOCKITEM> m_top;
    std::unordered_map<HBLOCKITEM, CBlockItemStyle> m_styles;
    int m_count = 0;
    int m_suspend = 0;
    IBlockItemTreeObserver* m_observer = nullptr;
    std::function<void(HBLOCKITEM, bool)> m_expandHook;
    std::function<void(bool)> m_suspendHook;
};
