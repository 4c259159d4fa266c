/*
 * Compares Hungarian month and day names, formatted dates and numbers, month-name lookup and date
 * pictures with expected text written out by hand. The tests share no state and can run in any
 * order; most walk a table of inputs and expected results. NameTables pins the name tables letter
 * by letter, and MonthFromName then takes its inputs from those same tables, so a wrong name shows
 * up in the first test and not in the second.
 */
#include "platform/HungarianLocale.h"

#include <gtest/gtest.h>

#include <limits>

using namespace platform;
using namespace Qt::StringLiterals;

TEST(HungarianLocale, NameTables)
{
    // Spelled out here instead of being read from the tables, so that a changed letter or accent
    // is noticed. Month and day names are lower case, as Hungarian writes them.
    const QString months[12] = {u"január"_s, u"február"_s, u"március"_s, u"április"_s, u"május"_s, u"június"_s,
                                u"július"_s, u"augusztus"_s, u"szeptember"_s, u"október"_s, u"november"_s, u"december"_s};
    const QString abbrevs[12] = {u"jan."_s, u"febr."_s, u"márc."_s, u"ápr."_s, u"máj."_s, u"jún."_s,
                                 u"júl."_s, u"aug."_s, u"szept."_s, u"okt."_s, u"nov."_s, u"dec."_s};
    const QString days[7] = {u"hétfő"_s, u"kedd"_s, u"szerda"_s, u"csütörtök"_s, u"péntek"_s, u"szombat"_s, u"vasárnap"_s};
    // The short day names differ in length (H, Sze, Cs), so they can't be made by cutting the full
    // names. Index 0 is Monday, while QDate::dayOfWeek() counts Monday as 1.
    const QString dayAbbrevs[7] = {u"H"_s, u"K"_s, u"Sze"_s, u"Cs"_s, u"P"_s, u"Szo"_s, u"V"_s};
    for (int i = 0; i < 12; ++i) {
        // fromUtf16 gets no length here and reads up to a terminating zero, so the table entries
        // must be zero-terminated.
        EXPECT_EQ(QString::fromUtf16(HungarianLocale::MonthNames[i]), months[i]);
        EXPECT_EQ(QString::fromUtf16(HungarianLocale::MonthAbbrevs[i]), abbrevs[i]);
    }
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(QString::fromUtf16(HungarianLocale::DayNames[i]), days[i]);
        EXPECT_EQ(QString::fromUtf16(HungarianLocale::DayAbbrevs[i]), dayAbbrevs[i]);
    }
}

TEST(HungarianLocale, Dates)
{
    struct Case
    {
        QDate date;
        QString shortDate;
        QString longDate;
    };
    // Both forms pad the year to four digits, but the day is padded in the short form alone: 1
    // March 999 gives "0999. 03. 01." and "0999. március 1.". A null date and an impossible one,
    // such as 29 February 2023, give empty text.
    const Case cases[] = {
        {QDate(2026, 12, 14), u"2026. 12. 14."_s, u"2026. december 14."_s},
        {QDate(2026, 1, 5), u"2026. 01. 05."_s, u"2026. január 5."_s},
        {QDate(2024, 2, 29), u"2024. 02. 29."_s, u"2024. február 29."_s},
        {QDate(999, 3, 1), u"0999. 03. 01."_s, u"0999. március 1."_s},
        {QDate(), QString(), QString()},
        {QDate(2023, 2, 29), QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shortDate.toStdString());
        // Comparing as UTF-8 lets a failure print readable accents. A null and an empty QString
        // both turn into "", so the two are not told apart here.
        EXPECT_EQ(HungarianLocale::FormatShortDate(c.date).toStdString(), c.shortDate.toStdString());
        EXPECT_EQ(HungarianLocale::FormatLongDate(c.date).toStdString(), c.longDate.toStdString());
    }
}

TEST(HungarianLocale, Numbers)
{
    struct Case
    {
        double value;
        int decimals;
        bool grouping;
        QString expected;
    };
    // The decimal sign is a comma and groups are split by a no-break space, counted from the
    // right: 1234567.5 with 2 decimals has the whole part 1, 234, 567 and then ",50". Four digits
    // are already grouped. For 1.5 with -3 decimals the count becomes 0, and 1.5 then rounds to 2.
    const Case cases[] = {
        {1234567.5, 2, true, u"1\u00A0234\u00A0567,50"_s},
        {1234567.5, 2, false, u"1234567,50"_s},
        {-1234.5, 2, true, u"-1\u00A0234,50"_s},
        {123, 0, true, u"123"_s},
        {1234, 0, true, u"1\u00A0234"_s},
        {123456, 1, true, u"123\u00A0456,0"_s},
        {0, 2, true, u"0,00"_s},
        {0.004, 2, true, u"0,00"_s},
        {1e15, 0, true, u"1\u00A0000\u00A0000\u00A0000\u00A0000\u00A0000"_s},
        {12.3456, 3, true, u"12,346"_s},
        {1.25, 5, true, u"1,25000"_s},
        // Half away from zero, on the decimal value as written (2.675 is 2.67499… in binary).
        {0.5, 0, true, u"1"_s},
        {-0.5, 0, true, u"-1"_s},
        {2.5, 0, true, u"3"_s},
        {2.675, 2, true, u"2,68"_s},
        {-2.675, 2, true, u"-2,68"_s},
        {1.005, 2, true, u"1,01"_s},
        {0.125, 2, true, u"0,13"_s},
        {2.674999, 2, true, u"2,67"_s},
        // A carry through every digit adds a digit and a group.
        {999.995, 2, true, u"1\u00A0000,00"_s},
        {-99999.6, 0, true, u"-100\u00A0000"_s},
        // A value that rounds to zero has no sign.
        {-0.001, 2, true, u"0,00"_s},
        {-0.0, 1, true, u"0,0"_s},
        // Out-of-range decimals are clamped.
        {1.5, -3, true, u"2"_s},
        {std::numeric_limits<double>::quiet_NaN(), 2, true, u"NaN"_s},
        {-std::numeric_limits<double>::infinity(), 2, true, u"-∞"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " / " << c.decimals);
        EXPECT_EQ(HungarianLocale::FormatNumber(c.value, c.decimals, c.grouping).toStdString(), c.expected.toStdString());
    }
    // The largest double: 309 digits in 103 groups.
    EXPECT_EQ(HungarianLocale::FormatNumber(std::numeric_limits<double>::max(), 0).size(), 309 + 102);
}

