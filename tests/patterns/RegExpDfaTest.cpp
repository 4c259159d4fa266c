// The lazily built DFA that decides the search's attempts for patterns without lookarounds and
// back-references (whether a match begins at a start and where it ends), and the captures filled
// from its steps, against the general matcher (fast paths off): same matches, same ends, same
// capture spans, over every start, both case rules, both match lengths and ranges that end before
// the text does. The same objects search text after text, so that states built for one text serve
// the next.

#include "patterns/CRegSearch.h"
#include "patterns/CharClasses.h"

#include "tests/patterns/SearchOutcome.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Searches every text from every start, to the text's end and to one character before it, under
// both case rules and both match lengths, fast and general, and tests it whole; returns the
// matches found.
int CompareDfaWithGeneral(const QString& pattern, const QStringList& texts, bool dotMatchesNewline)
{
    CRegSearch fast;
    CRegSearch general;
    EXPECT_TRUE(fast.Compile(pattern, dotMatchesNewline)) << pattern.toStdString();
    EXPECT_TRUE(general.Compile(pattern, dotMatchesNewline));
    EXPECT_TRUE(fast.HasFastMatching()) << pattern.toStdString();
    general.SetFastMatching(false);
    int matches = 0;
    for (int flags = 0; flags < 4; ++flags) {
        const bool cs = flags & 1;
        const bool shortest = flags & 2;
        for (const QString& text : texts) {
            const int size = int(text.size());
            for (int length = size; length >= std::max(1, size - 1); --length) {
                for (int start = 0; start < length; ++start) {
                    const SearchOutcome a = RunSearch(fast, text, start, length, cs, shortest);
                    const SearchOutcome b = RunSearch(general, text, start, length, cs, shortest);
                    EXPECT_EQ(a, b) << pattern.toStdString() << " in \"" << text.toStdString() << "\" [" << start
                                    << ',' << length << ") cs " << cs << " shortest " << shortest;
                    matches += a.found;
                }
            }
            if (!shortest) {
                // The whole-text test, and the captures it leaves.
                const bool whole = fast.MatchesWhole(text, cs);
                EXPECT_EQ(whole, general.MatchesWhole(text, cs))
                    << pattern.toStdString() << " whole \"" << text.toStdString() << "\" cs " << cs;
                EXPECT_EQ(CaptureSpans(fast), CaptureSpans(general))
                    << pattern.toStdString() << " whole \"" << text.toStdString() << "\" cs " << cs;
                matches += whole;
            }
        }
    }
    return matches;
}

} // namespace

