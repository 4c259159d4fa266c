/*
 * Turns reading state and link texts into text pieces for the index. PositionRecord keeps the
 * current position and writes it as a token into its pool; NormRef gathers reference items across
 * markers; SubjectMap and CrossrefMap collect sorted, duplicate-free texts and flatten them into a
 * buffer of their own. A TextPiece only points at its characters, so flattened pieces can be used
 * only while the map lives and until its next Flatten or Clear. ContractNumbers stands apart and
 * rewrites a caller's text in place.
 */
#include "searchengine/ConvToXML/PositionTokens.h"

#include "core/KvrIndexException.h"

#include "core/HungarianChars.h"

#include <cstring>

namespace ConvToXML2 {
namespace {

// Pieces point straight at these arrays, which live as long as the program, so they need no room
// in a pool. The separator's five characters must agree with the length given in Separator.
const char16_t kPositionSeparator[] = u" QWE ";
const char16_t kPositionHash[] = u"#";
constexpr int kContractNumbersLine = 106;

bool PositionIsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool PositionIsGroupSeparator(char16_t c)
{
    return c == u'.' || c == u' ' || c == u'\'';
}

bool PositionAnchorChar(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || PositionIsDigit(c) || c == u'_' || c == u'-'
        || c == u'.';
}

// Decimal number at the start of the text; 0 when there is none.
int PositionLeadingNumber(QStringView text)
{
    // Reading stops at the first character that is not a digit: "-12,x" gives -12. The value is
    // capped at the largest int in each round, so a long run of digits cannot overflow.
    long long value = 0;
    qsizetype i = 0;
    const bool negative = !text.isEmpty() && text[0] == u'-';
    if (negative)
        ++i;
    for (; i < text.size() && PositionIsDigit(text[i].unicode()); ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        if (value > 0x7FFFFFFF)
            value = 0x7FFFFFFF;
    }
    return static_cast<int>(negative ? -value : value);
}

// The text of a map entry put into the flat buffer, upper-cased, with its "#" piece.
void PositionAppendUpper(std::vector<char16_t>& buffer, TextList& list, const QString& text)
{
    // The piece keeps a pointer into the buffer, so the caller must have reserved room for all
    // texts beforehand; a reallocation would leave earlier pieces dangling. The "#" is a piece of
    // its own and takes no room here.
    const std::size_t start = buffer.size();
    for (const QChar c : text)
        buffer.push_back(static_cast<char16_t>(ToUpperHu(c.unicode())));
    list.Add(TextPiece{buffer.data() + start, -static_cast<std::int32_t>(text.size())});
    if (!text.endsWith(u'#'))
        list.Add(TextPiece{kPositionHash, 1});
}

} // namespace

PositionRecord::PositionRecord()
{
    m_pool.Reset();
}

// Section, kind and number form a chain: a number exists only with a kind, and a kind only with a
// section. Each setter therefore empties what stands below it. Level and sequence are independent
// of the chain and stay.
void PositionRecord::SetSection(QStringView text)
{
    m_current.section = text.toString();
    m_current.kind.clear();
    m_current.number.clear();
}

void PositionRecord::SetKind(QStringView text)
{
    if (!m_current.section.isEmpty() && !text.isEmpty())
        m_current.kind = text.toString();
    else
        m_current.kind.clear();
    m_current.number.clear();
}

void PositionRecord::SetNumber(int n)
{
    if (!m_current.section.isEmpty() && !m_current.kind.isEmpty())
        m_current.number = QString::number(n);
}

void PositionRecord::SetLevel(int n)
{
    m_current.levelText = QString::number(n);
}

void PositionRecord::ClearLevel()
{
    m_current.levelText.clear();
}

// The text is refreshed from the counter whether the flag is set or not. The counter starts at -1,
// so the first NextSequence gives 0.
void PositionRecord::SetSequenceFlag(bool flag)
{
    m_current.sequenceFlag = flag;
    m_current.sequenceText = QString::number(m_sequence);
}

void PositionRecord::NextSequence()
{
    ++m_sequence;
    m_current.sequenceText = QString::number(m_sequence);
}

// Saves a copy of the entry only. The sequence counter is not part of it, so Pop brings back the
// old sequence text while counting goes on from the latest number.
void PositionRecord::Push()
{
    m_stack.push_back(m_current);
}

void PositionRecord::Pop()
{
    if (m_stack.empty())
        return;
    m_current = std::move(m_stack.back());
    m_stack.pop_back();
}

TextPiece PositionRecord::Separator()
{
    return TextPiece{kPositionSeparator, -5};
}

TextPiece PositionRecord::PositionToken()
{
    const PositionEntry& e = m_current;
    if (!m_bSolrMode || e.section.isEmpty())
        return Separator();
    // The 8 covers " QWE_", two underscores and the closing space; the 3 below is "_f_" and the 2
    // is "_L". Section "A", kind "b", number "3", sequence "0" and level "2" need 11 + 4 + 3 = 18,
    // the exact length of " QWE_A_b_3_f_0_L2 ". Without kind or number the sum is a little too
    // large, so the piece takes its length from used.
    qsizetype size = e.section.size() + (e.kind.size() + e.number.size() + 8);
    if (e.sequenceFlag)
        size += e.sequenceText.size() + 3;
    if (!e.levelText.isEmpty())
        size += e.levelText.size() + 2;
    char16_t* buffer = m_pool.Allocate(size);
    if (!buffer)
        return TextPiece{kPositionSeparator, 0};
    qsizetype used = 0;
    bool fits = true;
    // Once a part does not fit, the later ones are refused too, so a token with a gap in it is
    // never returned.
    auto put = [&](QStringView part) {
        if (!fits || used + part.size() > size) {
            fits = false;
            return;
        }
        std::memcpy(buffer + used, part.utf16(), std::size_t(part.size()) * sizeof(char16_t));
        used += part.size();
    };
    put(u" QWE_");
    put(e.section);
    if (!e.kind.isEmpty()) {
        put(u"_");
        put(e.kind);
        if (!e.number.isEmpty()) {
            put(u"_");
            put(e.number);
        }
    }
    if (e.sequenceFlag) {
        put(u"_f");
        if (!e.sequenceText.isEmpty()) {
            put(u"_");
            put(e.sequenceText);
        }
    }
    if (!e.levelText.isEmpty()) {
        put(u"_L");
        put(e.levelText);
    }
    put(u" ");
    if (!fits)
        return TextPiece{buffer, 0};
    return TextPiece{buffer, -static_cast<std::int32_t>(used)};
}

TextPiece PositionRecord::CounterToken(QStringView middle, int& counter)
{
    // The number is taken before the counter is raised, so the first K token is " QWE_K0 " with
    // length -8. The counter rises even when the pool then has no room.
    const QString text = QStringLiteral(" QWE") + middle.toString() + QString::number(counter) + u' ';
    ++counter;
    char16_t* buffer = m_pool.Allocate(text.size());
    if (!buffer)
        return TextPiece{kPositionSeparator, 0};
    std::memcpy(buffer, text.utf16(), std::size_t(text.size()) * sizeof(char16_t));
    return TextPiece{buffer, -static_cast<std::int32_t>(text.size())};
}

TextPiece PositionRecord::KToken()
{
    return CounterToken(u"_K", m_kCounter);
}

TextPiece PositionRecord::RangeToken()
{
    return CounterToken(u"_0_999_", m_rangeCounter);
}

void PositionRecord::Reset()
{
    m_pool.Reset();
    m_current.section.clear();
    m_current.kind.clear();
    m_current.number.clear();
    m_current.levelText.clear();
    m_stack.clear();
    m_kCounter = 0;
    m_rangeCounter = 0;
    m_sequence = -1;
}

void NormRef::SetLetters(QStringView replacing, QStringView accumulating, QStringView resetting)
{
    m_replacing = replacing.toString();
    m_accumulating = accumulating.toString();
    m_resetting = resetting.toString();
}

// Collected items survive between calls, so accumulation goes on over several markers until a
// resetting letter or a clear. With "a" replacing and "b" accumulating, "a(1)b(2)b(3)" gives
// "b(2)b(3)", and a later "b(4)" extends it to "b(2)b(3)b(4)".
void NormRef::ReadItems(QStringView text, QStringView section)
{
    qsizetype i = 0;
    while (i + 1 < text.size()) {
        const QChar letter = text[i];
        if (letter == u'~' || text[i + 1] != u'(')
            break;
        const qsizetype close = text.indexOf(u')', i + 2);
        const qsizetype tilde = text.indexOf(u'~', i + 2);
        if (close < 0 || (tilde >= 0 && tilde < close))
            break; // an item without its ")" is not used
        const QStringView value = text.mid(i + 2, close - i - 2);
        const QString item = QString(letter) + u'(' + value.toString() + u')';
        // The order of the tests decides for a letter found in more than one set: resetting first,
        // then replacing, then accumulating. A letter in none of them is passed over and reading
        // goes on.
        if (m_resetting.contains(letter)) {
            m_collected.clear();
            m_result.clear();
        } else if (m_replacing.contains(letter)) {
            m_collected = item;
        } else if (m_accumulating.contains(letter)) {
            // A run holds items of one letter only; the first character of the collected text
            // tells which, and another letter starts a new run.
            if (!m_collected.isEmpty() && m_collected[0] != letter)
                m_collected.clear();
            m_collected += item;
        }
        i = close + 1;
    }
    if (!m_collected.isEmpty())
        m_result = m_collected;
    m_lText = QStringLiteral("L(") + section.toString() + u')';
}

void NormRef::ClearResult()
{
    m_collected.clear();
    m_result.clear();
    m_lText.clear();
}

void NormRef::Clear()
{
    ClearResult();
    m_replacing.clear();
    m_accumulating.clear();
    m_resetting.clear();
}

void SubjectMap::Add(const QString& key, const QString& value)
{
    m_map[key].insert(value);
}

int SubjectMap::Flatten(TextList& list)
{
    // Counts each key with its closing NUL and each value with its leading "#". Key "ab" with
    // values "x" and "yz" needs 3 + 2 + 3 = 8 slots for "ab#x#yz" and the NUL, and the piece gets
    // length 7.
    std::size_t total = 0;
    for (const auto& [key, values] : m_map) {
        total += std::size_t(key.size()) + 1;
        for (const QString& v : values)
            total += std::size_t(v.size()) + 1;
    }
    try {
        m_buffer.clear();
        m_buffer.reserve(total); // one buffer: the pieces point into it and it never moves
        for (const auto& [key, values] : m_map) {
            const std::size_t start = m_buffer.size();
            m_buffer.insert(m_buffer.end(), key.utf16(), key.utf16() + key.size());
            for (const QString& v : values) {
                m_buffer.push_back(u'#');
                m_buffer.insert(m_buffer.end(), v.utf16(), v.utf16() + v.size());
            }
            const auto length = static_cast<std::int32_t>(m_buffer.size() - start);
            m_buffer.push_back(0);
            list.Add(TextPiece{m_buffer.data() + start, length});
        }
    } catch (const std::exception&) {
        // Pieces added before the failure are not taken out of the list again.
        return -1;
    }
    return 0;
}

void SubjectMap::Clear()
{
    m_map.clear();
    m_buffer.clear();
}

// The lookup is borrowed, not owned, and must outlive the AddLink calls that use it. Clear keeps
// these settings.
void CrossrefMap::Configure(int context, ICrossrefLookup* lookup, int database)
{
    m_context = context;
    m_lookup = lookup;
    m_database = database;
}

int CrossrefMap::AddLink(QStringView link)
{
    if (link.endsWith(u'#'))
        link.chop(1);
    // Positions of the commas.
    std::vector<qsizetype> commas;
    for (qsizetype i = 0; i < link.size(); ++i) {
        if (link[i] == u',')
            commas.push_back(i);
    }
    int kind = 1;
    qsizetype targetStart = 0, targetEnd = 0, anchorStart = 0;
    const QChar first = link.isEmpty() ? QChar() : link[0];
    if (first == u'?' || first == u'!') {
        // A marked link has its kind behind the mark, its target between the first two commas and
        // its anchor behind the ninth ("?") or fourth ("!") comma. "!2,doc,x,y,a.html#" gives kind
        // 2, target "doc" and anchor "a.html". An unmarked link is kind 1, with the target first
        // and the anchor behind the third comma.
        const std::size_t needed = first == u'?' ? 9 : 4;
        if (commas.size() < needed)
            return -1;
        kind = PositionLeadingNumber(link.mid(1));
        targetStart = commas[0] + 1;
        targetEnd = commas.size() > 1 ? commas[1] : link.size();
        anchorStart = commas[needed - 1] + 1;
    } else {
        if (commas.size() < 3)
            return -1;
        targetStart = 0;
        targetEnd = commas[0];
        anchorStart = commas[2] + 1;
    }
    const QStringView target = link.mid(targetStart, targetEnd - targetStart);
    if (!target.isEmpty())
        m_targets[kind].insert(target.toString());
    const QStringView anchor = link.mid(anchorStart);
    bool keep = !anchor.isEmpty();
    for (const QChar c : anchor) {
        if (!PositionAnchorChar(c.unicode())) {
            keep = false;
            break;
        }
    }
    // Without a lookup the character test alone decides. With one, the anchor needs a known
    // extension behind its last dot. A refused anchor is no error, and the target stays stored.
    if (keep && m_lookup) {
        const qsizetype dot = anchor.lastIndexOf(u'.');
        keep = dot >= 0
            && m_lookup->IsKnownExtension(m_context, m_database, anchor.mid(dot + 1).toLatin1().toStdString());
    }
    if (keep)
        m_anchors[kind].insert(anchor.toString());
    return 0;
}

int CrossrefMap::ScanRange(const char16_t* first, const char16_t* last)
{
    if (!first || !last)
        return 0;
    const char16_t* start = first;
    // The end is inclusive, and text behind the last "#" is ignored. An empty link, as between two
    // adjacent "#", lacks its commas and ends the scan with -1; links already added stay.
    for (const char16_t* p = first; p <= last && *p != 0; ++p) {
        if (*p == u'#') {
            if (AddLink(QStringView(start, p - start + 1)) < 0)
                return -1;
            start = p + 1;
        }
    }
    return 0;
}

int CrossrefMap::Flatten(TextList& list)
{
    // Upper-casing puts one character in the buffer for each one read, so the plain sum of the
    // sizes is enough to keep the buffer from moving.
    std::size_t total = 0;
    for (const auto* map : {&m_targets, &m_anchors}) {
        for (const auto& [kind, texts] : *map) {
            for (const QString& t : texts)
                total += std::size_t(t.size());
        }
    }
    try {
        m_buffer.clear();
        m_buffer.reserve(total);
        for (const auto* map : {&m_targets, &m_anchors}) {
            for (const auto& [kind, texts] : *map) {
                for (const QString& t : texts)
                    PositionAppendUpper(m_buffer, list, t);
            }
        }
    } catch (const std::exception&) {
        return -1;
    }
    return 0;
}

void CrossrefMap::Clear()
{
    m_targets.clear();
    m_anchors.clear();
    m_buffer.clear();
}

void ContractNumbers(char16_t* text, int length)
{
    if (!text)
        throw KvrIndexException("..\\..\\IndexReader\\kestrinanalyzer", kContractNumbersLine);
    // The write index never passes the read index, so characters still to be read are not
    // overwritten.
    int out = 0;
    int i = 0;
    while (i < length) {
        const char16_t c = text[i];
        if (!PositionIsDigit(c)) {
            text[out++] = c == 0x0096 ? u'-' : c;
            ++i;
            continue;
        }
        // A grouped number: 1-3 digits, then groups of a separator and exactly three digits.
        int j = i;
        while (j < length && j - i < 3 && PositionIsDigit(text[j]))
            ++j;
        int groups = 0;
        int end = j;
        if (j - i >= 1 && !(j < length && PositionIsDigit(text[j]))) {
            int k = j;
            // A group needs exactly three digits, so "12.3456" is left alone. Separators may
            // differ within one number.
            while (k + 3 < length && PositionIsGroupSeparator(text[k]) && PositionIsDigit(text[k + 1])
                   && PositionIsDigit(text[k + 2]) && PositionIsDigit(text[k + 3])
                   && !(k + 4 < length && PositionIsDigit(text[k + 4]))) {
                ++groups;
                k += 4;
            }
            end = k;
        }
        // A letter or digit directly behind the groups means this is no plain number: "1 000a"
        // stays as it is, while "12 000 m" becomes "12000 m".
        if (groups > 0 && !(end < length && IsAlnumHu(text[end]))) {
            for (int k = i; k < end; ++k) {
                if (PositionIsDigit(text[k]))
                    text[out++] = text[k];
            }
            i = end;
        } else {
            text[out++] = c;
            ++i;
        }
    }
    // The length stays the same for the caller: "1 000 000" becomes "1000000" and two spaces.
    for (; out < length; ++out)
        text[out] = u' ';
}

} // namespace ConvToXML2
