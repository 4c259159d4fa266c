#include "patterns/CRegSearch.h"

#include <gtest/gtest.h>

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
    const struct {
        const char16_t* pattern;
        const char16_t* text;
        bool caseSensitive;
        bool shortest;
        Found expected;
    } cases[] = {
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

    // A failed search leaves no stale spans behind.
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

} // namespace
