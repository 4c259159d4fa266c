#include "core/XMLTree.h"

#include "core/SlotPool.h"
#include "core/XMLEntity.h"
#include "platform/Format.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {

bool IsBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u == ' ' || u == '\t' || u == '\r' || u == '\n';
}

// One attribute of raw attribute text: its name, its value without quotes and where it ends.
struct CXmlAttrSpan
{
    qsizetype nameStart = 0;
    qsizetype nameEnd = 0;
    bool hasValue = false;     // the name is followed by '='
    bool missingValue = false; // '=' and nothing after it
    bool unterminated = false; // a quoted value without its closing quote (runs to the end)
    qsizetype valueStart = 0;
    qsizetype valueEnd = 0;
    qsizetype end = 0; // after the value and its closing quote
};

// Reads the next attribute of raw attribute text from position from; false at the end. The text
// is read attribute by attribute, so a name or '=' inside a quoted value is never taken for an
// attribute of its own.
bool NextXmlAttribute(QStringView text, qsizetype from, CXmlAttrSpan& a)
{
    const qsizetype size = text.size();
    qsizetype p = from;
    while (p < size && IsBlank(text[p]))
        ++p;
    if (p >= size)
        return false;
    a = CXmlAttrSpan();
    a.nameStart = p;
    while (p < size && !IsBlank(text[p]) && text[p] != u'=')
        ++p;
    a.nameEnd = p;
    a.end = p;
    qsizetype q = p;
    while (q < size && IsBlank(text[q]))
        ++q;
    if (q >= size || text[q] != u'=')
        return true; // a name without a value
    a.hasValue = true;
    ++q;
    while (q < size && IsBlank(text[q]))
        ++q;
    if (q >= size) {
        a.missingValue = true;
        a.valueStart = a.valueEnd = a.end = size;
        return true;
    }
    if (text[q] == u'"' || text[q] == u'\'') {
        a.valueStart = q + 1;
        const qsizetype close = text.indexOf(text[q], q + 1);
        a.unterminated = close < 0;
        a.valueEnd = close < 0 ? size : close;
        a.end = close < 0 ? size : close + 1;
        return true;
    }
    a.valueStart = q;
    while (q < size && !IsBlank(text[q]))
        ++q;
    a.valueEnd = a.end = q;
    return true;
}

// The first child element of the node with exactly that name; null when none.
XMLNode* FirstChildElement(const XMLNode* node, QStringView name)
{
    const XMLNodeList& list = node->children;
    XMLNode* const* items = list.Items();
    for (int i = 0, n = list.Count(); i < n; ++i) {
        XMLNode* child = items[i];
        if (child->IsElement() && child->GetName() == name)
            return child;
    }
    return nullptr;
}

// Node slots. A tree of a large document holds hundreds of thousands of nodes, and each one
// taken from the general allocator carries its header and rounding (80 bytes cost 96); the
// pool hands out exact slots carved from large blocks. A freed slot goes back to its block
// and serves the next node; the blocks themselves stay with the pool. One lock guards it, so
// nodes may be created and freed on any thread.
//
// Under AddressSanitizer nodes come from the general allocator instead, so that a leaked,
// double-freed or used-after-free node is still reported where it happens.
#if defined(__SANITIZE_ADDRESS__)
#define QUILLON_XML_NODE_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILLON_XML_NODE_POOL 0
#endif
#endif
#ifndef QUILLON_XML_NODE_POOL
#define QUILLON_XML_NODE_POOL 1
#endif

// The pool of node slots. Never destroyed: nodes of static trees may be freed while the program exits.
// 64 KB blocks filled without waste.
using CXmlNodePool = CSlotPool<sizeof(XMLNode), alignof(XMLNode), (65536 - kSlotPoolHeaderBytes) / sizeof(XMLNode)>;
CXmlNodePool& XmlNodePool()
{
    static auto* pool = new CXmlNodePool;
    return *pool;
}

} // namespace

// Blocks of packed child arrays: aligned to their size, so that an array finds its block's
// header (the count of arrays still in it) from its own address.
namespace {
constexpr std::size_t kXmlArrayBlockBytes = 16384;
constexpr std::size_t kXmlArrayBlockHeader = 16; // std::atomic<std::int64_t>, padded
constexpr std::size_t kXmlMaxPackedItems = 256;

std::atomic<std::int64_t>& XmlArrayBlockRefs(void* block)
{
    return *static_cast<std::atomic<std::int64_t>*>(block);
}

void ReleaseXmlArrayBlock(void* block) noexcept
{
    if (XmlArrayBlockRefs(block).fetch_sub(1, std::memory_order_acq_rel) == 1) {
        XmlArrayBlockRefs(block).~atomic();
        std::free(block);
    }
}
} // namespace

