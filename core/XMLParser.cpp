// The parser of XMLTree: whole documents, files and content fragments.
//
// One pass over the text with an explicit stack of open elements, so neither the nesting depth
// nor the size of the document reaches the call stack and every character is looked at a
// bounded number of times. Names are interned: all elements of one name share one string.

#include "core/XMLTree.h"

#include "core/CIOTextFile.h"
#include "core/XMLEntity.h"
#include "platform/CodePages.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string_view>
#include <unordered_map>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Space, no-break space, CR, LF or tab; the four below 0x21 are told by one bit test.
bool IsTagBlank(char16_t c)
{
    return c <= 0x20 ? ((0x100002600ull >> c) & 1) != 0 : c == 0xA0;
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

#ifdef __SSE2__
// A mask of 16 bits per 8 UTF-16 units: two set bits for each unit equal to one of the three.
int XmlUnitsMask(const char16_t* at, __m128i a, __m128i b, __m128i c)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    return _mm_movemask_epi8(
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, a), _mm_cmpeq_epi16(v, b)), _mm_cmpeq_epi16(v, c)));
}
#endif

// The first position at or after from (before end) of one of the three units; end when none.
qsizetype XmlFindOneOf(const char16_t* data, qsizetype from, qsizetype end, char16_t a, char16_t b, char16_t c)
{
    qsizetype p = from;
#ifdef __SSE2__
    const __m128i va = _mm_set1_epi16(short(a));
    const __m128i vb = _mm_set1_epi16(short(b));
    const __m128i vc = _mm_set1_epi16(short(c));
    for (; p + 8 <= end; p += 8)
        if (const int mask = XmlUnitsMask(data + p, va, vb, vc))
            return p + __builtin_ctz(unsigned(mask)) / 2;
#endif
    for (; p < end; ++p)
        if (data[p] == a || data[p] == b || data[p] == c)
            return p;
    return end;
}

// HasLineBreak eight units at a time (the fast paths' form).
bool HasLineBreakFast(QStringView text)
{
    const auto* data = reinterpret_cast<const char16_t*>(text.utf16());
    return XmlFindOneOf(data, 0, text.size(), u'\r', u'\n', u'\n') < text.size();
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
    QChar last; // the last character outside quotes that is not a blank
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
        if (quote.isNull() && (ch == u'"' || ch == u'\'') && last == u'=')
            quote = ch; // a value's quote, as FindTagEnd takes it
        else if (!quote.isNull() && ch == quote)
            quote = last = QChar();
        else if (quote.isNull() && !IsTagBlank(ch.unicode()))
            last = ch;
        out.append(ch);
    }
    return out;
}

// Off: the parser takes its general paths only (tests and the fuzz target compare the two).
std::atomic<bool> g_xmlFastParsing{true};

struct CViewHash
{
    std::size_t operator()(std::u16string_view v) const noexcept { return std::hash<std::u16string_view>()(v); }
};

// Supplies a document piece by piece: appends up to n more characters to out; false once the
// input has ended (nothing more will come). A source that knows the characters it appended hold
// no zero sets noZero (it starts false), which spares the parser a look for one.
using CTextSource = std::function<bool(QString& out, qsizetype n, bool& noZero)>;

// Characters decoded per read of a file; a construct longer than what is held makes the next
// read at least as long as the held text, so re-scanning it stays linear overall.
constexpr qsizetype kPieceSize = 8 * 1024;

// Equality of two texts without a call into Qt (short texts and names: the call costs more than
// the comparison).
inline __attribute__((always_inline)) bool XmlSameText(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    const std::size_t bytes = std::size_t(a.size()) * sizeof(char16_t);
    const auto* p = reinterpret_cast<const unsigned char*>(a.utf16());
    const auto* q = reinterpret_cast<const unsigned char*>(b.utf16());
    if (bytes > 64)
        return std::memcmp(p, q, bytes) == 0;
    // Eight bytes at a time, the last eight overlapping; shorter texts in four and two.
    const auto load = [](const unsigned char* at, auto word) {
        std::memcpy(&word, at, sizeof word);
        return word;
    };
    if (bytes >= 8) {
        for (std::size_t i = 0; i + 8 < bytes; i += 8)
            if (load(p + i, std::uint64_t()) != load(q + i, std::uint64_t()))
                return false;
        return load(p + bytes - 8, std::uint64_t()) == load(q + bytes - 8, std::uint64_t());
    }
    if (bytes >= 4)
        return load(p, std::uint32_t()) == load(q, std::uint32_t()) &&
               load(p + bytes - 4, std::uint32_t()) == load(q + bytes - 4, std::uint32_t());
    return bytes == 0 || load(p, std::uint16_t()) == load(q, std::uint16_t());
}

// A hash of a short text for the table of repeats, inline (the call into Qt cost more than the
// hashing): eight bytes at a time, the last eight overlapping. Each word is multiplied on its
// own, by a factor that depends on its place, and the products are summed, so the multiplications
// run side by side instead of one waiting for the other.
std::size_t XmlTextHash(QStringView text)
{
    const std::size_t bytes = std::size_t(text.size()) * sizeof(char16_t);
    const auto* p = reinterpret_cast<const unsigned char*>(text.utf16());
    const auto word = [&](std::size_t at, std::size_t size) {
        std::uint64_t w = 0;
        std::memcpy(&w, p + at, size);
        return w;
    };
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ bytes;
    const auto mix = [&h](std::uint64_t w) { h = (h ^ w) * 0xFF51AFD7ED558CCDull; };
    if (bytes >= 8) {
        std::uint64_t sum = 0;
        std::uint64_t factor = 0xFF51AFD7ED558CCDull;
        for (std::size_t i = 0; i + 8 < bytes; i += 8) {
            sum += word(i, 8) * factor;
            factor += 0x9E3779B97F4A7C16ull;
        }
        sum += word(bytes - 8, 8) * factor;
        mix(sum);
    } else if (bytes >= 4) {
        mix(word(0, 4) | word(bytes - 4, 4) << 32);
    } else if (bytes > 0) {
        mix(word(0, 2));
    }
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    return std::size_t(h ^ (h >> 29));
}

// The first position at or after from (before end) whose unit is (Blank: true) or is not (false)
// a tag blank; end when none. Eight units at a time; inline, as the runs it looks at (a name, the
// blanks between two tags) are short.
template <bool Blank>
inline __attribute__((always_inline)) qsizetype XmlFindBlankOrNot(const char16_t* data, qsizetype from, qsizetype end)
{
    qsizetype p = from;
#ifdef __SSE2__
    const __m128i space = _mm_set1_epi16(' ');
    const __m128i nbsp = _mm_set1_epi16(short(0xA0));
    const __m128i cr = _mm_set1_epi16('\r');
    const __m128i lf = _mm_set1_epi16('\n');
    const __m128i tab = _mm_set1_epi16('\t');
    for (; p + 8 <= end; p += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + p));
        const __m128i hits = _mm_or_si128(
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, space), _mm_cmpeq_epi16(v, nbsp)), _mm_cmpeq_epi16(v, cr)),
            _mm_or_si128(_mm_cmpeq_epi16(v, lf), _mm_cmpeq_epi16(v, tab)));
        unsigned mask = unsigned(_mm_movemask_epi8(hits));
        if (!Blank)
            mask = ~mask & 0xFFFFu;
        if (mask)
            return p + __builtin_ctz(mask) / 2;
    }
#endif
    for (; p < end; ++p)
        if (IsTagBlank(data[p]) == Blank)
            return p;
    return end;
}

// Bytes of a UTF-8 file read at a time by the direct decoder (at least as many as asked for).
constexpr qsizetype kXmlUtf8PieceBytes = 12 * 1024;

