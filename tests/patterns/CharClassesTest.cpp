/*
 * Checks the program-wide character tables (class bits, fold weights and blanks), the helpers that
 * fold, collapse, trim and decode text, and two character types that order strings. The tables are
 * shared state: redefining the separators changes what regular expressions match, even some
 * compiled before. One test does this in steps that build on one another, and the fixture resets
 * the tables after each test. The loadable character type reads its weights from a file in a
 * temporary folder.
 */
#include "patterns/CharClasses.h"
#include "patterns/CRegSearch.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Every test leaves the program-wide tables as it found them.
class CharClasses : public ::testing::Test
{
protected:
    void TearDown() override { ResetCharClasses(); }
};

TEST_F(CharClasses, InitialClassBits)
{
    const struct {
        char16_t c;
        std::uint16_t bits;
    } cases[] = {
        {u'\t', 0x3000}, {u'\n', 0x3000}, {u'\r', 0x3000}, {u' ', 0x3002}, {0xA0, 0x2002},
        {u'7', 0x0348},  {u'_', 0x0340},  {u'A', 0x0361},  {u'C', 0x0365}, {u'x', 0x0355},
        {u'a', 0x0351},  {u'Á', 0x0261},  {u'ű', 0x0251},  {u'Ő', 0x0261}, {u'ä', 0},
        {u'ô', 0},       {u'-', 0},       {0x17F, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CharClassBits[c.c], c.bits) << int(c.c);
    EXPECT_EQ(ClassBitsOf(0x180), 0);
    EXPECT_TRUE(IsWordChar(u'ó'));
    EXPECT_FALSE(IsWordChar(u'ç'));
    EXPECT_EQ(BlankChars(), QStringView(u" \u00A0"));
}

TEST_F(CharClasses, HungarianFoldWeights)
{
    const auto w = [](char16_t c) { return HungarianFoldWeights[c]; };
    EXPECT_EQ(w(u'A'), 0x41);
    EXPECT_EQ(w(u'Á'), 0x42);
    EXPECT_EQ(w(u'B'), 0x43);
    // Each of the nine Hungarian accented letters gets a weight behind its base letter and moves
    // the later letters up: Z is 0x5A + 9 = 0x63. For O the weight is 0x4F + 3 (Á, É, Í) = 0x52,
    // and Ó, Ö, Ő follow as 0x53, 0x54, 0x55.
    EXPECT_EQ(w(u'Z'), 0x63);
    EXPECT_EQ(w(u'{'), 0x8D);
    EXPECT_EQ(w(u'a'), w(u'A'));
    EXPECT_EQ(w(u'á'), 0x42);
    EXPECT_EQ(w(u'ő'), 0x55);
    EXPECT_EQ(w(u'Ő'), 0x55);
    EXPECT_EQ(w(0xFF), w(0x178)); // ÿ and Ÿ
    EXPECT_EQ(w(0x131), w(0x130)); // ı and İ
    EXPECT_EQ(w(0xB5), 0xC7);      // µ and ſ are weighed as themselves
    EXPECT_EQ(w(0x17F), 0x17F);
    const char16_t os[] = {u'o', u'ó', u'ö', u'ő'};
    // Folding joins the cases but not the accents: any two of these four letters have to weigh
    // differently.
    for (char16_t a : os)
        for (char16_t b : os)
            if (a != b) {
                EXPECT_NE(w(a), w(b)) << int(a) << " " << int(b);
            }
    for (int c = 0; c < kCharTableSize; ++c)
        EXPECT_LE(HungarianFoldWeights[c], 0x17F);
    EXPECT_TRUE(FoldEqual(u'ű', u'Ű'));
    EXPECT_FALSE(FoldEqual(u'a', 0x180));
    EXPECT_FALSE(FoldEqual(0x180, 0x181));
    EXPECT_TRUE(FoldEqual(0x400, 0x400));
}

TEST_F(CharClasses, FoldChars)
{
    QString text = QStringLiteral(u"ÁRVÍZTŰRŐ TÜKÖRFÚRÓGÉP");
    FoldChars(text);
    EXPECT_EQ(text, QStringLiteral(u"árvíztűrő tükörfúrógép"));
    QString dotted = QStringLiteral(u"İŸÐ×Ā\u0410");
    FoldChars(dotted);
    EXPECT_EQ(dotted, QStringLiteral(u"ıÿð×ā\u0410")); // × and Cyrillic stay
    // A zero character ends the text: "AB", zero, "C" is cut to "ab" and not just folded.
    QString withZero = QStringLiteral(u"AB");
    withZero.append(QChar(0)).append(u'C');
    FoldChars(withZero);
    EXPECT_EQ(withZero, QStringLiteral(u"ab"));
    char16_t buffer[] = u"ÉKEZET";
    FoldCharsInPlace(buffer);
    EXPECT_EQ(QStringView(buffer), QStringView(u"ékezet"));
    FoldCharsInPlace(nullptr);
}

TEST_F(CharClasses, CollapseAndTrim)
{
    QString text = QStringLiteral(u"a \t\t b");
    // The return value is the new length. The run of four blanks shrinks to one, so six characters
    // become three.
    EXPECT_EQ(CollapseChars(text, u" \t"), 3);
    EXPECT_EQ(text, QStringLiteral(u"a b"));
    QString tabs = QStringLiteral(u"\t\tx  ");
    // A run is replaced by the first character of the set, here a space for two TABs, and runs at
    // the ends are kept as one character.
    EXPECT_EQ(CollapseChars(tabs, u" \t"), 3);
    EXPECT_EQ(tabs, QStringLiteral(u" x "));
    QString unchanged = QStringLiteral(u"a  b");
    EXPECT_EQ(CollapseChars(unchanged, u""), 4);
    EXPECT_EQ(unchanged, QStringLiteral(u"a  b"));
    char16_t buffer[] = u"..a...b.";
    EXPECT_EQ(CollapseCharsInPlace(buffer, u"."), 5);
    EXPECT_EQ(QStringView(buffer), QStringView(u".a.b."));

    QString blanks = QStringLiteral(u"  ");
    EXPECT_EQ(TrimChars(blanks, u" "), 0);
    EXPECT_TRUE(blanks.isEmpty());
    QString padded = QStringLiteral(u" \u00A0Szeged, \t");
    EXPECT_EQ(TrimChars(padded, u" \t\u00A0,"), 6);
    EXPECT_EQ(padded, QStringLiteral(u"Szeged"));
    char16_t trimBuffer[] = u"--x-y--";
    EXPECT_EQ(TrimCharsInPlace(trimBuffer, u"-"), 3);
    EXPECT_EQ(QStringView(trimBuffer), QStringView(u"x-y"));
}

TEST_F(CharClasses, DecodeHexEscapes)
{
    EXPECT_EQ(DecodeHexEscapes(u"\\x41-\\x0151", 16), QStringLiteral(u"A-ő"));
    // The escape takes hex digits as far as they go, and "b" is one, so this is the single
    // character U+041B; in the line above the hyphen ends the first escape.
    EXPECT_EQ(DecodeHexEscapes(u"\\x41b", 16), QString(QChar(0x41B)));
    EXPECT_EQ(DecodeHexEscapes(u"\\x1234A", 16), QString(QChar(0x234A))); // the last four digits count
    EXPECT_EQ(DecodeHexEscapes(u"\\xa0\\xA0", 16), QStringLiteral(u"\u00A0\u00A0"));
    EXPECT_EQ(DecodeHexEscapes(u"ab\\xzz", 16), QStringLiteral(u"ab")); // "\x" alone is a zero
    EXPECT_EQ(DecodeHexEscapes(u"\\y\\", 16), QStringLiteral(u"\\y\\"));
    EXPECT_EQ(DecodeHexEscapes(u"abcdef", 4), QStringLiteral(u"abcd"));
}

TEST_F(CharClasses, SeparatorsRedefineBlanksForTheRegularExpressions)
{
    // Outside brackets \s looks at the blanks when searching, inside brackets when compiling. Both
    // expressions are built before the change to show this difference.
    CRegSearch blank(QStringLiteral(u"a\\sb"), false);
    CRegSearch bracket(QStringLiteral(u"a[\\s]b"), false);
    int s = 0;
    int e = 0;
    EXPECT_FALSE(blank.Search(u"a\tb", 0, 3, s, e, false, false));

    SetSeparatorChars(u" \\x09\\xA0");
    EXPECT_EQ(BlankChars(), QStringView(u" \t\u00A0"));
    EXPECT_EQ(CharClassBits[u'\t'], 0x0002);
    EXPECT_EQ(CharClassBits[u' '], 0x0002);
    EXPECT_EQ(CharClassBits[u'\n'], 0x3000);
    EXPECT_TRUE(blank.Search(u"a\tb", 0, 3, s, e, false, false));
    // A bracket class took the blanks when it was compiled.
    EXPECT_FALSE(bracket.Search(u"a\tb", 0, 3, s, e, false, false));
    CRegSearch later(QStringLiteral(u"a[\\s]b"), false);
    EXPECT_TRUE(later.Search(u"a\tb", 0, 3, s, e, false, false));

    // At most sixteen blanks; former blanks keep their bits.
    SetSeparatorChars(u"0123456789abcdefgh");
    // Eighteen characters are given; "g" and "h" fall off, so "g" keeps its letter bits below. TAB
    // is no longer listed but still has the bits it got as a blank.
    EXPECT_EQ(BlankChars(), QStringLiteral(u"0123456789abcdef"));
    EXPECT_EQ(CharClassBits[u'\t'], 0x0002);
    EXPECT_EQ(CharClassBits[u'g'], 0x0351);

    SetClassBits(u"-/", CharWordBoth);
    EXPECT_TRUE(IsWordChar(u'-'));
    EXPECT_TRUE(IsWordChar(u'/'));
}

TEST_F(CharClasses, SimpleCharTypeComparesLetterByLetter)
{
    const CSimpleCharType& t = TheSimpleCharType();
    // The hyphen takes no part in the comparison, nor do the quotes and the full stop further
    // down.
    EXPECT_EQ(t.CompareW(u"a-b", u"ab"), 0);
    EXPECT_EQ(t.CompareW(u"ab", u"abc"), -1);
    EXPECT_EQ(t.CompareW(u"abc", u"ab"), 1);
    EXPECT_EQ(t.CompareW(u"", u""), 0);
    EXPECT_LT(t.CompareW(u"Zebra", u"alma"), 0); // by code: case-sensitive
    EXPECT_GT(t.CompareW(u"á", u"z"), 0);         // accented letters after z
    EXPECT_EQ(t.CompareW(u"\"Kft.\"", u"Kft"), 0);

    unsigned char cls = 9;
    EXPECT_EQ(t.ClassifyW(u'ő', cls), u'ő');
    EXPECT_EQ(cls, CharTypeLetter);
    t.ClassifyW(u'?', cls);
    EXPECT_EQ(cls, CharTypeLetter); // "?" is among the letters
    t.ClassifyW(u'\'', cls);
    EXPECT_EQ(cls, CharTypeQuote);
    t.ClassifyW(u';', cls);
    EXPECT_EQ(cls, CharTypeSeparator);
    t.ClassifyW(u'-', cls);
    EXPECT_EQ(cls, CharTypeOther);
    t.ClassifyW(0, cls);
    EXPECT_EQ(cls, CharTypeEnd);

    // The 8-bit form reads code page 1250: 0xF5 is ő.
    EXPECT_EQ(t.ClassifyA(char(0xF5), cls), 0xF5);
    // The class is that of ő, while the returned value stays the byte 0xF5 and is not turned into
    // U+0151.
    EXPECT_EQ(cls, CharTypeLetter);
    EXPECT_EQ(t.CompareA("a-b", "ab"), 0);
    EXPECT_EQ(t.CompareA("ab", "abc"), -1);
}

TEST_F(CharClasses, AbcCharTypeLoadsItsTable)
{
    testsupport::CTempFolder dir;
    // Header, comment, "a" and "A" with one weight, "b" as class 4, the quote as class 2, "a"
    // again (ignored), and a last line without a line end.
    const QString path = dir.Write(QStringLiteral("abc.txt"),
                                   "Karakter|Suly|Osztaly\r\n"
                                   "; comment\r\n"
                                   "97|10|1\r\n"
                                   "65| 10|1\n"
                                   "98|20|4\n"
                                   "34|0|2\n"
                                   "97|99|1\n"
                                   "337|15x|1");
    CABCCharType t;
    ASSERT_EQ(t.Load(path, false, false), 0);
    // Six data lines are counted, the repeated "a" included although its weight 99 is ignored;
    // header and comment are not.
    EXPECT_EQ(t.Count(), 6);
    unsigned char cls = 0;
    EXPECT_EQ(t.Classify(u'a', cls), 10);
    EXPECT_EQ(cls, CharTypeLetter);
    EXPECT_EQ(t.Classify(u'b', cls), 20);
    EXPECT_EQ(cls, CharTypeSeparator);
    EXPECT_EQ(t.Classify(u'"', cls), 0);
    EXPECT_EQ(cls, CharTypeQuote);
    // 337 is ő; its weight "15x" is read up to the first non-digit, giving 15.
    EXPECT_EQ(t.Classify(u'ő', cls), 15);
    EXPECT_EQ(t.Classify(u'z', cls), 0);
    EXPECT_EQ(cls, CharTypeOther);
    EXPECT_EQ(t.Classify(0, cls), 0);
    EXPECT_EQ(cls, CharTypeEnd);
    EXPECT_EQ(t.CompareW(u"aA", u"Aa"), 0);
    EXPECT_LT(t.CompareW(u"a", u"ő"), 0);
    // ClassifyA answers CharTypeOther even for a letter in the table and leaves the class
    // untouched, which the start value 7 shows.
    cls = 7;
    EXPECT_EQ(t.ClassifyA('a', cls), CharTypeOther);
    EXPECT_EQ(cls, 7);

    // Loaded with both flags set, the same file gives other classes: "b" turns from separator into
    // letter, and the quote from quote into separator.
    ASSERT_EQ(t.Load(path, true, true), 0);
    t.Classify(u'b', cls);
    EXPECT_EQ(cls, CharTypeLetter);
    t.Classify(u'"', cls);
    EXPECT_EQ(cls, CharTypeSeparator);

    // A failed load returns -1 and keeps the table loaded before, so the count stays six.
    EXPECT_EQ(t.Load(dir.Path(QStringLiteral("missing.txt")), false, false), -1);
    EXPECT_EQ(t.Count(), 6);
    EXPECT_EQ(t.Load(QString(), false, false), -1);
}

} // namespace