// ---------------------------------------------------------------------------------------------
// XMLNodeList

// Destroys the nodes of the list and their subtrees with an explicit stack, so that the
// depth of a tree never reaches the call stack: a node is deleted only once its own child
// list has been emptied into the stack. An emptied list keeps its array (count 0).
namespace {
void TakeXmlItems(XMLNode*& raw, XMLNodeList::CArray* array, std::vector<XMLNode*>& stack)
{
    if (array) {
        for (int i = array->count; i-- > 0;) {
            stack.push_back(array->items[i]);
            array->items[i] = nullptr;
        }
        array->count = 0;
    } else if (raw) {
        stack.push_back(raw);
        raw = nullptr;
    }
}
} // namespace

namespace {
// References dropped while a subtree is destroyed, counted per object and given back with one
// atomic step each: the nodes of a parsed document share a few name objects and text blocks, so
// a tree of thousands of nodes holds thousands of references to a few dozen objects. Counts are
// too high only until the batch ends, which makes a holder elsewhere copy before a change at
// worst; nothing is freed while a reference to it remains.
class CXmlReleaseBatch
{
public:
    CXmlReleaseBatch() = default;
    CXmlReleaseBatch(const CXmlReleaseBatch&) = delete;
    CXmlReleaseBatch& operator=(const CXmlReleaseBatch&) = delete;
    ~CXmlReleaseBatch()
    {
        for (auto& e : m_texts)
            Drop(e);
        for (auto& e : m_shared)
            Drop(e);
    }

    void Add(QArrayData* text) noexcept { Add(m_texts, text); }
    void Add(XMLSharedText* shared) noexcept { Add(m_shared, shared); }

private:
    template <typename T>
    struct CEntry
    {
        T* object = nullptr;
        int count = 0;
    };
    static constexpr std::size_t kSlots = 32;

    template <typename T>
    static void Add(CEntry<T> (&table)[kSlots], T* object) noexcept
    {
        const auto key = reinterpret_cast<std::uintptr_t>(object);
        CEntry<T>& e = table[((key >> 5) ^ (key >> 12)) & (kSlots - 1)];
        if (e.object != object || e.count == INT_MAX) {
            Drop(e);
            e.object = object;
        }
        ++e.count;
    }
    static void Drop(CEntry<QArrayData>& e) noexcept
    {
        if (e.count > 0 && e.object->ref_.fetchAndAddOrdered(-e.count) == e.count)
            QTypedArrayData<char16_t>::deallocate(e.object);
        e = {};
    }
    static void Drop(CEntry<XMLSharedText>& e) noexcept
    {
        if (e.count > 0 && e.object->ref.fetchAndAddOrdered(-e.count) == e.count)
            delete e.object;
        e = {};
    }

    CEntry<QArrayData> m_texts[kSlots];
    CEntry<XMLSharedText> m_shared[kSlots];
};
} // namespace

void DestroyXmlItems(XMLNodeList& list)
{
    if (list.Count() == 0)
        return;
    CXmlReleaseBatch released; // declared first: given back after the last node
    std::vector<XMLNode*> stack;
    stack.reserve(std::size_t(list.Count()));
    TakeXmlItems(list.m_raw, list.Array(), stack);
    constexpr std::size_t kFreedBatch = 64;
    void* freed[kFreedBatch];
    std::size_t freedCount = 0;
    while (!stack.empty()) {
        XMLNode* node = stack.back();
        stack.pop_back();
        // Everything the node holds is given up here, so its destructor would have nothing left
        // to do and is not called: the children go on the stack (their array is freed), the
        // text and name references move to the batch.
        XMLNodeList& children = node->children;
        if (XMLNodeList::CArray* array = children.Array()) {
            // Last child pushed first: the walk then meets the nodes in document order, which is
            // the order the parser took their slots in, so that it reads memory front to back.
            stack.insert(stack.end(), std::make_reverse_iterator(array->items + array->count),
                         std::make_reverse_iterator(array->items));
            XMLNodeList::FreeArray(array);
        } else if (children.m_raw) {
            stack.push_back(children.m_raw);
        }
        if (QArrayData* text = node->m_text.data_ptr().d_ptr())
            released.Add(text);
        if (XMLSharedText* shared = node->Shared())
            released.Add(shared);
        // The slots go back to the pool in batches, in this same order.
        freed[freedCount++] = node;
        if (freedCount == kFreedBatch) {
            XMLNode::GiveSlots(freed, freedCount);
            freedCount = 0;
        }
    }
    XMLNode::GiveSlots(freed, freedCount);
}

