// The parser of XMLTree: whole documents, files and content fragments.
//
// One pass over the text with an explicit stack of open elements, so neither the nesting depth
// nor the size of the document reaches the call stack and every character is looked at a
// bounded number of times. Names are interned: all elements of one name share one string.

#include "core/XMLTree.h"

#include "core/CIOTextFile.h"
#include "core/XMLEntity.h"

#include <algorithm>
#include <climits>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

bool IsTagBlank(char16_t c)
{
    return c == ' ' || c == 0xA0 || c == '\r' || c == '\n' || c == '\t';
}

bool IsWhitespaceOnly(QStringView text)
{
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c != ' ' && c != '\r' && c != '\n' && c != '\t' && c != 0xA0)
            return false;
    }
    return true;
}

bool HasLineBreak(QStringView text)
{
    for (QChar ch : text)
        if (ch == u'\r' || ch == u'\n')
            return true;
    return false;
}

// Text with every CR and LF removed.
QString WithoutLineBreaks(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (QChar ch : text)
        if (ch != u'\r' && ch != u'\n')
            out.append(ch);
    return out;
}

// The inside of a tag with its line breaks handled: inside quoted values they are removed;
// outside, a run of them between two non-blank characters becomes one space (so that a name
// and an attribute on the next line stay apart) and is removed otherwise.
QString TagWithoutLineBreaks(QStringView tag)
{
    QString out;
    out.reserve(tag.size());
    QChar quote;
    for (qsizetype i = 0; i < tag.size(); ++i) {
        const QChar ch = tag[i];
        if (ch == u'\r' || ch == u'\n') {
            if (quote.isNull()) {
                qsizetype j = i;
                while (j < tag.size() && (tag[j] == u'\r' || tag[j] == u'\n'))
                    ++j;
                if (!out.isEmpty() && j < tag.size() && !IsTagBlank(out.back().unicode()) &&
                    !IsTagBlank(tag[j].unicode()))
                    out.append(u' ');
                i = j - 1;
            }
            continue;
        }
        if (quote.isNull() && (ch == u'"' || ch == u'\''))
            quote = ch;
        else if (ch == quote)
            quote = QChar();
        out.append(ch);
    }
    return out;
}

struct CViewHash
{
    std::size_t operator()(std::u16string_view v) const noexcept { return std::hash<std::u16string_view>()(v); }
};

} // namespace

class CXMLParser
{
public:
    CXMLParser(const XMLTree& tree, QStringView prefix, bool dropWhitespace, bool keepLineBreaks)
        : m_tree(tree), m_prefix(prefix), m_drop(dropWhitespace), m_keepLineBreaks(keepLineBreaks)
    {
    }

    // Parses the text into target's children (content mode) or into a new root. False on a
    // malformed text; what was built stays.
    bool Run(QStringView text, XMLNode* target, XMLNode*& root);

private:
    bool IsTagOfInterest(qsizetype at) const;
    qsizetype TextEnd(qsizetype from) const;
    qsizetype FindTagEnd(qsizetype from) const;
    bool AddText(QStringView raw, bool keepWhitespace = false);
    bool StartTag(QStringView inside);
    bool EndTag(QStringView inside);
    XMLNode* Parent() const { return m_stack.empty() ? m_root : m_stack.back(); }
    QString Intern(QStringView name);

    const XMLTree& m_tree;
    QStringView m_prefix;
    bool m_drop;
    bool m_keepLineBreaks;
    bool m_rootMode = false;
    QStringView m_text;
    XMLNode* m_root = nullptr;       // the root (root mode) or the target (content mode)
    std::vector<XMLNode*> m_stack;   // open elements whose end tag is still to come
    std::unordered_map<std::u16string_view, QString, CViewHash> m_names;
};

