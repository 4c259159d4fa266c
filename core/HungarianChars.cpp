/*
 * Converts text between UTF-16 and single-byte Hungarian encodings, and gives upper case and
 * alphanumeric tests for single code points. Most lookups read tables that constexpr builders fill
 * at compile time, so no set-up call is needed and no state changes between calls. Writing to
 * bytes starts from switch functions instead, whose -1 means "no entry here" and hands the
 * character to the next rule. WideToCodePageText fills a caller's buffer piecewise and returns
 * where it stopped, so a long text takes repeated calls.
 */
#include "core/HungarianChars.h"

#include "core/TextConversions.h"
#include "platform/CodePages.h"

#include <array>
#include <cstdio>

namespace {

constexpr std::array<char16_t, 256> MakeLatin2Table()
{
    std::array<char16_t, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[i] = static_cast<char16_t>(i);
    // The table starts as identity, and these entries override it. Several bytes share a character
    // (0xD4 and 0xD5 both give 0x0150), so it cannot be inverted to get the writing direction;
    // Latin2Special holds that separately.
    t[0x85] = 0x00E0;
    t[0x93] = 0x00F4;
    t[0x9E] = 0x017E;
    t[0xD4] = 0x0150;
    t[0xD5] = 0x0150;
    t[0xDB] = 0x0170;
    t[0xF0] = 0x0111;
    t[0xF2] = 0x00F3;
    t[0xF4] = 0x0151;
    t[0xF5] = 0x0151;
    t[0xFB] = 0x0171;
    return t;
}

constexpr std::array<unsigned char, 256> MakeCwiTable()
{
    std::array<unsigned char, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[i] = static_cast<unsigned char>(i);
    // Source byte, then result. Some results are sources themselves, so a text must be converted
    // exactly once: 0xA0 becomes 0xE1, and a second pass would make that 0xDF.
    constexpr unsigned char pairs[][2] = {
        {0x15, 0xA7}, {0x81, 0xFC}, {0x82, 0xE9}, {0x84, 0xE4}, {0x8D, 0xCD}, {0x8E, 0xC4}, {0x8F, 0xC1},
        {0x90, 0xC9}, {0x93, 0xF4}, {0x94, 0xF6}, {0x95, 0xD3}, {0x96, 0xFB}, {0x97, 0xDA}, {0x98, 0xDB},
        {0x99, 0xD6}, {0x9A, 0xDC}, {0x9C, 0xA3}, {0x9D, 0xA5}, {0xA0, 0xE1}, {0xA1, 0xED}, {0xA2, 0xF3},
        {0xA3, 0xFA}, {0xA4, 0xF1}, {0xA5, 0xD1}, {0xA7, 0xD4}, {0xAE, 0xAB}, {0xAF, 0xBB}, {0xC4, 0x2D},
        {0xE1, 0xDF}, {0xE6, 0xB5}, {0xF1, 0xB1}, {0xF5, 0xA7}, {0xF6, 0xF7}, {0xF8, 0xB0}, {0xF9, 0x95},
        {0xFF, 0x93},
    };
    for (const auto& p : pairs)
        t[p[0]] = p[1];
    return t;
}

// One more than the highest index the builders fill, 0x171 (369); both readers check against it
// before indexing.
constexpr int kHuTableSize = 370;

constexpr std::array<char16_t, kHuTableSize> MakeUpperTable()
{
    std::array<char16_t, kHuTableSize> t{};
    for (int i = 0; i < kHuTableSize; ++i)
        t[i] = static_cast<char16_t>(i);
    for (int c = 'a'; c <= 'z'; ++c)
        t[c] = static_cast<char16_t>(c - 0x20);
    // 0xF7 is the division sign; subtracting 0x20 would turn it into the multiplication sign 0xD7.
    for (int c = 0xE0; c <= 0xFE; ++c)
        if (c != 0xF7)
            t[c] = static_cast<char16_t>(c - 0x20);
    // In this range the capitals are even and their small letters follow them, hence the step of
    // 2.
    for (int c = 0x101; c <= 0x125; c += 2)
        t[c] = static_cast<char16_t>(c - 1);
    t[0x151] = 0x150;
    t[0x171] = 0x170;
    return t;
}

constexpr std::array<bool, kHuTableSize> MakeAlnumTable()
{
    std::array<bool, kHuTableSize> t{};
    for (int c = '0'; c <= '9'; ++c)
        t[c] = true;
    for (int c = 'A'; c <= 'Z'; ++c)
        t[c] = true;
    for (int c = 'a'; c <= 'z'; ++c)
        t[c] = true;
    // Narrower than the upper-case table: 0xE0 has a capital there but does not count as
    // alphanumeric here.
    constexpr int others[] = {0x15, 0xA7, 0xC1, 0xC4, 0xC9, 0xCD, 0xD3, 0xD6, 0xDA, 0xDC, 0xDF, 0xE1, 0xE4,
                              0xE9, 0xED, 0xF3, 0xF6, 0xFA, 0xFC, 0x150, 0x151, 0x170, 0x171};
    for (int c : others)
        t[c] = true;
    return t;
}

constexpr auto kLatin2 = MakeLatin2Table();
constexpr auto kCwiToAnsi = MakeCwiTable();
constexpr auto kUpper = MakeUpperTable();
constexpr auto kAlnum = MakeAlnumTable();

// The bytes WideToLatin2 gives to characters beyond their plain low byte.
int Latin2Special(char16_t c)
{
    switch (c) {
    case 0x00F3: return 0xF3;
    case 0x0151: return 0xF5;
    case 0x0171: return 0xFB;
    case 0x0150: return 0xD5;
    case 0x0170: return 0xDB;
    case 0x201C: case 0x201D: case 0x201E: return '"';
    case 0x2018: case 0x2019: case 0x201A: case 0x201B: return '\'';
    case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2015: return '-';
    case 0x0020: return ' ';
    default: return -1;
    }
}

// Table position of the Hungarian characters the code-page conversion knows by itself.
int FixedCodePagePosition(char16_t c)
{
    switch (c) {
    case 142: return 142;
    case 150: case 0x2013: case 0x2014: return 150;
    case 160: return 32;
    case 167: return 167;
    case 172: return 45;
    case 173: return 173;
    case 193: case 196: case 201: case 205: case 211: case 214: case 218: case 220: case 223:
    case 225: case 228: case 233: case 237: case 243: case 246: case 250: case 252:
        return c;
    case 244: case 0x0151: return 244;
    case 0x0150: return 213;
    case 0x0170: return 219;
    case 0x0171: return 251;
    default: return -1;
    }
}

} // namespace