XMLNodeList::~XMLNodeList()
{
    DestroyXmlItems(*this);
    FreeArray(Array());
}

void XMLNodeList::FreeArray(CArray* array) noexcept
{
    if (!array)
        return;
    if (array->capacity < 0)
        ReleaseXmlArrayBlock(reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(array) &
                                                     ~std::uintptr_t(kXmlArrayBlockBytes - 1)));
    else
        std::free(array);
}

namespace {
XMLNodeList::CArray* AllocateXmlArray(int capacity)
{
    auto* array = static_cast<XMLNodeList::CArray*>(
        std::calloc(1, XMLNodeList::kHeaderBytes + std::size_t(capacity) * sizeof(XMLNode*)));
    if (!array)
        throw std::bad_alloc();
    array->capacity = capacity;
    return array;
}
} // namespace

// After an insertion that fills the array, it grows by 2 up to 5 items, by half from 6 to 100
// and doubles above, so there is always a free slot. Items not in an array of the list's own
// are first copied into one with one free slot, as the parser makes them when it does not pack.
void XMLNodeList::Grow()
{
    CArray* array = Array();
    if (!m_raw) {
        Adopt(AllocateXmlArray(kInitialCapacity));
        return;
    }
    if (!array || array->capacity < 0) {
        const int count = Count();
        if (count == INT_MAX)
            throw std::bad_alloc();
        CArray* own = AllocateXmlArray(count + 1);
        std::memcpy(own->items, Items(), std::size_t(count) * sizeof(XMLNode*));
        own->count = count;
        FreeArray(array);
        Adopt(own);
        return;
    }
    const int count = array->count;
    const int capacity = array->capacity;
    if (count < capacity)
        return;
    const int step = count <= 5 ? 2 : count <= 100 ? count / 2 : count;
    if (capacity > INT_MAX - step)
        throw std::bad_alloc();
    const int newCapacity = capacity + step;
    auto* grown = static_cast<CArray*>(std::realloc(array, kHeaderBytes + std::size_t(newCapacity) * sizeof(XMLNode*)));
    if (!grown)
        throw std::bad_alloc();
    std::memset(grown->items + capacity, 0, std::size_t(newCapacity - capacity) * sizeof(XMLNode*));
    grown->capacity = newCapacity;
    Adopt(grown);
}

int XMLNodeList::Append(XMLNode* node)
{
    if (!m_raw || IsPacked())
        Grow();
    CArray* array = Array();
    array->items[array->count] = node;
    const int position = array->count++;
    Grow();
    return position;
}

int XMLNodeList::InsertAt(XMLNode* node, int index)
{
    if (index < 0 || index > Count())
        return -1;
    if (!m_raw || IsPacked())
        Grow();
    CArray* array = Array();
    XMLNode** items = array->items;
    std::memmove(items + index + 1, items + index, std::size_t(array->count - index) * sizeof(XMLNode*));
    items[index] = node;
    ++array->count;
    Grow();
    return index + 1;
}

bool XMLNodeList::RemoveAt(int index, bool destroy)
{
    if (index < 0 || index >= Count())
        return false;
    XMLNode* node = nullptr;
    if (CArray* array = Array()) {
        XMLNode** items = array->items;
        node = items[index];
        std::memmove(items + index, items + index + 1, std::size_t(array->count - index - 1) * sizeof(XMLNode*));
        items[--array->count] = nullptr;
    } else {
        node = m_raw; // the only child, held in place
        m_raw = nullptr;
    }
    if (destroy)
        delete node;
    return true;
}

void XMLNodeList::DeleteAll()
{
    DestroyXmlItems(*this);
}

// ---------------------------------------------------------------------------------------------
// XMLArrayPacker

XMLArrayPacker::~XMLArrayPacker()
{
    if (m_block) {
        XmlArrayBlockRefs(m_block).fetch_sub(m_spare, std::memory_order_relaxed); // never the last: one is held
        ReleaseXmlArrayBlock(m_block);
    }
}