// Appends the UTF-16 units of UTF-8 bytes to out exactly as the text file's reader decodes them
// (CIOFile::ReadUtf8Value): the lead byte alone sets the length (below 0x80 one byte, below 0xE0
// two, then three to six), every following byte gives its low six bits unchecked, a lead of 0xFE
// or 0xFF gives 0, a value in U+10000..U+10FFFF becomes a surrogate pair and any other its low
// 16 bits. Runs of ASCII are widened 16 bytes at a time. Returns the bytes used: a sequence cut
// off by the end of the bytes is left for the next call, or (last) dropped as the reader drops it.
// zero is set when a unit 0 was appended.
qsizetype AppendXmlUtf8(const unsigned char* bytes, qsizetype n, bool last, QString& out, bool& zeroOut)
{
    unsigned zeroBits = 0; // nonzero once a zero unit was appended (kept local: no store per unit)
    const qsizetype start = out.size();
    // The buffer is kept for the whole parse: a little room beyond the piece, so that the varying
    // rest of a construct held before it does not make it grow again at almost every piece.
    if (out.capacity() < start + n)
        out.reserve(start + n + 1024);
    out.resize(start + n); // never more units than bytes
    char16_t* const begin = reinterpret_cast<char16_t*>(out.data()) + start;
    char16_t* dst = begin;
    qsizetype i = 0;
    while (i < n) {
#ifdef __SSE2__
        const __m128i zero8 = _mm_setzero_si128();
        while (i + 16 <= n) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
            const int high = _mm_movemask_epi8(v);
            const int nul = _mm_movemask_epi8(_mm_cmpeq_epi8(v, zero8));
            // All 16 are stored even when a high byte stops the run: the units written so far
            // never outnumber the bytes used, so there is room, and the rest is overwritten.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_unpacklo_epi8(v, zero8));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 8), _mm_unpackhi_epi8(v, zero8));
            if (high == 0) {
                zeroBits |= unsigned(nul);
                i += 16;
                dst += 16;
                continue;
            }
            const int ascii = __builtin_ctz(unsigned(high));
            zeroBits |= unsigned(nul) & ((1u << ascii) - 1);
            i += ascii;
            dst += ascii;
            break;
        }
        if (i >= n)
            break;
#endif
        const unsigned lead = bytes[i];
        if (lead < 0x80) {
            zeroBits |= lead == 0;
            *dst++ = char16_t(lead);
            ++i;
            continue;
        }
        if (lead < 0xE0 && i + 1 < n) {
            // Two bytes (the accented letters): the general steps below, shortened.
            const unsigned value = ((lead & 0x1F) << 6) | (bytes[i + 1] & 0x3F);
            zeroBits |= value == 0;
            *dst++ = char16_t(value);
            i += 2;
            continue;
        }
        const int length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : lead < 0xFC ? 5 : 6;
        if (i + length > n) {
            if (last)
                i = n;
            break;
        }
        static constexpr unsigned kLeadBits[7] = {0, 0, 0x1F, 0x0F, 0x07, 0x03, 0x01};
        std::uint32_t value = lead & kLeadBits[length];
        for (int k = 1; k < length; ++k)
            value = (value << 6) | (bytes[i + k] & 0x3F);
        if (lead >= 0xFE)
            value = 0;
        if (value >= 0x10000 && value <= 0x10FFFF) {
            *dst++ = QChar::highSurrogate(value);
            *dst++ = QChar::lowSurrogate(value);
        } else {
            zeroBits |= (value & 0xFFFF) == 0;
            *dst++ = char16_t(value & 0xFFFF);
        }
        i += length;
    }
    out.resize(start + (dst - begin));
    if (zeroBits)
        zeroOut = true;
    return i;
}

// A string with references to its shared data taken in batches (the fast paths): each copy
// handed out adopts one reference added before, so that a name or text repeated throughout a
// document costs one atomic increment per batch instead of one per copy. The reference count is
// the holders plus the spare ones; the spare ones go back (Release) before the string changes
// and when the parse ends, so that the counts are exact again before anything else sees the
// strings.
struct CXmlReservedText
{
    static constexpr int kBatch = 4096;
    QString text;
    int spare = 0;

    QString Copy()
    {
        QArrayDataPointer<char16_t>& data = text.data_ptr();
        if (!data.d_ptr())
            return text;
        if (spare == 0) {
            data.d_ptr()->ref_.fetchAndAddRelaxed(kBatch);
            spare = kBatch;
        }
        --spare;
        return QString(QArrayDataPointer<char16_t>(data.d_ptr(), data.data(), data.size));
    }
    void Release()
    {
        if (spare > 0)
            text.data_ptr().d_ptr()->ref_.fetchAndAddOrdered(-spare); // never the last: text holds one
        spare = 0;
    }
    void Set(QString value)
    {
        Release();
        text = std::move(value);
    }
    ~CXmlReservedText() { Release(); }
    CXmlReservedText() = default;
    CXmlReservedText(const CXmlReservedText&) = delete;
    CXmlReservedText& operator=(const CXmlReservedText&) = delete;
};

// The texts and attribute texts of one parse packed into shared blocks instead of an allocation
// each (the fast paths' way): every string made here points into the current block and holds a
// reference to it, so a block is freed with the last string in it. A string whose block is still
// referenced by others is copied before any change (Qt's implicit sharing); the last holder may
// reuse the room around it, which nothing else uses any more. Each text is followed by a zero
// unit, as Qt keeps its strings. Long texts get an allocation of their own, so that one kept
// string never holds much more than itself.
class CXmlTextBlocks
{
public:
    static constexpr qsizetype kBlockUnits = 2048;
    static constexpr qsizetype kMaxPacked = 128;

    QString Make(QStringView text)
    {
        const qsizetype n = text.size();
        if (n == 0)
            return QString();
        if (n > kMaxPacked)
            return text.toString();
        if (!m_block.d_ptr() || m_used + n + 1 > kBlockUnits) {
            auto allocated = QTypedArrayData<char16_t>::allocate(kBlockUnits);
            if (!allocated.first)
                throw std::bad_alloc();
            ReleaseSpare();
            m_block = QArrayDataPointer<char16_t>(allocated.first, allocated.second, 0);
            m_used = 0;
            // Every text takes at least two units, so a block never holds more strings than this:
            // their references are added at once, and what is left over goes back with the block.
            m_spare = int(kBlockUnits / 2);
            m_block.d_ptr()->ref_.fetchAndAddRelaxed(m_spare);
        }
        char16_t* at = m_block.data() + m_used;
        std::memcpy(at, text.utf16(), std::size_t(n) * sizeof(char16_t));
        at[n] = 0;
        m_used += n + 1;
        if (m_spare > 0)
            --m_spare;
        else
            m_block.d_ptr()->ref();
        return QString(QArrayDataPointer<char16_t>(m_block.d_ptr(), at, n));
    }
    CXmlTextBlocks() = default;
    CXmlTextBlocks(const CXmlTextBlocks&) = delete;
    CXmlTextBlocks& operator=(const CXmlTextBlocks&) = delete;
    ~CXmlTextBlocks() { ReleaseSpare(); }

private:
    void ReleaseSpare()
    {
        if (m_spare > 0)
            m_block.d_ptr()->ref_.fetchAndAddOrdered(-m_spare); // never the last: m_block holds one
        m_spare = 0;
    }
    QArrayDataPointer<char16_t> m_block; // holds one reference while the parse runs
    qsizetype m_used = 0;
    int m_spare = 0; // references added to the block and not yet taken by a string
};

// Short attribute texts and texts repeat throughout a document (flags, codes, dates, the same
// attribute set on every field). The recently seen ones are kept in a small direct-mapped table
// and a repeat shares the stored string (Qt's implicit sharing: a later change of one node
// detaches it), so that it costs no memory of its own. Bounded: a fixed number of slots, each
// replaced by the newest text that falls into it.
class CShortTexts
{
public:
    static constexpr qsizetype kMaxLength = 32;

    // The shared copy of a short text; longer texts are copied.
    QString Get(QStringView text)
    {
        if (text.size() > kMaxLength)
            return text.toString();
        CXmlReservedText& slot = Slot(text);
        if (slot.text != text)
            slot.Set(text.toString());
        return slot.text;
    }
    // The same with a new text packed into the blocks, the reference taken from a batch (the
    // fast paths).
    QString Get(QStringView text, CXmlTextBlocks& blocks)
    {
        if (text.size() > kMaxLength)
            return blocks.Make(text);
        CXmlReservedText& slot = Slot(text);
        if (!XmlSameText(slot.text, text))
            slot.Set(blocks.Make(text));
        return slot.Copy();
    }
    // The same, looking first at the slot a hint names (the slot of the last text taken in the same
    // place: the attributes of one element name, the texts inside it), which spares the hash of a
    // repeat; the hint then names this text's slot. A slot holding the text is the slot its hash
    // gives (a slot only ever holds texts of its hash), so the result is the same.
    QString Get(QStringView text, CXmlTextBlocks& blocks, CXmlReservedText*& hint)
    {
        if (text.size() > kMaxLength)
            return blocks.Make(text);
        if (hint && XmlSameText(hint->text, text))
            return hint->Copy();
        CXmlReservedText& slot = Slot(text);
        hint = &slot;
        if (!XmlSameText(slot.text, text))
            slot.Set(blocks.Make(text));
        return slot.Copy();
    }
    // The same for a text already made: shares a stored equal one, or stores it.
    void Share(QString& text)
    {
        if (text.size() > kMaxLength)
            return;
        CXmlReservedText& slot = Slot(text);
        if (slot.text == text)
            text = slot.text;
        else
            slot.Set(text);
    }

private:
    static constexpr std::size_t kSlots = 256;
    CXmlReservedText& Slot(QStringView text)
    {
        if (!m_slots)
            m_slots = std::make_unique<CXmlReservedText[]>(kSlots);
        return m_slots[XmlTextHash(text) & (kSlots - 1)];
    }
    std::unique_ptr<CXmlReservedText[]> m_slots;
};

