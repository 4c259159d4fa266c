/*
 * Keeps a document as two trees, one of template blocks and one of data blocks linked to their
 * templates by ID. Data blocks are reachable in three ways that must agree: through the tree
 * items, by ID in m_DataMap, and in pre-order in m_DataBlocks. The template has to be loaded
 * before the data, because reading data looks up each block's template. A new copy enters the tree
 * and the map first and the array afterwards, so code that frees blocks looks in both. Deleting
 * removes added copies but only resets the other blocks. The host is optional and is told about
 * focus, control and page changes.
 */
#include "blockdocs/BlockTreeDoc.h"

#include "core/Trace.h"
#include "core/XMLTree.h"

#include <QSet>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

// The first child element named "Block"; null when there is none.
const XMLNode* FirstBlockElement(const XMLNode* element)
{
    // A null element counts as having no block, so both loaders can pass a missing section
    // straight in and report false.
    if (!element)
        return nullptr;
    for (int i = 0; i < element->GetChildCount(); ++i) {
        const XMLNode* child = element->GetChild(i);
        if (child->IsElement() && child->GetName() == u"Block")
            return child;
    }
    return nullptr;
}

// The element children of the block's first "Blocks" child, in document order.
std::vector<const XMLNode*> ChildBlockElements(const XMLNode* block)
{
    // Takes element children of any name, not just "Block"; text and other nodes between them are
    // skipped.
    std::vector<const XMLNode*> result;
    for (int i = 0; i < block->GetChildCount(); ++i) {
        const XMLNode* child = block->GetChild(i);
        if (child->IsElement() && child->GetName() == u"Blocks") {
            for (int j = 0; j < child->GetChildCount(); ++j) {
                if (child->GetChild(j)->IsElement())
                    result.push_back(child->GetChild(j));
            }
            // Only the first "Blocks" child counts; a second one in the same block is ignored.
            break;
        }
    }
    return result;
}

// Frees the blocks through their own type and empties the list, so no freed pointer stays behind
// in it.
template <typename Block>
void DeleteBlockList(std::vector<Block*>& blocks)
{
    for (Block* block : blocks)
        delete block;
    blocks.clear();
}

} // namespace

// The tree reports a plain bool, while OnBlockItemExpanded expects action bits: 2 stands for
// expanded, 1 for collapsed.
CBlockTreeDoc::CBlockTreeDoc()
{
    m_BlockTree.SetExpandHook([this](HBLOCKITEM item, bool expanded) { OnBlockItemExpanded(item, expanded ? 2u : 1u); });
}

CBlockTreeDoc::~CBlockTreeDoc()
{
    // The set merges array and map so that a block found in both is deleted once. Templates go
    // last, after the data blocks that point to them.
    DestroyTreeWindows();
    // Blocks created but not yet reorganised into the array are only in the map.
    QSet<CDataBlock*> blocks(m_DataBlocks.begin(), m_DataBlocks.end());
    for (CDataBlock* block : std::as_const(m_DataMap))
        blocks.insert(block);
    for (CDataBlock* block : std::as_const(blocks))
        delete block;
    m_DataBlocks.clear();
    m_DataMap.clear();
    DeleteBlockList(m_TemplateBlocks);
}

// Prefixes the operation with GetTraceClassName(), so trace lines carry whatever class name that
// method returns.
QString CBlockTreeDoc::TraceName(const char16_t* operation) const
{
    return GetTraceClassName() + QStringLiteral("::") + QString::fromUtf16(operation);
}

// ---------------------------------------------------------------- building and writing