XMLNodeList::CArray* XMLArrayPacker::Make(std::int32_t count)
{
    if (count <= 0 || std::size_t(count) > kXmlMaxPackedItems)
        return nullptr;
    const std::size_t bytes = XMLNodeList::kHeaderBytes + std::size_t(count) * sizeof(XMLNode*);
    if (!m_block || m_used + bytes > kXmlArrayBlockBytes) {
        void* block = std::aligned_alloc(kXmlArrayBlockBytes, kXmlArrayBlockBytes);
        if (!block)
            throw std::bad_alloc();
        // Every array takes at least one item, so a block never holds more arrays than this: their
        // references are counted in at once, and those left over go back with the block.
        constexpr std::int64_t kMaxArrays = std::int64_t((kXmlArrayBlockBytes - kXmlArrayBlockHeader) /
                                                         (XMLNodeList::kHeaderBytes + sizeof(XMLNode*)));
        ::new (block) std::atomic<std::int64_t>(1 + kMaxArrays);
        if (m_block) {
            XmlArrayBlockRefs(m_block).fetch_sub(m_spare, std::memory_order_relaxed); // never the last
            ReleaseXmlArrayBlock(m_block);
        }
        m_block = static_cast<char*>(block);
        m_used = kXmlArrayBlockHeader;
        m_spare = kMaxArrays;
    }
    auto* array = reinterpret_cast<XMLNodeList::CArray*>(m_block + m_used);
    m_used += bytes;
    --m_spare;
    array->count = count;
    array->capacity = -count;
    return array;
}

// ---------------------------------------------------------------------------------------------
// XMLNode

// A large document's tree is mostly nodes: keep them at parent, child list, one string and one
// tagged pointer.
static_assert(sizeof(void*) != 8 || sizeof(XMLNode) == 48, "XMLNode grew beyond 48 bytes");

const QString XMLNode::s_none;

namespace {
XMLSharedText* NewXmlSharedText(const QString& text)
{
    auto* shared = new XMLSharedText{QAtomicInt(1), text};
    return shared;
}

void ReleaseXmlSharedText(XMLSharedText* shared) noexcept
{
    if (shared && !shared->ref.deref())
        delete shared;
}

// The name objects of the elements made lately on this thread, by the address of their text:
// nodes made one by one with the same name string (a constant, a member, an interned name)
// share one object instead of one each. An entry holds a reference of its own.
struct CXmlRecentNames
{
    static constexpr std::size_t kSlots = 32;
    XMLSharedText* entries[kSlots] = {};
    CXmlRecentNames() = default;
    CXmlRecentNames(const CXmlRecentNames&) = delete;
    CXmlRecentNames& operator=(const CXmlRecentNames&) = delete;
    ~CXmlRecentNames()
    {
        for (XMLSharedText* shared : entries)
            ReleaseXmlSharedText(shared);
    }
};

XMLSharedText* SharedXmlName(const QString& name)
{
    if (name.isEmpty())
        return NewXmlSharedText(name);
    thread_local CXmlRecentNames recent;
    // Higher address bits folded in: names allocated one after another often differ only there.
    std::uintptr_t key = reinterpret_cast<std::uintptr_t>(name.constData()) >> 4;
    key ^= (key >> 5) ^ (key >> 10);
    XMLSharedText*& slot = recent.entries[key % CXmlRecentNames::kSlots];
    if (slot && slot->text.constData() == name.constData() && slot->text.size() == name.size()) {
        slot->ref.ref();
        return slot;
    }
    XMLSharedText* made = NewXmlSharedText(name);
    made->ref.ref(); // the table's own
    ReleaseXmlSharedText(slot);
    slot = made;
    return made;
}
} // namespace

void XMLNode::Init(const QString& name, const QString& attributes, bool isElement, bool isEmpty, bool isSelfClosing)
{
    const QString& own = isElement ? attributes : name;
    const QString& other = isElement ? name : attributes;
    m_text = own;
    m_shared = (isElement ? kElementBit : 0) | (isEmpty ? kEmptyBit : 0) | (isSelfClosing ? kSelfClosingBit : 0);
    if (isElement && !other.isNull())
        SetShared(SharedXmlName(other));
    else if (!other.isEmpty())
        SetShared(NewXmlSharedText(other));
}

XMLNode::XMLNode(const XMLNodeData& d)
{
    Init(d.name, d.attributes, d.isElement, d.isEmpty, d.isSelfClosing);
}

