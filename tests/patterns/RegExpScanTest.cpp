// The scans a search makes before its attempts: the literal run that begins every match (two of
// its units compared eight positions at a time), the required literals, the start pair filter and
// the assertion that begins every match. The plain search (SetFastMatching(false)) attempts at
// every start; both must agree on the match, its captures and on whether a limit ended the search.

#include "patterns/CRegSearch.h"

#include "tests/patterns/SearchOutcome.h"

#include <gtest/gtest.h>

#include <iterator>
#include <ostream>
#include <random>

namespace {

// Every match in text, one search after the other as a find-next loop does.
QList<SearchOutcome> ScanFindAll(CRegSearch& r, const QString& text, bool cs)
{
    QList<SearchOutcome> out;
    int from = 0;
    while (from < text.size()) {
        const SearchOutcome o = RunSearch(r, text, from, int(text.size()), cs, false);
        out.append(o);
        if (!o.found)
            break;
        from = o.end > o.start ? o.end : o.start + 1;
    }
    return out;
}

} // namespace

// Literal runs at the start of every match, in texts long enough for the eight-unit compares and
// their scalar tail: runs at each offset, cut off by the range's end, in other case, with
// accented letters whose capitals fold equal, a character above U+0180 (compared as itself in
// either case rule), per-item case rules, a run reached through an assertion or a lookahead, runs
// that may end the match early or repeat, a one-character run, captures after the run and a
// back-reference (searched with attempts that count against the work budget).
TEST(RegExpPrefixScan, AgreesWithEveryStartOverEveryRange)
{
    const PatternTextCase cases[] = {
        {u"budapest", u"Budapest, BUDAPEST és budapest meg budapes budapestbudapest"},
        {u"végrehajtó", u"a VÉGREHAJTÓ végrehajtó végrehajt végRehajtó Végrehajtóvégrehajtó x végrehajtó"},
        {u"(?-i:Bu)dapest", u"budapest BuDAPEST Budapest BUDAPEST buDapest Budapes"},
        {u"(?i:ÉP)ület(?P<n>\\d*)", u"épület ÉPület3 Épület12 éPÜLET ÉPÜLET7 épülettt épül"},
        {u"\\bker\\.", u"xker. ker. KER.ker. a ker.b kerker. ker"},
        {u"(?=\\w+pest)buda", u"budapest budavár Budapest budabudapest BUDApest buda"},
        {u"ab(?:cd)?", u"xxxxxxxab abcd ABCD abc xxxxxxxxxxxxxxxxab Abcd a"},
        {u"(?P<r>ab)+c", u"ababababc abc ABABC ababab xababc abx c abababababc"},
        {u"€(?P<n>\\d+)", u"ár: €12, €, €3 és €45678 vagy € 9 €0"},
        {u"Ωmega\\d", u"ωmega1 Ωmega2 ΩMEGA3 Ωmega Ωmega4x"},
        {u"x(?P<d>\\d+)y", u"x1y xy x12y X3Y x99999999999999y xx1y x"},
        {u"(?P<w>ab)c(?P=w)", u"abcab ABCAB abcAB abcab abca xabcabc"},
        {u"hrsz\\.?(?![\\w])", u"hrsz. HRSZ hrszx Hrsz.12 hrsz"},
        {u"z", u"zzzzzzzzzzzzzzzzZ z yyyyyyyyyyyyyyyyZ"},
    };
    ExpectEveryRangeAgrees(cases);
}

// A long text with the word at every offset modulo eight, in both cases and broken in every
// position: a find-next loop over it finds the same matches with the scan as without.
TEST(RegExpPrefixScan, FindNextOverALongTextAgrees)
{
    const QString words[] = {QStringLiteral("végrehajtó"), QStringLiteral("Végrehajtó"),
                             QStringLiteral("VÉGREHAJTÓ"), QStringLiteral("végrehajt"),
                             QStringLiteral("végrehajtá"), QStringLiteral("égrehajtó"),
                             QStringLiteral("vegrehajto"), QStringLiteral("társaság"),
                             QStringLiteral("a"), QStringLiteral("és")};
    std::mt19937 rng(44);
    QString text;
    while (text.size() < 6000) {
        text += words[rng() % std::size(words)];
        text += QString(int(rng() % 3), QLatin1Char(' '));
    }
    for (const char16_t* p : {u"végrehajtó", u"hajt", u"v", u"ó ", u"végrehajtó(?P<v> *)a"}) {
        const QString pattern = QString::fromUtf16(p);
        CRegSearch fast(pattern, false);
        CRegSearch plain(pattern, false);
        ASSERT_TRUE(fast.IsCompiled()) << pattern.toStdString();
        plain.SetFastMatching(false);
        for (const bool cs : {true, false}) {
            const QList<SearchOutcome> a = ScanFindAll(fast, text, cs);
            const QList<SearchOutcome> b = ScanFindAll(plain, text, cs);
            EXPECT_EQ(a, b) << pattern.toStdString() << " cs " << cs;
            EXPECT_GT(a.size(), 1) << pattern.toStdString() << " cs " << cs;
        }
    }
}