bool CBlockTreeDoc::LoadTemplateFromXML(const XMLNode* templateElement)
{
    // Replaces the template tree, its list and its ID map together. Returns false, with everything
    // left as it was, when the element holds no "Block". Data blocks survive the change and are
    // linked again by their stored TemplateID.
    CTraceScope scope(TraceName(u"LoadTemplateFromXML"));
    const XMLNode* first = FirstBlockElement(templateElement);
    if (!first)
        return false;

    // Built aside and swapped in, so the old template stays whole until the new one is read.
    CBlockItemTree tree;
    std::vector<CTemplateBlock*> blocks;
    QHash<int, CTemplateBlock*> map;
    std::vector<std::pair<const XMLNode*, HBLOCKITEM>> stack{{first, nullptr}};
    while (!stack.empty()) {
        // The pair is copied out before the pop. Since children are pushed in reverse, the first
        // child is read next and m_TemplateBlocks ends up in pre-order.
        auto [element, parent] = stack.back();
        stack.pop_back();
        auto* block = new CTemplateBlock;
        block->LoadFromXML(element);
        HBLOCKITEM item = tree.InsertItem(GetTemplateItemText(block->TextOnTree), parent);
        tree.SetItemData(item, block);
        block->TreeItem = item;
        blocks.push_back(block);
        map.insert(block->ID, block); // the block read last wins
        const auto children = ChildBlockElements(element);
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.emplace_back(*it, item);
    }

    m_TemplateTree.Swap(tree);
    std::swap(m_TemplateBlocks, blocks);
    m_TemplateMap.swap(map);
    // After the swap this local list holds the old templates. The data blocks' Template pointers
    // dangle from here until the loop below sets them, so nothing may follow one in between.
    DeleteBlockList(blocks);
    // Data blocks read before keep pointing at a template of their ID (or none).
    for (CDataBlock* block : m_DataBlocks)
        block->Template = m_TemplateMap.value(block->TemplateID, nullptr);
    // No data ID is known for the new template yet; LoadDataFromXML or BuildFreshDataTree sets the
    // counter again.
    m_nLastBlockID = -1;
    return true;
}

// Reads the data aside and swaps it in only when every block was accepted, so a false return
// leaves the old tree, blocks and map in place. Needs the template loaded first: with an empty
// template map the very first block already fails.
bool CBlockTreeDoc::LoadDataFromXML(const XMLNode* dataElement)
{
    CTraceScope scope(TraceName(u"LoadDataFromXML"));
    const XMLNode* first = FirstBlockElement(dataElement);
    if (!first)
        return false;

    CBlockItemTree tree;
    std::vector<CDataBlock*> blocks;
    QHash<int, CDataBlock*> map;
    int lastId = -1;
    bool empty = true;
    bool failed = false;
    std::vector<std::pair<const XMLNode*, HBLOCKITEM>> stack{{first, nullptr}};
    while (!stack.empty() && !failed) {
        auto [element, parent] = stack.back();
        stack.pop_back();
        // The block stays in the unique_ptr until it is accepted. On a failed check it frees
        // itself, while the blocks accepted earlier are freed through the list.
        auto block = std::make_unique<CDataBlock>();
        block->LoadFromXML(element);
        block->Template = m_TemplateMap.value(block->TemplateID, nullptr);
        // A block without its template, or a second block of one ID, makes the data unreadable.
        if (!block->Template || map.contains(block->ID)) {
            failed = true;
            break;
        }
        lastId = std::max(lastId, block->ID);
        HBLOCKITEM item = tree.InsertItem(block->Template->TextOnTree, parent);
        tree.SetItemData(item, block.get());
        block->TreeItem = item;
        // One block with content is enough to make the whole document count as not empty.
        if (!block->IsEmpty())
            empty = false;
        map.insert(block->ID, block.get());
        blocks.push_back(block.release());
        const auto children = ChildBlockElements(element);
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.emplace_back(*it, item);
    }
    if (failed) {
        DeleteBlockList(blocks);
        return false;
    }

    m_BlockTree.ClearItemStyles();
    m_BlockTree.Swap(tree);
    // From here on the local list holds the old blocks and m_DataBlocks the new ones, while
    // m_DataMap still holds the old ones until its own swap. That is why the old blocks can be
    // gathered from both.
    std::swap(m_DataBlocks, blocks);
    // Blocks of the old tree: those in the array and any still only in the map.
    QSet<CDataBlock*> old(blocks.begin(), blocks.end());
    for (CDataBlock* block : std::as_const(m_DataMap))
        old.insert(block);
    blocks.clear();
    for (CDataBlock* block : std::as_const(old))
        delete block;
    m_DataMap.swap(map);
    // The counter holds the next ID to give out: with 41 as the highest ID read it becomes 42. The
    // sum is made in 64 bits, so the largest int does not overflow before it is clamped.
    SetLastBlockID(qint64(lastId) + 1);
    m_bEmpty = empty;
    // Tree texts once every block is in place: a text depends only on the block and the
    // siblings before it, which are all there by now.
    for (CDataBlock* block : m_DataBlocks)
        UpdateTreeText(block);
    // Opens the root and its first child, the same starting view that BuildFreshDataTree gives a
    // new document.
    HBLOCKITEM root = m_BlockTree.GetRootItem();
    m_BlockTree.Expand(root, true);
    m_BlockTree.Expand(m_BlockTree.GetChildItem(root), true);
    return true;
}