XMLNode::XMLNode(const XMLNodeData& d, XMLNode* p) : parent(p)
{
    Init(d.name, d.attributes, d.isElement, d.isEmpty, d.isSelfClosing);
}

XMLNode::XMLNode(XMLNodeData&& d)
    : m_text(std::move(d.isElement ? d.attributes : d.name)),
      m_shared((d.isElement ? kElementBit : 0) | (d.isEmpty ? kEmptyBit : 0) | (d.isSelfClosing ? kSelfClosingBit : 0))
{
    // As Init, with the node's own text moved in instead of copied.
    const QString& other = d.isElement ? d.name : d.attributes;
    if (d.isElement && !other.isNull())
        SetShared(SharedXmlName(other));
    else if (!other.isEmpty())
        SetShared(NewXmlSharedText(other));
}

XMLNode::XMLNode(XMLSharedText* name, QString attributes, bool isEmpty, bool isSelfClosing)
    : m_text(std::move(attributes)),
      m_shared(reinterpret_cast<std::uintptr_t>(name) | kElementBit | (isEmpty ? kEmptyBit : 0) |
               (isSelfClosing ? kSelfClosingBit : 0))
{
}

XMLNode::~XMLNode()
{
    ReleaseXmlSharedText(Shared());
} // the child list destroys the subtree without recursion

void XMLNode::CopyData(const XMLNode& source)
{
    m_text = source.m_text;
    ReleaseXmlSharedText(Shared());
    m_shared = source.m_shared;
    if (XMLSharedText* shared = Shared())
        shared->ref.ref();
}

QString& XMLNode::OwnSharedText()
{
    XMLSharedText* shared = Shared();
    if (!shared || shared->ref.loadAcquire() != 1) {
        SetShared(NewXmlSharedText(shared ? shared->text : QString()));
        ReleaseXmlSharedText(shared);
    }
    return Shared()->text;
}

QString& XMLNode::MutableName()
{
    return IsElement() ? OwnSharedText() : m_text;
}

QString& XMLNode::MutableAttributes()
{
    return IsElement() ? m_text : OwnSharedText();
}


void* XMLNode::operator new(std::size_t size)
{
    if (!QUILLON_XML_NODE_POOL || size != sizeof(XMLNode))
        return ::operator new(size);
    return XmlNodePool().Take();
}

void XMLNode::operator delete(void* p, std::size_t size) noexcept
{
    if (!p)
        return;
    if (!QUILLON_XML_NODE_POOL || size != sizeof(XMLNode))
        ::operator delete(p);
    else
        XmlNodePool().Give(p);
}

void XMLNode::TakeSlots(void** nodeSlots, std::size_t n)
{
    if (QUILLON_XML_NODE_POOL) {
        XmlNodePool().TakeMany(nodeSlots, n);
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        try {
            nodeSlots[i] = ::operator new(sizeof(XMLNode));
        } catch (...) {
            for (std::size_t j = 0; j < i; ++j)
                ::operator delete(nodeSlots[j]);
            throw;
        }
    }
}

void XMLNode::GiveSlots(void* const* nodeSlots, std::size_t n) noexcept
{
    if (QUILLON_XML_NODE_POOL) {
        XmlNodePool().GiveMany(nodeSlots, n);
        return;
    }
    for (std::size_t i = 0; i < n; ++i)
        ::operator delete(nodeSlots[i]);
}

int XMLNode::IndexOfChild(const XMLNode* node) const
{
    XMLNode* const* items = children.Items();
    for (int i = 0, n = children.Count(); i < n; ++i)
        if (items[i] == node)
            return i;
    return -1;
}

XMLNode* XMLNode::AppendChild(XMLNode* node)
{
    children.Append(node);
    node->parent = this;
    return node;
}

XMLNode* XMLNode::AddChild(const XMLNodeData& d)
{
    return AppendChild(new XMLNode(d));
}

bool XMLNode::InsertChild(XMLNode* node, int index)
{
    if (children.InsertAt(node, index) < 0)
        return false;
    node->parent = this;
    return true;
}

XMLNode* XMLNode::InsertChildAt(XMLNode* node, int index)
{
    return InsertChild(node, index) ? node : nullptr;
}

XMLNode* XMLNode::AddChildAt(const XMLNodeData& d, int index)
{
    if (index < 0 || index > children.Count())
        return nullptr;
    return InsertChildAt(new XMLNode(d), index);
}