// The start pair filter attempts only where the unit after a start can follow one of the start
// nodes that accept it. Starts that may end the match after one unit, that lead to assertions,
// lookarounds or back-references, that repeat, or that are followed by classes, the dot (with and
// without line ends), units above U+0180, the text's or the range's end, under both case rules.
TEST(RegExpPairFilter, AgreesWithEveryStartOverEveryRange)
{
    const PatternTextCase cases[] = {
        {u"(?P<t>utca|út|tér|u\\.|krt\\.) (?P<n>\\d+)", u"Fő utca 1, Rét tér 2 u. 3 KRT. 4 út 5 uttca 6 ut", false},
        {u"a|ab|cd", u"xa cd ab Cd xxc a", false},
        {u"a\\b|b(?=c)|c$|d(?!e)", u"ab a bc bd c de dx d", false},
        {u"(?P<w>x)(?P=w)y|z\\d", u"xxy xy z1 zz9 XXY z", false},
        {u"a+b|[kl][^m]", u"aaab ab km kx lm l", false},
        {u"q.|r\\s|s\\w", u"q\nq r r\tr sx s- q", true},
        {u"q.|w€|ő\\d", u"q\nqx w€ ő1 Ő2 wx qő", false},
        {u"(?i:e)[lm]|(?-i:F)s", u"EL em fs Fs FS eX", false},
    };
    ExpectEveryRangeAgrees(cases);
}

// A start that a start loop's earlier unit already covered is passed over after that earlier start
// found no match: loops of one class, of a literal and of the dot (with and without line ends), a
// start node that does not follow every other one ("\d\d" beside "\d+"), assertions and a word edge
// after the loop, captures, other case, per-item case rules, a loop that may end the match.
TEST(RegExpStartContinuation, AgreesWithEveryStartOverEveryRange)
{
    const PatternTextCase cases[] = {
        {u"(?P<szint>\\d+|fsz)\\. ?em(?:elet)?\\.? ?(?P<ajto>\\d+)", u"1234 Ab 12. 3. em. 4 fsz. 5 2.em 77.", false},
        {u"(?P<n>\\d+)x|\\d\\d", u"1 123x 4 56 7x 8", false},
        {u"a*b|z", u"aac aab b zaab", false},
        {u"[a-z]+\\d|z", u"abz zz9 q1 Ab2 zZ", false},
        {u"\\d+\\b|x+$", u"12a 34 5 xx xxx", false},
        {u"\\w+\\b!", u"ab! cd !ef gh!", false},
        {u"(?P<a>[a-c]+)(?P<b>d)|c", u"abcx ABd cd Cx", false},
        {u"(?i:a)+B|[xy]+", u"aAb AAB aab x yx", false},
        {u"a+|b", u"caab bba", false},
        {u".+x|\\s", u"ab\ncx y\nx", false},
        {u".+x|\\s", u"ab\ncx y\nx", true},
        {u"(ab)+c|b+d", u"ababc abd bbd abab", false},
    };
    ExpectEveryRangeAgrees(cases);
}

// An assertion that alone begins every match is tested before each attempt: at the text's start,
// after line ends, at word edges, with the range ending inside the text, and with a literal run
// after it.
TEST(RegExpStartAssertion, AgreesWithEveryStartOverEveryRange)
{
    const PatternTextCase cases[] = {
        {u"^\\d{4} (?P<h>\\w+)", u"1051 Budapest\n6720 Szeged\r\n 1234 x\n9999 "},
        {u"\\A\\d+|\\Z", u"12 34\n56"},
        {u"\\bker\\.|\\Bx", u"ker. xker. ax ker.ker. x"},
        {u"$\\r?|\\h\\w", u"ab\r\ncd ef \u00A0g"},
        {u"^(?P<w>ab)+(?P=w)?$", u"abab\nab\nabx\nab"},
        {u"\\A\\d+", u"12 34\n56"},
        {u"\\bker\\.", u"ker. xker. ax ker.ker. x"},
        {u"\\h\\w+", u"ab\r\ncd ef \u00A0g"},
        {u"$\\s*", u"ab\r\ncd ef \r"},
    };
    ExpectEveryRangeAgrees(cases);
}