// Serves both trees, which is possible because it uses the items' data only as CBlock. A null item
// means the whole tree; null comes back when the starting item has no block.
XMLNode* CBlockTreeDoc::WriteTree(const CBlockItemTree& tree, HBLOCKITEM item) const
{
    if (!item)
        item = tree.GetRootItem();
    const auto* root = static_cast<const CBlock*>(tree.GetItemData(item));
    if (!root)
        return nullptr;
    const XMLTree& xml = BlockXmlTree();
    XMLNode* result = root->GetXML();
    // (item, element of its block): children are written into a "Blocks" child, in order.
    std::vector<std::pair<HBLOCKITEM, XMLNode*>> stack{{item, result}};
    while (!stack.empty()) {
        auto [current, element] = stack.back();
        stack.pop_back();
        const auto& children = tree.Children(current);
        // A block without children gets no "Blocks" element at all.
        if (children.empty())
            continue;
        XMLNode* blocks = element->AppendChild(xml.CreateNode(QStringLiteral("Blocks")));
        std::vector<std::pair<HBLOCKITEM, XMLNode*>> written;
        for (HBLOCKITEM child : children) {
            const auto* block = static_cast<const CBlock*>(tree.GetItemData(child));
            // A child item without a block is left out together with everything below it, as it is
            // never pushed.
            if (!block)
                continue;
            // The child is attached at once, so the order in the XML is fixed here and does not
            // depend on the order in which the stack is worked off.
            XMLNode* childElement = blocks->AppendChild(block->GetXML());
            written.emplace_back(child, childElement);
        }
        for (auto it = written.rbegin(); it != written.rend(); ++it)
            stack.push_back(*it);
    }
    return result;
}

XMLNode* CBlockTreeDoc::GetXMLFromTemplate(HBLOCKITEM item) const
{
    return WriteTree(m_TemplateTree, item);
}

XMLNode* CBlockTreeDoc::GetXMLFromData(HBLOCKITEM item) const
{
    return WriteTree(m_BlockTree, item);
}

// Creates a data block for each template block below templateItem and hangs it below dataItem; the
// two starting items themselves get no new block. Null items stand for the roots. The new blocks
// take over the template IDs, so this suits a fresh tree only: in a filled one the map entries of
// equal IDs would be replaced.
void CBlockTreeDoc::CopyTreeItem(HBLOCKITEM templateItem, HBLOCKITEM dataItem)
{
    CTraceScope scope(TraceName(u"CopyTreeItem"));
    templateItem = TemplateRootOr(templateItem);
    dataItem = DataRootOr(dataItem);
    struct Frame
    {
        HBLOCKITEM templateItem;
        HBLOCKITEM dataItem;
        std::size_t next;
    };
    std::vector<Frame> stack{{templateItem, dataItem, 0}};
    while (!stack.empty()) {
        // The reference is valid only until the push at the end of the round, which may move the
        // frames. The index is therefore advanced before that push.
        Frame& top = stack.back();
        const auto& templateChildren = m_TemplateTree.Children(top.templateItem);
        if (top.next >= templateChildren.size()) {
            stack.pop_back();
            continue;
        }
        HBLOCKITEM templateChild = templateChildren[top.next++];
        CTemplateBlock* templateBlock = GetTemplateBlock(templateChild);
        HBLOCKITEM item = m_BlockTree.InsertItem(m_TemplateTree.GetItemText(templateChild), top.dataItem);
        if (!templateBlock) {
            m_BlockTree.DeleteItem(item);
            continue;
        }
        auto* block = new CDataBlock(templateBlock->ID, item, templateBlock);
        // While a fresh tree is built the counter holds the highest ID used, not the next free
        // one; BuildFreshDataTree adds the missing one at the end.
        SetLastBlockID(std::max(m_nLastBlockID, block->ID));
        m_DataBlocks.push_back(block);
        m_DataMap.insert(block->ID, block);
        m_BlockTree.SetItemData(item, block);
        UpdateTreeText(block);
        stack.push_back({templateChild, item, 0});
    }
}

// Rebuilds the array in pre-order from the tree. A null item clears it and starts at the root; a
// given item only appends its subtree, without clearing or looking for blocks already listed.
void CBlockTreeDoc::ReorgDataBlocks(HBLOCKITEM item)
{
    if (!item) {
        m_DataBlocks.clear();
        item = m_BlockTree.GetRootItem();
        if (!item)
            return;
    }
    std::vector<HBLOCKITEM> stack{item};
    while (!stack.empty()) {
        HBLOCKITEM current = stack.back();
        stack.pop_back();
        if (CDataBlock* block = DataBlockOf(current))
            m_DataBlocks.push_back(block);
        const auto& children = m_BlockTree.Children(current);
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back(*it);
    }
}