TEST(HungarianLocale, MonthFromName)
{
    for (int m = 1; m <= 12; ++m) {
        const QString full = QString::fromUtf16(HungarianLocale::MonthNames[m - 1]);
        const QString abbrev = QString::fromUtf16(HungarianLocale::MonthAbbrevs[m - 1]);
        EXPECT_EQ(HungarianLocale::MonthFromName(full), m);
        // Upper-casing also changes the accented letters, as in MÁRCIUS, so the lookup has to
        // ignore case beyond ASCII.
        EXPECT_EQ(HungarianLocale::MonthFromName(full.toUpper()), m);
        EXPECT_EQ(HungarianLocale::MonthFromName(abbrev), m);
        // Drops the closing full stop, so "jan" must be found as well as "jan.".
        EXPECT_EQ(HungarianLocale::MonthFromName(abbrev.chopped(1)), m);
    }
    struct Case
    {
        QString name;
        int month;
    };
    // Spaces around the name, letter case and one closing full stop are ignored, even after a full
    // name. Accents count, so "januar" fails; "jan.." still has a stop left after one is taken
    // off; "dece" is neither a full name nor an abbreviation. The result 0 means no month.
    const Case cases[] = {
        {u"Márc."_s, 3}, {u"ÁPR"_s, 4}, {u"Szept"_s, 9}, {u"  május "_s, 5}, {u"december."_s, 12},
        {QString(), 0}, {u"."_s, 0}, {u"jan.."_s, 0}, {u"januar"_s, 0}, {u"dece"_s, 0}, {u"13"_s, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HungarianLocale::MonthFromName(c.name), c.month) << c.name.toStdString();
}

TEST(HungarianLocale, DatePictures)
{
    // A Monday with a one-digit day and month, so padded and unpadded fields give different text:
    // "dd" is 05 where "d" is 5.
    const QDate d(2012, 3, 5);
    const struct
    {
        const char16_t* picture;
        const char16_t* expected;
    } cases[] = {
        {HungarianLocale::ShortDatePicture, u"2012. 03. 05."},
        {HungarianLocale::LongDatePicture, u"2012. március 5."},
        {u"yyyy. MMM dd.", u"2012. márc. 05."},
        {u"yyyy/MM/dd", u"2012/03/05"},
        {u"d M yy y", u"5 3 12 12"},
        {u"dddd, ddd", u"hétfő, H"},
        {u"'év: 'yyyy 'it''s' ''", u"év: 2012 it's '"},
        {u"'unterminated d", u"unterminated d"},
        {u"", u""},
    };
    // Text in single quotes is copied as it stands, and a doubled quote gives one quote, inside or
    // outside a quoted run. A quote that is never closed runs to the end, which is why the last
    // "d" of "'unterminated d" is not replaced by the day.
    for (const auto& c : cases)
        EXPECT_EQ(HungarianLocale::FormatDatePicture(d, QStringView(c.picture)), QString::fromUtf16(c.expected))
            << QString::fromUtf16(c.picture).toStdString();
    EXPECT_EQ(HungarianLocale::FormatDatePicture(QDate(), u"yyyy"), QString());
    // No buffer cap: a long picture is formatted whole.
    EXPECT_EQ(HungarianLocale::FormatDatePicture(d, QString(500, u'x') + QStringLiteral("yyyy")).size(), 504);

    // The flag picks the full name when true and the abbreviation when false; a month number
    // outside the year gives empty text.
    EXPECT_EQ(HungarianLocale::MonthName(3, false), u"márc."_s);
    EXPECT_EQ(HungarianLocale::MonthName(3, true), u"március"_s);
    EXPECT_TRUE(HungarianLocale::MonthName(13, true).isEmpty());

    EXPECT_TRUE(HungarianLocale::IsRealDate(2004, 2, 29));
    EXPECT_FALSE(HungarianLocale::IsRealDate(2001, 2, 29));
    EXPECT_FALSE(HungarianLocale::IsRealDate(2012, 2, 30));
    // Years from 100 to 9999 are accepted, so the pairs 99 and 100, and 10000, test the edges.
    // QDate itself would take year 99.
    EXPECT_FALSE(HungarianLocale::IsRealDate(99, 1, 1));
    EXPECT_TRUE(HungarianLocale::IsRealDate(100, 1, 1));
    EXPECT_FALSE(HungarianLocale::IsRealDate(10000, 1, 1));
    EXPECT_FALSE(HungarianLocale::IsRealDate(2001, 0, 0));
}