void XMLNode::DetachChild(XMLNode* node)
{
    const int index = IndexOfChild(node);
    if (index >= 0)
        children.RemoveAt(index, false);
}

bool XMLNode::DeleteChild(int index)
{
    if (index < 0 || index >= children.Count())
        return false;
    XMLNode* node = children.Items()[index];
    children.RemoveAt(index, false);
    delete node;
    return true;
}

void XMLNode::DeleteChildren()
{
    children.DeleteAll();
}

// Checked before anything changes so that a refused move loses no node. The position counts in
// the target's list as the caller sees it: within one parent the child lands in front of the
// child that stood at the position (a later position shifts by one once it is taken out).
bool XMLNode::MoveChildTo(XMLNode* target, int position, int index)
{
    XMLNode* child = GetChild(index);
    if (!child || !target || position < 0 || position > target->children.Count())
        return false;
    for (const XMLNode* up = target; up; up = up->parent)
        if (up == child)
            return false; // a node cannot move into its own subtree
    children.RemoveAt(index, false);
    target->InsertChild(child, target == this && position > index ? position - 1 : position);
    return true;
}

bool XMLNode::CopyTo(XMLNode* target, int index) const
{
    if (!target || index < 0 || index > target->children.Count())
        return false;
    target->InsertChild(Clone(), index);
    return true;
}

XMLNode* XMLNode::Clone() const
{
    auto* copy = new XMLNode(XMLNodeData{});
    copy->CopyData(*this);
    std::vector<std::pair<const XMLNode*, XMLNode*>> stack{{this, copy}};
    while (!stack.empty()) {
        const auto [source, target] = stack.back();
        stack.pop_back();
        for (int i = 0, n = source->children.Count(); i < n; ++i) {
            const XMLNode* child = source->children.Items()[i];
            XMLNode* made = target->AppendChild(new XMLNode(XMLNodeData{}));
            made->CopyData(*child);
            if (child->children.Count())
                stack.emplace_back(child, made);
        }
    }
    return copy;
}

// ---------------------------------------------------------------------------------------------
// XMLChildIterator

int XMLChildIterator::Next(XMLNode*& child, int& kind, QStringView name)
{
    if (m_next < 0)
        return -1;
    while (m_node && m_next < m_node->children.Count()) {
        XMLNode* candidate = m_node->children.Items()[m_next++];
        if (!name.isEmpty() && !(candidate->IsElement() && candidate->GetName() == name))
            continue;
        child = candidate;
        kind = candidate->IsElement() ? 1 : 0;
        return 0;
    }
    m_next = -1;
    child = nullptr;
    kind = 3;
    return name.isEmpty() ? 0 : -1;
}

// ---------------------------------------------------------------------------------------------
// XMLTree: nodes, paths, text

XMLTree::XMLTree(XMLEntity* entity, bool translate, QStringList emptyElementNames)
    : m_entity(entity ? entity : &XMLEntity::Default()), m_translate(translate),
      m_emptyElementNames(std::move(emptyElementNames))
{
}

XMLTree& XMLTree::Shared()
{
    static XMLTree instance;
    return instance;
}

namespace {
std::atomic<XMLTree*> g_xmlApplicationTree{nullptr};
} // namespace

XMLTree* XMLTree::ApplicationTree()
{
    return g_xmlApplicationTree.load(std::memory_order_acquire);
}

void XMLTree::SetApplicationTree(XMLTree* tree)
{
    g_xmlApplicationTree.store(tree, std::memory_order_release);
}