void CBlockTreeDoc::InsertIntoDataBlocks(HBLOCKITEM item)
{
    // The block before the new subtree in pre-order: the last descendant of the previous
    // sibling, or the parent. A list filled by copies would otherwise rebuild the whole index
    // once per copy.
    HBLOCKITEM parent = m_BlockTree.GetParentItem(item);
    const auto& siblings = m_BlockTree.Children(parent);
    const int row = m_BlockTree.IndexOf(item);
    HBLOCKITEM before = row > 0 ? siblings[std::size_t(row - 1)] : parent;
    if (row > 0) {
        while (!before->children.empty())
            before = before->children.back();
    }
    const CDataBlock* previous = DataBlockOf(before);
    const auto at = previous ? std::find(m_DataBlocks.begin(), m_DataBlocks.end(), previous) : m_DataBlocks.end();
    // Without a known neighbour there is no place to insert at, so the whole array is rebuilt; the
    // new subtree is already in the tree and is picked up with the rest.
    if (at == m_DataBlocks.end()) {
        ReorgDataBlocks(nullptr);
        return;
    }
    std::vector<CDataBlock*> added;
    std::vector<HBLOCKITEM> stack{item};
    while (!stack.empty()) {
        HBLOCKITEM current = stack.back();
        stack.pop_back();
        if (CDataBlock* block = DataBlockOf(current))
            added.push_back(block);
        const auto& children = m_BlockTree.Children(current);
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back(*it);
    }
    // The whole subtree goes in as one run right behind its predecessor, which keeps the array in
    // pre-order.
    m_DataBlocks.insert(at + 1, added.begin(), added.end());
}

CTemplateBlock* CBlockTreeDoc::GetTemplateBlock(HBLOCKITEM templateItem) const
{
    return static_cast<CTemplateBlock*>(m_TemplateTree.GetItemData(templateItem));
}

// ---------------------------------------------------------------- changing the data tree

void CBlockTreeDoc::NumberChildren(HBLOCKITEM parentItem, bool onlyRepeatable)
{
    // Numbers run from 1 in sibling order. With onlyRepeatable, children of other types than 2
    // keep their number and use none up: types 2, 0, 2 get 1, nothing, 2.
    int counter = 1;
    for (HBLOCKITEM child : m_BlockTree.Children(parentItem)) {
        CDataBlock* block = DataBlockOf(child);
        if (!block)
            continue;
        if (onlyRepeatable && block->GetType() != 2)
            continue;
        block->SetSequenceNumber(counter++);
    }
}

// Keeps the counter between -1 and kMaxBlockID. It takes 64 bits so that callers can pass an ID
// plus one without overflow.
void CBlockTreeDoc::SetLastBlockID(qint64 next)
{
    m_nLastBlockID = int(std::clamp<qint64>(next, -1, kMaxBlockID));
}

// Makes a single copy, without the template's children, and puts it into the tree and the map but
// not into m_DataBlocks. Returns null, with nothing changed, when the template item has no block,
// is not copyable, or the IDs are used up.
CDataBlock* CBlockTreeDoc::CreateOneDataBlock(HBLOCKITEM parentItem, HBLOCKITEM templateItem)
{
    CTemplateBlock* templateBlock = GetTemplateBlock(templateItem);
    if (!templateBlock || !templateBlock->EnableCopy)
        return nullptr;
    const auto& siblings = m_BlockTree.Children(parentItem);
    int position = -1;
    // InsertBefore names the template ID of the block the copy must precede. The first sibling of
    // that template gives the position; without one, position stays -1.
    if (templateBlock->InsertBefore >= 0) {
        for (std::size_t i = 0; i < siblings.size(); ++i) {
            const CDataBlock* sibling = DataBlockOf(siblings[i]);
            if (sibling && sibling->Template && sibling->Template->ID == templateBlock->InsertBefore) {
                position = int(i);
                break;
            }
        }
    }
    // The counter stops at kMaxBlockID: a larger ID would not fit the block's markers.
    if (m_nLastBlockID >= kMaxBlockID) {
        TracePrint(u"%s: block IDs used up (%d), no block added\n", TraceName(u"CreateDataBlock"), m_nLastBlockID);
        return nullptr;
    }
    HBLOCKITEM item = m_BlockTree.InsertItem(m_TemplateTree.GetItemText(templateItem), parentItem, position);
    // The new block takes the counter's value as its ID, and the counter then moves on to the next
    // free one.
    auto* block = new CDataBlock(m_nLastBlockID, item, templateBlock);
    SetLastBlockID(qint64(block->ID) + 1);
    m_DataMap.insert(block->ID, block);
    m_BlockTree.SetItemData(item, block);
    UpdateTreeText(block);
    NumberChildren(parentItem, true);
    return block;
}