// Gives the children collected for one parent their array at its final size: when a packer is
// given, a single child held in place of an array or an array of exactly the count packed into
// a shared block; otherwise an array of its own with the one free slot the list keeps. A list that already holds children gets them appended. Each
// pointer taken is nulled in nodes.
void AttachChildren(XMLNode* parent, XMLNode** nodes, std::size_t n, XMLArrayPacker* packer)
{
    if (n == 0)
        return;
    XMLNodeList& list = parent->children;
    if (!list.Items() && n == 1 && packer) {
        nodes[0]->parent = parent;
        list.AdoptSingle(nodes[0]);
        nodes[0] = nullptr;
        return;
    }
    if (!list.Items() && n < std::size_t(INT_MAX)) {
        XMLNodeList::CArray* array = packer ? packer->Make(std::int32_t(n)) : nullptr;
        if (!array) {
            array = static_cast<XMLNodeList::CArray*>(
                std::malloc(XMLNodeList::kHeaderBytes + (n + 1) * sizeof(XMLNode*)));
            if (!array)
                throw std::bad_alloc();
            array->capacity = std::int32_t(n + 1);
            array->items[n] = nullptr;
        }
        array->count = std::int32_t(n);
        for (std::size_t i = 0; i < n; ++i) {
            array->items[i] = nodes[i];
            array->items[i]->parent = parent;
            nodes[i] = nullptr;
        }
        list.Adopt(array);
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        parent->AppendChild(nodes[i]);
        nodes[i] = nullptr;
    }
}

// The escaped form of CDATA content, as the non-translating tree holds text.
QString EscapeXmlCData(const QString& text)
{
    if (!text.contains(u'&') && !text.contains(u'<') && !text.contains(u'>'))
        return text;
    QString out;
    out.reserve(text.size() + 16);
    for (QChar ch : text) {
        if (ch == u'&')
            out.append(u"&amp;");
        else if (ch == u'<')
            out.append(u"&lt;");
        else if (ch == u'>')
            out.append(u"&gt;");
        else
            out.append(ch);
    }
    return out;
}

// Where the declaration starting at from (after "<!"; DOCTYPE with its internal subset) ends:
// just after the '>' that balances every '<' inside it, where a '<' or '>' inside a comment, a
// processing instruction or a quoted literal does not count. -1 when it does not end in the
// text.
qsizetype XmlDeclarationEnd(QStringView text, qsizetype from)
{
    int depth = 0;
    const qsizetype size = text.size();
    for (qsizetype p = from; p < size; ++p) {
        const QChar c = text[p];
        if (c == u'"' || c == u'\'') {
            const qsizetype close = text.indexOf(c, p + 1);
            if (close < 0)
                return -1;
            p = close;
        } else if (c == u'<') {
            if (text.mid(p).startsWith(u"<!--")) {
                const qsizetype close = text.indexOf(u"-->", p + 4);
                if (close < 0)
                    return -1;
                p = close + 2;
            } else if (text.mid(p).startsWith(u"<?")) {
                const qsizetype close = text.indexOf(u"?>", p + 2);
                if (close < 0)
                    return -1;
                p = close + 1;
            } else {
                ++depth;
            }
        } else if (c == u'>' && depth-- == 0) {
            return p + 1;
        }
    }
    return -1;
}

// What the XML declaration at the start of a file without a byte-order mark says about its
// encoding (the values are text-file encodings, but for ISO-8859-2).
enum class CXmlDeclaredEncoding {
    Ansi = TextEncodingAnsi,
    Utf8 = TextEncodingUtf8,
    Utf16 = TextEncodingUtf16LE,
    Iso88592 = -2,
    Latin1 = -3,
};

// Reads the encoding name of the declaration in the first bytes of a file: UTF-8, ISO-8859-2,
// Windows-1250 and ISO-8859-1 (US-ASCII read as its subset), any letter case and the usual
// aliases; UTF-16LE text without a mark is told by its first two characters. Windows-1250 when
// nothing (or nothing known) is named.
CXmlDeclaredEncoding DeclaredXmlEncoding(QByteArrayView head)
{
    if (head.size() >= 4 && head[0] == '<' && head[1] == 0 && head[2] == '?' && head[3] == 0)
        return CXmlDeclaredEncoding::Utf16;
    qsizetype p = 0;
    while (p < head.size() && (head[p] == ' ' || head[p] == '\t' || head[p] == '\r' || head[p] == '\n'))
        ++p;
    head = head.sliced(p);
    if (!head.startsWith("<?xml"))
        return CXmlDeclaredEncoding::Ansi;
    const qsizetype close = head.indexOf("?>");
    const QByteArray decl = head.first(close < 0 ? head.size() : close).toByteArray().toLower();
    const qsizetype at = decl.indexOf("encoding");
    if (at < 0)
        return CXmlDeclaredEncoding::Ansi;
    qsizetype q = at + 8;
    while (q < decl.size() && (decl[q] == ' ' || decl[q] == '\t' || decl[q] == '\r' || decl[q] == '\n'))
        ++q;
    if (q >= decl.size() || decl[q] != '=')
        return CXmlDeclaredEncoding::Ansi;
    ++q;
    while (q < decl.size() && (decl[q] == ' ' || decl[q] == '\t' || decl[q] == '\r' || decl[q] == '\n'))
        ++q;
    if (q >= decl.size() || (decl[q] != '"' && decl[q] != '\''))
        return CXmlDeclaredEncoding::Ansi;
    const qsizetype end = decl.indexOf(decl[q], q + 1);
    if (end < 0)
        return CXmlDeclaredEncoding::Ansi;
    const QByteArray name = decl.mid(q + 1, end - q - 1).trimmed();
    if (name == "utf-8" || name == "utf8")
        return CXmlDeclaredEncoding::Utf8;
    if (name == "iso-8859-2" || name == "iso8859-2" || name == "iso_8859-2" || name == "latin2" || name == "l2" ||
        name == "iso-latin-2" || name == "csisolatin2" || name == "iso-ir-101")
        return CXmlDeclaredEncoding::Iso88592;
    if (name == "iso-8859-1" || name == "iso8859-1" || name == "iso_8859-1" || name == "latin1" || name == "l1" ||
        name == "us-ascii" || name == "ascii")
        return CXmlDeclaredEncoding::Latin1;
    return CXmlDeclaredEncoding::Ansi; // Windows-1250, named or not
}

} // namespace

class CXMLParser
{
public:
    CXMLParser(const XMLTree& tree, QStringView prefix, bool dropWhitespace, bool keepLineBreaks)
        : m_tree(tree), m_prefix(prefix), m_drop(dropWhitespace), m_keepLineBreaks(keepLineBreaks)
    {
    }
    // Frees what was never handed out (only after an exception).
    ~CXMLParser();
    CXMLParser(const CXMLParser&) = delete;
    CXMLParser& operator=(const CXMLParser&) = delete;

    // Parses the text into target's children (content mode) or into a new root. False on a
    // malformed text; what was built stays.
    bool Run(QStringView text, XMLNode* target, XMLNode*& root);
    // The same in root mode over a document read piece by piece: only the part not parsed yet
    // is held, never the whole decoded document.
    bool Run(const CTextSource& source, XMLNode*& root);

private:
    struct CInternedName;
    struct COpen
    {
        XMLNode* node;
        std::size_t firstChild; // where its children start in m_pending
        // The fast paths: the element's interned name record (null for the target of content and
        // for a name past the table's bound).
        CInternedName* name;
    };

