/*
 * Keeps a tree widget reachable through numeric ids and through text paths, without handing out
 * item addresses. Two hash maps pair ids with items and are filled lazily, while a third maps path
 * keys to items and is rebuilt on demand once marked stale. Calls coming in by id resolve it first
 * and do nothing, or return 0 or null, when it no longer resolves. The widget reports each item
 * about to be deleted so the maps drop it, and whichever of widget and face is destroyed first
 * detaches itself from the other.
 */
#include "document/CbVbStructureTree.h"

#include "controls/IDesignerServices.h"
#include "controls/VyxCtrl.h"
#include "core/UrlEncoding.h"
#include "document/KvrEditorDoc.h"
#include "document/KvrEditorDocCbVb.h"

#include <vector>

namespace {

// Segments of a key are joined by a character no label or XML name holds.
constexpr QChar kCbVbKeySeparator(0x1F);

} // namespace

IStructureTree* CDesignerServices::DocumentStructureTree(CKvrEditorDoc* doc) const
{
    // A tree set here takes precedence, and the document is then not looked at.
    if (documentTree)
        return documentTree;
    auto* company = dynamic_cast<CKvrEditorDocCbVb*>(doc);
    return company ? company->StructureTree() : nullptr;
}

// Splits at slashes first and decodes each segment afterwards, so an encoded slash stays inside
// its label: "/a//b%2Fc/" gives the two segments "a" and "b/c". Empty segments are skipped, and a
// path of slashes alone gives an empty key.
QString CKvrEditorDocCbVb::TreePathKey(const QString& path)
{
    QString key;
    key.reserve(path.size());
    qsizetype from = 0;
    const qsizetype n = path.size();
    while (from <= n) {
        qsizetype slash = path.indexOf(u'/', from);
        if (slash < 0)
            slash = n;
        if (slash > from) {
            if (!key.isEmpty())
                key += kCbVbKeySeparator;
            key += UrlDecode(path.mid(from, slash - from));
        }
        from = slash + 1;
    }
    return key;
}

// ---------------------------------------------------------------------------------------------

CCbVbTreeCtrl::CCbVbTreeCtrl(QWidget* parent) : CTreeCtrlEx(parent) {}

// The face must drop its tree pointer here, or its own destructor would later call SetFace on a
// dead widget.
CCbVbTreeCtrl::~CCbVbTreeCtrl()
{
    if (m_pFace)
        m_pFace->TreeDestroyed();
}

void CCbVbTreeCtrl::OnDeletingItem(HTREEITEM item)
{
    if (m_pFace)
        m_pFace->Forget(item);
}

// ---------------------------------------------------------------------------------------------

CCbVbStructureTree::CCbVbStructureTree(CCbVbTreeCtrl* tree, CKvrEditorDoc* doc) : m_pTree(tree), m_pDoc(doc)
{
    if (m_pTree)
        m_pTree->SetFace(this);
}

// Detaching keeps the widget, which may live longer, from reporting deletions to a destroyed face.
CCbVbStructureTree::~CCbVbStructureTree()
{
    if (m_pTree)
        m_pTree->SetFace(nullptr);
}

// Const so that the navigation getters can make ids as they go; the maps and the counter are
// mutable for this. An item of another widget gets 0, as null does.
HSTRUCTITEM CCbVbStructureTree::HandleConst(HTREEITEM item) const
{
    if (!item || !m_pTree || item->treeWidget() != m_pTree)
        return 0;
    const auto found = m_Ids.constFind(item);
    if (found != m_Ids.cend())
        return *found;
    // Ids are never used twice: an id kept by a node from before a rebuild names nothing.
    const HSTRUCTITEM id = m_nNextId++;
    // Both maps are always changed together, since Forget finds the id through one to clear the
    // other.
    m_Ids.insert(item, id);
    m_Items.insert(id, item);
    return id;
}

HSTRUCTITEM CCbVbStructureTree::Handle(HTREEITEM item) { return HandleConst(item); }

HTREEITEM CCbVbStructureTree::Item(HSTRUCTITEM handle) const
{
    return handle && m_pTree ? m_Items.value(handle, nullptr) : nullptr;
}

// The item data is a control key, not a pointer, so the document is asked anew on each call.
CKvrNode* CCbVbStructureTree::NodeOf(HTREEITEM item) const
{
    if (!item || !m_pTree || !m_pDoc)
        return nullptr;
    const quintptr key = m_pTree->GetItemData(item);
    return key ? m_pDoc->FindControlByKey(std::uint32_t(key)) : nullptr;
}