// Copies a template block with its subtree below parentItem and returns the top block. The caller
// must bring the new blocks into m_DataBlocks, as AddBlock does.
CDataBlock* CBlockTreeDoc::CreateDataBlock(HBLOCKITEM parentItem, HBLOCKITEM templateItem)
{
    CTraceScope scope(TraceName(u"CreateDataBlock"));
    parentItem = DataRootOr(parentItem);
    CDataBlock* result = CreateOneDataBlock(parentItem, templateItem);
    if (!result)
        return nullptr;
    // The template's children get copies in order; the first one that is not copyable ends
    // the copies of its siblings.
    struct Frame
    {
        HBLOCKITEM templateItem;
        HBLOCKITEM dataItem;
        std::size_t next;
    };
    std::vector<Frame> stack{{templateItem, result->TreeItem, 0}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        const auto& templateChildren = m_TemplateTree.Children(top.templateItem);
        if (top.next >= templateChildren.size()) {
            stack.pop_back();
            continue;
        }
        HBLOCKITEM templateChild = templateChildren[top.next++];
        CDataBlock* child = CreateOneDataBlock(top.dataItem, templateChild);
        if (!child) {
            // With template children A, B, C and B not copyable, only A is copied: dropping the
            // frame skips C too. The walk then goes on with the levels above.
            stack.pop_back();
            continue;
        }
        stack.push_back({templateChild, child->TreeItem, 0});
    }
    return result;
}

// Adds another copy of the block's template under the same parent. The copy starts from the
// template, not from the given block's values; CopyControlsFromData fills it when it needs them.
// Returns null if no copy could be made.
CDataBlock* CBlockTreeDoc::AddBlock(CDataBlock* block)
{
    CTraceScope scope(TraceName(u"AddBlock"));
    if (!block || !block->Template || !block->TreeItem)
        return nullptr;
    if (m_host)
        m_host->SaveFocus();
    CDataBlock* added = CreateDataBlock(m_BlockTree.GetParentItem(block->TreeItem), block->Template->TreeItem);
    if (added) {
        // The mark decides what DeleteBlock does later: a marked block is removed, an unmarked one
        // is only emptied or filled from the copy after it. Only the top block of the copy is
        // marked here.
        added->AddOn = true;
        InsertIntoDataBlocks(added->TreeItem);
    }
    if (m_host)
        m_host->RestoreFocus();
    return added;
}

// Blocks of types 0 and 1 are never deleted, and the call then leaves the modified flag alone. The
// block may be freed on return, so callers must not use the pointer afterwards.
void CBlockTreeDoc::DeleteBlock(CDataBlock* block)
{
    CTraceScope scope(TraceName(u"DeleteBlock"));
    if (!block)
        return;
    const int type = block->GetType();
    if (type == 0 || type == 1)
        return;
    if (m_host)
        m_host->SaveFocus();
    if (block->AddOn)
        DeleteBlockAddOn(block);
    else
        DeleteBlockEditable(block);
    if (m_host)
        m_host->RestoreFocus();
    SetModifiedFlag(true);
}

// Removes the block with its subtree, then renumbers the remaining children of the parent and
// rebuilds the array.
void CBlockTreeDoc::DeleteBlockAddOn(CDataBlock* block)
{
    CTraceScope scope(TraceName(u"DeleteBlockAddOn"));
    if (!block || !block->TreeItem)
        return;
    // Read before the removal, which destroys the item the parent is found through.
    HBLOCKITEM parent = m_BlockTree.GetParentItem(block->TreeItem);
    RemoveTreeItem(block->TreeItem);
    NumberChildren(parent, false);
    ReorgDataBlocks(nullptr);
}