    bool Loop();
    template <bool Plain>
    bool LoopAs();
    qsizetype OtherConstruct(qsizetype pos, bool& ok);
    void Refill(qsizetype& pos);
    void AddNode(XMLNode* node)
    {
        if (!m_stack.empty() && m_pending.size() < m_pending.capacity())
            m_pending.push_back(node); // cannot throw: there is room
        else
            AddNodeSlow(node);
    }
    void AddNodeSlow(XMLNode* node);
    inline __attribute__((always_inline)) void Close(); // the top of the stack gets its children
    bool Finish(bool ok, XMLNode*& root);
    bool IsTagOfInterest(qsizetype at) const;
    qsizetype TextEnd(qsizetype from) const;
    qsizetype FindTagEnd(qsizetype from) const;
    // The same, looking only at '>', quotes and line breaks (eight units at a time).
    // outside: where the characters outside quotes began (from, unless the caller has looked at
    // the ones before from: none of them a quote, '>' or a line break).
    qsizetype FindTagEndFast(qsizetype from) { return FindTagEndFast(from, from); }
    qsizetype FindTagEndFast(qsizetype from, qsizetype outside);
    bool m_tagLineBreak = true; // the start tag at hand holds CR or LF (set where its end is found)
    bool HasLineBreakHere(QStringView text) const { return m_fast ? HasLineBreakFast(text) : HasLineBreak(text); }
    // A text node from raw document text (cdata: the content of a CDATA section, kept even
    // when it is only whitespace).
    bool AddText(QStringView raw, bool cdata = false);
    // A text at pos on the fast paths without a prefix, inside the root: its end, its line breaks
    // and its kind told in one pass. Where it ends; -1 when that cannot be told before more text
    // is read.
    qsizetype TextAt(qsizetype pos, bool& ok);
    bool StartTag(QStringView inside);
    // Plain: called by the loop of the fast paths without a prefix (the settings known).
    template <bool Plain = false>
    bool StartElement(QStringView fullName, QStringView attributes, bool selfClosing);
    // A start tag at pos on the fast paths without a prefix; just after it, -1 while its end is not
    // in the text.
    qsizetype StartTagAt(qsizetype pos, bool& ok);
    bool EndTag(QStringView inside);
    static constexpr qsizetype kEndTagFailed = -2;
    qsizetype EndTagAt(qsizetype pos);
    // An interned name: its string (the general paths share it among the nodes of that name)
    // and, on the fast paths, the name object its elements share, with references taken in
    // batches and not yet handed to a node (spare), so that an element costs no atomic step of
    // its own; they go back when the parse ends.
    struct CInternedName
    {
        QString text;
        XMLSharedText* shared = nullptr;
        int spare = 0;
        bool plain = false; // the name holds no quote
        // The fast paths: the short-text slots of the last attribute text of an element of this
        // name and of the last text inside one (see CShortTexts::Get).
        CXmlReservedText* attributeHint = nullptr;
        CXmlReservedText* textHint = nullptr;
    };
    static constexpr int kSharedNameBatch = 4096;
    // The interned record of a name, or m_uninterned (valid until the next call) for a name past
    // the table's bound. The cache in front of the table is looked at inline, the table on a miss.
    template <bool Fast = false>
    CInternedName& Intern(QStringView name)
    {
        CInternedName** cached = nullptr;
        if ((Fast || m_fast) && !name.isEmpty()) {
            const std::size_t h =
                std::size_t(name.size()) * 31u + name.back().unicode() * 7u + name[name.size() / 2].unicode();
            cached = &m_nameCache[h & (kNameCacheSlots - 1)];
            if (*cached && XmlSameText((*cached)->text, name))
                return **cached;
        }
        return InternInTable(name, cached);
    }
    CInternedName& InternInTable(QStringView name, CInternedName** cached);
    CInternedName m_uninterned;
    // The name holds no quote; names found so are remembered by the address of their data
    // (interned names are shared, so the few of a document are looked at once each). Every name
    // looked at belongs to a node of the tree being built, which lives until the parse ends, so
    // an address remembered is never reused by another string while the parser exists.
    bool IsPlainName(const QString& name)
    {
        const void* data = name.constData();
        const void*& slot = m_plainNames[(reinterpret_cast<std::uintptr_t>(data) >> 4) & (kPlainNameSlots - 1)];
        if (slot == data)
            return true;
        if (std::any_of(name.cbegin(), name.cend(), [](QChar c) { return c == u'"' || c == u'\''; }))
            return false;
        slot = data;
        return true;
    }
    static constexpr std::size_t kPlainNameSlots = 64;
    const void* m_plainNames[kPlainNameSlots] = {};

    const XMLTree& m_tree;
    QStringView m_prefix;
    bool m_drop;
    bool m_keepLineBreaks;
    bool m_emptyNames = !m_tree.m_emptyElementNames.isEmpty(); // the tree has empty-element names
    bool m_rootMode = false;
    QStringView m_text;             // the text at hand: the caller's, or m_buffer
    QString m_buffer;               // the unparsed rest of a document read in pieces
    const CTextSource* m_source = nullptr;
    bool m_more = false;            // the source may still give text
    XMLNode* m_root = nullptr;      // the root (root mode) or the target (content mode)
    bool m_handedOut = false;
    std::vector<COpen> m_stack;     // open elements whose end tag is still to come
    // Children of the open elements, collected until their parent's end tag so that each
    // parent's array is allocated once at its final size.
    std::vector<XMLNode*> m_pending;
    std::unordered_map<std::u16string_view, CInternedName, CViewHash> m_names; // keys view their texts
    // The fast paths in use (read once per parse).
    bool m_fast = g_xmlFastParsing.load(std::memory_order_relaxed);
    // A small direct-mapped cache in front of m_names, keyed by a cheap hash (length, last and
    // middle unit): a hit gives the interned record without hashing the whole name.
    static constexpr std::size_t kNameCacheSlots = 64;
    CInternedName* m_nameCache[kNameCacheSlots] = {};
    CShortTexts m_shortTexts;
    CXmlTextBlocks m_textBlocks;
    XMLArrayPacker m_arrays;
    // An element node of that name: on the fast paths in a slot of the batch, its name object
    // shared with every element of an interned name.
    template <bool Fast = false>
    XMLNode* MakeElement(CInternedName& name, QString&& attributes, bool isEmpty, bool selfClosing)
    {
        // The common case inline: a spare reference to the name object (an interned name: the
        // record for a name past the bound never holds one) and a slot of the batch.
        if ((Fast || m_fast) && name.spare > 0 && m_nextSlot < m_slotCount) {
            --name.spare;
            return ::new (m_slots[m_nextSlot++]) XMLNode(name.shared, std::move(attributes), isEmpty, selfClosing);
        }
        return MakeElementSlow(name, std::move(attributes), isEmpty, selfClosing);
    }
    [[gnu::noinline]] XMLNode* MakeElementSlow(CInternedName& name, QString&& attributes, bool isEmpty,
                                               bool selfClosing);
    // Node slots taken from the pool in batches (the fast paths): m_slots[m_nextSlot..m_slotCount).
    static constexpr std::size_t kSlotBatch = 32;
    void* m_slots[kSlotBatch];
    std::size_t m_nextSlot = 0;
    std::size_t m_slotCount = 0;
    // A new node holding the data: in a slot of the batch on the fast paths.
    XMLNode* MakeNode(XMLNodeData&& data)
    {
        if (!m_fast)
            return new XMLNode(std::move(data));
        if (m_nextSlot == m_slotCount)
            TakeSlots();
        return ::new (m_slots[m_nextSlot++]) XMLNode(std::move(data));
    }
    // The next batch of node slots (once per batch: kept out of the callers' common path).
    [[gnu::noinline]] void TakeSlots()
    {
        XMLNode::TakeSlots(m_slots, kSlotBatch);
        m_nextSlot = 0;
        m_slotCount = kSlotBatch;
    }
    // An element empty through the tree's empty-element names: its full name, and where its
    // start tag ended (-1: none). An end tag of that name right there closes nothing and is
    // taken with it, so that what the writers put out ("<br></br>") reads back.
    QString m_emptyName;
    bool m_startedEmpty = false;
    qsizetype m_emptyEnd = -1;
};

CXMLParser::~CXMLParser()
{
    // Slots never used go back last first, so that the pool's free list is as it was.
    std::reverse(m_slots + m_nextSlot, m_slots + m_slotCount);
    XMLNode::GiveSlots(m_slots + m_nextSlot, m_slotCount - m_nextSlot);
    for (XMLNode* node : m_pending)
        delete node; // nulled once attached
    if (m_rootMode && !m_handedOut)
        delete m_root;
    for (const auto& [key, name] : m_names)
        if (name.shared && name.shared->ref.fetchAndAddOrdered(-(name.spare + 1)) == name.spare + 1)
            delete name.shared; // the parse's own reference and the spare ones
}

XMLNode* CXMLParser::MakeElementSlow(CInternedName& name, QString&& attributes, bool isEmpty, bool selfClosing)
{
    if (!m_fast)
        return new XMLNode(XMLNodeData{name.text, std::move(attributes), true, isEmpty, selfClosing});
    const bool interned = &name != &m_uninterned;
    XMLSharedText* shared = nullptr;
    if (interned) {
        if (!name.shared)
            name.shared = new XMLSharedText{QAtomicInt(1), name.text}; // the parse's own reference
        if (name.spare == 0) {
            name.shared->ref.fetchAndAddRelaxed(kSharedNameBatch);
            name.spare = kSharedNameBatch;
        }
        --name.spare;
        shared = name.shared;
    } else {
        shared = new XMLSharedText{QAtomicInt(1), name.text};
    }
    if (m_nextSlot == m_slotCount) {
        try {
            TakeSlots();
        } catch (...) {
            if (interned)
                ++name.spare;
            else
                delete shared;
            throw;
        }
    }
    return ::new (m_slots[m_nextSlot++]) XMLNode(shared, std::move(attributes), isEmpty, selfClosing);
}

CXMLParser::CInternedName& CXMLParser::InternInTable(QStringView name, CInternedName** cached)
{
    const std::u16string_view key(reinterpret_cast<const char16_t*>(name.utf16()), std::size_t(name.size()));
    if (const auto it = m_names.find(key); it != m_names.end()) {
        if (cached)
            *cached = &it->second;
        return it->second;
    }
    if (m_names.size() > 4096) {
        // A document of endless distinct names: they are not hoarded.
        m_uninterned.text = name.toString();
        return m_uninterned;
    }
    QString stored = name.toString();
    const std::u16string_view storedKey(reinterpret_cast<const char16_t*>(stored.utf16()), std::size_t(stored.size()));
    CInternedName& made = m_names.emplace(storedKey, CInternedName{std::move(stored)}).first->second;
    made.plain = !name.contains(u'"') && !name.contains(u'\'');
    if (cached)
        *cached = &made;
    return made;
}

