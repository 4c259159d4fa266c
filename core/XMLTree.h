#pragma once

// The program's own XML document tree. A tree is a hierarchy of XMLNode objects, each holding
// the data of an XMLNodeData (element name or text, the raw attribute text of the start tag,
// three flags) in a compact form read through accessors.
// XMLTree holds only settings (entity translation, entity tables, empty-element names) and
// offers the look-ups, edits, the parser and the serialisers on any node handed to it; it owns
// no nodes. Every operation reports 0 for success and -1 for failure unless stated otherwise.
// Nothing here recurses on the nesting depth of a document.

#include <QAtomicInt>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstddef>
#include <cstdint>

class CIOFile;
class CIOTextFile;
class XMLEntity;
class XMLNode;

// The payload of a node, as nodes are made from it. For an element: its name and the raw
// attribute text (everything between the name and ">" or "/>", trailing blanks and '/' removed).
// For a text node: the text in name, attributes empty.
struct XMLNodeData
{
    QString name;
    QString attributes;
    bool isElement = false;
    bool isEmpty = false;       // no content to parse ("/>" or an empty-element name)
    bool isSelfClosing = false; // written back as "/>" while it has no children
};

// A text held by many nodes at once: the element name of a parse is one of these for all its
// elements. Reference-counted (nodes may be freed on any thread); never changed while shared.
struct XMLSharedText
{
    QAtomicInt ref;
    QString text;
};

// The child list of a node in one pointer: null while the list is empty, else an array headed by
// its count and capacity. An array made by appending keeps a free slot after the last item
// (every slot from count up to capacity is null). The parser gives a finished element an array
// of exactly its items in a block shared with other arrays, or, for a single child, keeps the
// child's pointer in place of the array; either is replaced by an array of its own at the first
// insertion.
class XMLNodeList
{
public:
    XMLNodeList() = default;
    // Destroys every node and frees the array.
    ~XMLNodeList();
    XMLNodeList(const XMLNodeList&) = delete;
    XMLNodeList& operator=(const XMLNodeList&) = delete;

    // Appends; returns the new position.
    int Append(XMLNode* node);
    // Inserts at the index, shifting later items; index+1, or -1 (nothing inserted) when the
    // index is greater than the count.
    int InsertAt(XMLNode* node, int index);
    // Removes the item at the index (destroying it when asked) and closes the gap; false when
    // the index is out of range.
    bool RemoveAt(int index, bool destroy);
    // Destroys every node, in document order; count becomes 0.
    void DeleteAll();

    XMLNode* At(int index) const
    {
        if (CArray* array = Array())
            return index >= 0 && index < array->count ? array->items[index] : nullptr;
        return index == 0 ? m_raw : nullptr;
    }
    int Count() const
    {
        if (CArray* array = Array())
            return array->count;
        return m_raw ? 1 : 0;
    }
    int Capacity() const
    {
        if (CArray* array = Array())
            return array->capacity < 0 ? -array->capacity : array->capacity;
        return m_raw ? 1 : 0;
    }
    // The items (null while the list holds none and has no array).
    XMLNode** Items() const
    {
        if (CArray* array = Array())
            return array->items;
        return m_raw ? const_cast<XMLNode**>(&m_raw) : nullptr;
    }
    // The items are not in an array of the list's own (the parser's way: a packed array or a
    // single child held in place).
    bool IsPacked() const { return m_raw && (!Array() || Array()->capacity < 0); }

    static constexpr int kInitialCapacity = 10;

    struct CArray
    {
        std::int32_t count;
        std::int32_t capacity; // negative: a packed array of -capacity items (see CXmlArrayBlock)
        XMLNode* items[1];     // capacity items follow the header
    };
    static constexpr std::size_t kHeaderBytes = offsetof(CArray, items);