// Deletes the content of a block that must stay: later copies hand their values forward and the
// last place of the run is given up. Values a, b, c with the first one deleted become b, c, c; the
// last block is then removed if it was added, or reset to its template otherwise.
void CBlockTreeDoc::DeleteBlockEditable(CDataBlock* block)
{
    CTraceScope scope(TraceName(u"DeleteBlockEditable"));
    if (!block || !block->TreeItem)
        return;
    HBLOCKITEM parent = m_BlockTree.GetParentItem(block->TreeItem);
    HBLOCKITEM current = block->TreeItem;
    int insertBefore = block->Template ? block->Template->InsertBefore : -1;
    // The values of the following copies of the run move up one place.
    for (HBLOCKITEM next = m_BlockTree.GetNextSiblingItem(current); next;
         next = m_BlockTree.GetNextSiblingItem(current)) {
        const CDataBlock* nextBlock = DataBlockOf(next);
        const int nextTemplateId = nextBlock && nextBlock->Template ? nextBlock->Template->ID : -1;
        // A sibling of the template that the run has to stand before marks the end of the run and
        // keeps its values. With InsertBefore negative, the run goes on to the next sibling.
        if (insertBefore >= 0 && nextTemplateId == insertBefore)
            break;
        // Changes values and children below current only, so current and next stay valid siblings
        // for the next round.
        CopyControlsFromData(current, next);
        insertBefore = nextBlock && nextBlock->Template ? nextBlock->Template->InsertBefore : -1;
        current = next;
    }
    CDataBlock* last = DataBlockOf(current);
    if (last && last->AddOn)
        DeleteBlockAddOn(last);
    else
        CopyControlsFromTemplate(current);
    NumberChildren(parent, false);
}

// Frees the subtree's blocks and drops them from array, map and tree. It neither renumbers the
// siblings nor changes the modified flag; the callers do that.
void CBlockTreeDoc::RemoveTreeItem(HBLOCKITEM item)
{
    CTraceScope scope(TraceName(u"RemoveTreeItem"));
    if (!item)
        return;
    // Every block of the subtree goes, whether or not it was reorganised into the array yet.
    QSet<CDataBlock*> removed;
    std::vector<HBLOCKITEM> stack{item};
    while (!stack.empty()) {
        HBLOCKITEM current = stack.back();
        stack.pop_back();
        if (CDataBlock* block = DataBlockOf(current))
            removed.insert(block);
        for (HBLOCKITEM child : m_BlockTree.Children(current))
            stack.push_back(child);
    }
    m_DataBlocks.erase(std::remove_if(m_DataBlocks.begin(), m_DataBlocks.end(),
                                      [&](CDataBlock* block) { return removed.contains(block); }),
                       m_DataBlocks.end());
    // Called while the blocks still exist but are already out of the array. Once the loop below
    // has run, the pointers in the set are no longer valid.
    OnBlocksRemoved(removed);
    for (CDataBlock* block : std::as_const(removed)) {
        const auto it = m_DataMap.constFind(block->ID);
        // The ID may by now be registered for another block; that entry has to stay.
        if (it != m_DataMap.constEnd() && *it == block)
            m_DataMap.remove(block->ID);
        delete block;
    }
    // Last, because until here the items of the subtree still lead to the blocks; after the loop
    // their data points to freed blocks and must not be read.
    m_BlockTree.DeleteItem(item);
}

void CBlockTreeDoc::RemoveDataBlock(CDataBlock* block, int refreshFlag)
{
    // The block may be gone after this call, so the host gets only the flag.
    DeleteBlock(block);
    if (m_host)
        m_host->CommonAddDeleteBlock(refreshFlag);
}

// Resets a subtree, or the whole tree for null, to the template's controls and drops the links to
// other blocks. The number of children stays as it is, and an item without a block ends its
// branch.
void CBlockTreeDoc::CopyControlsFromTemplate(HBLOCKITEM item)
{
    CTraceScope scope(TraceName(u"CopyControlsFromTemplate"));
    item = DataRootOr(item);
    std::vector<HBLOCKITEM> stack{item};
    while (!stack.empty()) {
        HBLOCKITEM current = stack.back();
        stack.pop_back();
        CDataBlock* block = DataBlockOf(current);
        if (!block)
            continue;
        block->CopyControlsFrom(block->Template);
        block->LinkedBlocks.clear();
        if (m_host)
            m_host->RefreshControls(block);
        UpdateTreeText(block);
        const auto& children = m_BlockTree.Children(current);
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back(*it);
    }
}