// Drops the parsed part of the buffer and appends the next piece; at the end of the input (or
// at a zero character, where a document ends) m_more is cleared. Either way something changes,
// so a caller that retries makes progress.
void CXMLParser::Refill(qsizetype& pos)
{
    m_emptyEnd = m_emptyEnd >= pos ? m_emptyEnd - pos : -1;
    // The rest moves to the front of the allocation (remove() would leave the room at the front,
    // and the next append would then allocate anew).
    if (pos > 0) {
        const qsizetype rest = m_buffer.size() - pos;
        char16_t* data = reinterpret_cast<char16_t*>(m_buffer.data());
        std::memmove(data, data + pos, std::size_t(rest) * sizeof(char16_t));
        m_buffer.resize(rest);
    }
    pos = 0;
    const qsizetype held = m_buffer.size();
    bool noZero = false;
    if (!(*m_source)(m_buffer, std::max(kPieceSize, held), noZero) || m_buffer.size() == held)
        m_more = false;
    if (const qsizetype zero = noZero ? -1 : m_buffer.indexOf(QChar(0), held); zero >= 0) {
        m_buffer.truncate(zero);
        m_more = false;
    }
    m_text = m_buffer;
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

// Where the text starting at from ends; -1 when that cannot be told before more text is read.
qsizetype CXMLParser::TextEnd(qsizetype from) const
{
    if (m_fast && m_prefix.isEmpty()) {
        // Every '<' ends the text: looked for inline, eight units at a time.
        const qsizetype size = m_text.size();
        const qsizetype p = XmlFindOneOf(reinterpret_cast<const char16_t*>(m_text.utf16()), from, size, u'<', u'<', u'<');
        return p < size ? p : m_more ? -1 : size;
    }
    for (qsizetype p = from;; ++p) {
        p = m_text.indexOf(u'<', p);
        if (p < 0)
            return m_more ? -1 : m_text.size(); // a '<' too near the end to tell ends up here too
        if (IsTagOfInterest(p))
            return p;
    }
}

// The '>' that ends a start or end tag, skipping quoted attribute values; -1 when none. Only a
// quote that opens a value (after '=', blanks skipped) is one: an apostrophe inside an unquoted
// value or a name is an ordinary character, as it is for a parser that ends a tag at its '>'.
qsizetype CXMLParser::FindTagEnd(qsizetype from) const
{
    const auto* data = reinterpret_cast<const char16_t*>(m_text.utf16());
    const qsizetype size = m_text.size();
    char16_t quote = 0;
    char16_t last = 0; // the last character outside quotes that is not a blank
    for (qsizetype p = from; p < size; ++p) {
        const char16_t c = data[p];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '>') {
            return p;
        } else if ((c == '"' || c == '\'') && last == '=') {
            quote = c;
            last = 0;
        } else if (!IsTagBlank(c)) {
            last = c;
        }
    }
    return -1;
}

// Looks at '>', quotes and line breaks only, eight units at a time: a quote opens a value when
// the last character before it that is not a blank, since the start or the last closing quote,
// is '='. Notes in m_tagLineBreak whether the tag up to its end holds CR or LF.
qsizetype CXMLParser::FindTagEndFast(qsizetype from, qsizetype outside)
{
    const auto* data = reinterpret_cast<const char16_t*>(m_text.utf16());
    const qsizetype size = m_text.size();
    char16_t quote = 0;
    bool lineBreak = false;
    // One unit at or after p: handles it; true when it is the tag's '>'.
    const auto step = [&](qsizetype p) {
        const char16_t c = data[p];
        if (quote) {
            if (c == quote) {
                quote = 0;
                outside = p + 1;
            } else if (c == '\r' || c == '\n') {
                lineBreak = true;
            }
            return false;
        }
        if (c == '>')
            return true;
        if (c == '\r' || c == '\n') {
            lineBreak = true;
            return false;
        }
        qsizetype q = p;
        while (q > outside && IsTagBlank(data[q - 1]))
            --q;
        if (q > outside && data[q - 1] == '=')
            quote = c;
        return false;
    };
    qsizetype p = from;
#ifdef __SSE2__
    const __m128i gt = _mm_set1_epi16('>');
    const __m128i dq = _mm_set1_epi16('"');
    const __m128i sq = _mm_set1_epi16('\'');
    const __m128i cr = _mm_set1_epi16('\r');
    const __m128i lf = _mm_set1_epi16('\n');
    for (; p + 8 <= size; p += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + p));
        const __m128i hits = _mm_or_si128(
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, gt), _mm_cmpeq_epi16(v, dq)), _mm_cmpeq_epi16(v, sq)),
            _mm_or_si128(_mm_cmpeq_epi16(v, cr), _mm_cmpeq_epi16(v, lf)));
        for (unsigned mask = unsigned(_mm_movemask_epi8(hits)) & 0x5555u; mask; mask &= mask - 1) {
            const qsizetype at = p + __builtin_ctz(mask) / 2;
            if (step(at)) {
                m_tagLineBreak = lineBreak;
                return at;
            }
        }
    }
#endif
    for (; p < size; ++p) {
        const char16_t c = data[p];
        if ((c == '>' || c == '"' || c == '\'' || c == '\r' || c == '\n') && step(p)) {
            m_tagLineBreak = lineBreak;
            return p;
        }
    }
    return -1;
}

// Takes the new node: into the children collected for the open element, or (after the root's
// end tag) straight to the root as its last child. The node is freed when that fails.
void CXMLParser::AddNodeSlow(XMLNode* node)
{
    try {
        if (m_stack.empty())
            m_root->AppendChild(node);
        else
            m_pending.push_back(node);
    } catch (...) {
        delete node;
        throw;
    }
}

inline __attribute__((always_inline)) void CXMLParser::Close()
{
    const COpen open = m_stack.back();
    const std::size_t n = m_pending.size() - open.firstChild;
    if (n == 1 && m_fast && !open.node->children.Items()) {
        // A single child held in place of an array (AttachChildren's first case, inline).
        XMLNode* child = m_pending.back();
        child->parent = open.node;
        open.node->children.AdoptSingle(child);
    } else {
        AttachChildren(open.node, m_pending.data() + open.firstChild, n, m_fast ? &m_arrays : nullptr);
    }
    m_pending.erase(m_pending.begin() + std::ptrdiff_t(open.firstChild), m_pending.end());
    m_stack.pop_back();
}

bool CXMLParser::AddText(QStringView raw, bool cdata)
{
    if (m_rootMode && !m_root)
        return false; // text before the root element
    if (raw.isEmpty() || (m_drop && !cdata && IsWhitespaceOnly(raw)))
        return true;
    const bool lineBreaks = !m_keepLineBreaks && HasLineBreakHere(raw);
    if (m_fast && !cdata && !lineBreaks &&
        raw.size() <= CShortTexts::kMaxLength && !(m_tree.m_translate && raw.contains(u'&'))) {
        // A short text kept as it stands: a repeat shares the stored copy without making one.
        AddNode(MakeNode(XMLNodeData{m_shortTexts.Get(raw, m_textBlocks), QString(), false, false, false}));
        return true;
    }
    if (m_fast && !cdata && !lineBreaks && !(m_tree.m_translate && raw.contains(u'&'))) {
        // A longer text kept as it stands, packed.
        AddNode(MakeNode(XMLNodeData{m_textBlocks.Make(raw), QString(), false, false, false}));
        return true;
    }
    QString text = lineBreaks ? WithoutLineBreaks(raw) : raw.toString();
    if (text.isEmpty())
        return true;
    if (cdata) {
        // CDATA content is text as it stands. A translating tree holds text decoded, so it keeps
        // it unchanged; the non-translating tree holds text in its escaped form, so the markup
        // characters are escaped here, and the writer never puts out a bare '<' or '&'.
        if (!m_tree.m_translate)
            text = EscapeXmlCData(text);
    } else if (m_tree.m_translate && text.contains(u'&')) {
        QString decoded;
        m_tree.m_entity->Decode(text, decoded);
        text = std::move(decoded);
    }
    if (text.capacity() > text.size() + 8)
        text.squeeze(); // the tree keeps it: no room held for growth
    m_shortTexts.Share(text);
    AddNode(new XMLNode(XMLNodeData{std::move(text), QString(), false, false, false}));
    return true;
}

qsizetype CXMLParser::TextAt(qsizetype pos, bool& ok)
{
    const auto* data = reinterpret_cast<const char16_t*>(m_text.utf16());
    const qsizetype size = m_text.size();
    qsizetype end = XmlFindOneOf(data, pos, size, u'<', u'\r', u'\n');
    const bool lineBreak = end < size && data[end] != u'<';
    if (lineBreak)
        end = XmlFindOneOf(data, end, size, u'<', u'<', u'<');
    if (end == size && m_more)
        return -1;
    const QStringView raw(data + pos, end - pos);
    if (lineBreak || (m_tree.m_translate && raw.contains(u'&'))) {
        ok = AddText(raw);
        return end;
    }
    // Kept as it stands: a short text shared with its repeats, a longer one packed.
    if (m_drop && IsWhitespaceOnly(raw))
        return end;
    CXmlReservedText* unhinted = nullptr;
    CXmlReservedText*& hint = !m_stack.empty() && m_stack.back().name ? m_stack.back().name->textHint : unhinted;
    AddNode(MakeNode(XMLNodeData{m_shortTexts.Get(raw, m_textBlocks, hint), QString(), false, false, false}));
    return end;
}

