/*
 * Keeps the items as raw pointers, each owned by the child list it stands in: that of its parent,
 * or m_top. FreeSubtree is the one place that deletes them, and it keeps the style table and the
 * count in step. Inserts, removals and resets are enclosed in observer calls, the first while the
 * old lists still stand and the second once they are changed. A null parent means the top level.
 */
#include "blockdocs/BlockItemTree.h"

#include <algorithm>

CBlockItemTree::~CBlockItemTree()
{
    for (HBLOCKITEM item : m_top)
        FreeSubtree(item);
}

void CBlockItemTree::FreeSubtree(HBLOCKITEM item)
{
    // Without recursion: the subtree may be as deep as the document.
    std::vector<HBLOCKITEM> stack{item};
    while (!stack.empty()) {
        HBLOCKITEM current = stack.back();
        stack.pop_back();
        for (HBLOCKITEM child : current->children)
            stack.push_back(child);
        // Styles are keyed by address: an entry left behind could pass to a new item allocated at
        // the same place.
        m_styles.erase(current);
        delete current;
        --m_count;
    }
}

HBLOCKITEM CBlockItemTree::InsertItem(const QString& text, HBLOCKITEM parent, int position)
{
    auto& siblings = MutableChildren(parent);
    // Settled before the observer is told, so it hears the real row: position 5 among three
    // siblings becomes 3.
    if (position < 0 || position > int(siblings.size()))
        position = int(siblings.size());
    if (m_observer)
        m_observer->BeforeInsert(parent, position);
    auto* item = new CBlockTreeItem;
    item->parent = parent;
    item->text = text;
    siblings.insert(siblings.begin() + position, item);
    ++m_count;
    if (m_observer)
        m_observer->AfterInsert();
    return item;
}

void CBlockItemTree::DeleteItem(HBLOCKITEM item)
{
    if (!item)
        return;
    auto& siblings = MutableChildren(item->parent);
    const auto it = std::find(siblings.begin(), siblings.end(), item);
    if (it == siblings.end())
        return;
    const int row = int(it - siblings.begin());
    if (m_observer)
        m_observer->BeforeRemove(item->parent, row);
    // Taken out of its list before it is freed, so that no list holds a dead pointer when
    // AfterRemove is sent.
    siblings.erase(it);
    FreeSubtree(item);
    if (m_observer)
        m_observer->AfterRemove();
}

void CBlockItemTree::DeleteAllItems()
{
    if (m_observer)
        m_observer->BeforeReset();
    // FreeSubtree does not touch m_top, so the loop stays valid; the list is cleared afterwards.
    for (HBLOCKITEM item : m_top)
        FreeSubtree(item);
    m_top.clear();
    m_styles.clear();
    if (m_observer)
        m_observer->AfterReset();
}

HBLOCKITEM CBlockItemTree::GetChildItem(HBLOCKITEM item) const
{
    const auto& children = Children(item);
    return children.empty() ? nullptr : children.front();
}

HBLOCKITEM CBlockItemTree::GetNextSiblingItem(HBLOCKITEM item) const
{
    if (!item)
        return nullptr;
    const auto& siblings = Children(item->parent);
    // A linear search: walking a long list of siblings through this method takes quadratic time.
    const int index = IndexOf(item);
    return index >= 0 && index + 1 < int(siblings.size()) ? siblings[index + 1] : nullptr;
}

int CBlockItemTree::IndexOf(HBLOCKITEM item) const
{
    if (!item)
        return -1;
    const auto& siblings = Children(item->parent);
    const auto it = std::find(siblings.begin(), siblings.end(), item);
    return it == siblings.end() ? -1 : int(it - siblings.begin());
}

void CBlockItemTree::SetItemText(HBLOCKITEM item, const QString& text)
{
    if (!item || item->text == text)
        return;
    item->text = text;
    if (m_observer)
        m_observer->ItemChanged(item);
}

void CBlockItemTree::SetItemData(HBLOCKITEM item, void* data)
{
    if (item)
        item->data = data;
}

void CBlockItemTree::Expand(HBLOCKITEM item, bool expand)
{
    if (!item)
        return;
    item->expanded = expand;
    if (m_expandHook)
        m_expandHook(item, expand);
}

void CBlockItemTree::SetItemStyle(HBLOCKITEM item, const CBlockItemStyle& style)
{
    if (!item)
        return;
    m_styles[item] = style;
    if (m_observer)
        m_observer->ItemChanged(item);
}

bool CBlockItemTree::GetItemStyle(HBLOCKITEM item, CBlockItemStyle& style) const
{
    const auto it = m_styles.find(item);
    if (it == m_styles.end())
        return false;
    style = it->second;
    return true;
}

void CBlockItemTree::ClearItemStyles()
{
    m_styles.clear();
}

// Items keep their addresses and only change owner. Observers, hooks and suspend counts stay with
// their own tree.
void CBlockItemTree::Swap(CBlockItemTree& other)
{
    if (m_observer)
        m_observer->BeforeReset();
    if (other.m_observer)
        other.m_observer->BeforeReset();
    std::swap(m_top, other.m_top);
    std::swap(m_styles, other.m_styles);
    std::swap(m_count, other.m_count);
    if (other.m_observer)
        other.m_observer->AfterReset();
    if (m_observer)
        m_observer->AfterReset();
}

void CBlockItemTree::SuspendUpdates(bool suspend)
{
    // Calls nest: after two suspends the first release only lowers the count to 1, and the second
    // calls the hook. A release at 0 is ignored.
    if (suspend) {
        if (m_suspend++ == 0 && m_suspendHook)
            m_suspendHook(true);
    } else if (m_suspend > 0) {
        if (--m_suspend == 0 && m_suspendHook)
            m_suspendHook(false);
    }
}
