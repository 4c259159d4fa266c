/*
 * Reads and writes the indexer's text files, turning file bytes into UTF-16 and back. Open strips
 * the encoding markers from the name, measures the file and reserves the buffer. ReadLine then
 * picks a path by encoding: the 8-bit code pages and scrambled UTF-8 are decoded from the buffer
 * that Refill fills, while the other Unicode files go through the line read of the base class and
 * bypass that buffer. WriteText makes the matching choice for output without using the read
 * buffer. The 8-bit paths work through 256-byte tables built at compile time, and ScrambleBytes
 * serves both directions.
 */
#include "core/ConvToXML2Files.h"

#include "core/HungarianChars.h"
#include "core/TextConversions.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <new>

namespace ConvToXML2 {

namespace {

using ByteTable = std::array<unsigned char, 256>;
using BytePair = std::array<unsigned char, 2>;

// Takes the table by value and returns the changed copy, so one table can be the base of several
// others. Bytes without a pair keep the value of the base table.
template <std::size_t N>
constexpr ByteTable WithPairs(ByteTable t, const BytePair (&pairs)[N])
{
    for (const auto& p : pairs)
        t[p[0]] = p[1];
    return t;
}

constexpr ByteTable Identity()
{
    ByteTable t{};
    for (int i = 0; i < 256; ++i)
        t[std::size_t(i)] = static_cast<unsigned char>(i);
    return t;
}

// Read tables: file byte to the position of the common (Latin-2) table.
constexpr BytePair kCwiReadPairs[] = {
    {0x15, 0xA7}, {0x81, 0xFC}, {0x82, 0xE9}, {0x84, 0xE4}, {0x8D, 0xCD}, {0x8E, 0xC4}, {0x8F, 0xC1},
    {0x90, 0xC9}, {0x93, 0xF4}, {0x94, 0xF6}, {0x95, 0xD3}, {0x96, 0xFB}, {0x97, 0xDA}, {0x98, 0xDB},
    {0x99, 0xD6}, {0x9A, 0xDC}, {0x9C, 0xA3}, {0x9D, 0xA5}, {0xA0, 0xE1}, {0xA1, 0xED}, {0xA2, 0xF3},
    {0xA3, 0xFA}, {0xA4, 0xF1}, {0xA5, 0xD1}, {0xA7, 0xD4}, {0xAE, 0xAB}, {0xAF, 0xBB}, {0xC4, 0xAD},
    {0xE1, 0xDF}, {0xE6, 0xB5}, {0xF1, 0xB1}, {0xF5, 0xA7}, {0xF6, 0xF7}, {0xF8, 0xB0}, {0xF9, 0x95},
    {0xFF, 0x93},
};
// Just the differences from the CWI-2 table. A pair with equal halves undoes a CWI-2 mapping: 0x8E
// goes to 0xC4 there and stays 0x8E here.
constexpr BytePair kVariantReadPairs[] = {{0x8E, 0x8E}, {0x91, 0xE6}, {0x9A, 0x9A}, {0xC4, 0xC4}, {0xEB, 0xF0}};

// Write tables: position of the common table to file byte.
constexpr BytePair kCwiWritePairs[] = {
    {0x09, 0x20}, {0x1E, 0xDC}, {0x7F, 0x20}, {0x80, 0x20}, {0x81, 0x20}, {0x82, 0x2C}, {0x83, 0x9F},
    {0x84, 0x22}, {0x85, 0x20}, {0x86, 0x20}, {0x87, 0x20}, {0x88, 0x20}, {0x89, 0x20}, {0x8B, 0x3C},
    {0x8C, 0x20}, {0x8D, 0x20}, {0x8F, 0x20}, {0x90, 0x20}, {0x91, 0x22}, {0x92, 0x27}, {0x93, 0x22},
    {0x94, 0x22}, {0x95, 0xF9}, {0x96, 0xC4}, {0x97, 0xC4}, {0x98, 0x16}, {0x99, 0x20}, {0x9B, 0x3E},
    {0x9C, 0x20}, {0x9D, 0x20}, {0x9F, 0x20}, {0xA0, 0xDB}, {0xA1, 0x20}, {0xA2, 0x20}, {0xA3, 0x9C},
    {0xA4, 0x20}, {0xA5, 0x9D}, {0xA6, 0x7C}, {0xA7, 0x15}, {0xA8, 0x22}, {0xA9, 0x20}, {0xAA, 0x20},
    {0xAB, 0xAE}, {0xAC, 0xDC}, {0xAD, 0xC4}, {0xAE, 0x20}, {0xAF, 0x20}, {0xB0, 0xF8}, {0xB1, 0xF1},
    {0xB2, 0x32}, {0xB3, 0x33}, {0xB4, 0x60}, {0xB5, 0xE6}, {0xB6, 0x20}, {0xB7, 0xF9}, {0xB8, 0x20},
    {0xB9, 0x31}, {0xBA, 0xA7}, {0xBB, 0xAF}, {0xBC, 0xAC}, {0xBD, 0xAB}, {0xBE, 0x20}, {0xBF, 0x20},
    {0xC0, 0x8F}, {0xC1, 0x8F}, {0xC2, 0x8F}, {0xC3, 0x8F}, {0xC4, 0x8E}, {0xC5, 0x8F}, {0xC6, 0x92},
    {0xC7, 0x80}, {0xC8, 0x90}, {0xC9, 0x90}, {0xCA, 0x90}, {0xCB, 0x90}, {0xCC, 0x8D}, {0xCD, 0x8D},
    {0xCE, 0x8D}, {0xCF, 0x8D}, {0xD0, 0x44}, {0xD1, 0xA5}, {0xD2, 0x95}, {0xD3, 0x95}, {0xD4, 0xA7},
    {0xD5, 0xA7}, {0xD6, 0x99}, {0xD7, 0x58}, {0xD8, 0x30}, {0xD9, 0x97}, {0xDA, 0x97}, {0xDB, 0x98},
    {0xDC, 0x9A}, {0xDD, 0x20}, {0xDE, 0x20}, {0xDF, 0xE1}, {0xE0, 0x85}, {0xE1, 0xA0}, {0xE2, 0xA0},
    {0xE3, 0xA0}, {0xE4, 0x84}, {0xE5, 0xA0}, {0xE7, 0x87}, {0xE9, 0x82}, {0xEA, 0x82}, {0xEB, 0x82},
    {0xEC, 0xA1}, {0xED, 0xA1}, {0xEE, 0xA1}, {0xEF, 0xA1}, {0xF1, 0xA4}, {0xF2, 0xA2}, {0xF3, 0xA2},
    {0xF4, 0x93}, {0xF5, 0x93}, {0xF6, 0x94}, {0xF7, 0xF6}, {0xF8, 0x30}, {0xF9, 0xA3}, {0xFA, 0xA3},
    {0xFB, 0x96}, {0xFC, 0x81}, {0xFD, 0x20}, {0xFE, 0x20}, {0xFF, 0x98},
};
// Laid over kCwiWrite in the same way, so a change to the CWI-2 pairs also reaches this table
// wherever no pair here overrides it.
constexpr BytePair kVariantWritePairs[] = {
    {0x8A, 0x20}, {0x8E, 0x20}, {0x9A, 0x20}, {0x9E, 0x20}, {0xAD, 0x2D}, {0xB0, 0xBA}, {0xBA, 0xBA},
    {0xC0, 0xC0}, {0xC2, 0xC2}, {0xC3, 0xC3}, {0xC7, 0xC7}, {0xC8, 0xC8}, {0xCA, 0xCA}, {0xCB, 0xCB},
    {0xCC, 0xCC}, {0xCE, 0xCE}, {0xCF, 0xCF}, {0xD4, 0xD4}, {0xE0, 0xE0}, {0xE2, 0xE2}, {0xE3, 0xE3},
    {0xE5, 0xE5}, {0xE6, 0x91}, {0xEA, 0xEA}, {0xEB, 0xEB}, {0xEC, 0xEC}, {0xEE, 0xEE}, {0xEF, 0xEF},
    {0xF0, 0xEB}, {0xF4, 0xF4},
};
constexpr BytePair kDashWritePairs[] = {{0x96, 0x2D}, {0x97, 0x2D}, {0xAD, 0x2D}};

// The order of these definitions matters: the variant and dash tables are computed from the CWI-2
// ones, which must already be defined as constants.
constexpr ByteTable kIdentity = Identity();
constexpr ByteTable kCwiRead = WithPairs(Identity(), kCwiReadPairs);
constexpr ByteTable kVariantRead = WithPairs(kCwiRead, kVariantReadPairs);
constexpr ByteTable kCwiWrite = WithPairs(Identity(), kCwiWritePairs);
constexpr ByteTable kVariantWrite = WithPairs(kCwiWrite, kVariantWritePairs);
constexpr ByteTable kDashWrite = WithPairs(kCwiWrite, kDashWritePairs);

// The scramble key. The scramble is obfuscation only, not encryption: one fixed byte, combined
// by exclusive or, that anyone can undo; it keeps index files from being read at a glance.
constexpr unsigned char kScrambleKey = 0xA5;

// The longest piece the 8-bit writer converts at once.
constexpr std::size_t kWritePiece = 1014;

const char* const kMsgNoMemory = "Kevés a memória!";
const char* const kMsgNoXorDecode = "Unicode-os fájloknál a XOR dekódolás jelenleg nem támogatott!";
const char* const kMsgNoXorEncode = "Unicode-os fájloknál a XOR kódolás jelenleg nem támogatott!";
const char* const kMsgUnknownEncoding = "Nem támogatott vagy ismeretlen kódolás a fájl olvasásánál.";

// The texts are UTF-8 in the source; the exception keeps them in the ANSI code page, as every
// 8-bit text of the program.
[[noreturn]] void Throw(const char* message, int line)
{
    // The line comes from the caller, since __LINE__ taken here would be the same for every error.
    throw PremiumException(QString::fromUtf8(message), QStringLiteral(__FILE__), line);
}

// Null for a code without a read table, which includes EncodingCwi2Dashes. ReadLine asks just for
// the three codes listed here, so it uses the result without a check.
const ByteTable* ReadTable(int code)
{
    switch (code) {
    case EncodingAnsi: return &kIdentity;
    case EncodingCwi2: return &kCwiRead;
    case EncodingCwiVariant: return &kVariantRead;
    default: return nullptr;
    }
}

// A null result is a normal answer: WriteText takes it as the sign to go on to the Unicode
// encodings.
const ByteTable* WriteTable(int code)
{
    switch (code) {
    case EncodingAnsi: return &kIdentity;
    case EncodingCwi2: return &kCwiWrite;
    case EncodingCwiVariant: return &kVariantWrite;
    case EncodingCwi2Dashes: return &kDashWrite;
    default: return nullptr;
    }
}

} // namespace

// Each round cuts out one marker and overwrites the code, so an unknown marker after a known one
// resets it to 0. "a$x:$utf8:b" becomes "a$utf8:b" with code 0, then "ab" with code 3. The loop
// ends because every round shortens the name.
int ParseEncodingMarker(const QString& name, QString& cleaned)
{
    cleaned = name;
    int code = 0;
    qsizetype from = 0;
    for (;;) {
        const qsizetype dollar = cleaned.indexOf(u'$', from);
        if (dollar < 0)
            break;
        const qsizetype colon = cleaned.indexOf(u':', dollar + 1);
        if (colon < 0)
            break;
        // The length colon - dollar takes in the colon, hence the comparisons with "ansi:" and the
        // like.
        const QString marker = cleaned.mid(dollar + 1, colon - dollar).toLower();
        cleaned.remove(dollar, colon - dollar + 1);
        // The text after the marker has moved up to this position, so a marker that followed
        // directly is found next.
        from = dollar;
        if (marker == u"ansi:")
            code = EncodingAnsi;
        else if (marker == u"cwi:")
            code = EncodingCwi2;
        else if (marker == u"utf8:")
            code = EncodingUtf8;
        else if (marker == u"utf16:" || marker == u"utf16le:")
            code = EncodingUtf16LE;
        else
            code = 0;
    }
    return code;
}

// ---- TextFile

TextFile::TextFile() : CIOTextFile(TextEncodingNone) {}

TextFile::~TextFile() = default;

bool TextFile::Open(const QString& name, const QString& mode, std::int64_t bufferSize)
{
    QString cleaned;
    const int code = ParseEncodingMarker(name, cleaned);
    // Without a recognised marker an encoding set before Open stays in force. The change is made
    // before the file is opened and remains if opening fails.
    if (code != 0)
        SetEncoding(code);
    if (CIOFileBase::Open(cleaned, mode) != 0)
        return false;
    // The size is found by seeking to the end and back. The starting position is restored rather
    // than assumed to be 0; if it could not be told, reading starts at the beginning.
    const std::int64_t start = Tell();
    Seek(0, SEEK_END);
    m_fileSize = Tell();
    Seek(start < 0 ? 0 : start, SEEK_SET);
    if (bufferSize == -1)
        bufferSize = std::min(std::max<std::int64_t>(m_fileSize, 0), kMaxAutoBuffer);
    // Also needed when the buffer is already large enough, because it discards what was left
    // unread from a file opened before.
    ReserveBuffer(bufferSize);
    return true;
}

int TextFile::Close()
{
    const int result = CIOFileBase::Close();
    if (result == 0)
        m_fileSize = -1;
    return result;
}

// Two codes are kept in step: m_encoding selects the path and table in this class, the base
// class's copy governs its own line reads and writes. Codes from 7 up have no counterpart in
// TextEncoding.
void TextFile::SetEncoding(int code)
{
    m_encoding = code;
    CIOTextFile::SetEncoding(code < 7 ? TextEncoding(code) : TextEncodingAnsi);
}

int TextFile::DetectEncoding()
{
    const TextEncoding found = CIOTextFile::DetectEncoding();
    // The base class answers ANSI when it finds no mark, which says nothing about the code page,
    // so the stored code wins.
    if (found != TextEncodingAnsi)
        m_encoding = found;
    // The detection has overwritten the base class's encoding with its own finding. A file set to
    // UTF-8 but without a mark would otherwise be read as ANSI by the base class.
    SetEncoding(m_encoding);
    return m_encoding;
}

void TextFile::ReserveBuffer(std::int64_t size)
{
    if (size < 0)
        size = 0;
    // Setting the low 15 bits and adding 1 gives the next multiple strictly above size: 0 gives
    // 32768, 32767 gives 32768, 32768 gives 65536. A buffer reserved for a file's exact size thus
    // has room to spare, and the first refill already comes back short and shows the end.
    const std::int64_t capacity = (size | (kBufferStep - 1)) + 1;
    if (capacity > m_capacity) {
        // The old buffer goes first, so the two are not held at once, and the cleared members
        // leave a consistent empty state if one of the throws below is taken.
        m_buffer.reset();
        m_capacity = 0;
        m_cursor = m_valid = nullptr;
        // The capacity is a 32-bit quantity; a larger one counts as lack of memory.
        if (capacity > std::numeric_limits<std::int32_t>::max())
            Throw(kMsgNoMemory, __LINE__);
        m_buffer.reset(new (std::nothrow) unsigned char[std::size_t(capacity)]);
        if (!m_buffer)
            Throw(kMsgNoMemory, __LINE__);
        m_capacity = capacity;
    }
    // Equal cursors mean an empty buffer; together with m_moreData this makes the next read call
    // Refill. Bytes not yet consumed are lost.
    m_cursor = m_valid = m_buffer.get() + m_capacity;
    m_moreData = true;
}

void TextFile::ScrambleBytes(unsigned char* first, unsigned char* last)
{
    // Six values stay as they are, which makes the step its own inverse and keeps zero bytes
    // and line ends out of the scrambled form.
    for (unsigned char* p = first; p < last; ++p) {
        // The exceptions come in pairs. With the key 0xA5, a byte 0xA8 would turn into a CR and
        // 0xA5 into a zero, so both stay, as do CR and zero themselves. An ordinary byte such as
        // 0x41 becomes 0xE4, and 0xE4 becomes 0x41 again.
        const unsigned char b = *p;
        if (b == 0 || b == '\n' || b == '\r' || b == kScrambleKey || b == (kScrambleKey ^ '\r')
            || b == (kScrambleKey ^ '\n'))
            continue;
        *p = static_cast<unsigned char>(b ^ kScrambleKey);
    }
}

// Moves the last keep bytes before the end of valid data to the start and reads after them as
// much as the rest of the buffer holds. False when the data has ended (nothing was read).
bool TextFile::Refill(std::size_t keep)
{
    // Lets a read work before any buffer has been reserved, with the smallest capacity.
    if (m_capacity == 0)
        ReserveBuffer(0);
    if (!m_moreData)
        return false;
    unsigned char* base = m_buffer.get();
    // The kept bytes may overlap their new place, which rules out memcpy.
    if (keep > 0)
        std::memmove(base, m_valid - keep, keep);
    const std::size_t room = std::size_t(m_capacity) - keep;
    const std::size_t got = ReadBytes(base + keep, room);
    // A short read counts as the end of the data. When the data ends exactly at the end of the
    // room, one more refill is made and gets 0 bytes.
    m_moreData = got == room;
    // The kept bytes were unscrambled by the refill that read them; a second pass would scramble
    // them again.
    if (m_options & kOptionScramble)
        ScrambleBytes(base + keep, base + keep + got);
    m_cursor = base;
    m_valid = base + keep + got;
    return got > 0;
}

char16_t* TextFile::ReadLine(char16_t* buffer, int capacity)
{
    if (!buffer || capacity < 1)
        return nullptr;
    // With no mark found the code stays unknown, and a big-endian mark gives 6; both end in the
    // throw of the default case.
    if (m_encoding == EncodingUnknown)
        DetectEncoding();
    const bool scrambled = m_options & kOptionScramble;
    switch (m_encoding) {
    case EncodingAnsi:
    case EncodingCwi2:
    case EncodingCwiVariant:
        return ReadEightBit(buffer, capacity, ReadTable(m_encoding)->data());
    case EncodingUtf8:
        if (scrambled)
            return ReadScrambledUtf8(buffer, capacity);
        [[fallthrough]];
    case EncodingUtf16LE:
    case EncodingUtf32LE: {
        if (scrambled)
            Throw(kMsgNoXorDecode, __LINE__);
        QString line;
        if (!GetsW(line, capacity)) {
            buffer[0] = 0;
            return nullptr;
        }
        // Changes just a line consisting of CR LF alone; this branch does not remove the CR of a
        // longer line.
        if (line == u"\r\n")
            line = QStringLiteral("\n");
        const qsizetype n = std::min<qsizetype>(line.size(), capacity - 1);
        std::memcpy(buffer, line.utf16(), std::size_t(n) * sizeof(char16_t));
        buffer[n] = 0;
        return buffer;
    }
    default:
        Throw(kMsgUnknownEncoding, __LINE__);
    }
}

bool TextFile::ReadLine(QString& out, int capacity)
{
    if (capacity < 1) {
        out.clear();
        return false;
    }
    // The string's own storage is the buffer: no allocation per line once it is large enough.
    out.resize(capacity);
    char16_t* buffer = reinterpret_cast<char16_t*>(out.data());
    if (!ReadLine(buffer, capacity)) {
        out.resize(0);
        return false;
    }
    qsizetype n = 0;
    // The other overload returns no length, so it is found from the terminator; a zero unit inside
    // the text would cut the string there.
    while (n < capacity && buffer[n] != 0)
        ++n;
    out.resize(n);
    return true;
}

// Each byte takes two lookups: table gives its position in the common table, which gives the
// UTF-16 unit. Escapes are first stored as text and then overwritten: for "@#Y337~" the value
// grows 3, 33, 337, and at the '~' the stored count goes back to the '@', where the single unit
// 337 is put. The state is local, so an escape split between two calls because the buffer was full
// stays text.
char16_t* TextFile::ReadEightBit(char16_t* buffer, int capacity, const unsigned char* table)
{
    const char16_t* common = Latin2Table();
    const bool escapes = m_options & kOptionEscapes;
    const int last = capacity - 1;
    int stored = 0;
    // The open escape: where its '@' stands in the buffer, how far it has come, its value.
    enum class Escape { None, At, Hash, Y, Digits };
    Escape escape = Escape::None;
    int escapeStart = 0;
    std::uint32_t value = 0;

    while (stored < last) {
        if (m_cursor >= m_valid && !Refill(0))
            break;
        const char16_t c = common[table[*m_cursor++]];
        if (c == 0)
            break;
        if (c == '\n') {
            buffer[stored++] = c;
            buffer[stored] = 0;
            return buffer;
        }
        // Skipped before the escape state is looked at, so a CR inside an escape doesn't break it.
        if (c == '\r')
            continue;
        buffer[stored++] = c;
        if (!escapes)
            continue;
        const bool digit = c >= '0' && c <= '9';
        switch (escape) {
        case Escape::None:
            break;
        case Escape::At:
            escape = c == '#' ? Escape::Hash : Escape::None;
            break;
        case Escape::Hash:
            escape = c == 'Y' ? Escape::Y : Escape::None;
            break;
        case Escape::Y:
        case Escape::Digits:
            if (digit) {
                // Checking after each digit also keeps the value far from overflowing 32 bits,
                // however many digits follow.
                value = value * 10 + std::uint32_t(c - '0');
                // A value past the UTF-16 range names no character: the escape stays text.
                escape = value <= 0xFFFF ? Escape::Digits : Escape::None;
            } else if (c == '~' && escape == Escape::Digits && value != 0) {
                // The value 0 names no character (it would cut the line): that escape stays text.
                stored = escapeStart;
                buffer[stored++] = char16_t(value);
                escape = Escape::None;
                continue;
            } else {
                escape = Escape::None;
            }
            break;
        }
        // Tested after the switch so that an '@' which breaks one escape can open the next:
        // "@@#Y65~" gives "@A".
        if (escape == Escape::None && c == '@') {
            escape = Escape::At;
            escapeStart = stored - 1;
            value = 0;
        }
    }
    buffer[stored] = 0;
    return stored > 0 ? buffer : nullptr;
}

// Decodes up to capacity - 1 units without looking for line ends. For a file holding "ab" and a
// capacity of 10, the first call gives 'a', 'b' and the end marker; the next finds nothing but the
// marker and returns null.
char16_t* TextFile::ReadScrambledUtf8(char16_t* buffer, int capacity)
{
    const int last = capacity - 1;
    int stored = 0;
    bool ended = false;
    while (stored < last) {
        std::size_t left = std::size_t(m_valid - m_cursor);
        if (left == 0 || std::size_t(Utf8SequenceLength(*m_cursor)) > left) {
            // A sequence cut by the end of the valid data is decoded again after the refill.
            if (!Refill(left) && left == 0) {
                ended = true;
                break;
            }
            left = std::size_t(m_valid - m_cursor);
        }
        const char* cursor = reinterpret_cast<const char*>(m_cursor);
        const char32_t c = DecodeUtf8Char(cursor, reinterpret_cast<const char*>(m_valid));
        // 0xFFFF alone doesn't prove a cut sequence, as it can also be a decoded character; the
        // length check tells the two apart. The incomplete bytes are dropped so that the next call
        // sees the end at once.
        if (c == 0xFFFF && std::size_t(Utf8SequenceLength(*m_cursor)) > left) {
            ended = true; // cut off by the end of the file
            m_cursor = m_valid;
            break;
        }
        if (c >= 0x10000) {
            // m_cursor has not moved yet, so the next call decodes the same character again. With
            // a capacity of 4 and 2 units stored, the pair would need 4 places where 3 may be
            // used.
            if (stored + 2 > last)
                break; // the pair goes into the next block
            buffer[stored++] = QChar::highSurrogate(c);
            buffer[stored++] = QChar::lowSurrogate(c);
        } else {
            buffer[stored++] = char16_t(c);
        }
        // The decoder moved the local pointer; the same distance is applied to m_cursor only now,
        // once the character has been stored.
        m_cursor += cursor - reinterpret_cast<const char*>(m_cursor);
    }
    // If the buffer fills up first, ended is still false and the end is reported by a later call.
    if (ended && stored < last)
        buffer[stored++] = 0xFFFF;
    buffer[stored] = 0;
    return ended && stored == 1 ? nullptr : buffer;
}

qsizetype TextFile::WriteText(QStringView text, qsizetype count, bool ansiFallback)
{
    if (count < 0 || count > text.size())
        count = text.size();
    // Takes off a single terminator, for callers that count it; the returned number of characters
    // then leaves it out too.
    if (count > 0 && text[count - 1] == u'\0')
        --count;
    text = text.first(count);
    const bool scrambled = m_options & kOptionScramble;

    if (const ByteTable* table = WriteTable(m_encoding)) {
        const char16_t* begin = reinterpret_cast<const char16_t*>(text.utf16());
        const char16_t* end = begin + text.size();
        const char16_t* p = begin;
        char piece[kWritePiece + 1];
        // Converts piece by piece through a fixed buffer. Each call reports where it stopped in
        // the text and how many bytes it produced; the two differ when escapes are written or
        // characters dropped, so p follows the former and WriteBytes the latter.
        while (p < end) {
            std::size_t length = 0;
            const char16_t* next = WideToCodePageText(piece, sizeof piece, p, end, table->data(), ansiFallback,
                                                      m_options & kOptionEscapes, m_options & kOptionDrop, &length);
            if (scrambled)
                ScrambleBytes(reinterpret_cast<unsigned char*>(piece), reinterpret_cast<unsigned char*>(piece) + length);
            WriteBytes(piece, length);
            if (next == p)
                break; // a zero unit ends the text
            p = next;
        }
        return p - begin;
    }

    switch (m_encoding) {
    case EncodingUtf8:
        if (scrambled) {
            // Scrambling needs the finished bytes, so the text is converted here in one go instead
            // of through WriteW.
            QByteArray bytes = WideToUtf8Sequence(text);
            auto* data = reinterpret_cast<unsigned char*>(bytes.data());
            ScrambleBytes(data, data + bytes.size());
            return qsizetype(WriteBytes(bytes.constData(), std::size_t(bytes.size())));
        }
        return WriteW(text);
    case EncodingUtf16LE:
    case EncodingUtf32LE:
        // Thrown before anything is written, so the file is left as it was.
        if (scrambled)
            Throw(kMsgNoXorEncode, __LINE__);
        return WriteW(text);
    default:
        Throw(kMsgUnknownEncoding, __LINE__);
    }
}

} // namespace ConvToXML2
