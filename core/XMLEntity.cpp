/*
 * Translates text between characters and entity references through named tables that each hold
 * both directions. AddEntity fills the current table, while decoding and encoding look their table
 * up by the name passed in and leave the tables untouched. Both build their result aside and
 * assign it at the end, so input and output may be the same string. The file variant applies the
 * encoding rules while writing, without building the encoded text first.
 */
#include "core/XMLEntity.h"

#include "core/CIOFile.h"

namespace {

bool IsNameChar(char16_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.' || c == ':';
}

// Appends the character of a numeric reference body ("65", "x41"); false when it is not a
// valid character (no digits, zero, out of range).
bool AppendNumeric(QStringView body, QString& out)
{
    const bool hex = !body.isEmpty() && (body[0] == u'x' || body[0] == u'X');
    if (hex)
        body = body.mid(1);
    if (body.isEmpty())
        return false;
    std::uint32_t value = 0;
    for (QChar ch : body) {
        const char16_t c = ch.unicode();
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        // Checked after each digit, so the value cannot wrap: at most 0x10FFFF * 16 + 15 =
        // 0x10FFFFF, well within 32 bits, however long the body is.
        value = value * (hex ? 16 : 10) + std::uint32_t(digit);
        if (value > 0x10FFFF)
            return false;
    }
    if (value == 0)
        return false;
    // Above 0xFFFF one UTF-16 unit is not enough: 0x1F600 becomes the pair 0xD83D, 0xDE00.
    if (value > 0xFFFF) {
        out.append(QChar(QChar::highSurrogate(value)));
        out.append(QChar(QChar::lowSurrogate(value)));
    } else {
        out.append(QChar(char16_t(value)));
    }
    return true;
}

} // namespace

XMLEntity::XMLEntity() : m_current()
{
    m_sets.emplace(QString(), CSet());
    AddEntity(u'<', QStringLiteral("&lt;"));
    AddEntity(u'>', QStringLiteral("&gt;"));
    AddEntity(u'&', QStringLiteral("&amp;"));
    AddEntity(u'\'', QStringLiteral("&apos;"));
    AddEntity(u'"', QStringLiteral("&quot;"));
}

XMLEntity::~XMLEntity() = default;

XMLEntity& XMLEntity::Default()
{
    // Built on first use and shared by all callers, so an entity added through it changes the
    // translation for each of them.
    static XMLEntity instance;
    return instance;
}

const XMLEntity::CSet* XMLEntity::Find(QStringView setName) const
{
    const auto it = m_sets.find(setName.toString());
    return it == m_sets.end() ? nullptr : &it->second;
}

// Directs later AddEntity calls only. Decode and Encode without a set name use the default set,
// not the one selected here.
bool XMLEntity::SelectSet(QStringView setName)
{
    if (!Find(setName))
        return false;
    m_current = setName.toString();
    return true;
}

void XMLEntity::AddEntity(char16_t character, const QString& entityText)
{
    CSet& set = m_sets[m_current];
    // Giving a character a second text replaces only its encode entry; the earlier text still
    // decodes to it.
    set.decode[entityText] = character;
    set.encode[character] = entityText;
    // These flags must stay in step with encode: the encoders call encode.at() on the strength of
    // them, and it throws for a missing key.
    if (character < 128)
        set.asciiEncoded[character] = true;
    else
        set.nonAsciiEncoded = true;
}

void XMLEntity::AddLineBreakEntities()
{
    AddEntity(u'\r', QStringLiteral("&cr;"));
    AddEntity(u'\n', QStringLiteral("&lf;"));
}

// A reference is '&', a name or '#' digits (or "#x" hex digits), and ';'. An '&' that does not
// start one is kept literally with what follows, so "AT&T Kft" and "a & b; c" survive whole.
int XMLEntity::Decode(QStringView text, QString& out, QStringView setName) const
{
    const CSet* set = Find(setName);
    if (!set)
        return -1;
    qsizetype amp = text.indexOf(u'&');
    if (amp < 0) {
        out = text.toString();
        return 0;
    }
    int result = 0;
    QString decoded; // out may be the text itself
    decoded.reserve(text.size());
    qsizetype pos = 0;
    while (amp >= 0) {
        decoded.append(text.mid(pos, amp - pos));
        qsizetype end = amp + 1;
        const bool numeric = end < text.size() && text[end] == u'#';
        if (numeric)
            ++end;
        while (end < text.size() && IsNameChar(text[end].unicode()))
            ++end;
        // At least one name character or digit is required, so "&;" and "&#;" stay literal.
        const bool closed = end < text.size() && text[end] == u';' && end > amp + 1 + (numeric ? 1 : 0);
        if (!closed) {
            decoded.append(u'&');
            // Resumes right after the '&', so in "&&lt;" the first stays and the second still
            // starts a reference, giving "&<".
            pos = amp + 1;
        } else {
            const QStringView ref = text.mid(amp, end - amp + 1);
            if (numeric) {
                // Cuts off "&#" and ";": "&#x41;" has 6 characters, so 3 are taken from index 2,
                // "x41".
                if (!AppendNumeric(ref.mid(2, ref.size() - 3), decoded))
                    result = -1;
            } else {
                const auto it = set->decode.find(ref.toString());
                if (it != set->decode.end())
                    decoded.append(QChar(it->second));
                else
                    result = -1;
            }
            pos = end + 1;
        }
        // The search runs on the source, never on decoded output, so "&amp;lt;" yields "&lt;" and
        // not '<'.
        amp = text.indexOf(u'&', pos);
    }
    decoded.append(text.mid(pos));
    out = std::move(decoded);
    return result;
}

int XMLEntity::Encode(QStringView text, QString& out, QStringView setName) const
{
    const CSet* set = Find(setName);
    if (!set)
        return -1;
    qsizetype first = 0;
    while (first < text.size()) {
        const char16_t c = text[first].unicode();
        if (c < 32 || set->Encodes(c))
            break;
        ++first;
    }
    if (first == text.size()) {
        out = text.toString();
        return 0;
    }
    QString encoded; // out may be the text itself
    encoded.reserve(text.size() + 16);
    encoded.append(text.first(first));
    for (qsizetype i = first; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Tested before the control rules, so a set with entries for CR and LF writes them as
        // entities instead of losing them.
        if (set->Encodes(c))
            encoded.append(set->encode.at(c));
        else if (c == u'\r')
            continue;
        else if (c < 32)
            encoded.append(u' ');
        else
            encoded.append(QChar(c));
    }
    out = std::move(encoded);
    return 0;
}

int XMLEntity::EncodeToFile(QStringView text, CIOFile& file, QStringView setName) const
{
    const CSet* set = Find(setName);
    if (!set)
        return -1;
    qsizetype run = 0; // start of the characters not yet written that need no change
    int result = 0;
    // Writes the pending unchanged characters in one call. A failure is remembered in result, but
    // writing goes on.
    const auto flush = [&](qsizetype upTo) {
        if (upTo > run && file.PutsW(text.mid(run, upTo - run)) != 0)
            result = -1;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 32 && !set->Encodes(c))
            continue;
        // The run must go out before its start moves. For "a<b", "a" is written, then "&lt;", and
        // run becomes 2 so the last flush writes "b".
        flush(i);
        run = i + 1;
        if (set->Encodes(c)) {
            // A CR without an entry reaches neither branch; as run has already passed it, it is
            // dropped.
            if (file.PutsW(set->encode.at(c)) != 0)
                result = -1;
        } else if (c != u'\r') {
            if (file.PutChar(u' ') != u' ')
                result = -1;
        }
    }
    flush(text.size());
    return result;
}
