/*
 * Pins down which patterns CRegSearch::Compile accepts and what state it leaves, mostly without
 * running a search. The syntax table, the lookaround depth test and the size tests go through one
 * helper that compiles on a fresh object and cross-checks the result against IsCompiled() and the
 * capture table. Tests about capture names or about an object's previous pattern build their own
 * CRegSearch, since the helper discards its object.
 */
#include "patterns/CRegSearch.h"

#include <gtest/gtest.h>

namespace {

bool Compiles(const QString& pattern)
{
    CRegSearch r;
    const bool ok = r.Compile(pattern, false);
    EXPECT_EQ(ok, r.IsCompiled()) << pattern.toStdString();
    // A pattern can fail after a named group has been read, as in "(?P<n>a(?P=n))"; no name from
    // such a half-done compile may remain.
    if (!ok) {
        EXPECT_TRUE(r.Captures().IsEmpty()) << pattern.toStdString();
    }
    return ok;
}

TEST(RegExpCompile, SyntaxTable)
{
    const struct {
        const char16_t* pattern;
        bool ok;
    } cases[] = {
        {u"", true},
        {u"*a", true},   // "*" first is a literal
        {u"+", true},
        {u"?a", true},
        {u"a**", true},  // a star applied twice
        {u"a*?", true},  // optional applied to a starred operand
        {u"(*a)", false},
        {u"a|*b", false},
        {u"()", false},
        {u"a|", false},
        {u"|a", false},
        {u"(a|)", false},
        {u"(a", false},
        {u"a)", false},
        {u"\\]", true},
        {u"[a-z]", true},
        {u"[z-a]", false},
        {u"[a-]", false},
        {u"[a-z-0]", false},
        {u"[-a]", true},
        {u"[a--b]", true},
        {u"[\\d-z]", false},
        {u"[a-\\d]", false},
        {u"[\\w-]", false}, // "-" after a class escape
        {u"[]", true},
        {u"[^]", true},
        {u"[abc", false},
        {u"[9-0]", false},
        {u"a{,3}", false},
        {u"a{0}", false},
        {u"a{0,0}", false},
        {u"a{3,2}", false},
        {u"a{2", false},
        {u"a{}", false},
        {u"a{2x}", false},
        {u"a{2,}", true},
        {u"a{0,3}", true},
        {u"a{2,5}", true},
        {u"{2}", false},
        {u"a{1001}", false}, // a bound beyond the limit is refused
        {u"(?P<n>a)(?P=n)", true},
        {u"(?P<n>a(?P=n))", false},
        {u"(?P=later)(?P<later>a)", true},
        {u"(?P<>a)", false},
        {u"(?P=)", false},
        {u"(?P<n", false},
        {u"(?P«n»a)", true},
        {u"(?P‹n›a)", true},
        {u"(?Px)", false},
        {u"(?x)", false},
        {u"(?", false},
        {u"(?i)", true},  // no group: an empty pattern
        {u"(?i)a", true},
        {u"(?-i)a", true},
        {u"(?-x)a", false},
        {u"(?i:a)b", true},
        {u"(?i", false},
        {u"(?:a)", true},
        {u"(?:(?P=x))", false}, // the dropped reference leaves the group empty
        {u"(?:a(?P=x))", true},
        {u"(?=a)", true},
        {u"(?!a)b", true},
        {u"(?<=a)b", true},
        {u"(?<!a)b", true},
        {u"(?«=a)b", true},
        {u"(?‹!a)b", true},
        {u"(?<a)b", false},
        {u"(?=)", false},
        {u"a(?i)*", true}, // "(?i)" leaves the operand on top
        {u"\\", true},
        {u"\\x", true},
        {u"\\x41", true},
    };
    // fromUtf16 without a length stops at the first NUL, so a row cannot hold a pattern with an
    // embedded NUL.
    for (const auto& c : cases)
        EXPECT_EQ(Compiles(QString::fromUtf16(c.pattern)), c.ok) << QString::fromUtf16(c.pattern).toStdString();
}

TEST(RegExpCompile, LookaroundDepthIsFour)
{
    EXPECT_TRUE(Compiles(QStringLiteral(u"(?=a(?=a(?=a(?=a))))")));
    EXPECT_FALSE(Compiles(QStringLiteral(u"(?=a(?=a(?=a(?=a(?=a)))))")));
    // Six lookarounds side by side compile, so the limit of four counts nesting and not the total.
    EXPECT_TRUE(Compiles(QStringLiteral(u"(?=a)(?=a)(?=a)(?=a)(?=a)(?=a)")));
}

TEST(RegExpCompile, CaptureNamesInOrderOfAppearance)
{
    // Four named groups leave two entries: the second "b" shares the first one's entry, and "off"
    // is dropped because it sits inside "(?:".
    CRegSearch r(QStringLiteral(u"(?P<b>x)(?P=a)(?P<a>y)(?:(?P<off>z))(?P<b>w)"), false);
    ASSERT_TRUE(r.IsCompiled());
    const CCaptures& c = r.Captures();
    ASSERT_EQ(c.GetSize(), 2);
    EXPECT_EQ(c.At(0).name, QStringLiteral("b"));
    EXPECT_EQ(c.At(1).name, QStringLiteral("a"));
    EXPECT_EQ(c.FindByName(u"off"), nullptr);
    EXPECT_EQ(c.FindByName(u"B"), nullptr); // names are case-sensitive
}

TEST(RegExpCompile, FailureClearsThePreviousPattern)
{
    // The first pattern needs a named group, or the empty capture table checked below would prove
    // nothing.
    CRegSearch r(QStringLiteral(u"(?P<n>a)"), false);
    ASSERT_TRUE(r.IsCompiled());
    EXPECT_FALSE(r.Compile(QStringLiteral(u"(?P<n>a"), false));
    EXPECT_FALSE(r.IsCompiled());
    EXPECT_TRUE(r.Captures().IsEmpty());
    // Starting from 0 shows that the failed search itself writes -1 to both.
    int s = 0;
    int e = 0;
    // The old pattern would match this text, so false means it is really gone.
    EXPECT_FALSE(r.Search(u"a", 0, 1, s, e, false, false));
    EXPECT_EQ(s, -1);
    EXPECT_EQ(e, -1);
    CRegSearch none;
    EXPECT_FALSE(none.IsCompiled());
    // A null QString leaves the object uncompiled, unlike the empty pattern in the syntax table's
    // first row.
    CRegSearch nullPattern(QString(), true);
    EXPECT_FALSE(nullPattern.IsCompiled());
}

// Patterns come from files: deep nesting and large expansions compile without recursion or are
// refused, quickly.
TEST(RegExpCompile, PathologicalPatternsAreBoundedOrRefused)
{
    const int depth = 100000;
    QString deep = QString(depth, u'(') + u'a' + QString(depth, u')');
    EXPECT_FALSE(Compiles(deep)); // more open groups than the limit
    QString nested = QString(900, u'(') + u'a' + QString(900, u')');
    EXPECT_TRUE(Compiles(nested));
    QString longClass = QString(200000, u'[') + u']'; // one class of "[" members
    EXPECT_TRUE(Compiles(longClass));
    // Each bound is allowed alone, but nested they multiply to 1000 * 1000 * 1000 copies of "a".
    EXPECT_FALSE(Compiles(QStringLiteral(u"((a{1000}){1000}){1000}")));
    // Here the repeats add up instead, to 4000 optional items, and are still refused.
    EXPECT_FALSE(Compiles(QStringLiteral(u"(a?){1000}(b?){1000}(c?){1000}(d?){1000}")));
    // Repeats over operands that can match empty must still compile.
    EXPECT_TRUE(Compiles(QStringLiteral(u"(a*)*(b+)+((c?)*)+")));
    EXPECT_TRUE(Compiles(QStringLiteral(u"[\\x0001-\\xffff]{100}")));
    QString alternatives;
    // The first number gets no "|" before it, because an empty first alternative is refused.
    for (int k = 0; k < 5000; ++k)
        alternatives += (k ? QStringLiteral("|") : QString()) + QString::number(k);
    EXPECT_TRUE(Compiles(alternatives));
}

} // namespace
