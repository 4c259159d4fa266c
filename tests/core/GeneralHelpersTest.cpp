/*
 * Checks number wording, number and date parsing, version comparison and Hungarian ordering,
 * mostly by looping over tables of inputs and expected results. Several helpers hand results back
 * through reference arguments, so tests preload those with wrong values to prove that they are
 * overwritten. The ordering tests build on one another: a sorted word list pins down
 * CompareHungarian, the sort keys are then held to CompareHungarian, and the collation callbacks
 * run inside a real SQLite query. A failed EXPECT lets the loop go on, so the streamed input
 * identifies the bad row.
 */
#include "core/GeneralHelpers.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

#include <sqlite3.h>

#include <memory>
#include <stdexcept>

namespace {

// Turns the output argument of NumberToWords into a return value, so that a table row can be
// checked in one expression.
QString Words(double value, int decimals)
{
    QString text;
    NumberToWords(value, decimals, text);
    return text;
}

} // namespace

TEST(GeneralHelpers, HundredsToWords)
{
    struct Case { int n; const char* words; };
    // Both ends of the range give empty text: 0 has no words here and 2000 is past the largest
    // group, 1999. Thousands join the rest without a space, and 1000 is "egyezer", not "ezer".
    const Case cases[] = {
        {0, ""}, {11, "tizenegy"}, {20, "húsz"}, {22, "huszonkettő"}, {101, "egyszázegy"}, {1000, "egyezer"},
        {1999, "egyezerkilencszázkilencvenkilenc"}, {340, "háromszáznegyven"}, {2000, ""},
    };
    for (const Case& c : cases) {
        // The junk must be gone afterwards, which shows that the text is replaced rather than
        // appended to, even when the result is empty.
        QString text = QStringLiteral("junk");
        HundredsToWords(c.n, text);
        EXPECT_EQ(text, QString::fromUtf8(c.words)) << c.n;
    }
}

TEST(GeneralHelpers, NumberToWords)
{
    struct Case { double value; int decimals; const char* words; };
    // Up to 1999 the number is one unbroken word (1500), above it the groups of three digits are
    // separated by spaces (2500). A leading 1999 may also count a larger unit, as in 1999e9.
    // Rounding comes before wording: 0.996 at two decimals is 1.00, so "Egy" with no fraction.
    // Trailing zeros shrink the unit: 12.50 reads as five tenths, not fifty hundredths. Negative
    // and too large values give empty text.
    const Case cases[] = {
        {2500, 0, "Kettőezer ötszáz"},
        {1001000, 0, "Egymillió egyezer"},
        {12.5, 2, "Tizenkettő egész öt tized"},
        {0.05, 2, "Nulla egész öt század"},
        {2000, 0, "Kettőezer"},
        {1000, 0, "Egyezer"},
        {1500, 0, "Egyezerötszáz"},
        {1000000, 0, "Egymillió"},
        {0.5, 1, "Nulla egész öt tized"},
        {0.996, 2, "Egy"},
        {0, 0, "Nulla"},
        {1999e9, 0, "Egyezerkilencszázkilencvenkilencmilliárd"},
        {2e15, 0, "Kettőbilliárd"},
        {1.25, 2, "Egy egész huszonöt század"},
        {-3, 0, ""},
        {2e18, 0, ""},  // seven groups
        {1e300, 2, ""}, // beyond any total
    };
    for (const Case& c : cases)
        EXPECT_EQ(Words(c.value, c.decimals), QString::fromUtf8(c.words)) << c.value;
    EXPECT_TRUE(Words(0.0000001, 7).endsWith(QStringLiteral(" ???")));
}

TEST(GeneralHelpers, ParseLocaleNumber)
{
    struct Case { const char* in; double value; int decimals; const char* rest; };
    // The parser cuts the number off the front of the text and leaves the remainder, including the
    // space before a unit. Spaces, dots and no-break spaces group digits, and a comma starts the
    // decimals. The decimal count is of digits written, so "7 000,0" gives 7000 with 1 decimal.
    // Empty input is zero, not an error.
    const Case cases[] = {
        {"1 234,56 Ft", 1234.56, 2, " Ft"},
        {"1.234.567", 1234567, 0, ""},
        {"-12,5%", -12.5, 1, "%"},
        {"42", 42, 0, ""},
        {"3,14 és 2", 3.14, 2, " és 2"},
        {"", 0, 0, ""},
        {"7\u00A0000,0 db", 7000, 1, " db"},
    };
    for (const Case& c : cases) {
        QString text = QString::fromUtf8(c.in);
        int decimals = -1;
        EXPECT_DOUBLE_EQ(ParseLocaleNumber(text, decimals), c.value) << c.in;
        EXPECT_EQ(decimals, c.decimals) << c.in;
        EXPECT_EQ(text, QString::fromUtf8(c.rest)) << c.in;
    }
    // Text that does not begin with a number throws, unlike empty text, even though a number
    // follows later.
    QString bad = QStringLiteral("Ft 12");
    int decimals = 0;
    EXPECT_THROW(ParseLocaleNumber(bad, decimals), std::invalid_argument);
}

