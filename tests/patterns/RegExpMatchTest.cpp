#include "patterns/CRegSearch.h"
#include "patterns/RegExpInternal.h"
#include "patterns/CharClasses.h"
#include "tests/patterns/SearchOutcome.h"

#include <gtest/gtest.h>

#include <random>

using namespace Qt::StringLiterals;

namespace {

struct Found
{
    int start;
    int end;
    bool operator==(const Found&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Found& f)
{
    return os << '[' << f.start << ',' << f.end << ')';
}

constexpr Found kNone{-1, -1};

// One row of a search table: the pattern searched in the whole text.
struct SearchCase
{
    const char16_t* pattern;
    const char16_t* text;
    bool caseSensitive;
    bool shortest;
    Found expected;
};

// The span a search of the whole text finds; kNone when it finds nothing.
Found SearchWhole(CRegSearch& r, const QString& text, bool caseSensitive = false, bool shortest = false)
{
    Found f{0, 0};
    r.Search(text, 0, int(text.size()), f.start, f.end, caseSensitive, shortest);
    return f;
}

Found SearchIn(const QString& pattern, const QString& text, bool caseSensitive = false, bool shortest = false,
               int start = 0, int length = -1)
{
    CRegSearch r(pattern, false);
    EXPECT_TRUE(r.IsCompiled()) << pattern.toStdString();
    Found f{0, 0};
    r.Search(text, start, length < 0 ? int(text.size()) : length, f.start, f.end, caseSensitive, shortest);
    return f;
}

QList<CCapturePos> Spans(const CRegSearch& r, const QString& name)
{
    QList<CCapturePos> out;
    r.Captures().GetSpans(name, out);
    return out;
}

TEST(RegExpMatch, SearchTable)
{
    const SearchCase cases[] = {
        // leftmost, then longest or shortest
        {u"a+", u"baaa", false, false, {1, 4}},
        {u"a+", u"baaa", false, true, {1, 2}},
        {u"ab|abcd", u"xabcd", false, false, {1, 5}},
        {u"ab|abcd", u"xabcd", false, true, {1, 3}},
        {u"(a|ab)(c|bcd)", u"abcd", false, false, {0, 4}},
        {u"a{2,}", u"aa", false, false, {0, 2}},
        {u"a{2,}", u"aaaa", false, false, {0, 4}},
        {u"a{2,}", u"a", false, false, kNone},
        {u"a{2,3}", u"aaaa", false, false, {0, 3}},
        {u"xa{0,2}y", u"xaay", false, false, {0, 4}},
        {u"xa{0,2}y", u"xaaay", false, false, kNone},
        {u"a*?b", u"aab", false, false, {0, 3}},
        {u"*a", u"x*a", false, false, {1, 3}},
        // blanks: space and no-break space only
        {u"\\s", u"\t\r\n", false, false, kNone},
        {u"[\\s]", u"\t", false, false, kNone},
        {u"a\\sb", u"a\u00A0b", false, false, {0, 3}},
        {u"\\S+", u"  ab ", false, false, {2, 4}},
        // anchors
        {u"a$", u"a\rb", false, false, {0, 1}},
        {u"a$", u"a\nb", false, false, kNone},
        {u"^b", u"a\nb", false, false, {2, 3}},
        {u"^b", u"a\rb", false, false, kNone},
        {u"$", u"abc", false, false, {3, 3}},
        {u"\\Aa", u"aa", false, false, {0, 1}},
        {u"a\\Z", u"aa", false, false, {1, 2}},
        {u"x*", u"abc", false, false, kNone},
        {u"\\bszó\\b", u"a szó.", false, false, {2, 5}},
        {u"\\bé", u"vége", false, false, kNone},
        {u"\\Bg", u"vége", false, false, {2, 3}},
        {u"\\hutca", u"Fő utca", false, false, {3, 7}},
        {u"\\hutca", u"Főutca", false, false, kNone},
        // Hungarian case folding
        {u"(?i)o", u"óö", false, false, kNone},
        {u"(?i)ő", u"xŐ", false, false, {1, 2}},
        {u"o", u"O", false, false, {0, 1}},
        {u"o", u"O", true, false, kNone},
        {u"(?-i)a", u"A", false, false, kNone},
        {u"(?i)a", u"A", true, false, {0, 1}},
        {u"(?i)ÁRVÍZTŰRŐ", u"árvíztűrő", true, false, {0, 9}},
        {u"(?i:a)b", u"AB", true, false, kNone},
        {u"(?i:a)b", u"Ab", true, false, {0, 2}},
        {u"(?i)[a-c]", u"B", true, false, {0, 1}},
        {u"\u01C5", u"\u01C6", false, false, kNone},
        {u"\u01C5", u"\u01C5", false, false, {0, 1}},
        {u"\u0410", u"\u0430", false, false, kNone},
        // escapes and classes
        {u"\\]", u"x\\]", false, false, {1, 3}},
        {u"\\.", u"ab.", false, false, {2, 3}},
        {u"\\x41\\x0151", u"Aő", true, false, {0, 2}},
        {u"\\x", u"\\x", false, false, {0, 2}},
        {u"a\\", u"a\\", false, false, {0, 2}},
        {u"\\d+", u"Budapest 1051", false, false, {9, 13}},
        {u"\\w+", u"-árvíz_1-", false, false, {1, 8}},
        {u"\\W", u"abçd", false, false, {2, 3}},
        {u"[a-z]+", u"űrőé", true, false, {0, 4}},
        {u"[a-z]", u"A", true, false, kNone},
        {u"[A-z]+", u"Éa_", true, false, {0, 2}},
        {u"[0-9]+", u"x09y", false, false, {1, 3}},
        {u"[-a]+", u"x-a-", false, false, {1, 4}},
        {u"[a--b]+", u"-ab", false, false, {1, 3}},
        {u"[]", u"a]", false, false, kNone},
        {u"[^]", u"a", false, false, kNone},
        {u"[^a]", u"ab", false, false, {1, 2}},
        {u"[^^]", u"^a", false, false, {1, 2}},
        {u"[a\\D]", u"5", false, false, kNone},
        {u"[a\\D]", u"x", false, false, {0, 1}},
        {u"[^\\d]", u"5x", false, false, {1, 2}},
        {u"[-\\w]+", u"(Nagy-Kovács)", false, false, {1, 12}},
        {u"[\\-\\]\\^\\\\]+", u"x-]^\\", false, false, {1, 5}},
        {u"[\\x41-\\x43]+", u"ABCD", true, false, {0, 3}},
        {u"[\\q]+", u"q\\", false, false, {0, 2}},
        {u".", u"\r\n", false, false, kNone},
        // back-references and lookarounds
        {u"(?P<n>a)(?P=n)", u"aa", false, false, {0, 2}},
        {u"(?P<n>a)(?P=n)", u"ab", false, false, kNone},
        {u"(?P<n>a)(?P=n)", u"aA", false, false, {0, 2}},
        {u"(?P<n>a)(?P=n)", u"aA", true, false, kNone},
        {u"(?P=x)a", u"a", false, false, {0, 1}},
        {u"(?P<n>\\w+) (?P=n)", u"ab abc", false, false, {0, 5}},
        {u"(?P<g>(?P<n>\\w)-)+(?P=n)", u"a-b-b", false, false, {0, 5}},
        {u"(?:(?P<n>\\w)-)+(?P=n)", u"a-b-b", false, false, {0, 4}}, // no capture inside "(?:"
        {u"(?:(?P<n>a)x)(?P=n)", u"axa", false, false, {0, 2}}, // nothing captured: matches empty
        {u"(?<=ab+)c", u"abbbc", false, false, {4, 5}},
        {u"(?<=ab+)c", u"acbc", false, false, kNone},
        {u"(?<!a)b", u"abcb", false, false, {3, 4}},
        {u"(?=\\d{4})\\d+", u"12 1234", false, false, {3, 7}},
        {u"(?!a).", u"ab", false, false, {1, 2}},
        {u"(?=a(?=b(?=c(?=d))))a", u"abcd", false, false, {0, 1}},
        {u"(?<=(?P<x>a))(?P=x)", u"aa", false, false, {1, 2}},
        {u"(?P<x>[ab])(?<=(?P=x)b)", u"ab bb", false, false, {4, 5}},
    };
    for (const auto& c : cases) {
        const QString pattern = QString::fromUtf16(c.pattern);
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(SearchIn(pattern, text, c.caseSensitive, c.shortest), c.expected)
            << pattern.toStdString() << " in " << text.toStdString();
    }
}

// The rows of the syntax and class tables not met above, each searched with the bit-mask
// matcher and with the general one.
TEST(RegExpMatch, EscapesClassesAndModesTable)
{
    const SearchCase cases[] = {
        // escapes that stand for their character, and those that leave a backslash
        {u"\\$\\(\\)\\*\\+\\.\\?\\[\\\\\\^\\{\\|", u"x$()*+.?[\\^{|", false, false, {1, 13}},
        {u"a\\tb\\r\\n", u"a\tb\r\n", false, false, {0, 5}},
        {u"a]}", u"xa]}", false, false, {1, 4}},
        {u"\\}", u"}\\}", false, false, {1, 3}},
        {u"\\-", u"a\\-", false, false, {1, 3}},
        // inside brackets
        {u"[\\t\\r\\n]+", u"x\t\r\n", false, false, {1, 4}},
        {u"[\\x]+", u"a\\x", false, false, {1, 3}},
        {u"[a^]+", u"b^a", false, false, {1, 3}},
        {u"[\\S]", u" \u00A0a", false, false, {2, 3}},
        {u"[\\W]", u"é-", false, false, {1, 2}},
        {u"[^\\W]", u"-é", false, false, {1, 2}},
        // a negated class is the complement of the union of all its parts
        {u"[^a\\W]", u"-a", false, false, kNone},
        {u"[^a\\W]", u"-ab", false, false, {2, 3}},
        {u"[^\\W\\D]", u"b", false, false, kNone},
        {u"[^\\W\\D]", u"b-7", false, false, {2, 3}},
        {u"[^\\S\\D]", u"a 1", false, false, kNone},
        {u"[^\\S]", u"ab c", false, false, {2, 3}},
        {u"[^x\\D\\W]", u"-ax5", false, false, {3, 4}},
        {u"[x\\D\\W]", u"5x", false, false, {1, 2}},
        {u"[5\\D]+", u"a57", false, false, {0, 2}},
        {u"[A-z]", u"[_`", true, false, kNone}, // the Hungarian alphabet, not the codes
        {u"[A-z]+", u"Zőa", true, false, {0, 3}},
        // classes at and above U+0180
        {u"\\D", u"1\u0660", false, false, {1, 2}},
        {u"\\d", u"\u0660\uFF11", false, false, kNone},
        {u"\\w", u"\u4e2d", false, false, kNone},
        {u"\\W", u"a\u4e2d", false, false, {1, 2}},
        {u"\\S", u" \u4e2d", false, false, {1, 2}},
        // assertions at the text's edges
        {u"utca\\h", u"utca", false, false, {0, 4}},
        {u"\\hutca", u"utca", false, false, {0, 4}},
        {u"\\h", u" a", false, false, {1, 1}},
        {u"\\bab\\b", u"ab", false, false, {0, 2}},
        // case modes: "(?i)" up to the end of its group, across alternatives
        {u"(?:(?i)a)b", u"AB", true, false, kNone},
        {u"(?:(?i)a)b", u"Ab", true, false, {0, 2}},
        {u"a(?i)b|c", u"C", true, false, {0, 1}},
        {u"(?i)x(?-i:a)", u"XA", false, false, kNone},
        {u"(?i)x(?-i:a)", u"Xa", false, false, {0, 2}},
        // within one step the shortest match prefers an entry that consumes nothing
        {u"x|\\b", u"x", false, false, {0, 1}},
        {u"x|\\b", u"x", false, true, {0, 0}},
        // other spellings of the group forms
        {u"(?P«n»a)(?P=n)", u"aa", false, false, {0, 2}},
        {u"(?«=a)b", u"ab", false, false, {1, 2}},
        {u"(?‹!a)b", u"ab", false, false, kNone},
        // a back-reference in a lookbehind reads the first span of its group
        {u"(?P<n>a)-(?P<n>b)-(?<=(?P=n)-b-)c", u"a-b-c", false, false, {0, 5}},
        {u"(?P<n>a)-(?P<n>b)-(?<=(?P=n)-)c", u"a-b-c", false, false, kNone},
    };
    for (const auto& c : cases) {
        const QString pattern = QString::fromUtf16(c.pattern);
        const QString text = QString::fromUtf16(c.text);
        CRegSearch general(pattern, false);
        ASSERT_TRUE(general.IsCompiled()) << pattern.toStdString();
        general.SetFastMatching(false);
        EXPECT_EQ(SearchWhole(general, text, c.caseSensitive, c.shortest), c.expected)
            << pattern.toStdString() << " in " << text.toStdString();
        EXPECT_EQ(SearchIn(pattern, text, c.caseSensitive, c.shortest), c.expected)
            << pattern.toStdString() << " in " << text.toStdString();
    }
}

// A back-reference reached along several paths in one step is evaluated for each of them, so the
// order of the alternatives does not change the match or the captures.
TEST(RegExpMatch, BackReferenceEvaluatedForEveryPath)
{
    const struct {
        const char16_t* pattern;
        const char16_t* text;
        Found expected;
    } cases[] = {
        {u"((?P<n>a)|.)(?P=n)b", u"aab", {0, 3}},
        {u"(.|(?P<n>a))(?P=n)b", u"aab", {0, 3}},
        {u"((?P<n>a)|.)(?P=n)", u"aa", {0, 2}},
        {u"(.|(?P<n>a))(?P=n)", u"aa", {0, 2}},
        {u"(.|(?P<n>a))(?P=n)b", u"abb", {0, 2}}, // the path without a capture: empty reference
    };
    for (const auto& c : cases) {
        CRegSearch r(QString::fromUtf16(c.pattern), false);
        ASSERT_TRUE(r.IsCompiled());
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(SearchWhole(r, text), c.expected)
            << QString::fromUtf16(c.pattern).toStdString() << " in " << text.toStdString();
    }
    CRegSearch r(u"(.|(?P<n>a))(?P=n)b"_s, false);
    int s = 0;
    int e = 0;
    ASSERT_TRUE(r.Search(u"aab", 0, 3, s, e, false, false));
    EXPECT_EQ(Spans(r, u"n"_s), (QList<CCapturePos>{{0, 0}}));
}

TEST(RegExpMatch, SearchRange)
{
    EXPECT_EQ(SearchIn(u"a"_s, u"aXa"_s, false, false, 1), (Found{2, 3}));
    EXPECT_EQ(SearchIn(u"a$"_s, u"ab"_s, false, false, 0, 1), (Found{0, 1})); // "$" at the range end
    EXPECT_EQ(SearchIn(u"b"_s, u"ab"_s, false, false, 0, 1), kNone);
    EXPECT_EQ(SearchIn(u"a"_s, u"a"_s, false, false, 1), kNone);       // start equal to the length
    EXPECT_EQ(SearchIn(u"$"_s, u""_s), kNone);                         // empty text
    EXPECT_EQ(SearchIn(u"a"_s, u"a"_s, false, false, -1), kNone);
    EXPECT_EQ(SearchIn(u"a"_s, u"ba"_s, false, false, 0, 50), (Found{1, 2})); // clamped to the text
    EXPECT_EQ(SearchIn(u"(?<=a)b"_s, u"ab"_s, false, false, 1), (Found{1, 2})); // looks before the start
    CRegSearch empty(u""_s, false);
    EXPECT_TRUE(empty.IsCompiled());
    int s = 0;
    int e = 0;
    EXPECT_FALSE(empty.Search(u"abc", 0, 3, s, e, false, false));
    EXPECT_FALSE(empty.Search(QStringView(), 0, 3, s, e, false, false));
}

TEST(RegExpMatch, DotMatchesNewlineFromTheConstructor)
{
    int s = 0;
    int e = 0;
    CRegSearch dot(u"a.b"_s, true);
    EXPECT_TRUE(dot.Search(u"a\nb", 0, 3, s, e, false, false));
    CRegSearch plain(u"a.b"_s, false);
    EXPECT_FALSE(plain.Search(u"a\nb", 0, 3, s, e, false, false));
    EXPECT_TRUE(plain.Compile(u"a.b"_s, true));
    EXPECT_TRUE(plain.Search(u"a\rb", 0, 3, s, e, false, false));
}

TEST(RegExpMatch, WholeTextTestThroughMatchAt)
{
    CRegSearch r(u"\\d{4}"_s, false);
    EXPECT_TRUE(r.MatchesWhole(u"1051", false));
    EXPECT_FALSE(r.MatchesWhole(u"10511", false));
    EXPECT_FALSE(r.MatchesWhole(u"105", false));
    r.SetInput(u"105", 3);
    int end = 0;
    EXPECT_EQ(r.MatchAt(0, end), CRegExp::MatchInputEnded);
    EXPECT_EQ(end, -1);
    r.SetInput(u"x105", 4);
    EXPECT_EQ(r.MatchAt(0, end), CRegExp::MatchNoneActive);
    EXPECT_EQ(r.MatchAt(9, end), CRegExp::MatchNoneActive);
    r.SetInput(u"12345", 5);
    EXPECT_EQ(r.MatchAt(1, end), CRegExp::MatchFound);
    EXPECT_EQ(end, 5);
}

TEST(RegExpMatch, CapturesCoverEveryAcceptedPath)
{
    int s = 0;
    int e = 0;
    CRegSearch adjacent(u"(?P<n>a)+"_s, false);
    ASSERT_TRUE(adjacent.Search(u"aaa", 0, 3, s, e, false, false));
    EXPECT_EQ(Spans(adjacent, u"n"_s), (QList<CCapturePos>{{0, 2}}));

    CRegSearch apart(u"((?P<n>a)x)+"_s, false);
    ASSERT_TRUE(apart.Search(u"axax", 0, 4, s, e, false, false));
    EXPECT_EQ(Spans(apart, u"n"_s), (QList<CCapturePos>{{0, 0}, {2, 2}}));

    // Both alternatives reach the same accepted node: the group's span is kept.
    CRegSearch both(u"((?P<p>a)|a)b"_s, false);
    ASSERT_TRUE(both.Search(u"ab", 0, 2, s, e, false, false));
    EXPECT_EQ(Spans(both, u"p"_s), (QList<CCapturePos>{{0, 0}}));

    // A group that consumed nothing has no span; an unknown name gives none.
    CRegSearch empty(u"(?P<b>\\b)a(?P<c>x?)"_s, false);
    ASSERT_TRUE(empty.Search(u"a", 0, 1, s, e, false, false));
    EXPECT_TRUE(Spans(empty, u"b"_s).isEmpty());
    EXPECT_TRUE(Spans(empty, u"c"_s).isEmpty());
    QList<CCapturePos> out{{1, 1}};
    EXPECT_EQ(empty.Captures().GetSpans(u"nothing", out), 0);
    EXPECT_TRUE(out.isEmpty());

    // An address: named parts, read back as text.
    const QString address = u"1051 Budapest, Október 6. utca 7."_s;
    CRegSearch split(u"^(?P<irsz>\\d{4}) (?P<hely>\\w+), (?P<kozt>[\\w .]+) (?P<jelleg>utca|út|tér) (?P<hsz>\\d+)"_s,
                     false);
    ASSERT_TRUE(split.Search(address, 0, int(address.size()), s, e, false, false));
    const CCaptures& c = split.Captures();
    EXPECT_EQ(c.FirstSpanText(u"irsz", address), u"1051"_s);
    EXPECT_EQ(c.FirstSpanText(u"hely", address), u"Budapest"_s);
    EXPECT_EQ(c.FirstSpanText(u"kozt", address), u"Október 6."_s);
    EXPECT_EQ(c.FirstSpanText(u"jelleg", address), u"utca"_s);
    EXPECT_EQ(c.FirstSpanText(u"hsz", address), u"7"_s);
    ASSERT_NE(c.FindByName(u"hsz"), nullptr);
    EXPECT_EQ(c.FindByName(u"hsz")->spans.size(), 1);

    // A search that returns false at once makes no attempt: the last match's spans stay.
    const struct
    {
        const char* what;
        QStringView text;
        int start;
        int length;
    } noAttempt[] = {
        {"start at the range's end", address, 5, 5},
        {"start past the range's end", address, 9, 3},
        {"range past the text, start past the text", address, int(address.size()) + 1, 1000},
        {"negative start", address, -1, int(address.size())},
        {"empty text", u"", 0, 0},
        {"no text", QStringView(), 0, 5},
    };
    for (const auto& n : noAttempt) {
        SCOPED_TRACE(n.what);
        s = e = 0;
        EXPECT_FALSE(split.Search(n.text, n.start, n.length, s, e, false, false));
        EXPECT_EQ((Found{s, e}), kNone);
        EXPECT_EQ(c.FirstSpanText(u"irsz", address), u"1051"_s);
        EXPECT_EQ(c.FirstSpanText(u"hsz", address), u"7"_s);
    }

    // A search whose attempts all fail leaves no stale spans behind.
    EXPECT_FALSE(split.Search(u"nincs", 0, 5, s, e, false, false));
    EXPECT_TRUE(Spans(split, u"irsz"_s).isEmpty());
}

TEST(RegExpMatch, LookaroundCaptures)
{
    int s = 0;
    int e = 0;
    CRegSearch ahead(u"(?=(?P<d>\\d+))\\d"_s, false);
    ASSERT_TRUE(ahead.Search(u"x123", 0, 4, s, e, false, false));
    EXPECT_EQ((Found{s, e}), (Found{1, 2}));
    EXPECT_EQ(Spans(ahead, u"d"_s), (QList<CCapturePos>{{1, 3}}));

    CRegSearch behind(u"(?<=(?P<w>[a-z]+) )\\d"_s, false);
    ASSERT_TRUE(behind.Search(u"hsz 7", 0, 5, s, e, false, false));
    EXPECT_EQ(Spans(behind, u"w"_s), (QList<CCapturePos>{{0, 2}}));

    CRegSearch negative(u"(?!(?P<q>x))\\w"_s, false);
    ASSERT_TRUE(negative.Search(u"xy", 0, 2, s, e, false, false));
    EXPECT_EQ(s, 1);
    EXPECT_TRUE(Spans(negative, u"q"_s).isEmpty());
}

TEST(RegExpMatch, CaptureSpansMerge)
{
    CCaptures c;
    EXPECT_EQ(c.Declare(u"a"_s), 0);
    EXPECT_EQ(c.Declare(u"b"_s), 1);
    EXPECT_EQ(c.Declare(u"a"_s), 0);
    c.AddSpan(0, 5, 6);
    c.AddSpan(0, 0, 1);
    c.AddSpan(0, 9, 9);
    EXPECT_EQ(c.At(0).spans, (QList<CCapturePos>{{0, 1}, {5, 6}, {9, 9}}));
    c.AddSpan(0, 2, 4); // touches both neighbours
    EXPECT_EQ(c.At(0).spans, (QList<CCapturePos>{{0, 6}, {9, 9}}));
    c.AddSpan(0, 3, 10);
    EXPECT_EQ(c.At(0).spans, (QList<CCapturePos>{{0, 10}}));
    c.AddSpan(7, 0, 0);
    c.AddSpan(1, 3, 2);
    EXPECT_TRUE(c.At(1).spans.isEmpty());
    c.ClearSpans();
    EXPECT_TRUE(c.At(0).spans.isEmpty());
    EXPECT_EQ(c.GetSize(), 2);
}

// The table written in one go (over the spans in place where it can) equals the table emptied and
// filled span by span, from every earlier state.
TEST(RegExpMatch, SetSpansAgreesWithClearAndAdd)
{
    using regexp_detail::CSpan;
    const std::vector<std::vector<CSpan>> before = {
        {}, {{0, 1, 2}, {1, 4, 5}, {2, 7, 7}}, {{0, 1, 2}, {0, 5, 6}}, {{1, 3, 3}}};
    const std::vector<std::vector<CSpan>> after = {
        {},                                    // nothing matched in a capture
        {{0, 1, 2}},                           // one capture, the others emptied
        {{1, 4, 5}, {0, 1, 2}, {2, 0, 0}},     // every capture, out of index order
        {{0, 1, 2}, {0, 3, 4}},                // one capture twice, touching: merged
        {{0, 5, 6}, {0, 1, 2}},                // one capture twice, out of order
        {{0, 1, 2}, {3, 1, 2}},                // an index out of range: ignored
        {{1, 4, 3}, {2, 1, 1}},                // an empty span: ignored
        {{-1, 0, 0}, {2, 2, 2}},               // a negative index
        {{2, 9, 9}, {1, 0, 0}, {2, 11, 12}}};  // a capture twice, apart
    for (std::size_t b = 0; b < before.size(); ++b) {
        for (std::size_t a = 0; a < after.size(); ++a) {
            CCaptures written;
            CCaptures added;
            for (CCaptures* c : {&written, &added}) {
                for (const QString& name : {u"a"_s, u"b"_s, u"c"_s})
                    c->Declare(name);
                for (const CSpan& s : before[b])
                    c->AddSpan(s.capture, s.start, s.end);
            }
            const CCaptures shared = written; // a copy shares the lists until one is written
            written.SetSpans(after[a].data(), after[a].size());
            added.ClearSpans();
            for (const CSpan& s : after[a])
                added.AddSpan(s.capture, s.start, s.end);
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(written.At(k).spans, added.At(k).spans) << "before " << b << " after " << a << " capture " << k;
                QList<CCapturePos> old;
                for (const CSpan& s : before[b])
                    if (s.capture == k)
                        old.append(CCapturePos{s.start, s.end});
                EXPECT_EQ(shared.At(k).spans, old) << "before " << b << " after " << a << " capture " << k;
            }
        }
    }
}

// A search writes its captures over the last search's (or attempt's): after every search the
// table is that of a new object that made only this search, with the fast paths on and off.
TEST(RegExpMatch, CapturesOfOneSearchAfterAnother)
{
    struct CCase
    {
        const char16_t* pattern;
        QStringList texts;
    };
    const CCase cases[] = {
        {u"(?P<irsz>\\d{4}) (?P<hely>[A-ZÁÉ][a-záé]+)", {u"1051 Budapest, Fő utca 1."_s, u"x"_s,
                                                        u"9700 Érd"_s, u"Érd 12"_s, u"2000 Szeged"_s}},
        // a capture with a span, then none (the other alternative), then two
        {u"(?P<a>x)|(?P<b>y)|(?P<a>z)w(?P<a>z)", {u"x"_s, u"y"_s, u"zwz"_s, u"x"_s, u"zwz"_s, u"q"_s, u"y"_s}},
        // one group's spans: several apart, then one, then none found
        {u"((?P<n>a)x)+", {u"axaxax"_s, u"ax"_s, u"bb"_s, u"axax"_s}},
        // a capture that consumed nothing, and one that did
        {u"(?P<b>\\b)a(?P<c>x?)", {u"ax"_s, u"a"_s, u"ax"_s}},
        // no captures at all
        {u"\\d+", {u"12"_s, u"ab"_s, u"3"_s}},
        // lookarounds and a back-reference: the general matcher
        {u"(?=(?P<d>\\d+))\\d(?P<e>x)?", {u"12x"_s, u"1"_s, u"a"_s, u"9x"_s}},
        {u"(?P<x>a+)(?P=x)", {u"aaaa"_s, u"ab"_s, u"aa"_s}},
    };
    for (const CCase& c : cases) {
        const QString pattern = QString::fromUtf16(c.pattern);
        for (const bool fast : {true, false}) {
            CRegSearch reused(pattern, false);
            ASSERT_TRUE(reused.IsCompiled()) << pattern.toStdString();
            reused.SetFastMatching(fast);
            for (int round = 0; round < 2; ++round) {
                for (const QString& text : c.texts) {
                    CRegSearch fresh(pattern, false);
                    fresh.SetFastMatching(fast);
                    Found a{0, 0};
                    Found b{0, 0};
                    const bool foundA = reused.Search(text, 0, int(text.size()), a.start, a.end, true, round == 1);
                    const bool foundB = fresh.Search(text, 0, int(text.size()), b.start, b.end, true, round == 1);
                    EXPECT_EQ(foundA, foundB);
                    EXPECT_EQ(a, b);
                    EXPECT_EQ(CaptureSpans(reused), CaptureSpans(fresh))
                        << pattern.toStdString() << " in " << text.toStdString() << " fast " << fast;
                    // An attempt and a whole-text test in between: the next search starts from
                    // what they left.
                    int end = -1;
                    reused.SetInput(text);
                    reused.MatchAt(int(text.size()) / 2, end);
                    if (round == 1)
                        reused.MatchesWhole(text, true);
                }
            }
        }
    }
}

// Matching never recurses on the input and stays polynomial on patterns that make backtracking
// engines explode.
TEST(RegExpMatch, LongInputsAndPathologicalPatterns)
{
    int s = 0;
    int e = 0;
    const QString many(300000, u'a');
    CRegSearch whole(u"(?P<x>a+)"_s, false);
    ASSERT_TRUE(whole.Search(many, 0, int(many.size()), s, e, false, false));
    EXPECT_EQ(e, int(many.size()));
    EXPECT_EQ(Spans(whole, u"x"_s), (QList<CCapturePos>{{0, int(many.size()) - 1}}));

    CRegSearch plain(u"a.*z"_s, false);
    const QString tail = many + u'z';
    ASSERT_TRUE(plain.Search(tail, 0, int(tail.size()), s, e, false, false));
    EXPECT_EQ(e, int(tail.size()));

    const QString as(1500, u'a');
    CRegSearch nested(u"(a*)*b"_s, false);
    EXPECT_FALSE(nested.Search(as, 0, int(as.size()), s, e, false, false));
    CRegSearch alternating(u"(?P<x>(a|a)*)*c"_s, false);
    EXPECT_FALSE(alternating.Search(as, 0, int(as.size()), s, e, false, false));
    CRegSearch backref(u"(?P<x>a+)(?P=x)+b"_s, false);
    const QString shortAs(200, u'a');
    EXPECT_FALSE(backref.Search(shortAs, 0, int(shortAs.size()), s, e, false, false));
    CRegSearch counted(u"(a|aa){1,1000}$"_s, false);
    ASSERT_TRUE(counted.IsCompiled());
    EXPECT_TRUE(counted.Search(as, 0, int(as.size()), s, e, false, false));
    EXPECT_EQ((Found{s, e}), (Found{0, 1500}));
}

// A NUL inside the text is an ordinary character: the edges of the text are its positions.
TEST(RegExpMatch, NulIsAnOrdinaryCharacter)
{
    const QString text = QString(QChar(u'a')) + QChar(0) + QChar(u'b');
    ASSERT_EQ(text.size(), 3);
    const struct {
        const char16_t* pattern;
        Found expected;
    } cases[] = {
        {u"a$", kNone},
        {u"a\\Z", kNone},
        {u"^b", kNone},
        {u"\\Ab", kNone},
        {u"a.b", {0, 3}},
        {u"\\bb", {2, 3}},
        {u"b$", {2, 3}},
        {u"[^a]b", {1, 3}},
    };
    for (const auto& c : cases) {
        const QString pattern = QString::fromUtf16(c.pattern);
        for (const bool fast : {true, false}) {
            CRegSearch r(pattern, false);
            ASSERT_TRUE(r.IsCompiled());
            r.SetFastMatching(fast);
            EXPECT_EQ(SearchWhole(r, text), c.expected) << pattern.toStdString() << " fast " << fast;
        }
    }
}

// A run of characters that keeps a candidate alive for long costs no more than the run itself:
// the match behind it is found, and the search never gives up on a pattern without
// back-references and lookarounds. Where a budget remains, the caller can tell it ran out.
TEST(RegExpMatch, LongRunsAreSearchedToTheEnd)
{
    const QString text = QString(20000, u'k') + u" x1"_s;
    const struct {
        const char16_t* pattern;
        bool shortest;
        Found expected;
    } cases[] = {
        {u"[a-z]+\\d", false, {20001, 20003}},
        {u"[a-z]+\\d", true, {20001, 20003}},
        {u"k+ ?x", false, {0, 20002}},
        {u"(?P<w>[a-z]+)\\d", false, {20001, 20003}},
        {u"[a-z]+ [a-z]|x1", false, {0, 20002}},
        {u"[a-z]*y", false, kNone},
    };
    for (const auto& c : cases) {
        const QString pattern = QString::fromUtf16(c.pattern);
        for (const bool fast : {true, false}) {
            CRegSearch r(pattern, false);
            ASSERT_TRUE(r.IsCompiled());
            r.SetFastMatching(fast);
            EXPECT_EQ(SearchWhole(r, text, false, c.shortest), c.expected) << pattern.toStdString() << " fast " << fast;
            EXPECT_FALSE(r.GaveUp()) << pattern.toStdString();
        }
    }
    CRegSearch named(u"(?P<w>[a-z]+)\\d"_s, false);
    int s = 0;
    int e = 0;
    ASSERT_TRUE(named.Search(text, 0, int(text.size()), s, e, false, false));
    EXPECT_EQ(Spans(named, u"w"_s), (QList<CCapturePos>{{20001, 20001}}));

    // A back-reference keeps the work budget: running out of it is told apart from no match.
    const QString as(4000, u'a');
    CRegSearch backref(u"(?P<x>c)?(?P=x)(?:a|a|a|a|a|a|a|a|a|a)*b"_s, false);
    EXPECT_FALSE(backref.Search(as, 0, int(as.size()), s, e, false, false));
    EXPECT_TRUE(backref.GaveUp());
    const QString shortText = u"aab"_s;
    EXPECT_TRUE(backref.Search(shortText, 0, int(shortText.size()), s, e, false, false));
    EXPECT_FALSE(backref.GaveUp());
    CRegSearch none(u"(?P<x>a)(?P=x)c"_s, false);
    EXPECT_FALSE(none.Search(u"aab"_s, 0, 3, s, e, false, false));
    EXPECT_FALSE(none.GaveUp());
}

// ---- the bit-mask matcher against the general one ----

// Everything an anchored attempt reports: result, span and every capture's spans.
struct Outcome
{
    int result;
    int start;
    int end;
    QList<QList<CCapturePos>> spans;
    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Outcome& o)
{
    os << o.result << " [" << o.start << ',' << o.end << ')';
    for (const auto& list : o.spans) {
        os << " {";
        for (const CCapturePos& p : list)
            os << p.start << '-' << p.end << ' ';
        os << '}';
    }
    return os;
}

// Searches from every start and attempts at every position, under both case rules and both
// match lengths, with the fast matcher on and off; the outcomes must agree. Returns the number
// of comparisons that found a match (so that a table cannot pass by matching nothing).
int CompareMatchers(const QString& pattern, const QString& text, bool dotMatchesNewline = false)
{
    CRegSearch fast;
    CRegSearch general;
    CRegSearch onePass; // the one-pass start search from the first position on
    const bool compiled = fast.Compile(pattern, dotMatchesNewline);
    EXPECT_EQ(compiled, general.Compile(pattern, dotMatchesNewline));
    onePass.SetOnePassSearch(true);
    EXPECT_EQ(compiled, onePass.Compile(pattern, dotMatchesNewline));
    if (!compiled)
        return 0;
    general.SetFastMatching(false);
    int matches = 0;
    for (int flags = 0; flags < 4; ++flags) {
        const bool cs = flags & 1;
        const bool shortest = flags & 2;
        for (int start = 0; start <= int(text.size()); ++start) {
            const SearchOutcome a = RunSearch(fast, text, start, int(text.size()), cs, shortest);
            const SearchOutcome b = RunSearch(general, text, start, int(text.size()), cs, shortest);
            EXPECT_EQ(a, b) << "search " << pattern.toStdString() << " in \"" << text.toStdString()
                            << "\" from " << start << " cs " << cs << " shortest " << shortest;
            const SearchOutcome c = RunSearch(onePass, text, start, int(text.size()), cs, shortest);
            EXPECT_EQ(c, a) << "one pass " << pattern.toStdString() << " in \"" << text.toStdString()
                            << "\" from " << start << " cs " << cs << " shortest " << shortest;
            matches += a.found;
        }
        fast.SetInput(text);
        general.SetInput(text);
        fast.SetSearchFlags(cs, shortest);
        general.SetSearchFlags(cs, shortest);
        for (int p = 0; p <= int(text.size()); ++p) {
            Outcome a{0, p, 0, {}};
            Outcome b{0, p, 0, {}};
            a.result = fast.MatchAt(p, a.end);
            a.spans = CaptureSpans(fast);
            b.result = general.MatchAt(p, b.end);
            b.spans = CaptureSpans(general);
            EXPECT_EQ(a, b) << "attempt " << pattern.toStdString() << " in \"" << text.toStdString() << "\" at "
                            << p << " cs " << cs << " shortest " << shortest;
        }
    }
    return matches;
}

TEST(RegExpFastMatch, AgreesWithTheGeneralMatcher)
{
    const PatternTextCase cases[] = {
        {u"(?P<irsz>\\d{4}) (?P<hely>[A-ZÁÉÍÓÖŐÚÜŰ][a-záéíóöőúüű]+)", u"1051 Budapest, Fő utca 1. 6720 Szeged"},
        {u"(?P<jelleg>utca|útja|út|tér|körút|u\\.) (?P<hsz>\\d+(?:[-/]\\d+)?\\.?)",
         u"Petőfi Sándor útja 12/3. és Fő u. 4-6"},
        {u"(?P<szint>\\d+|fsz)\\. ?em(?:elet)?\\.? ?(?P<ajto>\\d+)", u"3. em. 12, fsz. emelet 4 és 2.em7"},
        {u"^(?P<a>x+)$", u"xx\nxxx\r\nx"},
        {u"\\bszó\\b|\\bé", u"a szó. vége é"},
        {u"(?P<n>a|ab)(?P<m>c|bcd)(?P<n>d*)", u"abcd abcdd acd"},
        {u"(?P<p>a)*(?P<q>a)", u"aaaa"},
        {u"(?P<w>\\w+)\\h", u"Árvíztűrő tükörfúrógép ő"},
        // assertions in the middle of a captured path
        {u"(?P<a>\\w+)\\b (?P<b>\\d+)\\b\\h", u"ab 12 cd 3"},
        {u"(?P<a>x\\B)+(?P<c>\\b$)?", u"xxx xx"},
        {u"(?i)(?P<o>ő+)(?-i:Ő)", u"őŐŐ ŐőŐ"},
        {u"(?P<x>[^,]+),(?P<y>.*)", u"egy,kettő\nhárom"},
        {u"x*", u"abxxc"},
        {u"$", u"abc"},
        {u"(?P<e>\\A|\\Z)", u"ab"},
        {u"(?P<a>\\b)(?P<b>\\B)?\\w", u"ab cd"},
        {u"(?P<k>a{2,3})(?P<l>a?)", u"aaaaaa"},
        {u"[\\s\\d]+(?P<z>[^\\W\\d]+)", u"12 3ab_c"},
        {u"\u4e2d(?P<h>.)\u00e9", u"x\u4e2d\u4e2d\u00e9 \u4e2dz\u00c9"},
    };
    for (const auto& c : cases) {
        const QString pattern = QString::fromUtf16(c.pattern);
        CRegSearch probe(pattern, false);
        EXPECT_TRUE(probe.HasFastMatching()) << pattern.toStdString();
        EXPECT_GT(CompareMatchers(pattern, QString::fromUtf16(c.text)), 0) << pattern.toStdString();
    }
    // Dot across line ends.
    EXPECT_GT(CompareMatchers(u"(?P<d>a.b)"_s, u"a\nb a\rb axb"_s, true), 0);
}

// Graphs of more than one word of nodes, and graphs that keep to the general matcher.
TEST(RegExpFastMatch, GraphSizesAndFallback)
{
    const QString wide = u"(?P<t>utca|útja|út|tér|körút|köz|sor|sétány|fasor|lakótelep|rakpart|u\\.|krt\\.|"
                         u"árok|dűlő|tanya|puszta|major|park|liget|sétaút|lépcső|udvar|zug|kert|telep|"
                         u"hegy|domb|völgy|part|rét|mező|erdő|határ|sziget) (?P<h>\\d+\\.?)"_s;
    CRegSearch probe(wide, false);
    ASSERT_TRUE(probe.HasFastMatching());
    EXPECT_GT(CompareMatchers(wide, u"Fő utca 1. és Duna rakpart 23 meg a liget 4."_s), 0);

    // Above the node limit of the bit-mask form: the general matcher alone.
    const QString huge = u"(?P<x>[ab]{300})c"_s;
    CRegSearch big(huge, false);
    ASSERT_TRUE(big.IsCompiled());
    EXPECT_FALSE(big.HasFastMatching());
    int s = 0;
    int e = 0;
    const QString text = QString(310, u'a') + u'c';
    ASSERT_TRUE(big.Search(text, 0, int(text.size()), s, e, false, false));
    EXPECT_EQ((Found{s, e}), (Found{10, 311}));

    for (const char16_t* p : {u"a(?=b)", u"(?<!x)a", u"(?P<x>a)(?P=x)"}) {
        CRegSearch r(QString::fromUtf16(p), false);
        ASSERT_TRUE(r.IsCompiled());
        EXPECT_FALSE(r.HasFastMatching()) << QString::fromUtf16(p).toStdString();
    }
}

// The start filter looks through assertions and lookarounds at the start to the characters a
// match begins with; a search without it (SetFastMatching(false) tries every start) must agree,
// also where the zero-width start may end the match or is followed by something else.
TEST(RegExpStartFilter, ZeroWidthStartsAgreeWithEveryStart)
{
    const PatternTextCase cases[] = {
        {u"(?<![\\w/\\-])(?P<j>utca|út|u\\.|krt\\.)(?=[\\s,;.]|$)", u"Fő utca 1., Váci út 2. autca u.x krt."},
        {u"\\b(?P<w>Á?rok|árok)", u"Árok és árok, sárok"},
        {u"(?=\\d)(?P<n>\\d+)\\.", u"ab 12. x3."},
        {u"^(?:x|Y)z", u"xz\nYz yz"},
        {u"(?<=a)b|c", u"abcbab"},
        {u"(?<!é)(?:b|É)", u"ébÉb"},
        {u"(?=a)", u"bba"},
        {u"(?<=a)|b", u"bab"},
        {u"\\b", u" a "},
        {u"(?!x)(?:a|b)*", u"xab"},
        {u"(?=(?P<c>a))(?P=c)b", u"aab ab"},
        {u"$|a", u"bb"},
    };
    for (const auto& c : cases) {
        const QString pattern = QString::fromUtf16(c.pattern);
        CRegSearch probe(pattern, false);
        ASSERT_TRUE(probe.IsCompiled()) << pattern.toStdString();
        CompareMatchers(pattern, QString::fromUtf16(c.text));
    }
    // The splitter's shape of pattern finds its word only where the lookarounds allow it.
    CRegSearch r(QString::fromUtf16(cases[0].pattern), false);
    int s = 0;
    int e = 0;
    const QString text = QString::fromUtf16(cases[0].text);
    ASSERT_TRUE(r.Search(text, 0, int(text.size()), s, e, false, false));
    EXPECT_EQ((Found{s, e}), (Found{3, 7}));
    ASSERT_TRUE(r.Search(text, 7, int(text.size()), s, e, false, false));
    EXPECT_EQ((Found{s, e}), (Found{17, 19}));
}

// A pattern that begins with a lone lookbehind of one character has that character tested before
// each attempt; the search without it (SetFastMatching(false)) must agree, also at the start of the
// text, from a start whose previous character lies before the searched range, and where the
// lookbehind alone may match.
TEST(RegExpStartFilter, OneCharacterLookbehindAgreesWithTheAttempt)
{
    const PatternTextCase cases[] = {
        {u"(?<=[\\s.,])(?P<j>utca|út|u\\.)(?![\\w])", u"utca Fő utca,út .út u.x"},
        {u"(?<![\\w/\\-])(?P<n>\\d{1,3})\\.?", u"12 a34 /5 -6 7. 8"},
        {u"(?<=é)(?P<x>x)", u"ÉxéX x éx"},
        {u"(?<!a)", u"aab"},
        {u"(?<=(?-i:Q))q|Q", u"QqqQ Q"},
        {u"(?<=\\b)(?:\\w)+", u"ab cd"},
        {u"(?<=\\h)(?P<k>(?=\\d)\\d+)", u"1 2 34x 5"},
        {u"(?<!\\d)(?P<a>[a-c]+)(?P=a)", u"abab 1aa cc"},
    };
    for (const auto& c : cases) {
        const QString pattern = QString::fromUtf16(c.pattern);
        CRegSearch probe(pattern, false);
        ASSERT_TRUE(probe.IsCompiled()) << pattern.toStdString();
        EXPECT_GT(CompareMatchers(pattern, QString::fromUtf16(c.text)), 0) << pattern.toStdString();
    }
}

// A pattern whose every match must contain one of a few literals (a cut of literal runs through
// the graph) fails at once when the searched range holds none of them; the search without that
// scan (SetFastMatching(false)) must agree for every start and every end of the range, so that
// literals cut off by the range's end, literals under per-item case rules, runs that may end the
// match early and alternations of literal runs are all covered.
TEST(RegExpRequiredLiterals, ScanAgreesWithTheSearchOverEveryRange)
{
    const PatternTextCase cases[] = {
        {u"(?<=^[\\s\\t,;.]*\\d{1,5}(?:[\\s\\t]*[\\-/][\\s\\t]*\\d{1,5})*)(?P<data>\\.?[\\s\\t]*(?P<jelleg>hrsz\\.?|"
         u"helyrajzi[\\s\\t]+szám))(?=[\\s\\t,;.()]|$)",
         u"1234/5 HRSZ. 12 helyrajzi  szám, 7 hrs"},
        {u"(?<=^[\\s\\t,;.]*)(?P<data>(?P<jelleg>hrsz\\.?|helyrajzi[\\s\\t]+szám)[\\s\\t]*:?)(?=[\\s\\t]*\\d)",
         u" hrsz. 1 Hrsz:2 helyrajzi szám 3"},
        {u"(?P<k>\\d{1,2})\\.?\\s*(?:kerület|ker\\.?)", u"13. ker 5 kerület 6. KER."},
        {u"(?-i:ab)c|x(?-i:YZ)", u"ABc abC xyz xYZ"},
        {u"ab(?:cd)?|efg", u"abc efxefg a"},
        {u"(?<![\\w/\\-])(?P<e>\\d{1,2})\\.?\\s*(?:emelet|em\\.?)(?=[\\s,.]|$)", u"3. em. 12. EMELET x4.em"},
        {u"(?:épület|ép\\.)\\s*:?\\s*(?P<e>[A-Z])", u"B ép. C épület: d ÉP.E"},
        {u"a(?P<x>bb)+c|ba", u"abbbbc bbba ab"},
        {u"(?P<w>\\w+)=(?P=w)x", u"ab=abx cd=cx"},
        {u"(?=.*xyz)abc", u"abc xyz abc"},
        {u"kő(?:ut|út)", u"KŐÚT kőut kout"},
    };
    ExpectEveryRangeAgrees(cases);
}

// A lookaround whose body is one character test is decided by that test alone, without a run of
// its body; the general matcher (SetFastMatching(false)) runs the body. Both must agree at the ends
// of the text, in both directions, negated or not, under per-item case rules, with a capture in
// the body (which keeps the run) and inside another lookaround.
TEST(RegExpLookaroundBodies, OneCharacterBodiesAgreeWithTheirRun)
{
    const PatternTextCase cases[] = {
        {u"(?P<a>a)(?=b)", u"ab a ac ab", false},
        {u"(?P<n>\\d+)(?!\\d)(?<=[05])", u"10 25 7 105", false},
        {u"(?<!x)(?P<y>y)(?!z)", u"xy yz y xyz y", false},
        {u"a(?=(?P<c>b))b|(?P<d>c)(?<=(?P<e>c))", u"abb cab c", false},
        {u"(?P<e>é)(?=(?-i:É))", u"éÉ ÉÉ éé Éé", false},
        {u"(?P<x>.)(?=.)(?<=[^a])", u"a\nb ab\r\nc", true},
        {u"(?P<x>.)(?=.)(?<=[^a])", u"a\nb ab\r\nc", false},
        {u"(?=\\w(?<!\\d))(?P<w>\\w+)(?![\\w.])", u"1ab c2. d3e 4", false},
        {u"(?P<l>[a-z])(?=[^\\s])", u"a bc d", false},
    };
    for (const auto& c : cases) {
        const QString pattern = QString::fromUtf16(c.pattern);
        CRegSearch probe(pattern, c.dotMatchesNewline);
        ASSERT_TRUE(probe.IsCompiled()) << pattern.toStdString();
        EXPECT_GT(CompareMatchers(pattern, QString::fromUtf16(c.text), c.dotMatchesNewline), 0)
            << pattern.toStdString();
    }
}

// The character table of the fast matcher follows a change of the blank characters.
TEST(RegExpFastMatch, FollowsBlankCharacterChanges)
{
    ResetCharClasses();
    CRegSearch r(u"a\\sb"_s, false);
    int s = 0;
    int e = 0;
    const QString text = u"a_b"_s;
    EXPECT_FALSE(r.Search(text, 0, int(text.size()), s, e, false, false));
    SetSeparatorChars(u"_");
    EXPECT_TRUE(r.Search(text, 0, int(text.size()), s, e, false, false));
    ResetCharClasses();
    EXPECT_FALSE(r.Search(text, 0, int(text.size()), s, e, false, false));
}

// The general matcher passes over the members of a long successor list (an alternation of eight
// or more) that cannot accept the next character, by rows of the list filled per character; with
// the fast paths off it visits every member. Lists of character tests mixed with assertions,
// lookarounds and back-references, case rules per item, the dot, classes and characters past the
// rows must come out the same.
TEST(RegExpVisitRows, LongAlternationsAgreeWithEveryMemberVisited)
{
    const PatternTextCase cases[] = {
        {u"(?<=[\\s.,])(?P<j>utca|útja|út|tér|körút|köz|sor|sétány|fasor|u\\.|krt\\.|ltp\\.)(?![\\w])",
         u"Fő utca 1., Váci út 2. autca u.x Krt. ÚT.", false},
        {u"^(?P<h>[A-ZÁÉ]\\w+)(?!\\s+(?:utca|út|tér|köz|sor|sétány|fasor|körút|rakpart)(?:\\d|$))",
         u"Szeged Fő utca", false},
        {u"(?P<a>a|b|c|d|e|f|g|h|\\b|(?=x)x|.)(?P<b>\\s|\\d|[xy]|é|É|\\W|(?-i:Q)|ő|\u4e2d)(?<=.)",
         u"a1 b\nQ q\u4e2d éÉ őŐ x\ty", true},
        {u"(?P<x>a|b|c|d|e|f|g|h|i)((?P=x)|1|2|3|4|5|6|7|8|9)(?=\\w)", u"aa1 bb cc2x i9z hhh", false},
        {u"(?<!\\w)(?:\\h|$|^|\\b|Bp\\.|[1-9]\\d\\d\\d|(?i:ker)|(?-i:[IVX]{1,5})|\\.)+", u"1051 Bp. XIII. KER. v.", false},
        {u"(?P<q>.|\\n|\\r|a|b|c|d|e)((?P=q)|x|y|z|w|v|u|t|s|\\n)", u"a\r\nbb\n\ncc", false},
    };
    for (const auto& c : cases) {
        const QString pattern = QString::fromUtf16(c.pattern);
        CRegSearch probe(pattern, c.dotMatchesNewline);
        ASSERT_TRUE(probe.IsCompiled()) << pattern.toStdString();
        EXPECT_FALSE(probe.HasFastMatching()) << pattern.toStdString();
        EXPECT_GT(CompareMatchers(pattern, QString::fromUtf16(c.text), c.dotMatchesNewline), 0)
            << pattern.toStdString();
    }
    // The rows follow a change of the blank characters.
    ResetCharClasses();
    const QString blanks = u"(?<!x)(?:\\s|a|b|c|d|e|f|g|h)_"_s;
    CRegSearch r(blanks, false);
    int s = 0;
    int e = 0;
    const QString text = u"x___"_s;
    EXPECT_FALSE(r.Search(text, 0, int(text.size()), s, e, false, false));
    SetSeparatorChars(u"_");
    EXPECT_TRUE(r.Search(text, 0, int(text.size()), s, e, false, false));
    EXPECT_EQ((Found{s, e}), (Found{2, 4}));
    ResetCharClasses();
    EXPECT_FALSE(r.Search(text, 0, int(text.size()), s, e, false, false));
}

// Random patterns over a small alphabet, compared on random texts.
TEST(RegExpFastMatch, RandomPatternsAgree)
{
    std::mt19937 rng(20240611);
    const QStringList atoms = {u"a"_s, u"b"_s, u"á"_s, u"Á"_s, u" "_s, u"1"_s, u"."_s, u"[ab]"_s, u"[^a ]"_s,
                               u"\\d"_s, u"\\w"_s, u"\\s"_s, u"\\W"_s, u"\\b"_s, u"\\B"_s, u"^"_s, u"$"_s, u"\\h"_s};
    const QString alphabet = u"abáÁ 1\n"_s;
    int names = 0;
    auto pattern = [&]() {
        // Builds without recursion: a sequence of elements, some of them groups.
        QString out;
        int open = 0;
        const int elements = 1 + int(rng() % 7);
        for (int k = 0; k < elements; ++k) {
            switch (rng() % 10) {
            case 0:
                out += u"(?P<"_s + QChar(char16_t(u'p' + rng() % 3)) + u'>';
                ++open;
                ++names;
                break;
            case 1:
                out += (rng() % 2) ? u"(?:"_s : u"(?i:"_s;
                ++open;
                break;
            case 2:
                if (open > 0) {
                    out += u')';
                    --open;
                }
                break;
            case 3:
                if (!out.isEmpty() && !out.endsWith(u'(') && !out.endsWith(u'|') && !out.endsWith(u':') &&
                    !out.endsWith(u'>'))
                    out += u'|';
                break;
            default:
                out += atoms[rng() % atoms.size()];
                break;
            }
            if (!out.isEmpty() && (rng() % 4) == 0 && !out.endsWith(u'(') && !out.endsWith(u'|') &&
                !out.endsWith(u':') && !out.endsWith(u'>')) {
                const QStringList quantifiers = {u"*"_s, u"+"_s, u"?"_s, u"{2}"_s, u"{1,3}"_s, u"{0,2}"_s};
                out += quantifiers[rng() % quantifiers.size()];
            }
        }
        while (open-- > 0)
            out += u')';
        return out;
    };
    int compiled = 0;
    int matched = 0;
    for (int k = 0; k < 1000; ++k) {
        const QString p = pattern();
        QString text;
        const int len = int(rng() % 9);
        for (int j = 0; j < len; ++j)
            text += alphabet[rng() % alphabet.size()];
        CRegSearch probe;
        if (!probe.Compile(p, false))
            continue;
        ++compiled;
        EXPECT_TRUE(probe.HasFastMatching()) << p.toStdString();
        matched += CompareMatchers(p, text, (k % 2) != 0) > 0;
        if (HasFailure())
            break;
    }
    EXPECT_GT(compiled, 600);
    EXPECT_GT(matched, 200);
    EXPECT_GT(names, 200);
}

} // namespace