QString CXMLParser::Intern(QStringView name)
{
    const std::u16string_view key(reinterpret_cast<const char16_t*>(name.utf16()), std::size_t(name.size()));
    const auto it = m_names.find(key);
    if (it != m_names.end())
        return it->second;
    if (m_names.size() > 4096)
        return name.toString(); // a document of endless distinct names: do not hoard them
    QString stored = name.toString();
    m_names.emplace(std::u16string_view(reinterpret_cast<const char16_t*>(stored.utf16()), std::size_t(stored.size())), stored);
    return stored;
}

// '<' without a prefix filter; with one, '<' or "</" directly followed by the prefix and ':'.
bool CXMLParser::IsTagOfInterest(qsizetype at) const
{
    if (m_prefix.isEmpty())
        return true;
    qsizetype p = at + 1;
    if (p < m_text.size() && m_text[p] == u'/')
        ++p;
    return m_text.mid(p).startsWith(m_prefix) && p + m_prefix.size() < m_text.size() &&
           m_text[p + m_prefix.size()] == u':';
}

qsizetype CXMLParser::TextEnd(qsizetype from) const
{
    for (qsizetype p = from;; ++p) {
        p = m_text.indexOf(u'<', p);
        if (p < 0)
            return m_text.size();
        if (IsTagOfInterest(p))
            return p;
    }
}

// The '>' that ends a start or end tag, skipping quoted attribute values; -1 when none.
qsizetype CXMLParser::FindTagEnd(qsizetype from) const
{
    const auto* data = reinterpret_cast<const char16_t*>(m_text.utf16());
    const qsizetype size = m_text.size();
    char16_t quote = 0;
    for (qsizetype p = from; p < size; ++p) {
        const char16_t c = data[p];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '>') {
            return p;
        } else if (c == '"' || c == '\'') {
            quote = c;
        }
    }
    return -1;
}

bool CXMLParser::AddText(QStringView raw, bool keepWhitespace)
{
    if (m_rootMode && !m_root)
        return false; // text before the root element
    QString text = !m_keepLineBreaks && HasLineBreak(raw) ? WithoutLineBreaks(raw) : raw.toString();
    if (text.isEmpty() || (m_drop && !keepWhitespace && IsWhitespaceOnly(text)))
        return true;
    if (m_tree.m_translate && text.contains(u'&')) {
        QString decoded;
        m_tree.m_entity->Decode(text, decoded);
        text = std::move(decoded);
    }
    Parent()->AppendChild(new XMLNode(XMLNodeData{std::move(text), QString(), false, false, false}));
    return true;
}

bool CXMLParser::StartTag(QStringView inside)
{
    QString cleaned;
    if (!m_keepLineBreaks && HasLineBreak(inside)) {
        cleaned = TagWithoutLineBreaks(inside);
        inside = cleaned;
    }
    // The same split as XMLTree::ParseStartTag, on views.
    qsizetype p = 0;
    while (p < inside.size() && IsTagBlank(inside[p].unicode()))
        ++p;
    qsizetype nameEnd = p;
    while (nameEnd < inside.size() && !IsTagBlank(inside[nameEnd].unicode()))
        ++nameEnd;
    bool selfClosing = false;
    QStringView fullName = inside.mid(p, nameEnd - p);
    QStringView attributes;
    if (nameEnd == inside.size()) {
        if (fullName.endsWith(u'/')) {
            fullName.chop(1);
            selfClosing = true;
        }
    } else {
        attributes = inside.mid(nameEnd);
        while (!attributes.isEmpty() && IsTagBlank(attributes.front().unicode()))
            attributes = attributes.mid(1);
        if (attributes.endsWith(u'/'))
            selfClosing = true;
        while (!attributes.isEmpty() && (IsTagBlank(attributes.back().unicode()) || attributes.back() == u'/'))
            attributes.chop(1);
    }
    if (fullName.isEmpty())
        return false;
    const QStringView stored = m_prefix.isEmpty() ? fullName : fullName.mid(m_prefix.size() + 1);
    const bool isEmpty = selfClosing || m_tree.IsEmptyElementName(fullName);
    auto* node = new XMLNode(
        XMLNodeData{Intern(stored), attributes.isEmpty() ? QString() : attributes.toString(), true, isEmpty, selfClosing});
    if (m_rootMode && !m_root)
        m_root = node;
    else
        Parent()->AppendChild(node);
    if (!isEmpty)
        m_stack.push_back(node);
    return true;
}