// Carries the values of one subtree over to another, pairing the children by position and first
// bringing their counts into line. The source is only read.
void CBlockTreeDoc::CopyControlsFromData(HBLOCKITEM target, HBLOCKITEM source)
{
    CTraceScope scope(TraceName(u"CopyControlsFromData"));
    std::vector<std::pair<HBLOCKITEM, HBLOCKITEM>> stack{{target, source}};
    while (!stack.empty()) {
        auto [to, from] = stack.back();
        stack.pop_back();
        CDataBlock* toBlock = DataBlockOf(to);
        CDataBlock* fromBlock = DataBlockOf(from);
        if (toBlock && fromBlock) {
            toBlock->CopyValuesFrom(fromBlock->Controls);
            if (m_host)
                m_host->RefreshControls(toBlock);
            UpdateTreeText(toBlock);
        }
        // If either side has no children, the walk ends here. An empty target has no last child to
        // copy, and an empty source leaves the target's children as they are.
        if (m_BlockTree.GetChildCount(to) == 0 || m_BlockTree.GetChildCount(from) == 0)
            continue;
        // Match the child counts by adding or deleting the target's last child; stop when a
        // round cannot change the count (the last child is neither copyable nor deletable).
        for (;;) {
            const int have = m_BlockTree.GetChildCount(to);
            const int want = m_BlockTree.GetChildCount(from);
            if (have == want)
                break;
            CDataBlock* last = DataBlockOf(m_BlockTree.Children(to).back());
            if (have < want)
                AddBlock(last);
            else
                DeleteBlock(last);
            if (m_BlockTree.GetChildCount(to) == have)
                break;
        }
        // Fetched only after the counts were matched, since adding and deleting change the list.
        // If they could not be matched, the surplus children on either side are left out.
        const auto& toChildren = m_BlockTree.Children(to);
        const auto& fromChildren = m_BlockTree.Children(from);
        const std::size_t pairs = std::min(toChildren.size(), fromChildren.size());
        for (std::size_t i = pairs; i-- > 0;)
            stack.emplace_back(toChildren[i], fromChildren[i]);
    }
}

// ---------------------------------------------------------------- paths, lookups, expansion

QString CBlockTreeDoc::GetBlockPath(const CDataBlock* block) const
{
    // Joins the template names from below the root down to the block. The root is left out, as
    // FindBlockByPath starts with the root's children; the root itself and a null block give an
    // empty path.
    QStringList names;
    for (HBLOCKITEM item = block ? block->TreeItem : nullptr; item && m_BlockTree.GetParentItem(item);
         item = m_BlockTree.GetParentItem(item)) {
        const CDataBlock* current = DataBlockOf(item);
        names.prepend(current && current->Template ? current->Template->Name : QString());
    }
    return names.join(u'/');
}

CDataBlock* CBlockTreeDoc::FindBlockByPath(const QString& path) const
{
    // Empty parts are dropped, so "A//B" and "/A/B" lead to the same block as "A/B". A part that
    // is not found ends the search with null.
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return nullptr;
    CDataBlock* block = FindTopBlock(parts.first());
    for (qsizetype i = 1; block && i < parts.size(); ++i)
        block = FindChildBlock(parts[i], block);
    return block;
}

CDataBlock* CBlockTreeDoc::FindTopBlock(const QString& name) const
{
    HBLOCKITEM root = m_BlockTree.GetRootItem();
    if (!root)
        return nullptr;
    return FindChildBlock(name, DataBlockOf(root));
}

CDataBlock* CBlockTreeDoc::FindChildBlock(const QString& name, const CDataBlock* parent) const
{
    if (!parent || !parent->TreeItem)
        return nullptr;
    // Siblings may share a name, as copies of one template do; the first in tree order is
    // returned.
    for (HBLOCKITEM child : m_BlockTree.Children(parent->TreeItem)) {
        CDataBlock* block = DataBlockOf(child);
        if (block && block->Template && block->Template->Name == name)
            return block;
    }
    return nullptr;
}

// Brings the tree view in line with the blocks' Expanded flags. The starting item itself is not
// changed, and nothing below a collapsed item is visited, so those items keep their state.
void CBlockTreeDoc::RestoreExpansion(HBLOCKITEM item)
{
    item = DataRootOr(item);
    if (!item)
        return;
    std::vector<HBLOCKITEM> stack{item};
    while (!stack.empty()) {
        HBLOCKITEM current = stack.back();
        stack.pop_back();
        const auto& children = m_BlockTree.Children(current);
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            const CDataBlock* block = DataBlockOf(*it);
            const bool expand = block && block->Expanded;
            m_BlockTree.Expand(*it, expand);
            if (expand)
                stack.push_back(*it);
        }
    }
}

void CBlockTreeDoc::OnBlockItemExpanded(HBLOCKITEM item, unsigned action)
{
    // While the innermost guard is set, expanding and collapsing do not reach the Expanded flags,
    // so the remembered state survives such changes.
    if (!m_ExpandGuard.empty() && m_ExpandGuard.back())
        return;
    if (CDataBlock* block = DataBlockOf(item))
        block->Expanded = (action & 2u) != 0;
}