TEST(GeneralHelpers, ParseDate)
{
    struct Case { const char* in; bool ok; QDate date; };
    const int yy = QDate::currentDate().year() % 100;
    // The flag and the date are separate results: February 31 has the right shape, so it returns
    // true with an invalid date. Callers need to check both.
    const Case cases[] = {
        {"2026. 12. 14.", true, QDate(2026, 12, 14)},
        {"2026. december 14.", true, QDate(2026, 12, 14)},
        {"2026. OKTÓBER 3.", true, QDate(2026, 10, 3)},
        {"2026-febr-01", true, QDate(2026, 2, 1)},
        {"Kelt: 2025/3/9", true, QDate(2025, 3, 9)},
        {"2026-12-14T10:20:30", true, QDate(2026, 12, 14)},
        {"2026. 02. 31.", true, QDate()},   // recognised, not a real date
        {"2026. 12.", false, QDate()},
        {"2026. foo 12.", false, QDate()},
        {"", false, QDate()},
        {"nincs szám", false, QDate()},
    };
    for (const Case& c : cases) {
        // A valid starting value shows that the argument is reset to an invalid date on failure,
        // and that success sets midnight, dropping the 10:20:30 of the timestamp row.
        QDateTime date(QDate(1999, 1, 1), QTime(1, 1));
        EXPECT_EQ(ParseDate(QString::fromUtf8(c.in), date), c.ok) << c.in;
        EXPECT_EQ(date.date(), c.date) << c.in;
        if (c.date.isValid()) {
            EXPECT_EQ(date.time(), QTime(0, 0, 0));
        }
    }
    // Two-digit years: up to this year's last two digits in this century, above it in the last.
    QDateTime date;
    ASSERT_TRUE(ParseDate(QString::number(yy) + QStringLiteral(". 1. 2."), date));
    EXPECT_EQ(date.date().year(), 2000 + yy);
    // With 2026 as the current year, 26 means 2026 and 27 means 1927. When yy is 99 the next value
    // wraps to 0, which is not above 99 and so means 2000.
    ASSERT_TRUE(ParseDate(QString::number((yy + 1) % 100) + QStringLiteral(". 1. 2."), date));
    EXPECT_EQ(date.date().year(), yy == 99 ? 2000 : 1900 + yy + 1);
}

TEST(GeneralHelpers, CompareVersionsAndLocalName)
{
    struct Case { const char* a; const char* b; int result; };
    // Parts compare as numbers, so 10 beats 9. When the shared parts are equal the longer version
    // is greater, so "1.0" is above "1". Outer spaces are ignored and a part that is not a number
    // counts as 0. The loop also swaps each pair and expects the opposite sign.
    const Case cases[] = {
        {"1.10", "1.9", 1}, {"1.0", "1", 1}, {" 3.18.1 ", "3.18.1", 0}, {"3.18", "3.18.1", -1},
        {"2", "10", -1}, {"", "", 0}, {"", "1", -1}, {"1.x", "1.0", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompareVersions(c.a, c.b), c.result) << c.a << " vs " << c.b;
        EXPECT_EQ(CompareVersions(c.b, c.a), -c.result) << c.b << " vs " << c.a;
    }
    EXPECT_EQ(GetLocalName(QStringLiteral("ck:Cégnév")), QStringLiteral("Cégnév"));
    EXPECT_EQ(GetLocalName(QStringLiteral("Cégnév")), QStringLiteral("Cégnév"));
    EXPECT_EQ(GetLocalName(QStringLiteral("a:b:c")), QStringLiteral("b:c"));
    EXPECT_EQ(ConvertTextForVersion(QStringLiteral("x"), QStringLiteral("1")), QStringLiteral("x"));
}