// On a range longer than a field, a pattern searched in one linear pass takes the required-literal
// scan only when it has one chain (one with a lookbehind always, window by window over its three):
// the text holds the chains nowhere, only at its very end, cut off by the range's end, or here and
// there (a find-next loop), in either case.
TEST(RegExpRequiredScan, LongRangesAgree)
{
    QString filler;
    while (filler.size() < 3000)
        filler += QStringLiteral("12 cégjegyzék ee zz 2013. évi 7/2013. Ez E Z ");
    const QString texts[] = {filler, filler + QStringLiteral("tartalmaz"), filler + QStringLiteral("tartalma"),
                             filler + QStringLiteral("1/2020. TÖRVÉNY ") + filler +
                                 QStringLiteral("x 5/1999. törvény kérdez")};
    for (const char16_t* p : {u"[a-zé]+ez\\b", u"\\d+/\\d{4}\\. (?P<t>törvény)", u"(?P<n>\\w+)maz",
                              u"(?<=\\s)(?:törvény|kérdez|tartalmaz)"}) {
        const QString pattern = QString::fromUtf16(p);
        CRegSearch fast(pattern, false);
        CRegSearch plain(pattern, false);
        ASSERT_TRUE(fast.IsCompiled()) << pattern.toStdString();
        plain.SetFastMatching(false);
        int found = 0;
        for (const QString& text : texts) {
            for (const bool cs : {true, false}) {
                const QList<SearchOutcome> a = ScanFindAll(fast, text, cs);
                EXPECT_EQ(a, ScanFindAll(plain, text, cs)) << pattern.toStdString() << " cs " << cs;
                for (const SearchOutcome& o : a)
                    found += o.found;
                const int n = int(text.size());
                for (const int end : {n, n - 1, n - 3, n - 8, 2000}) {
                    EXPECT_EQ(RunSearch(fast, text, 10, end, cs, false), RunSearch(plain, text, 10, end, cs, false))
                        << pattern.toStdString() << " to " << end << " cs " << cs;
                }
            }
        }
        // A chain that begins at each position around a thousand units from the start.
        for (int at = 1018; at <= 1030; ++at) {
            const QString text = QString(at - 1, QLatin1Char('x')) + QStringLiteral(" kérdez tartalmaz ") +
                                 QString(20, QLatin1Char('y'));
            for (const bool cs : {true, false}) {
                const SearchOutcome a = RunSearch(fast, text, 0, int(text.size()), cs, false);
                EXPECT_EQ(a, RunSearch(plain, text, 0, int(text.size()), cs, false))
                    << pattern.toStdString() << " at " << at << " cs " << cs;
                found += a.found;
            }
        }
        EXPECT_GT(found, 0) << pattern.toStdString();
    }
}

// A match cannot begin before the units leading up to the first required literal (the earliest of
// several): the search starts where they begin. Several occurrences (the first one not part of a match), literal units that the
// part before may consume too, units above U+0180 and other case before the literal, a literal at
// the match's start, assertions before it, captures, ranges that begin inside the leading units.
TEST(RegExpRequiredScan, StartsFromTheUnitsBeforeTheFirstLiteralAgree)
{
    const PatternTextCase cases[] = {
        {u"(?P<szint>\\d+|fsz)\\. ?em(?:elet)?\\.? ?(?P<ajto>\\d+)", u"1234 Kecskemét, Fő u. 12. 3. em. 4."},
        {u"(?P<szint>\\d+|fsz)\\. ?em(?:elet)?\\.? ?(?P<ajto>\\d+)", u"em 7. em 1 fsz.em.2 12. EM 3"},
        {u"[a-z]*em\\d", u"ab emm xemem5 lemx em1"},
        {u"\\d+ő?Ωx|y", u"1Ωx 12őΩx ŐΩx 3ΩX"},
        {u"\\b\\w+ker\\b", u"a ker bker. Xker kerker"},
        {u"hrsz|\\d+/\\d+", u"12/3 hrsz HRSZ 4/"},
        {u"(?i:a)+bc|d\\s*bc", u"AAbc d  bc aAbcx dbc"},
        {u"bc\\d+", u"abc1 bc bc22 BC3"},
        {u"[\\d€]+ab", u"1€€ab x€ab 2aB"},
        // Several literals: the earliest occurrence of any of them counts, whichever is scanned first.
        {u"(?P<k>\\d+)\\. ?(?:ker|kerület|hrsz)", u"12 hrsz 3. kerület 4.ker 5. HRSZ 6.hrsz"},
        {u"[a-z ]*(?:xy|zw)\\d", u"ab zw xy1 zwxy2 q zw3"},
    };
    ExpectEveryRangeAgrees(cases);
}