bool CXMLParser::StartTag(QStringView inside)
{
    if (!m_keepLineBreaks && m_tagLineBreak) {
        m_tagLineBreak = false;
        const QString cleaned = TagWithoutLineBreaks(inside);
        return StartTag(cleaned);
    }
    // The same split as XMLTree::ParseStartTag, on views.
    qsizetype p = 0;
    while (p < inside.size() && IsTagBlank(inside[p].unicode()))
        ++p;
    const qsizetype nameEnd = XmlFindBlankOrNot<true>(reinterpret_cast<const char16_t*>(inside.utf16()), p, inside.size());
    bool selfClosing = false;
    QStringView fullName = inside.sliced(p, nameEnd - p);
    QStringView attributes;
    if (nameEnd == inside.size()) {
        if (fullName.endsWith(u'/')) {
            fullName.chop(1);
            selfClosing = true;
        }
    } else {
        attributes = inside.sliced(nameEnd);
        while (!attributes.isEmpty() && IsTagBlank(attributes.front().unicode()))
            attributes = attributes.sliced(1);
        if (attributes.endsWith(u'/'))
            selfClosing = true;
        while (!attributes.isEmpty() && (IsTagBlank(attributes.back().unicode()) || attributes.back() == u'/'))
            attributes.chop(1);
    }
    return StartElement(fullName, attributes, selfClosing);
}

// The element of a start tag split into its full name, its attribute text and whether it closes
// itself; false for an empty name.
template <bool Plain>
bool CXMLParser::StartElement(QStringView fullName, QStringView attributes, bool selfClosing)
{
    if (fullName.isEmpty())
        return false;
    const bool fast = Plain || m_fast;
    const QStringView stored = Plain || m_prefix.isEmpty() ? fullName : fullName.mid(m_prefix.size() + 1);
    const bool isEmpty = selfClosing || (m_emptyNames && m_tree.IsEmptyElementName(fullName));
    m_startedEmpty = isEmpty && !selfClosing;
    if (m_startedEmpty)
        m_emptyName = fullName.toString();
    CInternedName& name = Intern<Plain>(stored);
    auto* node = MakeElement<Plain>(name,
                                    attributes.isEmpty() ? QString()
                                    : fast ? m_shortTexts.Get(attributes, m_textBlocks, name.attributeHint)
                                           : m_shortTexts.Get(attributes),
                                    isEmpty, selfClosing);
    if (m_rootMode && !m_root)
        m_root = node;
    else
        AddNode(node);
    if (!isEmpty)
        m_stack.push_back(
            COpen{node, m_pending.size(), fast && &name != &m_uninterned ? &name : nullptr});
    return true;
}

// The name's end and the tag's end found in one pass over the name: the first unit of the name that
// may end it is looked for eight at a time. A name ended by '>', or by a space, tab or no-break
// space followed by the attributes, is taken here; every other tag (blanks before the name, a
// quote or other punctuation in it, line breaks) goes the two-step way (FindTagEndFast, StartTag).
qsizetype CXMLParser::StartTagAt(qsizetype pos, bool& ok)
{
    const auto* data = reinterpret_cast<const char16_t*>(m_text.utf16());
    const qsizetype size = m_text.size();
    const qsizetype from = pos + 1;
    qsizetype p = from;
#ifdef __SSE2__
    // Units up to '\'' (blanks, quotes, controls and some punctuation), '>' and no-break space.
    const __m128i low = _mm_set1_epi16(0x27);
    const __m128i zero = _mm_setzero_si128();
    const __m128i gt = _mm_set1_epi16('>');
    const __m128i nbsp = _mm_set1_epi16(short(0xA0));
    for (;; p += 8) {
        if (p + 8 > size) {
            while (p < size && data[p] > 0x27 && data[p] != u'>' && data[p] != 0xA0)
                ++p;
            break;
        }
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + p));
        const __m128i hits = _mm_or_si128(_mm_cmpeq_epi16(_mm_subs_epu16(v, low), zero),
                                          _mm_or_si128(_mm_cmpeq_epi16(v, gt), _mm_cmpeq_epi16(v, nbsp)));
        if (const unsigned mask = unsigned(_mm_movemask_epi8(hits))) {
            p += __builtin_ctz(mask) / 2;
            break;
        }
    }
#else
    while (p < size && data[p] > 0x27 && data[p] != u'>' && data[p] != 0xA0)
        ++p;
#endif
    if (p == size)
        return -1; // no '>' in the text
    qsizetype end = -1;
    if (p > from) {
        const char16_t stop = data[p];
        if (stop == u'>') {
            QStringView name(data + from, p - from);
            const bool selfClosing = name.back() == u'/';
            if (selfClosing)
                name.chop(1);
            m_startedEmpty = false;
            ok = StartElement<true>(name, {}, selfClosing);
            m_emptyEnd = m_startedEmpty ? p + 1 : -1;
            return p + 1;
        }
        if (stop == u' ' || stop == u'\t' || stop == 0xA0) {
            qsizetype a = p + 1;
            while (a < size && (data[a] == u' ' || data[a] == u'\t' || data[a] == 0xA0))
                ++a;
            if (a < size && data[a] != u'\r' && data[a] != u'\n') {
                end = FindTagEndFast(a, from);
                if (end < 0)
                    return -1;
                if (!m_tagLineBreak) {
                    qsizetype e = end;
                    const bool selfClosing = a < e && data[e - 1] == u'/';
                    while (e > a && (IsTagBlank(data[e - 1]) || data[e - 1] == u'/'))
                        --e;
                    m_startedEmpty = false;
                    ok = StartElement<true>(QStringView(data + from, p - from), QStringView(data + a, e - a),
                                            selfClosing);
                    m_emptyEnd = m_startedEmpty ? end + 1 : -1;
                    return end + 1;
                }
            }
        }
    }
    if (end < 0)
        end = FindTagEndFast(from);
    if (end < 0)
        return -1;
    m_startedEmpty = false;
    ok = StartTag(m_text.sliced(from, end - from));
    m_emptyEnd = m_startedEmpty ? end + 1 : -1;
    return end + 1;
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
    if (!XmlSameText(m_stack.back().node->GetName(), name))
        return false;
    Close();
    return true;
}

// The end tag at pos ("</"): just after it, -1 when its end is not in the text, kEndTagFailed
// when it closes nothing or the wrong element.
qsizetype CXMLParser::EndTagAt(qsizetype pos)
{
    if (m_fast && m_prefix.isEmpty() && pos != m_emptyEnd && m_stack.size() > (m_rootMode ? 0u : 1u)) {
        // Most end tags are the open element's name and '>': compared in place, without scanning
        // the tag first. A name with a quote is left to the scan (a quote may open a value there).
        const COpen& top = m_stack.back();
        const bool plain = top.name && top.name->plain;
        const QString& open = plain ? top.name->text : top.node->GetName();
        const qsizetype close = pos + 2 + open.size();
        if (!open.isEmpty() && close < m_text.size() && m_text[close] == u'>' &&
            XmlSameText(m_text.sliced(pos + 2, open.size()), open) && (plain || IsPlainName(open))) {
            Close();
            m_emptyEnd = -1;
            return close + 1;
        }
    }
    const qsizetype end = m_fast ? FindTagEndFast(pos + 2) : FindTagEnd(pos + 2);
    if (end < 0)
        return -1;
    const QStringView inside = m_text.sliced(pos + 2, end - pos - 2);
    QStringView name = inside;
    while (!name.isEmpty() && IsTagBlank(name.back().unicode()))
        name.chop(1);
    bool ok = true;
    if (pos == m_emptyEnd && name == m_emptyName)
        ok = true; // the explicit end of an element empty by its name
    else
        ok = EndTag(inside);
    m_emptyEnd = -1;
    return ok ? end + 1 : kEndTagFailed;
}

// The one pass. Each construct is looked for in the text at hand; when it does not end there
// and the source has more, the rest of the document is read on and the construct tried again.
bool CXMLParser::Loop()
{
    // The settings are fixed for the whole parse: the common case gets a loop of its own.
    return m_fast && m_prefix.isEmpty() ? LoopAs<true>() : LoopAs<false>();
}

