// Search-pattern sets: file syntax, macros, conditions, find modes, conversions, reloading and
// the pattern dump. Fixture files are written by the tests (Windows-1250).

#include "patterns/CSearchPatterns.h"
#include "platform/AppServices.h"
#include "platform/CodePages.h"
#include "platform/HeadlessAppServices.h"

#include "tests/support/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using testsupport::CTempFolder;

namespace {

class SearchPatternsTest : public ::testing::Test
{
protected:
    void SetUp() override { m_previous = platform::SetAppServices(&m_services); }
    void TearDown() override { platform::SetAppServices(m_previous); }

    QString Write(const QString& name, const QString& text) { return m_folder.Write(name, platform::WideToCp1250(text)); }
    std::vector<platform::TaskDialogParams> Boxes() const { return m_services.MessageBoxes(); }

    CTempFolder m_folder;
    platform::CHeadlessAppServices m_services;
    platform::IAppServices* m_previous = nullptr;
};

} // namespace

TEST_F(SearchPatternsTest, MacrosExpandAndMarkedPatternsAreDumped)
{
    const QString path = Write(u"p.txt"_s, u"#>Table_1<\r\n<UTCA>\t(utca|út)\r\n#>Table_2<\r\n*-utca\t<UTCA>\\s*$\r\n"_s);
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(m_folder.Path(u""_s)));
    CSearchPatterns set(path);
    QDir::setCurrent(previous);
    ASSERT_EQ(set.PatternCount(), 1);
    EXPECT_EQ(testsupport::ReadAll(m_folder.Path(u"SearchPatterns.txt"_s)),
              platform::WideToCp1250(u"-utca\r\n(utca|út)\\s*$\r\n\r\n"_s));
    PatternMatch m;
    EXPECT_TRUE(set.Find(u"utca", u"Fő út", 0, -1, m, FindFirstWins, false));
    EXPECT_EQ(m.start, 3);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(SearchPatternsTest, MacroExpansionRules)
{
    const QString path = Write(u"p.txt"_s, u"#>Table_1<\r\n<A>\tx<B>\r\n<B>\ty\r\n<SELF>\t<SELF>z\r\n"
                                          u"<P>\t<Q>\r\n<Q>\t<P>\r\n<A>\tw<B>"_s);
    CSearchPatterns set(path);
    EXPECT_EQ(set.ExpandMacros(u"<A>-<B>"_s), u"wy-y"_s); // a redefinition replaces the text
    EXPECT_EQ(set.ExpandMacros(u"(?P<data>a)(?<=b)"_s), u"(?P<data>a)(?<=b)"_s);
    EXPECT_EQ(set.ExpandMacros(u"a<b c>d <x<B>"_s), u"a<b c>d <xy"_s);
    EXPECT_TRUE(Boxes().empty());
    // A macro that refers to itself, directly or through another, stops and is reported.
    EXPECT_EQ(set.ExpandMacros(u"<SELF>"_s), u"<SELF>z"_s);
    EXPECT_EQ(set.ExpandMacros(u"<P>"_s), u"<P>"_s);
    EXPECT_EQ(set.ExpandMacros(u"<NINCS>"_s), u"<NINCS>"_s);
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[2].title, u"Nem található makró"_s);
    EXPECT_EQ(boxes[2].content, u"<NINCS>"_s);
}

TEST_F(SearchPatternsTest, ExponentialMacroIsRefused)
{
    QString text = u"#>Table_1<\r\n<M0>\taaaaaaaaaaaaaaaa\r\n"_s;
    for (int i = 1; i < 30; ++i)
        text += u"<M%1>\t<M%2><M%2>\r\n"_s.arg(i).arg(i - 1);
    text += u"#>Table_2<\r\n-x\t<M29>\r\n"_s;
    CSearchPatterns set(Write(u"p.txt"_s, text));
    EXPECT_EQ(set.PatternCount(), 0);
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back().title, u"Hiba a kereső-minta feldolgozása közben"_s);
}

TEST_F(SearchPatternsTest, LastLineWithoutLineEndIsKept)
{
    CSearchPatterns set(Write(u"p.txt"_s, u"#>Table_2<\n-a\talma\n-b\tbarack"_s),
                        Write(u"c.txt"_s, u"#>Table_2<\r\nu\\.?\tutca\r\nkrt\\.?\tkörút"_s));
    EXPECT_EQ(set.PatternCount(), 2);
    PatternMatch m;
    EXPECT_TRUE(set.Find(u"b", u"egy barack", 0, -1, m, FindFirstWins, true));
    QString out;
    EXPECT_TRUE(set.Convert(u"KRT."_s, out));
    EXPECT_EQ(out, u"körút"_s);
    // A conversion must match the whole text.
    EXPECT_FALSE(set.Convert(u"krt. 5"_s, out));
    EXPECT_EQ(out, u"krt. 5"_s);
}