TEST(GeneralHelpers, HungarianOrder)
{
    // Each word sorts before the next one.
    const char* ordered[] = {
        "a'b", "a-b", "abc", "Abc", "ábc", "cukor", "csak", "Csak", "dzéta", "dzsungel", "e", "é", "ez", "gomb",
        "gyár", "kasza", "kassza", "lyuk", "nyár", "olló", "óra", "orvos", "öböl", "őr", "ötös", "sav", "szél",
        "tyúk", "uborka", "úr", "üdítő", "űr", "zsák",
    };
    // Only neighbours are compared, so a new word must go exactly between its neighbours. The list
    // covers letters written with several characters ("cukor" before "csak", as cs follows c),
    // long vowels that matter only on a tie ("óra" before "orvos"), and ö as a letter after o.
    for (std::size_t i = 0; i + 1 < std::size(ordered); ++i) {
        const QString a = QString::fromUtf8(ordered[i]), b = QString::fromUtf8(ordered[i + 1]);
        EXPECT_EQ(CompareHungarian(a, b, false), -1) << ordered[i] << " < " << ordered[i + 1];
        EXPECT_EQ(CompareHungarian(b, a, false), 1) << ordered[i + 1] << " > " << ordered[i];
    }
    EXPECT_EQ(CompareHungarian(u"Csak", u"csak", true), 0);
    EXPECT_EQ(CompareHungarian(u"Csak", u"csak", false), 1);
    // A doubled double letter counts as the letter twice: "kassza" = k a sz sz a.
    EXPECT_EQ(CompareHungarian(u"kassza", u"kaszsza", false), 0);
    EXPECT_EQ(CompareHungarian(u"", u"a", false), -1);
}

// The sort keys order every pair as the comparison does, with and without case: signs inside and
// outside ASCII, digits, Hungarian letters, other letters, accents of every size (a secondary
// difference early, late or on its own) and capitals at any place.
TEST(GeneralHelpers, HungarianSortKeyOrdersAsTheComparison)
{
    const char* words[] = {"",       "a",      "A",      "á",      "aá",     "áa",     "aa",     "aA",    "Aa",
                           "a b",    "a-b",    "a\u2013b", "a\u20acb", "a\x7f", "9",      "10",     "Irat 9", "Irat 10",
                           "cs",     "ccs",    "cz",     "ssz",    "sz",     "ő",      "öt",     "ü",     "ű",
                           "\u00f1", "n",      "\u00df", "\u00f8", "o",      "\u00e7a", "ca",     "\u0107",  "ab\u00e1",
                           "ab\u00e1c", "Irat a", "Irat \u00e1", "IRAT",   "zs",     "x-y",    "\u4e00", "\u4e01"};
    std::vector<QString> texts;
    for (const char* w : words)
        texts.push_back(QString::fromUtf8(w));
    for (const QString& a : texts)
        for (const QString& b : texts)
            for (const bool ignoreCase : {true, false}) {
                const QByteArray ka = HungarianSortKey(a, ignoreCase);
                const QByteArray kb = HungarianSortKey(b, ignoreCase);
                // The keys are compared as plain bytes and reduced to -1, 0 or 1, the values
                // CompareHungarian returns. Pairs run in both orders and against themselves, so
                // ties must agree too.
                const int byKey = ka < kb ? -1 : (kb < ka ? 1 : 0);
                EXPECT_EQ(byKey, CompareHungarian(a, b, ignoreCase))
                    << a.toStdString() << " / " << b.toStdString() << (ignoreCase ? " ignoring case" : "");
            }
    // About a byte a letter for plain Hungarian text.
    EXPECT_LE(HungarianSortKey(u"Irat a cegjegyzekrol", false).size(), 26);
}

TEST(GeneralHelpers, StringCompCollationOnSqlite)
{
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &raw), SQLITE_OK);
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(raw, sqlite3_close);
    // The collation is registered on this connection and must exist before a statement that names
    // it is prepared.
    ASSERT_EQ(sqlite3_create_collation(raw, "STRINGCOMP", SQLITE_UTF8, nullptr, CollateStringCompNoCase), SQLITE_OK);
    const char* sql = "CREATE TABLE t(n TEXT);"
                      "INSERT INTO t VALUES('zsák'),('Csaba'),('cukor'),('őr'),('olló'),('Ödön'),('ábra'),('Zoltán');";
    ASSERT_EQ(sqlite3_exec(raw, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw, "SELECT n FROM t ORDER BY n COLLATE STRINGCOMP", -1, &stmt, nullptr), SQLITE_OK);
    QStringList names;
    // The column text belongs to SQLite and lasts only until the next step, so each name is copied
    // into a QString at once.
    while (sqlite3_step(stmt) == SQLITE_ROW)
        names.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))));
    // sqlite3_close refuses to close a connection that still has an open statement, so this must
    // come before db goes out of scope.
    sqlite3_finalize(stmt);
    EXPECT_EQ(names.join(u','), QStringLiteral("ábra,cukor,Csaba,olló,Ödön,őr,Zoltán,zsák"));

    // Direct calls show the two variants apart: lower case sorts first when case counts and ties
    // when it does not. Null pointers of zero length compare as equal.
    EXPECT_EQ(CollateStringComp(nullptr, 1, "a", 1, "A"), -1);
    EXPECT_EQ(CollateStringCompNoCase(nullptr, 1, "a", 1, "A"), 0);
    EXPECT_EQ(CollateStringComp(nullptr, 0, nullptr, 0, nullptr), 0);
}
