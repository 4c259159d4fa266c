/*
 * Checks conversions between UTF-16 text and several one-byte encodings, along with the Hungarian
 * upper-case and letter tests. Expected results are written as raw bytes, because the encodings
 * place the same letter differently: ő is 0xF5 in one conversion and 0xF4 in another. Much of the
 * rest is about where a conversion stops: at a zero, at a count, at an end pointer or when the
 * buffer is full. The code-page tests share an identity table, so an output byte directly shows
 * which position was chosen.
 */
#include "core/HungarianChars.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace {

// Builds text from raw code units, so a zero or half of a surrogate pair can stand in the middle.
QString W(std::initializer_list<char16_t> units)
{
    QString s;
    for (char16_t u : units)
        s.append(QChar(u));
    return s;
}

// A code-page table whose byte for each position is the position itself, except a few
// positions left empty (0) to exercise the mapper's rule.
std::array<unsigned char, 256> IdentityTable()
{
    std::array<unsigned char, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[i] = static_cast<unsigned char>(i);
    t[0x9F] = 0;
    return t;
}

} // namespace

TEST(HungarianChars, WideToLatin2MapsSpecialsLowBytesAndSpaces)
{
    struct Case { char16_t in; unsigned char out; };
    // Typographic quotes and dashes become their ASCII forms. A character with no mapping becomes
    // one space and is not cut to its low byte: 0x0142 must not turn into 0x42, the letter B.
    const Case cases[] = {
        {0x201E, 0x22}, {0x201C, 0x22}, {0x2019, 0x27}, {0x201A, 0x27}, {0x2010, 0x2D}, {0x2014, 0x2D},
        {0x0151, 0xF5}, {0x0150, 0xD5}, {0x0171, 0xFB}, {0x0170, 0xDB}, {0x00F3, 0xF3}, {0x00E1, 0xE1},
        {u'A', 'A'}, {0x4E00, 0x20}, {0x0142, 0x20}, {0xD83D, 0x20},
    };
    for (const Case& c : cases) {
        const QByteArray got = WideToLatin2(W({c.in}));
        ASSERT_EQ(got.size(), 1) << std::hex << static_cast<unsigned>(c.in);
        EXPECT_EQ(static_cast<unsigned char>(got[0]), c.out) << std::hex << static_cast<unsigned>(c.in);
    }
}

TEST(HungarianChars, WideToLatin2CountStopsAtZeroOnlyWhenUnbounded)
{
    const QString text = W({u'a', 0x0151, 0, u'b'});
    // Without a count the zero unit ends the text. With a count it is copied like any other unit,
    // and a count beyond the text, such as 99, is limited to its 4 units. The expected arrays need
    // an explicit length, since they hold a zero byte.
    EXPECT_EQ(WideToLatin2(text), QByteArray("a\xF5"));
    EXPECT_EQ(WideToLatin2(text, 4), QByteArray("a\xF5\0b", 4));
    EXPECT_EQ(WideToLatin2(text, 1), QByteArray("a"));
    EXPECT_EQ(WideToLatin2(text, 99), QByteArray("a\xF5\0b", 4));
}

TEST(HungarianChars, Latin2ToWideUsesTheTableAndCountRule)
{
    // The table is not a strict inverse of WideToLatin2: 0xF4 and 0xF5 both read as ő, which is
    // written back as 0xF5 only.
    EXPECT_EQ(Latin2ToWide("\xF5\xFB\xD5\xDB\xF4\xD4\xF0\x85\x41"), W({0x151, 0x171, 0x150, 0x170, 0x151, 0x150, 0x111, 0xE0, u'A'}));
    // count n converts at most n-1 bytes; a zero byte ends the text.
    EXPECT_EQ(Latin2ToWide("abcd", 3), QStringLiteral("ab"));
    EXPECT_EQ(Latin2ToWide(QByteArrayView("ab\0cd", 5)), QStringLiteral("ab"));
    EXPECT_EQ(Latin2ToWide("abc", 0), QString());
    EXPECT_EQ(Latin2Table()[0xF5], char16_t(0x151));
    EXPECT_EQ(Latin2Table()[0xE9], char16_t(0xE9));
}

TEST(HungarianChars, Latin2RoundTripOfHungarianLetters)
{
    // The phrase holds all nine accented Hungarian vowels, in both cases, so each has to survive
    // the way out and back.
    const QString text = QStringLiteral("Árvíztűrő tükörfúrógép ÁRVÍZTŰRŐ TÜKÖRFÚRÓGÉP");
    EXPECT_EQ(Latin2ToWide(WideToLatin2(text)), text);
}

