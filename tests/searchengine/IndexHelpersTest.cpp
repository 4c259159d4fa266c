// Character and font maps, day numbers, date fields and the small conversions of the indexer.

#include "searchengine/ConvToXML/CharacterMaps.h"
#include "searchengine/ConvToXML/DocData.h"
#include "searchengine/ConvToXML/IndexRecord.h"
#include "searchengine/IndexReader/DayNumbers.h"

#include "core/Md5.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace ConvToXML2 {

// Feeds the small conversions with tables of inputs and expected results. The date tests build on
// each other: a day number becomes a coded date whose hex digits read as the decimal date,
// DateField turns such a value into eight characters, and the parsers fill a DateField given by
// the caller and return its text. The digest tests compare the two MD5 contexts inside SDocData
// with a separate context fed with the expected bytes.
TEST(CharacterMapsTest, FontMapsTable)
{
    struct Case
    {
        const char16_t* font;
        char16_t code;
        char16_t expected;
    };
    // The same code depends on the font: 1040 stays 1040 in Symbol but gives 0, no character, in
    // the text font T, and 65 is 913 in Symbol but 65 in the Greek font.
    const Case cases[] = {
        {u"Symbol", 97, 945},   {u"Symbol", 72, 0},      {u"Symbol", 337, 337},  {u"Symbol", 300, 0},
        {u"Symbol", 8364, 0},   {u"Symbol", 0, 9835},    {u"Symbol", 64, 9835},  {u"Symbol", 45, 8211},
        {u"Symbol", 140, 61450}, {u"Symbol", 255, 61450}, {u"Symbol", 48, 48},   {u"Symbol", 1040, 1040},
        {u"SymbolMT", 87, 937}, {u"S", 118, 974},        {u"symbol", 254, 9496}, {u"Symbol", 65, 913},
        {u"", 65, 0},           {u"Times", 150, 8211},   {u"Arial", 730, 176},   {u"T", 1040, 0},
        {u"HTimesRoman", 249, 367}, {u"Courier", 224, 341},
        {u"Times New Roman Greek", 193, 913}, {u"Times New Roman Greek", 65, 65},
        {u"Times New Roman Greek", 160, 160}, {u"Times New Roman Greek", 8230, 8230},
        {u"Times New Roman Greek", 9000, 0},  {u"Times New Roman Greek", 950, 950},
        {u"Wingdings", 129, 178}, {u"wingdings", 228, 8593}, {u"Wingdings", 65, 0},
        {u"ZapfDingbats", 168, 9827}, {u"ZapfDingbats", 169, 0},
        {u"Courier New", 65, 0}, // an unknown font gives no character
    };
    for (const Case& c : cases)
        EXPECT_EQ(MapFontCharacter(QStringView(c.font), c.code), c.expected)
            << QString::fromUtf16(c.font).toStdString() << " " << int(c.code);
}

TEST(CharacterMapsTest, FontNamesAreCleanedAndComparedExactly)
{
    // Cleaning drops the CE suffix, hyphens and trailing H letters but keeps a leading H. The font
    // tests compare exactly, case included, so a raw name has to be cleaned before it is passed to
    // them.
    EXPECT_EQ(CleanFontName(u"Symbol CE"), u"Symbol");
    EXPECT_EQ(CleanFontName(u"H-Times-Roman"), u"HTimesRoman");
    EXPECT_EQ(CleanFontName(u"TimesHH"), u"Times");
    EXPECT_TRUE(IsTextFont(CleanFontName(u"H-Times-Roman")));
    EXPECT_TRUE(IsTextFont(u"T"));
    EXPECT_TRUE(IsTextFont(u""));
    EXPECT_FALSE(IsTextFont(u"times"));
    EXPECT_TRUE(IsSymbolFont(CleanFontName(u"Symbol CE")));
    EXPECT_FALSE(IsSymbolFont(u"SYMBOL"));
    EXPECT_TRUE(IsGreekFont(u"Times New Roman Greek"));
    EXPECT_TRUE(IsWingdingsFont(u"wingdings"));

    // The two loops probe the edges of the accepted ranges: 336 and 369 pass while 335 fails. The
    // Greek span from 913 to 969 has gaps, since 938 and 944 inside it are refused.
    for (char16_t c : {0, 256, 336, 369, 913, 969, 1040, 1103, 8211, 8212, 8221, 8222, 8230, 8240})
        EXPECT_TRUE(IsIndexedCharacter(c)) << int(c);
    for (char16_t c : {257, 335, 938, 944, 1039, 1104, 8213, 8364, 0xFFFF})
        EXPECT_FALSE(IsIndexedCharacter(c)) << int(c);
}