TEST_F(SearchPatternsTest, ColumnsGroupsAndConditions)
{
    const QString text = u"comment before any section\r\n"
                         u"#>Table_2< init_size: 4\r\n"
                         u"  \t+nulla\tx\r\n"
                         u"-a\t\t\talma\r\n"
                         u"+a\talmafa\tf\r\n"
                         u"a\tignored\r\n"
                         u"-b\tb\tt\textra\r\n"
                         u"#ifdef X\r\n-c\tcseresznye\r\n#else\r\n-d\tdinnye\r\n#endif\r\n"
                         u"#ifndef Y\r\n-e\teper\r\n#endif\r\n"
                         u"-rossz\t(abc\r\n"_s;
    CSearchPatterns set(Write(u"p.txt"_s, text));
    ASSERT_EQ(set.PatternCount(), 6);
    const auto& p = set.Patterns();
    EXPECT_EQ(p[0].group, 0);
    EXPECT_EQ(p[1].group, 1);
    EXPECT_EQ(p[2].indexInGroup, 1);
    EXPECT_FALSE(p[2].pattern.shortestMatch);
    EXPECT_FALSE(p[3].enabled);  // #ifdef X
    EXPECT_EQ(p[3].name, u"c"_s);
    EXPECT_TRUE(p[4].enabled);   // #else part
    EXPECT_TRUE(p[5].enabled);   // #ifndef Y
    PatternMatch m;
    EXPECT_FALSE(set.Find(u"c", u"cseresznye", 0, -1, m, FindFirstWins, true));
    EXPECT_FALSE(set.Find(u"nulla", u"x", 0, -1, m, FindFirstWins, true)); // group 0
    EXPECT_EQ(m.start, 0);
    EXPECT_EQ(set.Conditions().size(), 3u);
    // Line "-b" has four columns and is ignored; "-e" is under #ifndef and on.
    EXPECT_FALSE(set.Find(u"b", u"b", 0, -1, m, FindFirstWins, true));
    // The broken pattern was reported and dropped.
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].title, u"Hiba a kereső-minta feldolgozása közben"_s);
    EXPECT_EQ(Boxes()[0].content, u"(abc"_s);
}

// A "-" line that is dropped because its pattern does not compile still starts a group: the "+"
// lines after it belong to that group, not to the one before (nor to group 0). Only a lower-case
// "t" or "f" chooses the match length; anything else leaves the set's default.
TEST_F(SearchPatternsTest, DroppedLineStartsItsGroupAndOnlyLowerCaseFlagsCount)
{
    CSearchPatterns set(Write(u"p.txt"_s, u"#>Table_2<\r\n-a\t(\r\n+a\talma\r\n-b\tx+\tF\r\n+b\tx+\tT\r\n"
                                          u"-c\tc\r\n-c\t(\r\n+c\tcc\r\n"_s));
    ASSERT_EQ(set.PatternCount(), 5);
    const auto& p = set.Patterns();
    EXPECT_EQ(p[0].group, 1);
    EXPECT_EQ(p[0].indexInGroup, 1);
    PatternMatch m;
    EXPECT_TRUE(set.Find(u"a", u"alma", 0, -1, m, FindFirstWins, true));
    EXPECT_EQ(m.indexInGroup, 1);
    // "F" and "T" are not flags: both patterns keep the default shortest match.
    EXPECT_TRUE(p[1].pattern.shortestMatch);
    EXPECT_TRUE(p[2].pattern.shortestMatch);
    ASSERT_TRUE(set.Find(u"b", u"xxx", 0, -1, m, FindFirstWins, true));
    EXPECT_EQ(m.end - m.start, 1);
    // "+c" follows the dropped "-c" and so lies in another group than the first "-c": even in
    // longest-wins mode its longer match does not replace the first group's match.
    EXPECT_NE(p[3].group, p[4].group);
    ASSERT_TRUE(set.Find(u"c", u"cc", 0, -1, m, FindLongestWins, true));
    EXPECT_EQ(m.end - m.start, 1);
    EXPECT_EQ(Boxes().size(), 2u);
}