// Assertions read the character before and after a position: the DFA's states carry what they
// need of the character before, its classes what they need of the character itself.
TEST(RegExpDfa, AnchoredRunsAgreeWithTheGeneralMatcher)
{
    const struct
    {
        const char16_t* pattern;
        std::vector<const char16_t*> texts;
        bool dotMatchesNewline;
    } cases[] = {
        // blanks on either side (the no-break space is a blank too), at the text's edges
        {u"(?P<a>\\w+)\\h(?P<b>\\d*)\\h", {u"ab 12 cd\u00a03 ", u" x\t9 y", u"szó"}, false},
        {u"\\h\\w", {u"a b\u00a0c", u" d"}, false},
        // line starts and ends ("$" holds before a carriage return)
        {u"^(?P<l>[^\\r\\n]*)$", {u"ab\r\ncd\nef\r", u"\n\r\n", u"x"}, false},
        {u"(?P<s>^\\w)|(?P<e>\\w$)", {u"ab\ncd\r\nef", u"q"}, false},
        // word boundaries inside and around the match
        {u"\\B(?P<m>\\w)\\b|\\b\\w\\B", {u"ab c def", u"Árvíz tűrő", u"x"}, false},
        {u"(?P<a>\\w+)\\b (?P<b>\\d+)\\b\\h?", {u"ab 12 cd 3", u"ő 4x 5"}, false},
        {u"\\A(?P<f>\\w*)|(?P<z>\\w*)\\Z", {u"ab cd", u" "}, false},
        // an end after a character at one step and at an assertion one step later: the later is kept
        {u"(?P<a>xy)|(?P<b>x)y\\b", {u"xy xyz", u"xy"}, false},
        {u"(?P<a>a+)(?P<b>\\b)?", {u"aa a", u"baa"}, false},
        // empty matches
        {u"x*", {u"abxxc", u"xx"}, false},
        {u"(?P<e>\\b)", {u"ab cd"}, false},
        // two accepting nodes at the last step: the matcher decides the captures
        {u"(?P<p>a)(?P<q>b)|(?P<r>ab)", {u"xab ab"}, false},
        // captures read per step from the step set when all its character nodes share them: nested
        // groups, a group repeated (several spans), a group around a run, and step sets whose nodes
        // differ (at the first step only, walked last; at a middle step) so that the walk decides
        {u"(?P<o>a(?P<i>\\d+)b)c", {u"xa12bc a1b a3bc", u"ab"}, false},
        {u"(?:(?P<d>\\d)x)+(?P<t>\\w?)", {u"1x2x3xz 4x", u"x1"}, false},
        {u"(?:(?P<a>q)|q)rst", {u"qrst qrs", u"qqrst"}, false},
        {u"k(?:(?P<a>\\d)|\\d)m(?P<b>n+)", {u"k1mnn k2m", u"kk3mn"}, false},
        {u"(?P<a>[ab]+)(?P<b>b+)c", {u"abbc bc aabbbcc"}, false},
        // runs of equal captures read forward: a group name used twice (its spans touch and merge, or
        // stand apart), a capture that leaves and comes back, a step set whose nodes differ met only
        // in the second text (later runs of the same object then take the bit-mask walk)
        {u"(?P<a>x+)-?(?P<a>y+)(?P<b>z)?", {u"xxyy x-yz xy-y", u"-xy"}, false},
        {u"(?P<a>\\d)(?:(?P<b>[a-c]+)(?P<a>\\d))+", {u"1ab2c3 4a5x", u"9b"}, false},
        {u"x(?P<a>\\d+)(?:(?P<b>y)|y)?z", {u"x12z x1z", u"x1yz x2y", u"x34z"}, false},
        // attempts that outlive the quick check's two characters and go on from where it stopped,
        // with and without captures, meeting new classes afterwards
        {u"(?:\\d\\d)[a-c]+x", {u"12abcx 34ab 5x 67c", u"89cax"}, false},
        {u"(?P<n>\\d\\d)(?P<w>[a-ző]+)(?P<e>[A-Z]?)", {u"12abQ 34ő 5x 67cőZ", u"89"}, false},
        // characters past U+0180, on several 256-unit pages, and the dot across line ends
        {u"\u4e2d(?P<h>.)\u00e9", {u"x\u4e2d\u4e2d\u00e9 \u4e2dz\u00c9", u"\u4e2d\n\u00e9"}, true},
        {u"\u4e2d(?P<h>.)\u00e9", {u"\u4e2d\n\u00e9 \u4e2d\r\u00e9 \u4e2d\u0416\u00e9"}, false},
        {u"(?P<c>[^a-z]+)\\w", {u"\u0416\u0417\ufffd\u4e2db", u"\u0151\u0170x"}, false},
        // more character classes than the table's first width
        {u"(?P<w>alma|körte|szilva|barack|meggy|cseresznye|dinnye|eper|füge|gránátalma|hárs|ibolya|jázmin|"
         u"kökény|levendula|mák|nárcisz|orgona|pipacs|rózsa|sáfrány|tulipán|útifű|vadrózsa|zsálya|quarc|"
         u"wolfram|xilofon|yperit)(?P<n>\\d*)",
         {u"ALMA, Körte3 szilvabarack12", u"Útifű és ZSÁLYA7 meg quarcxilofon", u"yperitwolfram9"}, false},
        // the bench's address patterns
        {u"(?P<irsz>\\d{4}) (?P<hely>[A-ZÁÉÍÓÖŐÚÜŰ][a-záéíóöőúüű]+)", {u"1051 Budapest, Fő utca 1.", u"6720 Szeged"},
         false},
        {u"(?P<szint>\\d+|fsz)\\. ?em(?:elet)?\\.? ?(?P<ajto>\\d+)", {u"3. em. 12, fsz. emelet 4", u"2.em7"}, false},
        {u"^\\d{4} [A-ZÁÉÍÓÖŐÚÜŰ][a-záéíóöőúüű]+, [^,]+ (utca|út|tér|köz) \\d+\\.",
         {u"1051 Budapest, Fő utca 1. fsz. 2.", u"6720 Szeged, Ady Endre tér 12."}, false},
    };
    for (const auto& c : cases) {
        QStringList texts;
        for (const char16_t* t : c.texts)
            texts.append(QString::fromUtf16(t));
        EXPECT_GT(CompareDfaWithGeneral(QString::fromUtf16(c.pattern), texts, c.dotMatchesNewline), 0)
            << QString::fromUtf16(c.pattern).toStdString();
    }
    // More captures than the per-step capture masks hold: the walk decides.
    QString many;
    for (int k = 0; k < 70; ++k)
        many += QStringLiteral("(?P<g%1>%2)").arg(k).arg(k % 2 ? QStringLiteral("a") : QStringLiteral("b?"));
    EXPECT_GT(CompareDfaWithGeneral(many, {QString(70, u'a') + QStringLiteral("ba") + QString(40, u'a')}, false), 0);
}