bool CXMLParser::EndTag(QStringView inside)
{
    // inside starts after "</"; blanks may follow the name.
    qsizetype nameEnd = 0;
    while (nameEnd < inside.size() && !IsTagBlank(inside[nameEnd].unicode()))
        ++nameEnd;
    for (qsizetype i = nameEnd; i < inside.size(); ++i)
        if (!IsTagBlank(inside[i].unicode()))
            return false;
    QStringView name = inside.first(nameEnd);
    if (m_stack.size() <= (m_rootMode ? 0u : 1u))
        return false; // nothing open here: a stray end tag
    if (!m_prefix.isEmpty())
        name = name.mid(m_prefix.size() + 1);
    if (m_stack.back()->data.name != name)
        return false;
    m_stack.pop_back();
    return true;
}

bool CXMLParser::Run(QStringView text, XMLNode* target, XMLNode*& root)
{
    const qsizetype zero = text.indexOf(QChar(0));
    m_text = zero >= 0 ? text.first(zero) : text;
    m_rootMode = target == nullptr;
    m_root = target;
    if (target)
        m_stack.push_back(target);
    const qsizetype size = m_text.size();
    qsizetype pos = 0;
    bool ok = true;
    while (ok && pos < size) {
        if (m_rootMode && !m_root) {
            pos = m_text.indexOf(u'<', pos);
            if (pos < 0)
                break;
        }
        if (m_text[pos] != u'<' || !IsTagOfInterest(pos)) {
            const bool prolog = m_rootMode && !m_root && pos + 1 < size &&
                                (m_text[pos + 1] == u'?' || m_text[pos + 1] == u'!');
            if (!prolog) {
                const qsizetype end = TextEnd(m_text[pos] == u'<' ? pos + 1 : pos);
                ok = AddText(m_text.mid(pos, end - pos));
                pos = end;
                continue;
            }
            // Before the root, declarations, comments and DOCTYPE are skipped with a filter too.
        }
        const QStringView rest = m_text.mid(pos);
        if (rest.startsWith(u"<![CDATA[")) {
            const qsizetype end = m_text.indexOf(u"]]>", pos + 9);
            if (end < 0)
                ok = false;
            else if (!(m_rootMode && !m_root))
                ok = AddText(m_text.mid(pos + 9, end - pos - 9), true);
            pos = end + 3;
        } else if (rest.startsWith(u"<!--")) {
            const qsizetype end = m_text.indexOf(u"-->", pos + 4);
            ok = end >= 0;
            pos = end + 3;
        } else if (rest.startsWith(u"<!")) {
            // DOCTYPE and other declarations: the '>' that balances every '<' inside.
            int depth = 0;
            qsizetype p = pos + 2;
            for (; p < size; ++p) {
                if (m_text[p] == u'<')
                    ++depth;
                else if (m_text[p] == u'>' && depth-- == 0)
                    break;
            }
            ok = p < size;
            pos = p + 1;
        } else if (rest.startsWith(u"<?")) {
            const qsizetype end = m_text.indexOf(u"?>", pos + 2);
            ok = end >= 0;
            pos = end + 2;
        } else if (rest.startsWith(u"</")) {
            const qsizetype end = FindTagEnd(pos + 2);
            ok = end >= 0 && EndTag(m_text.mid(pos + 2, end - pos - 2));
            pos = end + 1;
        } else {
            const qsizetype end = FindTagEnd(pos + 1);
            ok = end >= 0 && StartTag(m_text.mid(pos + 1, end - pos - 1));
            pos = end + 1;
        }
    }
    if (m_stack.size() > (m_rootMode ? 0u : 1u))
        ok = false; // an element was never closed
    if (m_rootMode)
        root = m_root;
    return ok && (!m_rootMode || m_root);
}