TEST(HungarianChars, WideToUtf8SequenceKeepsAstralCharacters)
{
    EXPECT_EQ(WideToUtf8Sequence(QStringView(u"ő")), QByteArray("\xC5\x91"));
    // The second character takes two UTF-16 units, which must be joined into one four-byte
    // sequence rather than encoded one by one.
    EXPECT_EQ(WideToUtf8Sequence(QStringView(u"a\U0001F600")), QByteArray("a\xF0\x9F\x98\x80"));
}

TEST(HungarianChars, CwiToAnsiConvertsInPlaceUpToTheTerminator)
{
    // An array, not a pointer to a literal, because the conversion writes into it. Each byte is
    // replaced by one byte, so the length stays the same.
    char text[] = "\x81\x82\x93\xA0\xA2\x8F\x15\xC4X";
    CwiToAnsi(text);
    EXPECT_STREQ(text, "\xFC\xE9\xF4\xE1\xF3\xC1\xA7\x2DX");
    // A null pointer is accepted and does nothing. The cast is there to select the char pointer
    // overload.
    CwiToAnsi(static_cast<char*>(nullptr));

    // The QByteArray overload also stops at the first zero, although the array knows its length:
    // the second 0x94 stays as it was.
    QByteArray bytes("\x94\x00\x94", 3);
    CwiToAnsi(bytes);
    EXPECT_EQ(bytes, QByteArray("\xF6\x00\x94", 3));
}

TEST(HungarianChars, ToUpperHuTable)
{
    struct Case { char32_t in, out; };
    // Letters from 0xE0 up lie 0x20 above their capitals, but 0xF7 is the division sign and must
    // not become 0xD7. From 0x100 the capital is one below, as 0x151 gives 0x150. Some letters
    // that do have capitals, such as 0xFF, 0x127 and 0x142, are left unchanged.
    const Case cases[] = {
        {U'a', U'A'}, {U'z', U'Z'}, {U'A', U'A'}, {U'1', U'1'}, {0xE1, 0xC1}, {0xF6, 0xD6}, {0xFE, 0xDE},
        {0xF7, 0xF7}, {0xFF, 0xFF}, {0x101, 0x100}, {0x125, 0x124}, {0x100, 0x100}, {0x127, 0x127},
        {0x151, 0x150}, {0x171, 0x170}, {0x142, 0x142}, {0x4E00, 0x4E00}, {0x1F600, 0x1F600},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToUpperHu(c.in), c.out) << std::hex << static_cast<unsigned>(c.in);
}

TEST(HungarianChars, IsAlnumHuTable)
{
    // Byte 0x15 counts as well as 0xA7, the section sign that CwiToAnsi turns it into.
    const char32_t yes[] = {U'0', U'9', U'A', U'z', 0x15, 0xA7, 0xC1, 0xDF, 0xE9, 0xFC, 0x150, 0x151, 0x170, 0x171};
    // 0x16F and 370 (0x172) sit just outside the accepted pair 0x170 and 0x171, and 0xC0 just
    // below the accepted 0xC1, so a range check that is off by one fails here.
    const char32_t no[] = {U' ', U'-', U'_', 0xC0, 0xF7, 0xFF, 0x142, 0x16F, 370, 0x4E00};
    for (char32_t c : yes)
        EXPECT_TRUE(IsAlnumHu(c)) << std::hex << static_cast<unsigned>(c);
    for (char32_t c : no)
        EXPECT_FALSE(IsAlnumHu(c)) << std::hex << static_cast<unsigned>(c);
}

TEST(HungarianChars, CodePageTextFixedMapAndAsciiThroughTable)
{
    auto table = IdentityTable();
    table['a'] = 'A'; // the table decides even for ASCII
    char out[64];
    std::size_t len = 99;
    const std::u16string text = u"a\u0151\u0150\u0170\u0171\u00A0\u2013\u00E9";
    // With a null end pointer the input runs to its zero unit, and the returned pointer is the
    // first unit not converted.
    const char16_t* stop = WideToCodePageText(out, sizeof out, text.c_str(), nullptr, table.data(), false, false,
                                              false, &len);
    EXPECT_EQ(stop, text.c_str() + text.size());
    EXPECT_EQ(QByteArray(out, static_cast<int>(len)), QByteArray("A\xF4\xD5\xDB\xFB\x20\x96\xE9"));
    // The terminator is written but not counted in the length.
    EXPECT_EQ(out[len], 0);
}

