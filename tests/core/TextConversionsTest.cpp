#include "core/TextConversions.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Qt::StringLiterals;
using testsupport::Hex;

TEST(WideToUtf8, CapacityDecidesWhatIsCopied)
{
    struct Case
    {
        QString text;
        std::size_t capacity;
        int result;
        const char* output;    // hex, terminator included
        std::size_t sizeAfter; // *size after the call
    };
    const Case cases[] = {
        {u"ő"_s, 2, -1, "00", 2},
        {u"ő"_s, 3, 0, "C591 00", 3},
        {u"aő"_s, 3, -1, "61 00", 3},
        {u"aőb"_s, 4, -1, "61 C591 00", 4}, // the terminator of the whole text does not fit
        {u""_s, 1, 0, "00", 1},
        {u""_s, 0, -1, "", 0},
        {u"😀"_s, 5, 0, "F09F9880 00", 5},
        {u"😀"_s, 4, -1, "00", 4},
        {u"a\xD83D"_s, 8, 0, "61 EDA0BD 00", 8}, // a lone surrogate keeps its 3-byte form
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " " + std::to_string(c.capacity));
        char out[16];
        std::memset(out, 'Z', sizeof out);
        std::size_t size = c.capacity;
        EXPECT_EQ(WideToUtf8(c.text, out, &size), c.result);
        EXPECT_EQ(size, c.sizeAfter);
        const QByteArray expected = Hex(c.output);
        EXPECT_EQ(QByteArray(out, expected.size()), expected);
        EXPECT_EQ(out[expected.size()], 'Z'); // nothing written past the capacity
    }

    std::size_t size = 0;
    EXPECT_EQ(WideToUtf8Buffer(u"Árvíz😀"_s, nullptr, &size), -1); // measures only
    EXPECT_EQ(size, 11u);
    char big[32];
    EXPECT_EQ(WideToUtf8(u"tűz"_s, big, nullptr), 0); // no size: the buffer is large enough
    EXPECT_STREQ(big, "tűz");
}

TEST(WideToUtf8, WholeTextMatchesStandardUtf8)
{
    const QString text = u"Árvíztűrő tükörfúrógép 😀 ŐŰ €"_s;
    EXPECT_EQ(WideToUtf8(text), text.toUtf8());
    EXPECT_EQ(Utf8ToWide(text.toUtf8()), text);
    EXPECT_EQ(WideToUtf8(u"\xDE00" "a"_s), Hex("EDB880 61"));
}

TEST(EncodeUtf8Char, OneCharacter)
{
    struct Case
    {
        char32_t c;
        const char* bytes;
    };
    const Case cases[] = {
        {0x41, "41"}, {0x00, "00"}, {0x151, "C591"}, {0x7FF, "DFBF"}, {0x20AC, "E282AC"},
        {0xD83D, "EDA0BD"}, {0xFFFF, "EFBFBF"}, {0x1F600, "F09F9880"}, {0x10FFFF, "F48FBFBF"},
    };
    for (const Case& c : cases) {
        char out[5] = {'Z', 'Z', 'Z', 'Z', 'Z'};
        const QByteArray expected = Hex(c.bytes);
        EXPECT_EQ(EncodeUtf8Char(c.c, out), expected.size()) << c.bytes;
        EXPECT_EQ(QByteArray(out, expected.size() + 1), expected + '\0') << c.bytes;
    }
}

TEST(DecodeUtf8Char, FromMemory)
{
    struct Case
    {
        const char* bytes;
        char32_t value;
        int consumed;
    };
    const Case cases[] = {
        {"41 42", 0x41, 1},
        {"C5 91", 0x151, 2},
        {"E2 82 AC", 0x20AC, 3},
        {"E2 41 41", 0x2041, 3},             // continuation bytes are not checked
        {"F0 9F 98 80", 0x1F600, 4},         // a code point above the BMP whole
        {"F4 90 80 80", 0x0000, 4},          // beyond Unicode: low 16 bits of the last three bytes
        {"F8 88 80 81 80", 0x0040, 5},       // 5 bytes
        {"FC 84 80 80 81 81", 0x0041, 6},    // 6 bytes
        {"80 41", 0, 1},                     // a stray continuation byte
        {"FE 41", 0, 1},
        {"FF", 0, 1},
        {"C5", 0xFFFF, 1},                   // cut off by the end: consumed, end of data
        {"F0 9F 98", 0xFFFF, 3},
        {"", 0xFFFF, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const QByteArray bytes = Hex(c.bytes);
        const char* cursor = bytes.constData();
        EXPECT_EQ(DecodeUtf8Char(cursor, bytes.constData() + bytes.size()), c.value);
        EXPECT_EQ(cursor - bytes.constData(), c.consumed);
    }
    // A cut sequence at the end is dropped from a whole conversion.
    EXPECT_EQ(Utf8ToWide(Hex("61 C5")), u"a"_s);
    EXPECT_EQ(Utf8ToWide(Hex("61 80 62")), u"a\0b"_s);
    EXPECT_EQ(Utf8SequenceLength(0xF0), 4);
    EXPECT_EQ(Utf8SequenceLength(0xBF), 1);
}

TEST(Utf32, PairsBecomeOneUnitAndBack)
{
    const QString text = u"ő😀\xD83D"_s; // a lone high surrogate at the end
    const QByteArray units = Hex("51010000 00F60100 3DD80000");
    EXPECT_EQ(Utf16ToUtf32(text), units);
    EXPECT_EQ(Utf32ToUtf16(units), text);
    EXPECT_EQ(Utf32ToUtf16(Hex("41001100 4200")), u"A"_s); // beyond Unicode: low 16 bits; partial unit ignored
}

TEST(AnsiConversions, Windows1250BothWays)
{
    const QString text = u"Árvíztűrő €"_s;
    const QByteArray bytes = Hex("C1 72 76 ED 7A 74 FB 72 F5 20 80");
    EXPECT_EQ(WideToAnsi(text), bytes);
    EXPECT_EQ(AnsiToWide(bytes), text);
    EXPECT_EQ(WideToAnsi(u"ŐŰ😀ж"_s), Hex("D5 DB 3F 3F"));

    char out[16];
    EXPECT_EQ(WideToAnsi(text, nullptr, 0), 11);   // the size needed
    EXPECT_EQ(WideToAnsi(text, out, 10), 0);       // too small
    EXPECT_EQ(WideToAnsi(text, out, 16), 11);
    EXPECT_EQ(QByteArray(out, 11), bytes);
    char16_t wide[16];
    EXPECT_EQ(AnsiToWide(bytes, nullptr, 0), 11);
    EXPECT_EQ(AnsiToWide(bytes, wide, 5), 0);
    EXPECT_EQ(AnsiToWide(bytes, wide, 16), 11);
    EXPECT_EQ(QStringView(wide, 11), text);
}