// Plain: the fast paths without a prefix filter.
template <bool Plain>
bool CXMLParser::LoopAs()
{
    const qsizetype lookahead = 16 + m_prefix.size(); // enough to tell every kind of tag apart
    const bool fast = Plain || m_fast;
    const bool drop = m_drop;
    const bool rootMode = m_rootMode;
    // The text at hand, read again after every refill (only Refill changes it).
    const char16_t* data = reinterpret_cast<const char16_t*>(m_text.utf16());
    qsizetype size = m_text.size();
    bool beforeRoot = rootMode && !m_root; // m_root is set by the first start tag only
    qsizetype pos = 0;
    bool ok = true;
    // Past limit, the text at hand runs short: more is read, or the text has ended.
    qsizetype limit = m_more ? size - lookahead : size - 1;
    const auto refill = [&] {
        Refill(pos);
        data = reinterpret_cast<const char16_t*>(m_text.utf16());
        size = m_text.size();
        limit = m_more ? size - lookahead : size - 1;
    };
    while (ok) {
        if (pos > limit) {
            if (m_more) {
                refill();
                continue;
            }
            break;
        }
        const char16_t c = data[pos];
        if (beforeRoot && c != u'<') {
            const qsizetype lt = m_text.indexOf(u'<', pos);
            pos = lt < 0 ? size : lt;
            continue;
        }
        if (Plain && drop && IsTagBlank(c)) {
            // Blanks up to the next tag are a text that would be dropped: skipped without making it.
            const qsizetype p = XmlFindBlankOrNot<false>(data, pos, size);
            if (p < size && data[p] == u'<') {
                pos = p;
                continue;
            }
        }
        if (c != u'<' || (!Plain && !m_prefix.isEmpty() && !IsTagOfInterest(pos))) {
            const bool prolog = beforeRoot && pos + 1 < size && (data[pos + 1] == u'?' || data[pos + 1] == u'!');
            if (Plain) {
                // Not before the root here: a text there is skipped above.
                const qsizetype end = TextAt(pos, ok);
                if (end < 0)
                    refill();
                else
                    pos = end;
                continue;
            }
            if (!prolog) {
                const qsizetype end = TextEnd(c == u'<' ? pos + 1 : pos);
                if (end < 0) {
                    refill();
                    continue;
                }
                ok = AddText(m_text.sliced(pos, end - pos));
                pos = end;
                continue;
            }
            // Before the root, declarations, comments and DOCTYPE are skipped with a filter too.
        }
        qsizetype next = -1; // just after the construct; -1 while its end is not in the text
        // Most tags are start tags: one look at the character after '<' tells them from every
        // other construct (all of which have '!', '?' or '/' there), without trying each prefix.
        const char16_t second = pos + 1 < size ? data[pos + 1] : 0;
        if (Plain && second != '!' && second != '?' && second != '/') {
            next = StartTagAt(pos, ok);
            beforeRoot = beforeRoot && !m_root;
        } else if (fast && second != '!' && second != '?' && second != '/') {
            const qsizetype end = FindTagEndFast(pos + 1);
            if (end >= 0) {
                m_startedEmpty = false;
                ok = StartTag(m_text.sliced(pos + 1, end - pos - 1));
                next = end + 1;
                m_emptyEnd = m_startedEmpty ? next : -1;
                beforeRoot = rootMode && !m_root;
            }
        } else if (fast && second == '/') {
            next = EndTagAt(pos);
        } else {
            next = OtherConstruct(pos, ok);
            beforeRoot = rootMode && !m_root;
        }
        if (next == kEndTagFailed) {
            ok = false;
        } else if (next >= 0) {
            pos = next;
        } else if (m_more) {
            refill();
        } else {
            ok = false; // unterminated
        }
    }
    if (m_stack.size() > (rootMode ? 0u : 1u))
        ok = false; // an element was never closed
    return ok;
}

// A construct other than the start and end tags the fast paths take (all of them on the general
// paths) at pos: just after it, -1 while its end is not in the text, kEndTagFailed for an end tag
// that closes nothing or the wrong element; ok false when it is malformed.
qsizetype CXMLParser::OtherConstruct(qsizetype pos, bool& ok)
{
    const QStringView rest = m_text.sliced(pos);
    qsizetype next = -1;
    if (rest.startsWith(u"<![CDATA[")) {
        const qsizetype end = m_text.indexOf(u"]]>", pos + 9);
        if (end >= 0) {
            if (!(m_rootMode && !m_root))
                ok = AddText(m_text.mid(pos + 9, end - pos - 9), true);
            next = end + 3;
        }
    } else if (rest.startsWith(u"<!--")) {
        const qsizetype end = m_text.indexOf(u"-->", pos + 4);
        next = end < 0 ? -1 : end + 3;
    } else if (rest.startsWith(u"<!")) {
        // DOCTYPE and other declarations: the '>' that balances every '<' inside.
        next = XmlDeclarationEnd(m_text, pos + 2);
    } else if (rest.startsWith(u"<?")) {
        const qsizetype end = m_text.indexOf(u"?>", pos + 2);
        next = end < 0 ? -1 : end + 2;
    } else if (rest.startsWith(u"</")) {
        next = EndTagAt(pos);
    } else {
        const qsizetype end = FindTagEnd(pos + 1);
        if (end >= 0) {
            m_startedEmpty = false;
            m_tagLineBreak = HasLineBreak(m_text.mid(pos + 1, end - pos - 1));
            ok = StartTag(m_text.mid(pos + 1, end - pos - 1));
            next = end + 1;
            m_emptyEnd = m_startedEmpty ? next : -1;
        }
    }
    return next;
}

// Every element still open gets the children collected so far, so that a broken document
// leaves a consistent partial tree; then the root is handed out.
bool CXMLParser::Finish(bool ok, XMLNode*& root)
{
    while (!m_stack.empty())
        Close();
    if (m_rootMode) {
        root = m_root;
        m_handedOut = true;
    }
    return ok && (!m_rootMode || m_root);
}

bool CXMLParser::Run(QStringView text, XMLNode* target, XMLNode*& root)
{
    const qsizetype zero = text.indexOf(QChar(0));
    m_text = zero >= 0 ? text.first(zero) : text;
    m_rootMode = target == nullptr;
    m_root = target;
    if (target)
        m_stack.push_back(COpen{target, 0, nullptr});
    const bool ok = Loop();
    return Finish(ok, root);
}

bool CXMLParser::Run(const CTextSource& source, XMLNode*& root)
{
    m_source = &source;
    m_more = true;
    m_rootMode = true;
    const bool ok = Loop();
    return Finish(ok, root);
}

int XMLTree::ParseRange(QStringView text, XMLNode* target, XMLNode*& root, QStringView prefix, bool dropWhitespace,
                        bool keepLineBreaks) const
{
    CXMLParser parser(*this, prefix, dropWhitespace, keepLineBreaks);
    return parser.Run(text, target, root) ? 0 : -1;
}

int XMLTree::Parse(QStringView text, XMLNode*& root, QStringView prefix, bool dropWhitespace) const
{
    if (text.isEmpty())
        return -1; // nothing to parse: a tree already held stays with the caller
    DeleteNode(root);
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
        // The file is decoded and parsed piece by piece: the whole document is never held as
        // text, only the tree that is built from it.
        int left = count;
        QString piece;
        const CTextSource source = [&](QString& out, qsizetype n, bool&) {
            if (left <= 0)
                return false;
            const int got = file.Read(piece, int(std::min<qsizetype>(left, n)));
            if (got <= 0) {
                left = 0;
                return false;
            }
            out.append(piece);
            left -= got;
            return left > 0;
        };
        XMLNode* made = nullptr;
        CXMLParser parser(*this, prefix, dropWhitespace, false);
        if (!parser.Run(source, made)) {
            DeleteNode(made);
            return -1;
        }
        root = made;
        return 0;
    } catch (...) {
        DeleteNode(root);
        return -1;
    }
}