bool XMLTree::IsEmptyElementName(QStringView fullName) const
{
    for (const QString& name : m_emptyElementNames)
        if (fullName.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

XMLNode* XMLTree::Redirect(XMLNode* node, QStringView childName) const
{
    if (!node)
        return nullptr;
    return childName.isEmpty() ? node : FirstChildElement(node, childName);
}

XMLNode* XMLTree::CreateNode(const QString& name, const QString& attributes, bool isElement, bool isEmpty,
                             bool isSelfClosing) const
{
    return new XMLNode(XMLNodeData{name, isElement ? attributes : QString(), isElement, isEmpty, isSelfClosing});
}

int XMLTree::NewNode(XMLNode*& out, const QString& name, const QString& attributes, bool isElement, bool isEmpty,
                     bool isSelfClosing) const
{
    out = CreateNode(name, attributes, isElement, isEmpty, isSelfClosing);
    return 0;
}

int XMLTree::DeleteNode(XMLNode*& node) const
{
    delete node;
    node = nullptr;
    return 0;
}

int XMLTree::FindNode(const XMLNode* start, XMLNode*& out, QStringView path) const
{
    out = nullptr;
    if (!start)
        return -1;
    const XMLNode* current = start;
    for (qsizetype pos = 0; !path.isEmpty();) {
        const qsizetype slash = path.indexOf(u'/', pos);
        const QStringView step = path.mid(pos, (slash < 0 ? path.size() : slash) - pos);
        current = step.isEmpty() ? nullptr : FirstChildElement(current, step);
        if (!current)
            return -1;
        if (slash < 0)
            break;
        pos = slash + 1;
    }
    out = const_cast<XMLNode*>(current);
    return 0;
}

int XMLTree::GetText(const XMLNode* node, QString& out, QStringView path) const
{
    out.clear();
    XMLNode* found = nullptr;
    if (!node || FindNode(node, found, path) != 0)
        return -1;
    bool any = false;
    for (int i = 0, n = found->children.Count(); i < n; ++i) {
        const XMLNode* child = found->children.Items()[i];
        if (child->IsElement())
            continue;
        if (!any)
            out = child->GetName(); // shares the text: no copy for the usual single text child
        else
            out.append(child->GetName());
        any = true;
    }
    return any ? 0 : -1;
}

int XMLTree::GetPathText(const XMLNode* node, QString& out, QStringView path) const
{
    return GetText(node, out, path);
}

int XMLTree::SetText(XMLNode* node, QStringView text, QStringView childName) const
{
    XMLNode* target = Redirect(node, childName);
    if (!target)
        return -1;
    QString encoded;
    if (m_translate) {
        m_entity->Encode(text, encoded);
        text = encoded;
    }
    target->DeleteChildren();
    if (text.isEmpty())
        return 0;
    XMLNode* unused = nullptr;
    return ParseRange(text, target, unused, {}, false, true);
}

XMLNode* XMLTree::EnsurePath(XMLNode* start, QStringView path, bool reuse) const
{
    XMLNode* current = start;
    if (!current)
        return nullptr;
    for (qsizetype pos = 0; pos < path.size();) {
        qsizetype slash = path.indexOf(u'/', pos);
        if (slash < 0)
            slash = path.size();
        const QStringView step = path.mid(pos, slash - pos);
        pos = slash + 1;
        if (step.isEmpty())
            continue; // no element has an empty name
        XMLNode* next = reuse ? FirstChildElement(current, step) : nullptr;
        if (!next)
            next = current->AppendChild(CreateNode(step.toString()));
        current = next;
    }
    return current;
}

int XMLTree::GetNodePath(const XMLNode* node, QString& out, QChar separator) const
{
    out.clear();
    if (node && !node->IsElement())
        node = node->parent;
    std::vector<const XMLNode*> chain;
    for (; node; node = node->parent)
        chain.push_back(node);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        out.append((*it)->GetName());
        if (!separator.isNull())
            out.append(separator);
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// XMLTree: attributes

int XMLTree::ReadAttribute(QStringView text, QStringView name, QString& out)
{
    out.clear();
    if (name.isEmpty())
        return -1;
    CXmlAttrSpan a;
    for (qsizetype from = 0; NextXmlAttribute(text, from, a);) {
        from = a.end;
        if (!a.hasValue || text.mid(a.nameStart, a.nameEnd - a.nameStart) != name)
            continue; // a name without '=' is no attribute to read
        if (a.missingValue)
            return -1;
        out = text.mid(a.valueStart, a.valueEnd - a.valueStart).toString();
        return 0;
    }
    return -1;
}

QStringList XMLTree::AttributeNames(QStringView attributes)
{
    QStringList names;
    CXmlAttrSpan a;
    for (qsizetype from = 0; NextXmlAttribute(attributes, from, a);) {
        from = a.end;
        if (a.nameEnd > a.nameStart)
            names.append(attributes.mid(a.nameStart, a.nameEnd - a.nameStart).toString());
        if (a.end <= a.nameStart)
            break;
    }
    return names;
}

int XMLTree::WriteAttribute(QString& attributes, QStringView name, QStringView value)
{
    if (name.isEmpty())
        return -1;
    // A value holding a double quote goes between apostrophes wherever it stands; one holding
    // both kinds cannot be written raw.
    QChar quote = u'"';
    if (value.contains(u'"')) {
        if (value.contains(u'\''))
            return -1;
        quote = u'\'';
    }
    const QStringView text = attributes;
    qsizetype regionStart = text.size();
    qsizetype regionEnd = text.size();
    CXmlAttrSpan a;
    for (qsizetype from = 0; NextXmlAttribute(text, from, a);) {
        from = a.end;
        if (text.mid(a.nameStart, a.nameEnd - a.nameStart) != name)
            continue;
        // The attribute is rewritten only when it can be told where it ends.
        if (!a.hasValue || a.missingValue || a.unterminated)
            return -1;
        qsizetype p = a.end;
        while (p < text.size() && IsBlank(text[p]))
            ++p;
        regionStart = a.nameStart;
        while (regionStart > 0 && IsBlank(text[regionStart - 1]))
            --regionStart;
        regionEnd = p;
        break;
    }
    const QStringView before = text.first(regionStart);
    const QStringView after = text.mid(regionEnd);
    QString result;
    result.reserve(before.size() + after.size() + name.size() + value.size() + 5);
    result.append(before);
    if (!value.isEmpty()) {
        if (!before.isEmpty())
            result.append(u' ');
        result.append(name).append(u'=').append(quote).append(value).append(quote);
        if (!after.isEmpty())
            result.append(u' ').append(after);
    } else {
        if (!before.isEmpty() && !after.isEmpty())
            result.append(u' ');
        result.append(after);
    }
    attributes = std::move(result);
    return 0;
}

int XMLTree::GetAttribute(const XMLNode* node, QStringView name, QString& out, QStringView childName) const
{
    out.clear();
    if (!node)
        return -1;
    const XMLNode* target = Redirect(const_cast<XMLNode*>(node), childName);
    if (!target)
        return 0; // a missing optional child reads like an empty attribute
    if (ReadAttribute(target->GetAttributes(), name, out) != 0)
        return -1;
    if (m_translate && out.contains(u'&')) {
        QString decoded;
        m_entity->Decode(out, decoded);
        out = std::move(decoded);
    }
    return 0;
}

int XMLTree::GetAttributeInt(const XMLNode* node, QStringView name, std::int32_t& out, QStringView childName) const
{
    QString text;
    if (GetAttribute(node, name, text, childName) != 0)
        return -1;
    qsizetype p = 0;
    while (p < text.size() && (IsBlank(text[p]) || text[p] == u'\v' || text[p] == u'\f'))
        ++p;
    bool negative = false;
    if (p < text.size() && (text[p] == u'-' || text[p] == u'+'))
        negative = text[p++] == u'-';
    std::int64_t value = 0;
    for (; p < text.size() && text[p] >= u'0' && text[p] <= u'9'; ++p) {
        value = value * 10 + (text[p].unicode() - u'0');
        if (value > std::int64_t(INT_MAX) + 1)
            value = std::int64_t(INT_MAX) + 1; // saturate instead of overflowing
    }
    if (negative)
        value = -value;
    out = std::int32_t(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
    return 0;
}

int XMLTree::GetAttributeDouble(const XMLNode* node, QStringView name, double& out, QStringView childName) const
{
    QString text;
    if (GetAttribute(node, name, text, childName) != 0)
        return -1;
    qsizetype p = 0;
    while (p < text.size() && IsBlank(text[p]))
        ++p;
    const QByteArray latin = text.mid(p).toLatin1();
    const char* begin = latin.constData();
    const char* end = begin + latin.size();
    if (begin < end && *begin == '+')
        ++begin;
    double value = 0;
    const auto result = std::from_chars(begin, end, value);
    out = result.ec == std::errc() ? value : 0.0;
    return 0;
}

int XMLTree::SetAttribute(XMLNode* node, QStringView name, QStringView value, QStringView childName) const
{
    XMLNode* target = Redirect(node, childName);
    if (!target)
        return -1;
    if (m_translate) {
        QString encoded;
        m_entity->Encode(value, encoded);
        return WriteAttribute(target->MutableAttributes(), name, encoded);
    }
    return WriteAttribute(target->MutableAttributes(), name, value);
}

int XMLTree::SetAttributeInt(XMLNode* node, QStringView name, std::int32_t value, QStringView childName) const
{
    return SetAttribute(node, name, QString::number(value), childName);
}

int XMLTree::SetAttributeDouble(XMLNode* node, QStringView name, QStringView format, double value,
                                QStringView childName) const
{
    return SetAttribute(node, name, platform::FormatW(format, value), childName);
}
