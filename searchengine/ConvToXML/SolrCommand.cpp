/*
 * Copies the fields of CLucene documents into one descriptor and renders it as doc and field
 * elements in UTF-8. SendDocuments drives the build: AddDocument opens a document, AddField fills
 * the last one through the mapping, and the sink then owns the finished descriptor. Values are
 * escaped once, when they are added, so Write only joins stored text. Fields come out in the order
 * of their group keys, not in the order they were added.
 */
#include "searchengine/ConvToXML/SolrCommand.h"

#include <CLucene.h>

#include <charconv>
#include <cmath>

namespace ConvToXML2 {
namespace {

// One pass over the input, so the ampersands it adds are not escaped again. Quotes stay as they
// are, which suits element text but not an attribute value. Bytes of multi-byte UTF-8 characters
// are 0x80 or above and cannot match a case.
std::string SolrEscapeValue(const std::string& value)
{
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The range of the code point picks one to four bytes. U+0151 takes two: 0xC0 | 5 and 0x80 | 0x11,
// so C5 91. Surrogates are not checked here; ToUtf8Replacing has to deal with them first.
void SolrAppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

// The whole output name is checked before the map is touched, so a refused call leaves an earlier
// entry for the name as it was. An accepted call replaces that entry.
bool FieldMapping::Add(const QString& name, const QString& outputName, int mode)
{
    for (QChar c : outputName) {
        if (c == u'"' || c == u'<' || c == u'>' || c == u'&')
            return false;
    }
    m_entries[name] = FieldMappingEntry{outputName, mode};
    return true;
}

const FieldMappingEntry* FieldMapping::Find(const QString& name) const
{
    const auto it = m_entries.find(name);
    return it == m_entries.end() ? nullptr : &it->second;
}

std::string ToUtf8Replacing(const QString& text)
{
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text[i].unicode();
        // A valid pair is one character and uses up two units, hence the extra step of i: D83D
        // DE00 becomes U+1F600, the bytes F0 9F 98 80.
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            SolrAppendUtf8(out, QChar::surrogateToUcs4(u, text[i + 1].unicode()));
            ++i;
        } else if (QChar::isSurrogate(u)) {
            SolrAppendUtf8(out, 0xFFFD);
        } else {
            SolrAppendUtf8(out, u);
        }
    }
    return out;
}

std::string BoostAttribute(float boost)
{
    // The comparison is exact, so 1.04 is not left out: it gives an attribute with the rounded
    // number 1.0.
    if (boost == 1.0f)
        return {};
    // Formatted without the process locale: the point is always a point.
    char buffer[64];
    // 64 characters are enough for the largest float, which has 39 digits before the point.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(boost),
                                      std::chars_format::fixed, 1);
    std::string number = result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string("0.0");
    return " boost=\"" + number + "\"";
}

SOLRCommandDescriptor::~SOLRCommandDescriptor() = default;

ISolrSink::~ISolrSink() = default;

SOLRMultiDocumentCommandDescriptor::SOLRMultiDocumentCommandDescriptor(const FieldMapping* mapping)
    : m_mapping(mapping)
{
}

SOLRMultiDocumentCommandDescriptor::~SOLRMultiDocumentCommandDescriptor() = default;

void SOLRMultiDocumentCommandDescriptor::AddDocument(float boost)
{
    Document document;
    document.boost = boost;
    document.mapping = m_mapping;
    m_documents.push_back(std::move(document));
}

void SOLRMultiDocumentCommandDescriptor::AddField(const QString& name, const QString& value, float boost)
{
    if (m_documents.empty())
        return;
    Document& document = m_documents.back();
    std::string outName = ToUtf8Replacing(name);
    int mode = MappingEachValue;
    if (document.mapping) {
        if (const FieldMappingEntry* entry = document.mapping->Find(name)) {
            // An entry with an empty output name changes only the mode.
            if (!entry->outputName.isEmpty())
                outName = ToUtf8Replacing(entry->outputName);
            mode = entry->mode;
        }
    }
    // Every other mode, MappingDrop among them, drops the field. This comes before the group
    // lookup, which would otherwise create an empty group.
    if (mode != MappingEachValue && mode != MappingJoin)
        return;
    // The boost is part of the key, so values of one name with different boosts land in separate
    // groups and are not joined. The name is copied into the key here because it is moved from
    // below.
    std::vector<FieldValue>& group = document.groups[{outName, boost}];
    std::string escaped = SolrEscapeValue(ToUtf8Replacing(value));
    // The first value of a group falls through and is stored; later ones are appended to it, so
    // "a" and then "b" give one field "a b".
    if (mode == MappingJoin && !group.empty()) {
        group.front().value += ' ';
        group.front().value += escaped;
        return;
    }
    group.push_back(FieldValue{std::move(outName), std::move(escaped), boost});
}

void SOLRMultiDocumentCommandDescriptor::WriteDocument(const Document& document, const std::string& indent,
                                                       std::string& out)
{
    out += indent;
    out += "<doc";
    out += BoostAttribute(document.boost);
    out += '>';
    std::string inner;
    // An empty indent puts the whole document on one line; otherwise fields stand one TAB deeper
    // than the doc element.
    if (!indent.empty()) {
        out += '\n';
        inner = indent + '\t';
    }
    for (const auto& [key, fields] : document.groups) {
        for (const FieldValue& field : fields) {
            out += inner;
            out += "<field name=\"";
            out += field.name;
            out += '"';
            out += BoostAttribute(field.boost);
            out += '>';
            out += field.value;
            out += "</field>";
            if (!inner.empty())
                out += '\n';
        }
    }
    out += indent;
    out += "</doc>";
    if (!indent.empty())
        out += '\n';
}

bool SOLRMultiDocumentCommandDescriptor::Write(std::string& out, const std::string& indent)
{
    for (const Document& document : m_documents) {
        std::string text;
        WriteDocument(document, indent, text);
        out += text;
    }
    return true;
}

void SendDocuments(std::vector<lucene::document::Document*>& documents, const FieldMapping* mapping, ISolrSink* sink)
{
    if (documents.empty() || !sink) {
        documents.clear();
        return;
    }
    auto descriptor = std::make_unique<SOLRMultiDocumentCommandDescriptor>(mapping);
    bool first = true;
    for (lucene::document::Document* document : documents) {
        // Skipped before first is cleared, so the ids come from the first document that is not
        // null.
        if (!document)
            continue;
        descriptor->AddDocument(document->getBoost());
        std::string ids;
        const lucene::document::Document::FieldsType* fields = document->getFields();
        for (auto it = fields->begin(); it != fields->end(); ++it) {
            lucene::document::Field* field = *it;
            const QString name = QString::fromWCharArray(field->name());
            const TCHAR* raw = field->stringValue();
            const QString value = raw ? QString::fromWCharArray(raw) : QString();
            descriptor->AddField(name, value, field->getBoost());
            // Compares the name before mapping, so an ID field that the mapping renames or drops
            // still counts.
            if (name == u"ID") {
                // UTF-8, as everywhere else in the descriptor.
                if (!ids.empty())
                    ids += ", ";
                ids += ToUtf8Replacing(value);
            }
        }
        if (first)
            descriptor->SetDocumentIds(ids);
        first = false;
    }
    // Clears the pointers only and deletes no document. It runs before Send, so the caller's list
    // is empty whatever the sink does.
    documents.clear();
    sink->Send(std::move(descriptor));
}

} // namespace ConvToXML2