// ---------------------------------------------------------------- commands

void CBlockTreeDoc::DeleteAllDataBlocks()
{
    // Takes the listed blocks out of the map first, while their IDs can still be read. What
    // remains in the map was never listed and is freed separately, so no block is deleted twice.
    for (CDataBlock* block : m_DataBlocks)
        m_DataMap.remove(block->ID);
    DeleteBlockList(m_DataBlocks);
    for (CDataBlock* block : std::as_const(m_DataMap))
        delete block;
    m_DataMap.clear();
    m_BlockTree.ClearItemStyles();
    m_BlockTree.DeleteAllItems();
    m_nLastBlockID = -1;
}

// Builds the data tree anew from the template, the root first and the rest through CopyTreeItem.
// The old tree must be emptied before, as OnDeleteWholeDocument does. Without a template root
// nothing is built.
void CBlockTreeDoc::BuildFreshDataTree()
{
    HBLOCKITEM templateRoot = m_TemplateTree.GetRootItem();
    CTemplateBlock* rootTemplate = GetTemplateBlock(templateRoot);
    if (!rootTemplate)
        return;
    HBLOCKITEM root = m_BlockTree.InsertItem(m_TemplateTree.GetItemText(templateRoot), nullptr);
    auto* block = new CDataBlock(rootTemplate->ID, root, rootTemplate);
    SetLastBlockID(std::max(m_nLastBlockID, block->ID));
    m_DataBlocks.push_back(block);
    m_DataMap.insert(block->ID, block);
    m_BlockTree.SetItemData(root, block);
    UpdateTreeText(block);
    CopyTreeItem(templateRoot, root);
    // Turns the highest ID used into the next free one: with template IDs 0 to 7 the counter goes
    // from 7 to 8.
    SetLastBlockID(qint64(m_nLastBlockID) + 1);
    m_BlockTree.Expand(root, true);
    m_BlockTree.Expand(m_BlockTree.GetChildItem(root), true);
}

void CBlockTreeDoc::OnDeleteWholeDocument()
{
    CTraceScope scope(TraceName(u"OnDeleteWholeDocument"));
    // Asked before anything is touched: a false answer from the host cancels the command with the
    // document unchanged.
    if (m_host && !m_host->SaveModified())
        return;
    if (m_host)
        m_host->ResetCreationTime();
    DeleteAllDataBlocks();
    BuildFreshDataTree();
    SetTitle(m_strBaseTitle);
    // The members are removed and the caption renewed only when the pages were rebuilt and there
    // is a members pane.
    if (m_host && m_host->RebuildPages() && HasMembersPane()) {
        m_host->RemoveAllMembers();
        m_host->SetFrameCaption(GetTitle());
    }
    m_bEmpty = true;
}

void CBlockTreeDoc::OnUpdateDeleteWholeDocument(CBlockCmdState& state) const
{
    // Disabled in print preview, and when there is nothing to delete: the document is empty and
    // unmodified. An empty but modified document can still be reset.
    state.enabled = !(m_host && m_host->IsInPrintPreview()) && !(m_bEmpty && !IsModified());
}

void CBlockTreeDoc::OnUsePageNumbering()
{
    m_bPageNumbering = m_bPageNumbering ? 0 : 1;
    if (m_host)
        m_host->ShowPageNumber(m_bPageNumbering != 0);
}

void CBlockTreeDoc::OnUpdateUsePageNumbering(CBlockCmdState& state) const
{
    state.enabled = true;
    state.checked = m_bPageNumbering != 0;
}

// False means the ID is not one of this class's commands, so the caller can offer it elsewhere.
// OnUpdateCommand handles the same IDs; a new command belongs in both.
bool CBlockTreeDoc::OnCommand(int id)
{
    switch (id) {
    case kCmdDeleteWholeDocument:
        OnDeleteWholeDocument();
        return true;
    case kCmdUsePageNumbering:
        OnUsePageNumbering();
        return true;
    default:
        return false;
    }
}

bool CBlockTreeDoc::OnUpdateCommand(int id, CBlockCmdState& state) const
{
    switch (id) {
    case kCmdDeleteWholeDocument:
        OnUpdateDeleteWholeDocument(state);
        return true;
    case kCmdUsePageNumbering:
        OnUpdateUsePageNumbering(state);
        return true;
    default:
        return false;
    }
}