// Must run while the item still has its parent and text, because KeyOf reads them to find the path
// entry.
void CCbVbStructureTree::Forget(HTREEITEM item)
{
    if (m_bClearing)
        return;
    const auto found = m_Ids.find(item);
    if (found != m_Ids.end()) {
        m_Items.remove(*found);
        m_Ids.erase(found);
    }
    if (m_bPathsValid) {
        const QString key = KeyOf(item);
        const auto path = m_Paths.find(key);
        // Items with equal paths share one entry, which may belong to another item and must then
        // stay.
        if (path != m_Paths.end() && *path == item)
            m_Paths.erase(path);
    }
}

// The emptied index counts as valid, as it matches an empty tree. The id counter is not reset, so
// old ids stay unknown.
void CCbVbStructureTree::ForgetAll()
{
    m_Items.clear();
    m_Ids.clear();
    m_Paths.clear();
    m_bPathsValid = true;
}

void CCbVbStructureTree::TreeDestroyed()
{
    ForgetAll();
    m_pTree = nullptr;
}

// Climbs to the top level, then joins the labels from the root down, giving the same form as
// TreePathKey.
QString CCbVbStructureTree::KeyOf(HTREEITEM item)
{
    if (!item)
        return {};
    std::vector<HTREEITEM> chain;
    for (HTREEITEM it = item; it; it = it->parent())
        chain.push_back(it);
    QString key;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!key.isEmpty())
            key += kCbVbKeySeparator;
        key += (*it)->text(0);
    }
    return key;
}

void CCbVbStructureTree::RebuildPaths()
{
    m_Paths.clear();
    m_bPathsValid = true;
    if (!m_pTree)
        return;
    std::vector<std::pair<HTREEITEM, QString>> stack;
    // Pushed last to first, so the stack yields items in display order. With two siblings "A", the
    // first is indexed as "A", yet a "B" found only under the second is still reachable as "A/B".
    for (int i = m_pTree->topLevelItemCount() - 1; i >= 0; --i)
        stack.emplace_back(m_pTree->topLevelItem(i), m_pTree->topLevelItem(i)->text(0));
    while (!stack.empty()) {
        // Copied out of the stack, since a reference would dangle after pop_back.
        auto [item, key] = stack.back();
        stack.pop_back();
        // The first item of a path wins, as a walk through the siblings would find it.
        if (!m_Paths.contains(key))
            m_Paths.insert(key, item);
        for (int i = item->childCount() - 1; i >= 0; --i)
            stack.emplace_back(item->child(i), key + kCbVbKeySeparator + item->child(i)->text(0));
    }
}

HTREEITEM CCbVbStructureTree::FindByKey(const QString& key)
{
    if (!m_pTree || key.isEmpty())
        return nullptr;
    if (!m_bPathsValid)
        RebuildPaths();
    return m_Paths.value(key, nullptr);
}

HTREEITEM CCbVbStructureTree::FindByPath(const QString& path)
{
    if (!m_pTree)
        return nullptr;
    if (!m_bPathsValid)
        RebuildPaths();
    const QString key = CKvrEditorDocCbVb::TreePathKey(path);
    return key.isEmpty() ? nullptr : m_Paths.value(key, nullptr);
}

HTREEITEM CCbVbStructureTree::InsertByPath(const QString& path, bool* inserted)
{
    if (inserted)
        *inserted = false;
    if (!m_pTree)
        return nullptr;
    if (!m_bPathsValid)
        RebuildPaths();
    const QString full = CKvrEditorDocCbVb::TreePathKey(path);
    if (full.isEmpty())
        return nullptr;
    if (HTREEITEM found = m_Paths.value(full, nullptr))
        return found;
    // The deepest existing prefix, then the missing segments below it.
    const QStringList segments = full.split(kCbVbKeySeparator);
    HTREEITEM parent = nullptr;
    QString key;
    int i = 0;
    // For "A/B/C" with only "A" present, this stops at i = 1 with parent and key at "A"; the next
    // loop then makes "B" and "C".
    for (; i < segments.size(); ++i) {
        const QString next = key.isEmpty() ? segments[i] : key + kCbVbKeySeparator + segments[i];
        HTREEITEM found = m_Paths.value(next, nullptr);
        if (!found)
            break;
        parent = found;
        key = next;
    }
    for (; i < segments.size(); ++i) {
        key = key.isEmpty() ? segments[i] : key + kCbVbKeySeparator + segments[i];
        parent = m_pTree->CTreeCtrlEx::InsertItem(segments[i], parent ? parent : TVI_ROOT, TVI_LAST);
        if (!parent)
            return nullptr;
        // The key was missing from the index, so adding it keeps the index valid without a
        // rebuild.
        m_Paths.insert(key, parent);
    }
    if (inserted)
        *inserted = true;
    return parent;
}

