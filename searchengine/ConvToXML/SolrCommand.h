#pragma once
// Command descriptors for an attached command receiver: documents made of named, boosted field
// values, written as <doc> elements with <field> children (the document format of a search
// server's update command). Names are UTF-8 and written unescaped; values are UTF-8 with '&',
// '<' and '>' escaped.

#include <QString>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace lucene::document {
class Document;
}

namespace ConvToXML2 {

// Modes of a field mapping: one field per value, drop the field, join the values of a group.
enum FieldMappingMode : int { MappingEachValue = 0, MappingDrop = 1, MappingJoin = 2 };

struct FieldMappingEntry
{
    QString outputName; // empty: the field keeps its own name
    int mode = MappingEachValue;
};

// Field name to (output name, mode).
class FieldMapping
{
public:
    // False (nothing added) for an output name holding '"', '<', '>' or '&': names go out
    // unescaped, so such a name would break the command's XML.
    bool Add(const QString& name, const QString& outputName, int mode);
    // Null when the mapping has no entry for the name.
    const FieldMappingEntry* Find(const QString& name) const;

private:
    std::map<QString, FieldMappingEntry> m_entries;
};

class SOLRCommandDescriptor
{
public:
    virtual ~SOLRCommandDescriptor();
    // Appends the command's XML to out; true when every document was written.
    virtual bool Write(std::string& out, const std::string& indent) = 0;
    // 1 for every descriptor made here.
    virtual int CommandKind() const { return m_kind; }

    // The "ID" values of the first document, joined with ", " (UTF-8).
    const std::string& DocumentIds() const { return m_documentIds; }
    void SetDocumentIds(std::string ids) { m_documentIds = std::move(ids); }

protected:
    int m_kind = 1;
    std::string m_documentIds;
};

class SOLRMultiDocumentCommandDescriptor : public SOLRCommandDescriptor
{
public:
    // The mapping (may be null, not owned) applies to every field added; it must outlive the
    // descriptor's building.
    explicit SOLRMultiDocumentCommandDescriptor(const FieldMapping* mapping);
    ~SOLRMultiDocumentCommandDescriptor() override;

    // Appends an empty document with the boost.
    void AddDocument(float boost);
    // Adds a field to the last document (nothing without one), as the mapping says.
    void AddField(const QString& name, const QString& value, float boost);
    bool Write(std::string& out, const std::string& indent) override;

    int DocumentCount() const { return static_cast<int>(m_documents.size()); }

private:
    struct FieldValue
    {
        std::string name;
        std::string value; // escaped
        float boost;
    };
    struct Document
    {
        // Groups by (UTF-8 name, boost): byte-wise name order, then ascending boost.
        std::map<std::pair<std::string, float>, std::vector<FieldValue>> groups;
        float boost = 1.0f;
        const FieldMapping* mapping = nullptr;
    };
    static void WriteDocument(const Document& document, const std::string& indent, std::string& out);

    std::vector<Document> m_documents;
    const FieldMapping* m_mapping;
};

// The receiver of descriptors; it takes each descriptor it is sent.
class ISolrSink
{
public:
    virtual ~ISolrSink();
    virtual void Send(std::unique_ptr<SOLRCommandDescriptor> descriptor) = 0;
};

// UTF-8 of a wide text; a lone surrogate becomes U+FFFD.
std::string ToUtf8Replacing(const QString& text);
// The boost attribute " boost=\"%.1f\"" (always with a point), or "" for exactly 1.0.
std::string BoostAttribute(float boost);

// Packs the documents (not owned; the list is emptied) into one descriptor with the mapping and
// sends it to the sink. An empty list (or no sink) sends nothing.
void SendDocuments(std::vector<lucene::document::Document*>& documents, const FieldMapping* mapping, ISolrSink* sink);

} // namespace ConvToXML2
