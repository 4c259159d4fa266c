/*
 * Checks the conversions between UTF-16 and the two 8-bit pages, Windows-1250 and ISO-8859-2,
 * first by single characters and then by whole texts. Chosen characters pin down the tables, and
 * exhaustive loops then show that the two directions are exact inverses. The whole-text tests add
 * what single units cannot show: replacement bytes, surrogate pairs, embedded NULs and empty
 * input.
 */
#include "platform/CodePages.h"

#include <gtest/gtest.h>

#include <set>

using namespace Qt::StringLiterals;

using namespace platform;

namespace {

enum class Page { Cp1250, Iso88592 };

// Lets one loop run over both pages. Each byte has a unit, so there is no failure value.
char16_t ToUnit(Page page, unsigned char byte)
{
    return page == Page::Cp1250 ? Cp1250ToUnit(byte) : Iso88592ToUnit(byte);
}

// Returns int because -1 means that the page has no byte for the unit, which must stay distinct
// from byte 0xFF.
int FromUnit(Page page, char16_t unit)
{
    return page == Page::Cp1250 ? UnitToCp1250(unit) : UnitToIso88592(unit);
}

struct CharCase
{
    Page page;
    unsigned char byte;
    char16_t unit;
};

// Characteristic bytes of both pages, checked in both directions.
const CharCase kCharCases[] = {
    {Page::Cp1250, 'A', u'A'},
    {Page::Cp1250, 0x00, u'\u0000'},
    {Page::Cp1250, 0xF5, u'ő'},
    {Page::Cp1250, 0xFB, u'ű'},
    {Page::Cp1250, 0xD5, u'Ő'},
    {Page::Cp1250, 0xDB, u'Ű'},
    {Page::Cp1250, 0xE1, u'á'},
    {Page::Cp1250, 0xE9, u'é'},
    {Page::Cp1250, 0xC1, u'Á'},
    {Page::Cp1250, 0x80, u'€'},
    {Page::Cp1250, 0x84, u'„'},
    {Page::Cp1250, 0x94, u'”'},
    {Page::Cp1250, 0x96, u'–'},
    {Page::Cp1250, 0x9A, u'š'},
    {Page::Cp1250, 0x8A, u'Š'},
    {Page::Cp1250, 0xA0, u'\u00A0'},
    {Page::Cp1250, 0xFF, u'˙'},
    // The five undefined bytes carry the C1 control of the same value.
    {Page::Cp1250, 0x81, u'\u0081'},
    {Page::Cp1250, 0x83, u'\u0083'},
    {Page::Cp1250, 0x88, u'\u0088'},
    {Page::Cp1250, 0x90, u'\u0090'},
    {Page::Cp1250, 0x98, u'\u0098'},
    {Page::Iso88592, 'A', u'A'},
    {Page::Iso88592, 0xF5, u'ő'},
    {Page::Iso88592, 0xDB, u'Ű'},
    {Page::Iso88592, 0xE9, u'é'},
    {Page::Iso88592, 0xA9, u'Š'},
    {Page::Iso88592, 0xB9, u'š'},
    {Page::Iso88592, 0xA1, u'Ą'},
    {Page::Iso88592, 0xB7, u'ˇ'},
    {Page::Iso88592, 0x80, u'\u0080'},
    {Page::Iso88592, 0x9F, u'\u009F'},
};

} // namespace

TEST(CodePages, CharacteristicBytesBothWays)
{
    for (const CharCase& c : kCharCases) {
        // The cast to int makes the byte print as a hexadecimal number rather than as a raw
        // character.
        SCOPED_TRACE(testing::Message() << (c.page == Page::Cp1250 ? "cp1250 " : "8859-2 ") << std::hex << int(c.byte));
        EXPECT_EQ(ToUnit(c.page, c.byte), c.unit);
        EXPECT_EQ(FromUnit(c.page, c.unit), c.byte);
    }
}

TEST(CodePages, CharactersWithoutAByte)
{
    // The surrogate halves are tested singly here. The last entry is U+0151 + 0x100 = U+0251,
    // which shares its low byte with ő, so a lookup that ignored the high byte would wrongly find
    // a match.
    const char16_t missing[] = {u'\u4E00', char16_t(0xD83D), char16_t(0xDE00), u'\uFFFD', u'\uFFFF', u'ő' + 0x100};
    for (char16_t unit : missing) {
        EXPECT_EQ(UnitToCp1250(unit), -1) << std::hex << int(unit);
        EXPECT_EQ(UnitToIso88592(unit), -1) << std::hex << int(unit);
    }
    // Each page lacks characters of the other.
    EXPECT_EQ(UnitToIso88592(u'€'), -1);
    EXPECT_EQ(UnitToIso88592(u'„'), -1);
    // In Windows-1250 the bytes 0x80 and 0x84 are the euro sign and the low quote, so the control
    // characters of the same value have no byte there.
    EXPECT_EQ(UnitToCp1250(u'\u0080'), -1);
    EXPECT_EQ(UnitToCp1250(u'\u0084'), -1);
}

TEST(CodePages, EveryByteRoundTrips)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    for (Page page : {Page::Cp1250, Page::Iso88592}) {
        const QString wide = page == Page::Cp1250 ? Cp1250ToWide(all) : Iso88592ToWide(all);
        ASSERT_EQ(wide.size(), 256);
        // 256 distinct units mean that no two bytes share one, without which the way back would be
        // ambiguous.
        std::set<char16_t> distinct;
        for (int b = 0; b < 256; ++b) {
            EXPECT_EQ(wide[b].unicode(), ToUnit(page, static_cast<unsigned char>(b)));
            distinct.insert(wide[b].unicode());
        }
        EXPECT_EQ(distinct.size(), 256u);
        // The replacement differs from the default '?', and a byte lost on the way would show up
        // as '#' in the comparison.
        const QByteArray back = page == Page::Cp1250 ? WideToCp1250(wide, '#') : WideToIso88592(wide, '#');
        EXPECT_EQ(back, all);
    }
}