// The states are built under the case rule, the dot rule and the blank characters of their search;
// a change of any of them must not reuse them.
TEST(RegExpDfa, FollowsCaseRuleAndBlankCharacterChanges)
{
    ResetCharClasses();
    CRegSearch fast;
    CRegSearch general;
    const QString pattern = QStringLiteral("(?P<a>a)\\s(?P<b>b+)\\h");
    ASSERT_TRUE(fast.Compile(pattern, false));
    ASSERT_TRUE(general.Compile(pattern, false));
    general.SetFastMatching(false);
    const QString text = QStringLiteral("A_bB_ a_b_ A bb ");
    for (int round = 0; round < 3; ++round) {
        if (round == 1)
            SetSeparatorChars(u"_");
        if (round == 2)
            ResetCharClasses();
        for (const bool cs : {false, true, false})
            for (int start = 0; start < int(text.size()); ++start)
                EXPECT_EQ(RunSearch(fast, text, start, int(text.size()), cs, false),
                          RunSearch(general, text, start, int(text.size()), cs, false))
                    << "round " << round << " cs " << cs << " from " << start;
    }
    ResetCharClasses();
}

// A pattern whose attempts meet more states than the cache holds: the cache is emptied and the
// bit-mask matcher answers those attempts; the results stay the same.
TEST(RegExpDfa, FullCacheLeavesTheAttemptToTheMatcher)
{
    std::mt19937 rng(44);
    QString text;
    for (int k = 0; k < 9000; ++k)
        text += (rng() % 2) ? u'a' : u'b';
    text += u'x';
    for (const char16_t* pattern : {u"(?P<t>[ab]*a[ab]{12})x", u"(?P<t>[ab]*a[ab]{12})"}) {
        CRegSearch fast;
        CRegSearch general;
        ASSERT_TRUE(fast.Compile(QString::fromUtf16(pattern), false));
        ASSERT_TRUE(general.Compile(QString::fromUtf16(pattern), false));
        general.SetFastMatching(false);
        for (const bool shortest : {false, true})
            for (const int start : {0, 1, 4000, 8990})
                EXPECT_EQ(RunSearch(fast, text, start, int(text.size()), true, shortest),
                          RunSearch(general, text, start, int(text.size()), true, shortest))
                    << QString::fromUtf16(pattern).toStdString() << " from " << start << " shortest " << shortest;
    }
}

// An attempt whose step table would pass the matcher's entry limit makes the search give up; the
// DFA's "no match" for it must not hide that (the search would otherwise go on to later starts).
TEST(RegExpDfa, StepTableLimitStillEndsTheSearch)
{
    const QString text(2'000'000, u'a');
    CRegSearch r;
    ASSERT_TRUE(r.Compile(QStringLiteral("(?P<a>a*a*a*)\\d"), false));
    int start = 0;
    int end = 0;
    EXPECT_FALSE(r.Search(text, 0, int(text.size()), start, end, true, false));
    EXPECT_TRUE(r.GaveUp());
    EXPECT_FALSE(r.MatchesWhole(text, true));
    EXPECT_TRUE(r.GaveUp());
    // Without named captures there is no step table and no limit.
    CRegSearch plain;
    ASSERT_TRUE(plain.Compile(QStringLiteral("(?:a*a*a*)\\d"), false));
    EXPECT_FALSE(plain.Search(text, 0, int(text.size()), start, end, true, false));
    EXPECT_FALSE(plain.GaveUp());
}