TEST_F(SearchPatternsTest, FindModes)
{
    CSearchPatterns set(Write(u"p.txt"_s, u"#>Table_2<\r\n-u\tFő utca\tf\r\n+u\tFő utca \tf\r\n-v\tutca\r\n+v\tFő\r\n"_s));
    const QString text = u"Fő utca 1"_s;
    PatternMatch m;
    ASSERT_TRUE(set.Find(u"u", text, 0, -1, m, FindLongestWins, false));
    EXPECT_EQ(m.end - m.start, 8);
    EXPECT_EQ(m.indexInGroup, 1);
    ASSERT_TRUE(set.Find(u"u", text, 0, -1, m, FindShortestWins, false));
    EXPECT_EQ(m.end - m.start, 7);
    ASSERT_TRUE(set.Find(u"u", text, 0, -1, m, FindLastWins, false));
    EXPECT_EQ(m.indexInGroup, 1);
    ASSERT_TRUE(set.Find(u"u", text, 0, -1, m, FindFirstWins, false));
    EXPECT_EQ(m.indexInGroup, 0);
    // With prefer-leftmost an earlier start wins whatever the mode.
    ASSERT_TRUE(set.Find(u"v", text, 0, -1, m, FindFirstWins, true));
    EXPECT_EQ(m.start, 0);
    ASSERT_TRUE(set.Find(u"v", text, 0, -1, m, FindFirstWins, false));
    EXPECT_EQ(m.start, 3);
    // The end limits what the patterns see.
    EXPECT_FALSE(set.Find(u"u", text, 0, 5, m, FindFirstWins, false));
    EXPECT_TRUE(m.text.isNull());
}

TEST_F(SearchPatternsTest, KeywordPreCheckAndIndex)
{
    CSearchPatterns set(Write(u"p.txt"_s, u"#>Table_3<\r\nutca\r\n#>Table_2<\r\n-n\t\\d+\r\n#>Table_4<\r\nk\tv\r\nk\tw\r\n"_s));
    PatternMatch m;
    EXPECT_TRUE(set.Find(u"n", u"Fő  UTCA 12", 0, -1, m, FindFirstWins, true));
    EXPECT_FALSE(set.Find(u"n", u"Fő tér 12", 0, -1, m, FindFirstWins, true));
    ASSERT_EQ(set.Pairs().size(), 1);
    EXPECT_EQ(set.Pairs()[0].to, u"w"_s);

    KeywordIndex index(true, false);
    EXPECT_FALSE(index.Add(u"", 1));
    EXPECT_TRUE(index.Add(u"fő utca", 1));
    EXPECT_TRUE(index.Add(u"fő", 2));
    int pos = -1;
    int end = -1;
    std::uint16_t value = 0;
    ASSERT_TRUE(index.FindFirst(u"a FŐ   Utca", 0, 11, &pos, &end, &value));
    EXPECT_EQ(pos, 2);
    EXPECT_EQ(end, 11);
    EXPECT_EQ(value, 1);
    EXPECT_FALSE(index.FindFirst(u"a FŐ   Utca", 3, 11));
}

TEST_F(SearchPatternsTest, IncludesAreRelativeAndCyclesStop)
{
    ASSERT_TRUE(QDir().mkpath(m_folder.Path(u"sub"_s)));
    Write(u"sub/inc.txt"_s, u"#>Table_2<\r\n-b\tbe\r\n#include \"inc.txt\"\r\n"_s);
    const QString main = Write(u"main.txt"_s, u"#>Table_1<\r\n#include \"sub/inc.txt\"\r\n<X>\tx\r\n#include main.txt\r\n"_s);
    CSearchPatterns set(main);
    EXPECT_EQ(set.PatternCount(), 1);           // the self-include is skipped
    EXPECT_EQ(set.Macros().size(), 1);          // the includer's section resumes after the include
    PatternMatch m;
    EXPECT_TRUE(set.Find(u"b", u"be", 0, -1, m, FindFirstWins, true));
}

TEST_F(SearchPatternsTest, ReloadsOnlyChangedFiles)
{
    const QString path = Write(u"p.txt"_s, u"#>Table_2<\r\n-a\talma\r\n"_s);
    CSearchPatterns set(path);
    EXPECT_EQ(set.PatternCount(), 1);
    EXPECT_EQ(set.Load(path, {}, true, true), 1);
    Write(u"p.txt"_s, u"#>Table_2<\r\n-a\talma\r\n-b\tbarack\r\n"_s);
    EXPECT_EQ(set.Load(path, {}, true, true), 2);
    EXPECT_EQ(set.Load({}, {}, true, true), 0);
    EXPECT_EQ(CSearchPatterns(m_folder.Path(u"nincs.txt"_s)).PatternCount(), 0);
}