int XMLTree::ParseRange(QStringView text, XMLNode* target, XMLNode*& root, QStringView prefix, bool dropWhitespace,
                        bool keepLineBreaks) const
{
    CXMLParser parser(*this, prefix, dropWhitespace, keepLineBreaks);
    return parser.Run(text, target, root) ? 0 : -1;
}

int XMLTree::Parse(QStringView text, XMLNode*& root, QStringView prefix, bool dropWhitespace) const
{
    DeleteNode(root);
    if (text.isEmpty())
        return -1;
    XMLNode* made = nullptr;
    if (ParseRange(text, nullptr, made, prefix, dropWhitespace, false) != 0) {
        // A document that breaks down anywhere is not handed out as a whole one.
        DeleteNode(made);
        return -1;
    }
    root = made;
    return 0;
}

int XMLTree::ReadFile(CIOTextFile& file, int count, XMLNode*& root, QStringView prefix, bool dropWhitespace) const
{
    DeleteNode(root);
    try {
        if (count <= 0) {
            const std::int64_t length = file.GetLength();
            const std::int64_t position = file.Tell();
            if (length < 0 || position < 0)
                return -1;
            if (length - position > std::int64_t(INT_MAX))
                return -1;
            count = int(length - position);
        }
        // Read in pieces into one buffer of the final size, so that the whole text is never
        // held twice while it grows.
        QString text;
        text.reserve(count);
        QString piece;
        for (int left = count; left > 0;) {
            const int got = file.Read(piece, std::min(left, 1 << 20));
            if (got <= 0)
                break;
            text.append(piece);
            left -= got;
        }
        return Parse(text, root, prefix, dropWhitespace);
    } catch (...) {
        DeleteNode(root);
        return -1;
    }
}

int XMLTree::LoadFile(const QString& path, XMLNode*& root, QStringView prefix, bool dropWhitespace,
                      int encoding) const
{
    DeleteNode(root);
    try {
        CIOTextFile file(static_cast<TextEncoding>(encoding));
        if (file.Open(path, QStringLiteral("rb")) != 0)
            return -1;
        if (encoding == 0)
            file.DetectEncoding();
        return ReadFile(file, 0, root, prefix, dropWhitespace);
    } catch (...) {
        DeleteNode(root);
        return -1;
    }
}

int XMLTree::ParseStartTag(QStringView tag, QString& name, QString& attributes, bool& selfClosing)
{
    if (tag.startsWith(u'<'))
        tag = tag.mid(1);
    if (const qsizetype gt = tag.indexOf(u'>'); gt >= 0)
        tag = tag.first(gt);
    selfClosing = false;
    qsizetype p = 0;
    while (p < tag.size() && IsTagBlank(tag[p].unicode()))
        ++p;
    qsizetype nameEnd = p;
    while (nameEnd < tag.size() && !IsTagBlank(tag[nameEnd].unicode()))
        ++nameEnd;
    QStringView n = tag.mid(p, nameEnd - p);
    QStringView a = tag.mid(nameEnd);
    while (!a.isEmpty() && IsTagBlank(a.front().unicode()))
        a = a.mid(1);
    if (a.isEmpty()) {
        if (n.endsWith(u'/')) {
            n.chop(1);
            selfClosing = true;
        }
    } else {
        selfClosing = a.endsWith(u'/');
        while (!a.isEmpty() && (IsTagBlank(a.back().unicode()) || a.back() == u'/'))
            a.chop(1);
    }
    name = n.toString();
    attributes = a.toString();
    return 0;
}