TEST(HungarianChars, CodePageTextFallbacks)
{
    const auto table = IdentityTable();
    struct Case {
        const char16_t* text;
        bool ansiFallback, escape, drop;
        QByteArray expected;
    };
    // Escaping takes precedence over Windows-1250: with both flags set, ő becomes its decimal
    // code, 337 for 0x151, although that code page has a byte for it.
    const Case cases[] = {
        // unknown character: escape text with its decimal code
        {u"x\u4E00y", false, true, false, QByteArray("x@#Y19968~y")},
        // escape and drop: nothing
        {u"x\u4E00y", false, true, true, QByteArray("xy")},
        // neither: through Windows-1250 (no such character: '?')
        {u"x\u4E00y", false, false, false, QByteArray("x?y")},
        // the euro sign is byte 0x80 in Windows-1250
        {u"\u20AC", false, false, false, QByteArray("\x80")},
        // with the ANSI fallback even the letters of the fixed map go through Windows-1250
        {u"\u0151", true, false, false, QByteArray("\xF5")},
        {u"\u0151", true, true, false, QByteArray("@#Y337~")},
        {u"\u0151", true, true, true, QByteArray("")},
    };
    for (const Case& c : cases) {
        char out[64];
        std::size_t len = 0;
        WideToCodePageText(out, sizeof out, c.text, nullptr, table.data(), c.ansiFallback, c.escape, c.drop, &len);
        EXPECT_EQ(QByteArray(out, static_cast<int>(len)), c.expected) << QString::fromUtf16(c.text).toStdString();
    }
}

TEST(HungarianChars, CodePageTextMapperNeedsANonEmptyTablePosition)
{
    const auto table = IdentityTable();
    // The mapper returns a table position, or -1 for no answer. Its answer is used before the
    // escape, so 0x0142 gives 0x9E, while the refused 0x9F leaves 0x0141 to be escaped as 321.
    const CodePageMapper mapper = [](char16_t c) -> int {
        if (c == 0x0142)
            return 0x9E;
        if (c == 0x0141)
            return 0x9F; // empty in the table: ignored
        return -1;
    };
    char out[32];
    std::size_t len = 0;
    WideToCodePageText(out, sizeof out, u"\u0142\u0141", nullptr, table.data(), false, true, false, &len, mapper);
    EXPECT_EQ(QByteArray(out, static_cast<int>(len)), QByteArray("\x9E@#Y321~"));
}

TEST(HungarianChars, CodePageTextStopsWhereTheBufferEnds)
{
    const auto table = IdentityTable();
    const std::u16string text = u"abc\u4E00def";
    // Room for "abc" but not for the escape and its terminator: stops at the escape.
    char out[8];
    std::size_t len = 0;
    // The escape takes 9 bytes, so with "abc" and the terminator it would need 13 of the 8
    // available. It is left out whole rather than cut, and the returned pointer stays on its
    // character so that nothing is lost.
    const char16_t* stop = WideToCodePageText(out, sizeof out, text.c_str(), nullptr, table.data(), false, true,
                                              false, &len);
    EXPECT_EQ(stop, text.c_str() + 3);
    EXPECT_EQ(len, 3u);
    EXPECT_STREQ(out, "abc");

    // The caller continues from the returned position in a fresh buffer.
    char more[32];
    WideToCodePageText(more, sizeof more, stop, nullptr, table.data(), false, true, false, &len);
    EXPECT_STREQ(more, "@#Y19968~def");

    // Fewer than 3 bytes of room end the loop; the end pointer ends it too.
    char small[4];
    // After two letters only 2 of the 4 bytes remain, so the loop ends although a third letter and
    // the terminator would just fit.
    stop = WideToCodePageText(small, sizeof small, text.c_str(), nullptr, table.data(), false, false, false, &len);
    EXPECT_EQ(len, 2u);
    EXPECT_EQ(stop, text.c_str() + 2);
    stop = WideToCodePageText(more, sizeof more, text.c_str(), text.c_str() + 1, table.data(), false, false, false,
                              &len);
    EXPECT_STREQ(more, "a");
    EXPECT_EQ(stop, text.c_str() + 1);
}