const char16_t* Latin2Table()
{
    return kLatin2.data();
}

QByteArray WideToLatin2(QStringView text, qsizetype count)
{
    qsizetype n = text.size();
    if (count >= 0 && count < n)
        n = count;
    QByteArray out;
    out.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        // With a negative count the text ends at the first null; with an explicit count, nulls
        // inside it are copied as zero bytes.
        if (c == 0 && count < 0)
            break;
        const int special = Latin2Special(c);
        if (special >= 0)
            out.append(static_cast<char>(special));
        else if (c < 256)
            out.append(static_cast<char>(c & 0xFF));
        else
            out.append(' ');
    }
    return out;
}

QString Latin2ToWide(QByteArrayView bytes, qsizetype count)
{
    // Here count includes room for a terminator: 5 reads at most 4 bytes, 0 and 1 both give an
    // empty text, and a negative count takes the whole view. A zero byte ends the text in each
    // case.
    qsizetype limit = bytes.size();
    if (count >= 0 && count - 1 < limit)
        limit = count > 0 ? count - 1 : 0;
    QString out;
    out.reserve(limit);
    for (qsizetype i = 0; i < limit; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b == 0)
            break;
        out.append(QChar(kLatin2[b]));
    }
    return out;
}

QByteArray WideToUtf8Sequence(QStringView units)
{
    return WideToUtf8(units);
}

void CwiToAnsi(char* bytes)
{
    if (!bytes)
        return;
    // No nonzero byte maps to zero, so the length stays the same and the conversion can run in
    // place.
    for (; *bytes; ++bytes)
        *bytes = static_cast<char>(kCwiToAnsi[static_cast<unsigned char>(*bytes)]);
}

void CwiToAnsi(QByteArray& bytes)
{
    for (char& b : bytes) {
        if (b == 0)
            break;
        b = static_cast<char>(kCwiToAnsi[static_cast<unsigned char>(b)]);
    }
}

char32_t ToUpperHu(char32_t codePoint)
{
    return codePoint < kHuTableSize ? kUpper[codePoint] : codePoint;
}

bool IsAlnumHu(char32_t codePoint)
{
    return codePoint < kHuTableSize && kAlnum[codePoint];
}

// Returns the first character not consumed. Capacity should be at least 10 when escaping: the
// longest escape, "@#Y65535~", takes 9 bytes plus the terminator, and a smaller buffer could
// return the same position forever.
const char16_t* WideToCodePageText(char* out, std::size_t capacity, const char16_t* text, const char16_t* end,
                                   const unsigned char* table, bool ansiFallback, bool escape, bool drop,
                                   std::size_t* outLength, CodePageMapper mapper)
{
    std::size_t len = 0;
    const char16_t* p = text;
    if (out && text && table) {
        // Leaving 3 bytes free means a capacity of 10 takes at most 8 plain bytes. Since len stays
        // below a nonzero capacity, the subtraction cannot wrap and the terminator always fits.
        while (*p && (!end || p < end) && capacity - len >= 3) {
            const char16_t c = *p;
            int position = -1;
            bool viaAnsi = false;
            if (c < 128) {
                position = c;
            } else if (!ansiFallback) {
                position = FixedCodePagePosition(c);
                if (position < 0 && mapper) {
                    const int mapped = mapper(c);
                    // A zero table entry counts as unmapped, as writing it would end the output
                    // text early.
                    if (mapped >= 0 && mapped < 256 && table[mapped] != 0)
                        position = mapped;
                }
                viaAnsi = position < 0;
            } else {
                viaAnsi = true;
            }

            if (viaAnsi) {
                // drop works only together with escape; alone it is ignored and the character is
                // converted below.
                if (escape && drop) {
                    ++p;
                    continue;
                }
                if (escape) {
                    char code[24];
                    const int n = std::snprintf(code, sizeof code, "@#Y%d~", static_cast<int>(c));
                    // The escape and the terminator must fit; otherwise the caller goes on
                    // from this character with a fresh buffer.
                    if (len + static_cast<std::size_t>(n) + 1 > capacity)
                        break;
                    for (int i = 0; i < n; ++i)
                        out[len++] = code[i];
                    ++p;
                    continue;
                }
                const int b = platform::UnitToCp1250(c);
                // The question mark is also a table position, so it passes through the caller's
                // table like the others.
                position = b >= 0 ? b : '?';
            }
            out[len++] = static_cast<char>(table[position]);
            ++p;
        }
    }
    if (out && capacity > 0)
        out[len] = 0;
    if (outLength)
        *outLength = len;
    return p;
}