    // Takes an array made elsewhere, or a single child in place of an array (the list must be
    // empty and hold no array).
    void Adopt(CArray* array) { m_raw = reinterpret_cast<XMLNode*>(reinterpret_cast<std::uintptr_t>(array) | kArrayTag); }
    void AdoptSingle(XMLNode* child) { m_raw = child; }
    // Releases an array that is no longer used: freed, or its share of a packed block given back.
    static void FreeArray(CArray* array) noexcept;

private:
    friend void DestroyXmlItems(XMLNodeList& list);
    static constexpr std::uintptr_t kArrayTag = 1;
    CArray* Array() const
    {
        const auto raw = reinterpret_cast<std::uintptr_t>(m_raw);
        return raw & kArrayTag ? reinterpret_cast<CArray*>(raw & ~kArrayTag) : nullptr;
    }
    // An array of the list's own with a free slot: made when there is none or the items are not
    // in one (the parser's forms); grown when the last slot was taken.
    void Grow();
    // The list's array, or (tagged) the only child in place of one.
    XMLNode* m_raw = nullptr;
};

// Makes the child arrays of many finished elements in shared blocks, each array exactly as
// long as its items (the parser's way): no allocator header or free slot per array. A block is
// freed when its last array is released.
class XMLArrayPacker
{
public:
    XMLArrayPacker() = default;
    ~XMLArrayPacker();
    XMLArrayPacker(const XMLArrayPacker&) = delete;
    XMLArrayPacker& operator=(const XMLArrayPacker&) = delete;
    // An array of count items (count > 0) with its header set and its items to fill; null when
    // it is too long to pack.
    XMLNodeList::CArray* Make(std::int32_t count);

private:
    char* m_block = nullptr; // the block arrays are made in (one reference held)
    std::size_t m_used = 0;
    std::int64_t m_spare = 0; // references counted into the block and not yet taken by an array
};

class XMLNode
{
public:
    // A node with a copy of the data and no children; the second form sets the parent pointer
    // without inserting the node anywhere.
    explicit XMLNode(const XMLNodeData& data);
    XMLNode(const XMLNodeData& data, XMLNode* parent);
    explicit XMLNode(XMLNodeData&& data);
    // An element whose name is the shared text (one reference is taken over from the caller;
    // null: an empty name).
    XMLNode(XMLSharedText* name, QString attributes, bool isEmpty, bool isSelfClosing);
    // Destroys the whole subtree (without recursion); the parent's list is not touched.
    ~XMLNode();
    XMLNode(const XMLNode&) = delete;
    XMLNode& operator=(const XMLNode&) = delete;

    // Nodes come from a shared pool of fixed-size slots (no allocator header per node); freed
    // slots are kept for later nodes. Throws std::bad_alloc when memory runs out.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;
    // Slots for n nodes at once (built in place with placement new, freed as any node), and back
    // for nodes destroyed in place: one lock for the whole batch. The slots come and go in the
    // order single takes and gives would use.
    static void TakeSlots(void** nodeSlots, std::size_t n);
    static void GiveSlots(void* const* nodeSlots, std::size_t n) noexcept;