void CCbVbStructureTree::SetItemControl(HTREEITEM item, const CKvrNode* node)
{
    if (!item || !m_pTree)
        return;
    // Null and nodes that are no controls store 0, which clears any earlier control.
    const quintptr key = node && node->m_nKind == CKvrNode::kControl ? quintptr(node->m_ControlId.Value) : 0;
    m_pTree->SetItemData(item, key);
}

void CCbVbStructureTree::SetItemImage(HSTRUCTITEM item, int image, int selectedImage)
{
    if (HTREEITEM it = Item(item))
        m_pTree->SetItemImage(it, image, selectedImage);
}

int CCbVbStructureTree::GetItemImage(HSTRUCTITEM item) const
{
    int image = 0;
    int selected = 0;
    if (HTREEITEM it = Item(item))
        m_pTree->GetItemImage(it, image, selected);
    return image;
}

// Gives 0 for a top-level item as well as for an unknown id.
HSTRUCTITEM CCbVbStructureTree::GetParentItem(HSTRUCTITEM item) const
{
    HTREEITEM it = Item(item);
    return it ? HandleConst(it->parent()) : 0;
}

HSTRUCTITEM CCbVbStructureTree::GetChildItem(HSTRUCTITEM item) const
{
    if (!m_pTree)
        return 0;
    // Id 0 stands for the root, so a walk starts here with the first top-level item.
    if (item == 0)
        return HandleConst(m_pTree->GetChildItem(TVI_ROOT));
    HTREEITEM it = Item(item);
    return it ? HandleConst(m_pTree->GetChildItem(it)) : 0;
}

HSTRUCTITEM CCbVbStructureTree::GetNextSiblingItem(HSTRUCTITEM item) const
{
    HTREEITEM it = Item(item);
    return it ? HandleConst(m_pTree->GetNextSiblingItem(it)) : 0;
}

CKvrNode* CCbVbStructureTree::GetItemNode(HSTRUCTITEM item) const { return NodeOf(Item(item)); }

HSTRUCTITEM CCbVbStructureTree::InsertItem(const QString& text, HSTRUCTITEM parent, HSTRUCTITEM insertAfter,
                                           CKvrNode* node)
{
    if (!m_pTree)
        return 0;
    // A parent id that no longer resolves fails the insertion, whereas a stale insertAfter only
    // puts the item last.
    HTREEITEM parentItem = parent ? Item(parent) : TVI_ROOT;
    if (parent && !parentItem)
        return 0;
    HTREEITEM after = insertAfter ? Item(insertAfter) : TVI_LAST;
    HTREEITEM item = m_pTree->CTreeCtrlEx::InsertItem(text, parentItem, after ? after : TVI_LAST);
    if (!item)
        return 0;
    SetItemControl(item, node);
    m_bPathsValid = false;
    return Handle(item);
}

void CCbVbStructureTree::SetItemText(HSTRUCTITEM item, const QString& text)
{
    if (HTREEITEM it = Item(item)) {
        m_pTree->SetItemText(it, text);
        // The keys of all descendants contain this label, so the whole index goes stale.
        m_bPathsValid = false;
    }
}

void CCbVbStructureTree::DeleteItem(HSTRUCTITEM item)
{
    if (HTREEITEM it = Item(item)) {
        m_pTree->CTreeCtrlEx::DeleteItem(it);
        // A later item with the same path may now be the first, which only a rebuild finds.
        m_bPathsValid = false;
    }
}

void CCbVbStructureTree::SetItemNode(HSTRUCTITEM item, CKvrNode* node) { SetItemControl(Item(item), node); }

void CCbVbStructureTree::ExpandItem(HSTRUCTITEM item)
{
    if (HTREEITEM it = Item(item))
        m_pTree->Expand(it, TVE_EXPAND);
}

void CCbVbStructureTree::DeleteAllItems()
{
    // Every entry goes at once, not item by item.
    ForgetAll();
    // Makes Forget return at once while the widget empties itself, as the maps are already
    // cleared.
    m_bClearing = true;
    if (m_pTree)
        m_pTree->CTreeCtrlEx::DeleteAllItems();
    m_bClearing = false;
}