TEST(CodePages, ReverseTableAgreesWithForwardTable)
{
    // Every unit that has a byte must come back from that byte; catches a wrong or stray
    // entry in the reverse lookup.
    for (Page page : {Page::Cp1250, Page::Iso88592}) {
        int mapped = 0;
        // The counter is an int because a char16_t would wrap from 0xFFFF to 0 and the loop would
        // never end.
        for (int u = 0; u < 0x10000; ++u) {
            const int byte = FromUnit(page, static_cast<char16_t>(u));
            if (byte < 0)
                continue;
            ++mapped;
            ASSERT_LT(byte, 256);
            EXPECT_EQ(ToUnit(page, static_cast<unsigned char>(byte)), u) << std::hex << u;
        }
        // Together with the check above, exactly 256 hits leave no byte without a unit and no unit
        // mapped twice.
        EXPECT_EQ(mapped, 256);
    }
}

TEST(CodePages, PagesDifferInTheUpperHalf)
{
    struct Diff
    {
        char16_t unit;
        unsigned char cp1250;
        unsigned char iso;
    };
    // Some bytes are valid in both pages but mean different letters: 0xB9 is ą in Windows-1250 and
    // š in ISO-8859-2. Choosing the wrong page therefore changes the text without any replacement
    // byte to reveal it.
    const Diff diffs[] = {
        {u'Š', 0x8A, 0xA9}, {u'š', 0x9A, 0xB9}, {u'Ś', 0x8C, 0xA6}, {u'ś', 0x9C, 0xB6},
        {u'Ť', 0x8D, 0xAB}, {u'ť', 0x9D, 0xBB}, {u'Ž', 0x8E, 0xAE}, {u'ž', 0x9E, 0xBE},
        {u'Ź', 0x8F, 0xAC}, {u'ź', 0x9F, 0xBC}, {u'Ą', 0xA5, 0xA1}, {u'ą', 0xB9, 0xB1},
        {u'Ľ', 0xBC, 0xA5}, {u'ľ', 0xBE, 0xB5}, {u'ˇ', 0xA1, 0xB7},
    };
    for (const Diff& d : diffs) {
        EXPECT_EQ(UnitToCp1250(d.unit), d.cp1250) << std::hex << int(d.unit);
        EXPECT_EQ(UnitToIso88592(d.unit), d.iso) << std::hex << int(d.unit);
    }
    // From 0xC0 on (all the Hungarian accented letters) the two pages agree.
    for (int b = 0xC0; b < 0x100; ++b)
        EXPECT_EQ(Cp1250ToUnit(static_cast<unsigned char>(b)), Iso88592ToUnit(static_cast<unsigned char>(b))) << b;
}

TEST(CodePages, WholeTextConversions)
{
    const QString hungarian = u"Árvíztűrő tükörfúrógép „ŐŰ” 5 €"_s;
    // A \x escape takes in all hexadecimal digits that follow it. Here each one is followed by
    // another escape, a space, a letter beyond f or the end, so none swallows a neighbour.
    const QByteArray cp1250 = "\xC1rv\xEDzt\xFBr\xF5 t\xFCk\xF6rf\xFAr\xF3g\xE9p \x84\xD5\xDB\x94 5 \x80";
    EXPECT_EQ(WideToCp1250(hungarian), cp1250);
    EXPECT_EQ(Cp1250ToWide(cp1250), hungarian);

    // ISO-8859-2 has no typographic quotes nor the euro sign.
    EXPECT_EQ(WideToIso88592(hungarian), QByteArray("\xC1rv\xEDzt\xFBr\xF5 t\xFCk\xF6rf\xFAr\xF3g\xE9p ?\xD5\xDB? 5 ?"));
    EXPECT_EQ(Iso88592ToWide("\xA9\xB9"), u"Šš"_s);

    // A surrogate pair is one character and gives one replacement byte; lone surrogates
    // give one each.
    EXPECT_EQ(WideToCp1250(u"a\U0001F600b一"_s), QByteArray("a?b?"));
    EXPECT_EQ(WideToCp1250(u"a\U0001F600b"_s, '_'), QByteArray("a_b"));
    // Lone surrogates are given as numbers in an array, and the view ends at the closing zero.
    const char16_t lone[] = {u'x', 0xD83D, u'y', 0xDE00, 0};
    EXPECT_EQ(WideToIso88592(QStringView(lone)), QByteArray("x?y?"));
    // A high surrogate with nothing after it must not make the conversion look past the end of the
    // view.
    const char16_t highAtEnd[] = {u'x', 0xD83D, 0};
    EXPECT_EQ(WideToCp1250(QStringView(highAtEnd)), QByteArray("x?"));

    // Embedded NUL stays; empty stays empty.
    EXPECT_EQ(WideToCp1250(QStringView(u"a\0b", 3)), QByteArray("a\0b", 3));
    EXPECT_EQ(Cp1250ToWide(QByteArray("a\0b", 3)), QStringView(u"a\0b", 3).toString());
    EXPECT_TRUE(Cp1250ToWide(QByteArrayView()).isEmpty());
    EXPECT_TRUE(WideToIso88592(QStringView()).isEmpty());
}