    // The child at the index; null outside 0..count-1.
    XMLNode* GetChild(int index) const { return children.At(index); }
    int GetChildCount() const { return children.Count(); }
    bool HasNoChildren() const { return children.Count() == 0; }
    // Position of the pointer among the children; -1 when absent.
    int IndexOfChild(const XMLNode* node) const;
    // Appends an existing node (this node then owns it) and sets its parent; returns it.
    XMLNode* AppendChild(XMLNode* node);
    // Creates a node from a copy of the data and appends it; returns the new node.
    XMLNode* AddChild(const XMLNodeData& data);
    // Inserts an existing node at the index (0..count) and sets its parent; true. An index
    // above the count inserts nothing (the node stays with the caller) and gives false.
    bool InsertChild(XMLNode* node, int index);
    // The same; returns the node, or null when nothing was inserted.
    XMLNode* InsertChildAt(XMLNode* node, int index);
    // Creates a node from a copy of the data and inserts it; the new node, or null (nothing
    // created) when the index is above the count.
    XMLNode* AddChildAt(const XMLNodeData& data, int index);
    // Removes the first occurrence of the pointer from the children; the node is neither
    // destroyed nor given a new parent. Nothing happens when it is not a child.
    void DetachChild(XMLNode* node);
    // Destroys the child at the index with its subtree; false when out of range.
    bool DeleteChild(int index);
    // Destroys every child with its subtree, in document order.
    void DeleteChildren();
    // Moves the child at the index into the target's children at the position; false when the
    // index is out of range or the position is above the target's count (nothing moves).
    bool MoveChildTo(XMLNode* target, int position, int index);
    // Inserts a deep copy of this node into the target's children at the index; false when the
    // index is above the target's count (nothing copied).
    bool CopyTo(XMLNode* target, int index) const;
    // A deep copy of this node and its subtree as a new parentless node owned by the caller.
    XMLNode* Clone() const;

    // The data: an element's name, or a text node's text.
    const QString& GetName() const { return IsElement() ? SharedOrNone() : m_text; }
    // The raw attribute text (empty for a text node unless it was given one).
    const QString& GetAttributes() const { return IsElement() ? m_text : SharedOrNone(); }
    bool IsElement() const { return (m_shared & kElementBit) != 0; }
    bool IsEmpty() const { return (m_shared & kEmptyBit) != 0; }
    bool IsSelfClosing() const { return (m_shared & kSelfClosingBit) != 0; }
    // The name or the attribute text to change in place (a shared one is copied first).
    QString& MutableName();
    QString& MutableAttributes();
    void SetName(const QString& name) { MutableName() = name; }
    void SetAttributes(const QString& attributes) { MutableAttributes() = attributes; }
    // A copy of the data.
    XMLNodeData Data() const { return XMLNodeData{GetName(), GetAttributes(), IsElement(), IsEmpty(), IsSelfClosing()}; }

    XMLNode* parent = nullptr;
    XMLNodeList children;

private:
    friend void DestroyXmlItems(XMLNodeList& list); // gives the references of a subtree back in batches
    static constexpr std::uintptr_t kElementBit = 1, kEmptyBit = 2, kSelfClosingBit = 4, kFlagBits = 7;
    static const QString s_none;
    XMLSharedText* Shared() const { return reinterpret_cast<XMLSharedText*>(m_shared & ~kFlagBits); }
    const QString& SharedOrNone() const { return Shared() ? Shared()->text : s_none; }
    // The shared text made this node's own (copied first when another node holds it too).
    QString& OwnSharedText();
    void SetShared(XMLSharedText* shared) { m_shared = reinterpret_cast<std::uintptr_t>(shared) | (m_shared & kFlagBits); }
    void Init(const QString& name, const QString& attributes, bool isElement, bool isEmpty, bool isSelfClosing);
    // Takes the source's data, sharing its shared text.
    void CopyData(const XMLNode& source);

    // An element's attribute text, or a text node's text.
    QString m_text;
    // The shared text (an element's name; a text node's attribute text, mostly none) and, in the
    // low bits, the three flags.
    std::uintptr_t m_shared = 0;
};

// Walks the direct children of one node.
class XMLChildIterator
{
public:
    explicit XMLChildIterator(const XMLNode* node) : m_node(node) {}
    // Advances to the next child (with a name: the next element of exactly that name). kind is
    // 1 for an element, 0 for text. At the end: child null, kind 3, result -1 with a name and 0
    // without; after the end every call gives -1.
    int Next(XMLNode*& child, int& kind, QStringView name = {});

private:
    const XMLNode* m_node;
    int m_next = 0; // -1 once the walk has ended
};

