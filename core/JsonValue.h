#pragma once

// JSON values: the reader for the answers of the online services. Lazy: parsing only strips
// the text and keeps the outermost container; a container is split into its children the first
// time it is looked into, a string or number is decoded the first time it is read. Values are
// shared by reference count and copied when a shared value is about to be looked into. There is
// no writer. No operation recurses on the nesting depth of the input.

#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <vector>

class JsonValue;
class JsonValueList;
struct JsonSource;

// Type codes of a value.
enum JsonType : std::uint8_t {
    JsonNull = 0,
    JsonString = 1,
    JsonNumber = 2,
    JsonBoolean = 3,
    JsonArray = 4,
    JsonObject = 5,
};

// One value. Before it is parsed it holds its raw text (a range of the stripped input, shared by
// the whole tree); after parsing, the decoded text, number and children.
class JsonValueData
{
public:
    // A new empty, parsed value of the type; arrays and objects get an empty children list.
    // The caller owns it (hand it to JsonValue::New).
    static JsonValueData* New(std::uint8_t type);
    // A deep copy (the parse state kept; every child copied in turn) with reference count 1.
    static JsonValueData* NewCopy(const JsonValueData& value);
    // Deletes a value and releases its children; null is allowed.
    static void Delete(JsonValueData* value);
    // Releases the children without recursion on their depth.
    ~JsonValueData();
    JsonValueData(const JsonValueData&) = delete;
    JsonValueData& operator=(const JsonValueData&) = delete;

    // Decodes an unparsed value once. A string with an invalid escape and a number beyond the
    // range of a double become null here; callers that read the type directly call this first.
    void EnsureParsed();

    std::uint8_t Type() const { return m_type; }
    const QString& Name() const { return m_name; }
    // The decoded text once parsed; the raw text (RawText) before.
    const QString& Text() const { return m_text; }
    double Number() const { return m_number; }
    std::uint32_t RefCount() const { return m_refs; }
    bool IsParsed() const { return m_parsed; }
    // The comments that stood before the value, joined by line feeds.
    const QString& Comment() const { return m_comment; }
    // The children of an array or object; null for other values (and for a container that
    // turned null).
    JsonValueList* Children() const { return m_children.get(); }
    // The raw text of an unparsed value as it stands in the stripped input; empty once parsed.
    QString RawText() const;

private:
    friend class JsonValue;
    friend class JsonValueList;
    friend struct JsonSplitter;
    JsonValueData() = default;

    void BecomeNull();
    void Split();

    std::uint8_t m_type = JsonNull;
    QString m_name;
    QString m_text;
    double m_number = 0;
    std::uint32_t m_refs = 1;
    bool m_parsed = true;
    QString m_comment;
    std::unique_ptr<JsonValueList> m_children;
    // The raw text while unparsed: [m_begin, m_end) of the shared stripped input.
    std::shared_ptr<const JsonSource> m_source;
    std::int32_t m_begin = 0;
    std::int32_t m_end = 0;
};

// A handle to a value: copying shares the value, destroying releases it.
class JsonValue
{
public:
    // A handle to a new null value.
    JsonValue();
    JsonValue(const JsonValue& other) noexcept;
    JsonValue(JsonValue&& other) noexcept;
    JsonValue& operator=(const JsonValue& other) noexcept;
    JsonValue& operator=(JsonValue&& other) noexcept;
    ~JsonValue();

    // Strips the text and returns the root, an array or object not yet split. Throws
    // std::invalid_argument (empty message) when the text is not a container.
    static JsonValue Parse(QStringView text);
    // A handle that owns the data (its reference count stays as it is).
    static JsonValue New(JsonValueData* data);
    // A new handle to the same data.
    static JsonValue NewShared(const JsonValue& handle);
    // Deletes a handle made with new (null is allowed).
    static void Delete(JsonValue* handle);

    // Looking into the value: these first make the value unique (a shared value gets a deep
    // copy of its own) and split an unsplit array or object.
    // The first child whose name equals the name exactly, or End().
    JsonValue* Find(QStringView name);
    // The first child and past the last child; both null for a value that is not a container.
    JsonValue* Begin();
    JsonValue* End();
    // The child at the index; throws std::out_of_range (empty message) for a value that is not
    // a container or an index not below the count.
    JsonValue& At(qsizetype index);
    // The number of children (0 for a value that is not a container).
    qsizetype Count();
    // Removes and releases the children of an array or object; other values stay as they are.
    void Clear();

    // Reading: these decode the value first but do not copy it.
    // The content of a string, the literal of a number, "true", "false" or "null"; empty for an
    // array or object.
    QString AsString() const;
    // A number's value; a string's content read as a number; 1 or 0 for a boolean; 0 otherwise.
    double AsNumber() const;
    // A copy of the member name (empty for array elements and the root).
    QString GetName() const;
    // The type code as it stands (call Data()->EnsureParsed() first for a decoded type).
    std::uint8_t Type() const;
    // The shared data; null only for a handle that was moved from.
    JsonValueData* Data() const { return m_data; }

private:
    friend class JsonValueData;
    friend class JsonValueList;
    friend struct JsonSplitter;
    explicit JsonValue(JsonValueData* data) noexcept : m_data(data) {}
    void Release() noexcept;
    // Detaches a private copy when shared; splits a container. False for a moved-from handle.
    bool Prepare();

    JsonValueData* m_data;
};

// The children of an array or object, in input order; owns the handles.
class JsonValueList
{
public:
    qsizetype Count() const { return qsizetype(m_items.size()); }
    qsizetype Capacity() const { return qsizetype(m_items.capacity()); }
    JsonValue* begin() { return m_items.data(); }
    JsonValue* end() { return m_items.data() + m_items.size(); }
    // Appends a handle (capacity 8 at the first insertion, then doubled).
    void Append(JsonValue handle);
    // Releases every child handle.
    void DeleteAll();

private:
    friend class JsonValue;
    friend class JsonValueData;
    std::vector<JsonValue> m_items;
};
