#pragma once

// The small interface through which the node tree and the controls reach the structure tree
// ("Struktúra", the tree of heads and sub-heads of company forms). Items are opaque handles;
// 0 means no item. The structure-tree window implements it; tests use a recording fake.

#include <QString>

#include <cstdint>
#include <vector>

class CKvrNode;

using HSTRUCTITEM = std::uintptr_t;

class IStructureTree
{
public:
    virtual ~IStructureTree() = default;

    // Image and selected image of the item; nothing for item 0.
    virtual void SetItemImage(HSTRUCTITEM item, int image, int selectedImage) = 0;
    // The item's image; 0 for item 0.
    virtual int GetItemImage(HSTRUCTITEM item) const = 0;
    // Tree navigation; 0 when there is none.
    virtual HSTRUCTITEM GetParentItem(HSTRUCTITEM item) const = 0;
    virtual HSTRUCTITEM GetChildItem(HSTRUCTITEM item) const = 0;
    virtual HSTRUCTITEM GetNextSiblingItem(HSTRUCTITEM item) const = 0;
    // The node carried by the item; null when none.
    virtual CKvrNode* GetItemNode(HSTRUCTITEM item) const = 0;
    // A new item with the text below the parent (0 = top level) after insertAfter (0 = last),
    // carrying the node; 0 when it cannot be made.
    virtual HSTRUCTITEM InsertItem(const QString& text, HSTRUCTITEM parent, HSTRUCTITEM insertAfter,
                                   CKvrNode* node) = 0;
    virtual void SetItemText(HSTRUCTITEM item, const QString& text) = 0;
    // Removes the item with its subtree.
    virtual void DeleteItem(HSTRUCTITEM item) = 0;

    // ---- the designer's item looks (default: nothing, for trees that show no such detail)
    // False when the tree has no window yet (nothing is inserted then).
    virtual bool HasWindow() const { return true; }
    // The node the item carries.
    virtual void SetItemNode(HSTRUCTITEM item, CKvrNode* node) { (void)item; (void)node; }
    // Bold text (heads) and the text colour (a COLORREF, 0x00BBGGRR).
    virtual void SetItemBold(HSTRUCTITEM item, bool bold) { (void)item; (void)bold; }
    virtual void SetItemColor(HSTRUCTITEM item, std::uint32_t color) { (void)item; (void)color; }
    virtual void ExpandItem(HSTRUCTITEM item) { (void)item; }

    // ---- the designer's selection (default: a tree that selects nothing)
    // True when the item is one of the selected items.
    virtual bool IsItemSelected(HSTRUCTITEM item) const
    {
        (void)item;
        return false;
    }
    // The selected items in display order.
    virtual std::vector<HSTRUCTITEM> GetSelectedItems() const { return {}; }
    // Nothing is selected any more; the tree reports no selection change for it.
    virtual void SelectNothing() {}
    // Every item removed (the default deletes the top-level items one by one).
    virtual void DeleteAllItems()
    {
        std::vector<HSTRUCTITEM> roots;
        for (HSTRUCTITEM item = GetChildItem(0); item; item = GetNextSiblingItem(item))
            roots.push_back(item);
        for (HSTRUCTITEM item : roots)
            DeleteItem(item);
    }
};