TEST(CharacterMapsTest, ReadCharacterCode)
{
    // Leading blanks and a sign are taken, the first non-digit ends the number, text without
    // digits gives 0, and values beyond int stop at INT_MAX or INT_MIN.
    const std::pair<const char16_t*, int> cases[] = {
        {u"337", 337},       {u"  +65x", 65},           {u"-12", -12},           {u"", 0},
        {u"abc", 0},         {u"\t 8230", 8230},        {u"99999999999999", INT_MAX},
        {u"-99999999999999", INT_MIN},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(ReadCharacterCode(QStringView(text)), value) << QString::fromUtf16(text).toStdString();
}

TEST(DayNumbersTest, DaysToDateAndBcd)
{
    struct Case
    {
        std::uint32_t days;
        int result, y, m, d;
        std::int32_t bcd;
    };
    // Day 0 is 1 January 1945, so 59 = 31 + 28 lands on 1 March. 0xFFF2 to 0xFFF4 are coded as
    // signed 16-bit values, 0xFFF2 - 0x10000 = -14. 0xFFF0 and 0xFFF1 return 0 like a real date
    // but leave year, month and day at 0, so the result alone does not prove a date.
    const Case cases[] = {
        {0, 0, 1945, 1, 1, 0x19450101},
        {59, 0, 1945, 3, 1, 0x19450301},
        {365, 0, 1946, 1, 1, 0x19460101},
        {365 + 365 + 365 + 31 + 28, 0, 1948, 2, 29, 0x19480229}, // 1948 is a leap year
        {20087, 0, 1999, 12, 31, 0x19991231},
        {20087 + 1 + 31 + 28, 0, 2000, 2, 29, 0x20000229},          // 2000 too
        {0xFFEF, 0, 2124, 5, 21, static_cast<std::int32_t>(0x99991231u)}, // converted, yet coded,
        {0xFFF0, 0, 0, 0, 0, 0x10000101},
        {0xFFF1, 0, 0, 0, 0, static_cast<std::int32_t>(0x99991231u)},
        {0xFFF2, 1, 0, 0, 0, -14},
        {0xFFF3, 1, 0, 0, 0, -13},
        {0xFFF4, 1, 0, 0, 0, -12},
        {0xFFF5, 1, 0, 0, 0, -1},
        {0xFFFF, 1, 0, 0, 0, -1},
    };
    for (const Case& c : cases) {
        // Starting from -1 shows that DaysToDate writes all three outputs, even when it returns 1.
        int y = -1, m = -1, d = -1;
        EXPECT_EQ(DaysToDate(c.days, y, m, d), c.result) << c.days;
        EXPECT_EQ(y, c.y) << c.days;
        EXPECT_EQ(m, c.m) << c.days;
        EXPECT_EQ(d, c.d) << c.days;
        EXPECT_EQ(DaysToBcdDate(c.days), c.bcd) << c.days;
    }
    // Only the low 16 bits of the argument count.
    EXPECT_EQ(DaysToBcdDate(0x10000), 0x19450101);
    EXPECT_EQ(DaysToBcdDate(0x1FFF0), 0x10000101);
}

TEST(DateFieldTest, ValueTexts)
{
    // -16 and -15 are the signed forms of 0xFFF0 and 0xFFF1. 0x10000100, just below the lowest
    // date, gives the same text as 0. Values without a special text print as eight hex digits,
    // hence fffffff4 for -12.
    const std::pair<std::int32_t, const char16_t*> cases[] = {
        {-16, u"10000101"}, {-15, u"99991231"}, {-14, u"21010101"}, {-1, u"21010101"},
        {-12, u"fffffff4"}, {-13, u"fffffff3"}, {0, u"21001231"}, {0x10000100, u"21001231"},
        {0x10000101, u"10000101"}, {0x20240229, u"20240229"}, {static_cast<std::int32_t>(0x99991231u), u"99991231"},
        {static_cast<std::int32_t>(0x99991232u), u"99991232"},
    };
    for (const auto& [value, text] : cases) {
        DateField f;
        EXPECT_EQ(QStringView(f.SetValue(value)), QStringView(text)) << value;
        EXPECT_EQ(f.Value(), value);
    }
    DateField f;
    EXPECT_FALSE(f.HasText());
    f.SetValue(5);
    f.Reset();
    EXPECT_EQ(f.Value(), -1);
    EXPECT_TRUE(f.Text().isEmpty());
}

TEST(DateParserTest, ParsersReadABoundedCopy)
{
    DateField f;
    const QString text = u"2024-13-45 tail"_qs;
    EXPECT_EQ(QStringView(ParseDashedDate(text, f)), u"20241345"); // no range check
    EXPECT_EQ(f.Value(), 0x20241345);
    EXPECT_EQ(text, u"2024-13-45 tail"_qs); // nothing written into the text
    EXPECT_EQ(QStringView(ParseDashedDate(u"x024-01-01", f)), u"21010101");
    EXPECT_EQ(f.Value(), -14);
    EXPECT_EQ(QStringView(ParseDashedDate(u"2024-01-0", f)), u"21010101"); // too short
    EXPECT_EQ(QStringView(ParseDashedDate(u"2024-ő1-01", f)), u"21010101");

    EXPECT_EQ(QStringView(ParseHexDate(u"19990101", f)), u"19990101");
    EXPECT_EQ(QStringView(ParseHexDate(u"1999010", f)), u"21010101");
    EXPECT_EQ(QStringView(ParseHexDate(u"zz", f)), u"21010101");

    EXPECT_EQ(QStringView(ParseHexDayNumber(u"016d", f)), u"19460101"); // 365
    EXPECT_EQ(QStringView(ParseHexDayNumber(u"fff2", f)), u"21010101");
    EXPECT_EQ(QStringView(ParseHexDayNumber(u"01", f)), u"21010101");
    EXPECT_EQ(QStringView(DateFromDayNumber(59, f)), u"19450301");
    // DaysToBcdDate codes this same day number as 0x10000101; here the missing year makes it an
    // invalid date instead.
    EXPECT_EQ(QStringView(DateFromDayNumber(0xFFF0, f)), u"21010101"); // year 0
}

TEST(TextHelpersTest, WidenWithCharRefs)
{
    // A reference is replaced only when complete: @#Y, decimal digits, then ~. In @#Y6@#Y66~ the
    // second @ releases @#Y6 as plain text and starts a new reference, whose 66 is B.
    const std::pair<const char*, const char16_t*> cases[] = {
        {"A@#Y337~B", u"A\u0151B"},
        {"@#Y0065~", u"A"},
        {"@XY65~", u"@XY65~"},
        {"@#X65~", u"@#X65~"},
        {"@#Y~", u"@#Y~"},
        {"@#Y6x5~", u"@#Y6x5~"},
        {"@#Y6@#Y66~", u"@#Y6B"},  // a second "@" gives the first up
        {"@#Y70000~", u"@#Y70000~"}, // above 0xFFFF
        {"@#Y65", u"@#Y65"},
        {"12~", u"12~"},
        {"\xF5", u"\u0151"}, // through the Latin-2 table
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(WidenWithCharRefs(in, true), QString::fromUtf16(out)) << in;
    EXPECT_EQ(WidenWithCharRefs("A@#Y337~B", false), u"A@#Y337~B"_qs);
    EXPECT_TRUE(WidenWithCharRefs(nullptr, true).isNull());
    EXPECT_TRUE(DupWideText(QString()).isNull());
    EXPECT_EQ(DupWideText(u"abc"_qs), u"abc"_qs);
    EXPECT_TRUE(ToWideOwned(nullptr).isNull());
    EXPECT_EQ(ToWideOwned("\xDB"), u"\u0170"_qs);
    std::string utf8;
    SetUtf8(utf8, u"Ő\xD800x");
    EXPECT_EQ(utf8, "\xC5\x90\xED\xA0\x80x");
}

TEST(DigestTest, TextsAndPiecesFeedBothDigests)
{
    SDocData data;
    AddDigestText(data, u"árvíztűrő");
    const char16_t piece[] = u"tükörfúrógép“”";
    // The negative count marks a continuing piece, yet all 14 characters go into the digests. The
    // count 0 and the empty text below add nothing.
    AddDigestPiece(data, TextPiece{piece, -14});
    AddDigestPiece(data, TextPiece{piece, 0});
    AddDigestText(data, u"");
    MD5Context expected;
    expected.Update(QByteArray("\xE1rv\xEDzt\xFBr\xF5"));
    // Digest bytes are Latin-2, with ő as F5 and ű as FB; the curly quotes count as plain double
    // quotes.
    expected.Update(QByteArray("t\xFCk\xF6rf\xFAr\xF3g\xE9p\"\""));
    const QString hex = expected.FinalHex();
    EXPECT_EQ(data.md5[0].FinalHex(), hex);
    EXPECT_EQ(data.md5[1].FinalHex(), hex);
}

TEST(DigestTest, LongTextIsCutAtTheBufferNotRead)
{
    // A text longer than the 64000-byte buffer is fed as its first 63,999 bytes.
    SDocData data;
    const QString longText(70000, u'x');
    AddDigestText(data, longText);
    MD5Context expected;
    expected.Update(QByteArray(63999, 'x'));
    EXPECT_EQ(data.md5[0].FinalHex(), expected.FinalHex());
    // A short text is fed whole, up to an inner zero.
    SDocData other;
    // The explicit length keeps the zero and cd inside the view, so the digest itself has to stop
    // at the zero.
    AddDigestText(other, QStringView(u"ab\0cd", 5));
    MD5Context ab;
    ab.Update(QByteArray("ab"));
    EXPECT_EQ(other.md5[1].FinalHex(), ab.FinalHex());
}

TEST(RunStampTest, SetOnlyWhenEmpty)
{
    QString stamp;
    SetRunStamp(stamp);
    ASSERT_EQ(stamp.size(), 15);
    EXPECT_EQ(stamp[8], u'-');
    QString kept = u"x"_qs;
    SetRunStamp(kept);
    EXPECT_EQ(kept, u"x"_qs);
}

} // namespace ConvToXML2