class XMLTree
{
public:
    // entity null: the program-wide default entity set. emptyElementNames: element names
    // (compared case-insensitively, prefix included) that never have content.
    explicit XMLTree(XMLEntity* entity = nullptr, bool translate = false, QStringList emptyElementNames = {});

    // The program-wide shared instance: no translation, no empty-element names.
    static XMLTree& Shared();
    // The application's translating tree over its entity set (the XML entities plus "&cr;" and
    // "&lf;"), installed by the application object at start-up; null when none is installed.
    // Not owned.
    static XMLTree* ApplicationTree();
    static void SetApplicationTree(XMLTree* tree);

    // ---- nodes
    // A new parentless node owned by the caller; for a text node the name is the text.
    XMLNode* CreateNode(const QString& name, const QString& attributes = {}, bool isElement = true,
                        bool isEmpty = false, bool isSelfClosing = false) const;
    // The same into out; 0.
    int NewNode(XMLNode*& out, const QString& name, const QString& attributes = {}, bool isElement = true,
                bool isEmpty = false, bool isSelfClosing = false) const;
    // Destroys the node with its subtree and nulls the pointer; 0. Does not unlink it from a parent.
    int DeleteNode(XMLNode*& node) const;

    // ---- paths and text
    // Follows the '/'-separated path (first element of each name); an empty path gives the
    // start node. -1 with out null when a step is missing.
    int FindNode(const XMLNode* start, XMLNode*& out, QStringView path) const;
    // Concatenated text of the direct text children of the node (or of the node at the path);
    // -1 with out empty when the path is missing or there is no text child.
    int GetText(const XMLNode* node, QString& out, QStringView path = {}) const;
    // FindNode, then GetText of the node found.
    int GetPathText(const XMLNode* node, QString& out, QStringView path) const;
    // Replaces the children of the node (or of its first child element of that name) with the
    // content parsed from the text (encoded first when translating). -1 when the child is
    // missing (nothing changed) or the text is malformed (what was parsed before stays).
    int SetText(XMLNode* node, QStringView text, QStringView childName = {}) const;
    // Creates what is missing of the path under start (reuse: existing first matches are
    // followed); returns the last node, the start node for an empty path.
    XMLNode* EnsurePath(XMLNode* start, QStringView path, bool reuse = true) const;
    // The names from the root down to the node, each followed by the separator (a null
    // separator joins them); a text node starts from its parent. 0.
    int GetNodePath(const XMLNode* node, QString& out, QChar separator = u'/') const;

    // ---- attributes
    // The value (decoded when translating); -1 with out empty when missing. With a child name
    // that matches no child: 0 and an empty value.
    int GetAttribute(const XMLNode* node, QStringView name, QString& out, QStringView childName = {}) const;
    // Decimal integer (leading blanks and sign, stops at the first non-digit, 0 when none);
    // out is set only on 0.
    int GetAttributeInt(const XMLNode* node, QStringView name, std::int32_t& out, QStringView childName = {}) const;
    // Decimal number in the C locale (stops at the first character that does not fit, 0 when
    // none); out is set only on 0.
    int GetAttributeDouble(const XMLNode* node, QStringView name, double& out, QStringView childName = {}) const;
    // Sets, adds or (with an empty value) removes the attribute; encoded first when
    // translating. -1 when the child is missing or the text cannot be rewritten.
    int SetAttribute(XMLNode* node, QStringView name, QStringView value, QStringView childName = {}) const;
    int SetAttributeInt(XMLNode* node, QStringView name, std::int32_t value, QStringView childName = {}) const;
    // The value formatted by a printf format for one double (platform::FormatW).
    int SetAttributeDouble(XMLNode* node, QStringView name, QStringView format, double value,
                           QStringView childName = {}) const;
    // The raw value of one attribute in raw attribute text; -1 (out empty) when missing.
    static int ReadAttribute(QStringView attributes, QStringView name, QString& out);
    // Rewrites the raw attribute text (no translation); -1 with the text unchanged when it
    // cannot be rewritten or the value holds both quote kinds.
    static int WriteAttribute(QString& attributes, QStringView name, QStringView value);
    // The names of raw attribute text in their order (also a name without a value).
    static QStringList AttributeNames(QStringView attributes);