namespace {

// Files up to this size are read whole in one read by the direct path; longer ones in pieces.
constexpr qsizetype kXmlDirectWholeBytes = 256 * 1024;
constexpr qsizetype kXmlDirectPieceBytes = 64 * 1024;

// The byte buffer of the direct path, kept by each thread between parses (a parse that finds it
// in use, which only a parse inside a parse could, makes its own). Released after a parse that
// grew it past what a whole small file needs.
struct CXmlDirectBuffer
{
    std::vector<unsigned char> bytes;
    bool inUse = false;
};
thread_local CXmlDirectBuffer t_xmlDirectBuffer;

// Reads up to n bytes, as many reads as it takes; fewer only at the end of the file. A read
// error ends the input, as a short read of the stream does on the general path.
qsizetype XmlReadAll(int fd, unsigned char* to, qsizetype n)
{
    qsizetype got = 0;
    while (got < n) {
        const ssize_t r = ::read(fd, to + got, std::size_t(n - got));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        got += r;
    }
    return got;
}

struct CXmlFd
{
    int fd = -1;
    ~CXmlFd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// LoadFile's fast path for UTF-8 files: a plain descriptor read in few large reads (a whole small
// file at once), the encoding told from the bytes in memory exactly as the text file's reader
// and the declaration look tell it, and the bytes decoded straight into the parser. False when
// it does not take the file (another encoding, not a regular file, a name the text file treats
// apart, a file it cannot open): the general path then reads it from the start. Otherwise rc is
// the result, as the general path would give it.
bool XmlLoadDirect(const XMLTree& tree, const QString& path, int encoding, XMLNode*& root, QStringView prefix,
                   bool dropWhitespace, int& rc)
{
    if (encoding != 0 && encoding != TextEncodingUtf8)
        return false;
    QString name = path;
    name.replace(u'\\', u'/');
    if (name.isEmpty() || name == u"stdin" || name == u"stdout" || name == u"stderr")
        return false;
    CXmlFd file;
    file.fd = ::open(QFile::encodeName(name).constData(), O_RDONLY | O_CLOEXEC);
    struct stat info{};
    if (file.fd < 0 || ::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    CXmlDirectBuffer own;
    CXmlDirectBuffer& buffer = t_xmlDirectBuffer.inUse ? own : t_xmlDirectBuffer;
    buffer.inUse = true;
    struct CRelease
    {
        CXmlDirectBuffer& b;
        ~CRelease()
        {
            b.inUse = false;
            if (b.bytes.capacity() > std::size_t(kXmlDirectWholeBytes) + 64)
                std::vector<unsigned char>().swap(b.bytes);
        }
    } release{buffer};
    std::vector<unsigned char>& bytes = buffer.bytes;
    const std::int64_t size = info.st_size;
    // One byte more than the file holds: a read that fills less has met the end. At least 4 KB, so
    // that the mark and the declaration are in memory even when the file grew since its size was
    // taken (or reports none, as some system files do).
    const qsizetype first =
        size < kXmlDirectWholeBytes ? std::max<qsizetype>(qsizetype(size) + 1, 4096) : kXmlDirectPieceBytes;
    bytes.resize(std::size_t(first));
    qsizetype filled = XmlReadAll(file.fd, bytes.data(), first);
    bool ended = filled < first;
    // The encoding, as LoadFile tells it: the byte-order mark (encoding 0), or without one the
    // declaration; a named UTF-8 skips its own mark.
    const auto starts = [&](std::initializer_list<unsigned char> mark) {
        return qsizetype(mark.size()) <= std::min<qsizetype>(filled, 4) && std::equal(mark.begin(), mark.end(), bytes.data());
    };
    qsizetype from = 0;
    if (starts({0xEF, 0xBB, 0xBF})) {
        from = 3;
    } else if (encoding == 0) {
        if (starts({0xFF, 0xFE}) || starts({0xFE, 0xFF}) || starts({0x00, 0x00, 0xFE, 0xFF}))
            return false;
        const QByteArrayView head(reinterpret_cast<const char*>(bytes.data()), std::min<qsizetype>(filled, 512));
        if (DeclaredXmlEncoding(head) != CXmlDeclaredEncoding::Utf8)
            return false;
    }
    // The length check of the general path, from where its reading starts (after the mark when
    // the mark told the encoding).
    if (size - (encoding == 0 ? from : 0) > std::int64_t(INT_MAX)) {
        rc = -1;
        return true;
    }
    const CTextSource source = [&](QString& out, qsizetype n, bool& noZero) {
        if (ended && from == filled)
            return false;
        const qsizetype want = std::max(n, kXmlUtf8PieceBytes);
        if (!ended && filled - from < want) {
            // Too little held: the rest moves to the front and the buffer is filled up.
            std::memmove(bytes.data(), bytes.data() + from, std::size_t(filled - from));
            filled -= from;
            from = 0;
            const qsizetype room = std::max(kXmlDirectPieceBytes, want + 8);
            if (bytes.size() < std::size_t(room))
                bytes.resize(std::size_t(room));
            const qsizetype ask = qsizetype(bytes.size()) - filled;
            const qsizetype got = XmlReadAll(file.fd, bytes.data() + filled, ask);
            filled += got;
            ended = got < ask;
        }
        // A slice at a time, so that the decoded text held stays a piece, not the document.
        const qsizetype slice = std::min(want, filled - from);
        const bool last = ended && from + slice == filled;
        bool zero = false;
        from += AppendXmlUtf8(bytes.data() + from, slice, last, out, zero);
        noZero = !zero;
        return !(ended && from == filled);
    };
    XMLNode* made = nullptr;
    CXMLParser parser(tree, prefix, dropWhitespace, false);
    if (!parser.Run(source, made)) {
        tree.DeleteNode(made);
        rc = -1;
        return true;
    }
    root = made;
    rc = 0;
    return true;
}

} // namespace

int XMLTree::LoadFile(const QString& path, XMLNode*& root, QStringView prefix, bool dropWhitespace,
                      int encoding) const
{
    DeleteNode(root);
    try {
        if (g_xmlFastParsing.load(std::memory_order_relaxed)) {
            int rc = -1;
            if (XmlLoadDirect(*this, path, encoding, root, prefix, dropWhitespace, rc))
                return rc;
        }
        CIOTextFile file(static_cast<TextEncoding>(encoding));
        if (file.Open(path, QStringLiteral("rb")) != 0)
            return -1;
        if (encoding == 0 && file.DetectEncoding() == TextEncodingAnsi) {
            // No byte-order mark: the XML declaration names the encoding.
            const std::int64_t start = file.Tell();
            char head[512];
            const std::size_t got = file.ReadBytes(head, sizeof head);
            file.Seek(start, SEEK_SET);
            const CXmlDeclaredEncoding declared = DeclaredXmlEncoding(QByteArrayView(head, qsizetype(got)));
            if (declared == CXmlDeclaredEncoding::Iso88592 || declared == CXmlDeclaredEncoding::Latin1)
                return ReadEightBit(file, declared == CXmlDeclaredEncoding::Latin1, root, prefix, dropWhitespace);
            file.SetEncoding(static_cast<TextEncoding>(declared));
        }
        if (file.Encoding() == TextEncodingUtf8 && g_xmlFastParsing.load(std::memory_order_relaxed))
            return ReadUtf8(file, root, prefix, dropWhitespace);
        return ReadFile(file, 0, root, prefix, dropWhitespace);
    } catch (...) {
        DeleteNode(root);
        return -1;
    }
}

// A UTF-8 file read as bytes and decoded straight into the parser's buffer, piece by piece (the
// text reader's way, unit by unit into a string of its own, is the general path). The same units
// come out, so the same tree.
int XMLTree::ReadUtf8(CIOTextFile& file, XMLNode*& root, QStringView prefix, bool dropWhitespace) const
{
    const std::int64_t length = file.GetLength();
    const std::int64_t position = file.Tell();
    if (length < 0 || position < 0 || length - position > std::int64_t(INT_MAX))
        return -1;
    if (position == 0) {
        // A read at the very start skips the byte-order mark, as the text reader does.
        unsigned char mark[3] = {0, 0, 0};
        if (file.ReadBytes(mark, 3) != 3 || std::memcmp(mark, "\xEF\xBB\xBF", 3) != 0)
            file.Seek(0, SEEK_SET);
    }
    std::vector<unsigned char> bytes;
    bytes.reserve(std::size_t(kXmlUtf8PieceBytes) + 8); // a piece and a cut-off sequence: no regrowth
    qsizetype held = 0; // bytes of a sequence cut off by the previous read
    bool ended = length == position;
    std::int64_t at = file.Tell(); // where the next read starts
    const CTextSource source = [&](QString& out, qsizetype n, bool& noZero) {
        if (ended)
            return false;
        // Each read ends on a 4 KB boundary of the file, so that the stream reads whole blocks
        // straight into the buffer instead of a block of its own and the rest.
        qsizetype want = std::max(n, kXmlUtf8PieceBytes);
        if (const qsizetype over = qsizetype((at + want) % 4096); over < want)
            want -= over;
        bytes.resize(std::size_t(held + want));
        const qsizetype got = qsizetype(file.ReadBytes(bytes.data() + held, std::size_t(want)));
        at += got;
        ended = got < want;
        const qsizetype total = held + got;
        bool zero = false;
        const qsizetype used = AppendXmlUtf8(bytes.data(), total, ended, out, zero);
        noZero = !zero;
        held = total - used;
        if (held > 0)
            std::memmove(bytes.data(), bytes.data() + used, std::size_t(held));
        return !ended;
    };
    XMLNode* made = nullptr;
    CXMLParser parser(*this, prefix, dropWhitespace, false);
    if (!parser.Run(source, made)) {
        DeleteNode(made);
        return -1;
    }
    root = made;
    return 0;
}

// ISO-8859-2 and ISO-8859-1 have no code of their own among the text-file encodings: their bytes
// are read in pieces and turned into text through the code page's table.
int XMLTree::ReadEightBit(CIOTextFile& file, bool latin1, XMLNode*& root, QStringView prefix,
                          bool dropWhitespace) const
{
    QByteArray bytes;
    const CTextSource source = [&](QString& out, qsizetype n, bool&) {
        bytes.resize(n);
        const std::size_t got = file.ReadBytes(bytes.data(), std::size_t(n));
        if (got == 0)
            return false;
        const QByteArrayView piece(bytes.constData(), qsizetype(got));
        out.append(latin1 ? QString::fromLatin1(piece) : platform::Iso88592ToWide(piece));
        return got == std::size_t(n);
    };
    XMLNode* made = nullptr;
    CXMLParser parser(*this, prefix, dropWhitespace, false);
    if (!parser.Run(source, made)) {
        DeleteNode(made);
        return -1;
    }
    root = made;
    return 0;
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

void XMLTree::SetFastParsing(bool on)
{
    g_xmlFastParsing.store(on, std::memory_order_relaxed);
}