    // ---- parsing
    // Parses a whole document into root (a tree already there is destroyed first). CR and LF
    // are dropped from text and attribute values. With a prefix, only elements of that
    // namespace prefix are elements (stored without the prefix); others stay text. -1 with
    // root null when the text holds no root element or is malformed anywhere; -1 for an empty
    // text, which leaves a tree already held in root as it was.
    int Parse(QStringView text, XMLNode*& root, QStringView prefix = {}, bool dropWhitespace = true) const;
    // Reads a file and parses it. Encoding 0: told by the byte-order mark, or without one by the
    // XML declaration (UTF-8, ISO-8859-2, Windows-1250, ISO-8859-1; Windows-1250 when none or an
    // unknown one is named). A named encoding skips its own byte-order mark. -1 (root null) when
    // the file cannot be read or the parse fails; never throws.
    int LoadFile(const QString& path, XMLNode*& root, QStringView prefix = {}, bool dropWhitespace = true,
                 int encoding = 0) const;
    // Reads count characters (0: up to the end) from an open file and parses them.
    int ReadFile(CIOTextFile& file, int count, XMLNode*& root, QStringView prefix = {},
                 bool dropWhitespace = true) const;
    // Splits the inside of a start tag (a leading '<' is skipped) into name, attribute text and
    // self-closing flag; 0.
    static int ParseStartTag(QStringView tag, QString& name, QString& attributes, bool& selfClosing);
    // Off: parsing takes only its general paths, for comparing them with the fast ones (process-wide).
    static void SetFastParsing(bool on);

    // ---- serialising
    // out = header + the node in the string layout (+ "\r\n" when indent >= 0); 0.
    int ToString(const XMLNode* node, QString& out, QStringView prefix = {}, QStringView header = {},
                 int indent = 0) const;
    // direct: the header and the node in the stream layout, written piece by piece; otherwise
    // ToString written at once. 0, or -1 when writing failed.
    int WriteFile(const XMLNode* node, CIOFile& file, QStringView prefix = {}, QStringView header = {},
                  int indent = 0, bool direct = false) const;
    // Writes the file through a temporary file renamed over the path. Encoding 0 means UTF-8;
    // the byte-order mark of the encoding is written. -1 when the file cannot be written (the
    // old file is then untouched).
    int SaveFile(const XMLNode* node, const QString& path, QStringView prefix = {}, QStringView header = {},
                 int indent = 0, int encoding = 0, bool direct = false) const;

    XMLEntity* Entity() const { return m_entity; }
    bool Translates() const { return m_translate; }
    const QStringList& EmptyElementNames() const { return m_emptyElementNames; }

private:
    friend class CXMLParser;
    friend class CXMLWriter;
    bool IsEmptyElementName(QStringView fullName) const;
    XMLNode* Redirect(XMLNode* node, QStringView childName) const;
    // Parses the rest of a UTF-8 file, decoding its bytes straight into the parser; 0 or -1.
    int ReadUtf8(CIOTextFile& file, XMLNode*& root, QStringView prefix, bool dropWhitespace) const;
    // Parses the rest of the file as ISO-8859-2 (or ISO-8859-1) bytes; 0 or -1.
    int ReadEightBit(CIOTextFile& file, bool latin1, XMLNode*& root, QStringView prefix, bool dropWhitespace) const;
    // Parses content into target (content mode) or into a new root; 0 or -1.
    int ParseRange(QStringView text, XMLNode* target, XMLNode*& root, QStringView prefix, bool dropWhitespace,
                   bool keepLineBreaks) const;

    XMLEntity* m_entity;
    bool m_translate;
    QStringList m_emptyElementNames;
};
