#pragma once

// The one fixed Hungarian locale the program uses wherever it speaks of "the user's locale":
// month and day names, date order, decimal comma and digit grouping. The process locale is
// never consulted; files and service data are read and written in the C locale.

#include <QDate>
#include <QString>
#include <QStringView>

namespace platform {

struct HungarianLocale
{
    enum class DateOrder { YearMonthDay, MonthDayYear, DayMonthYear };

    // Month names, index 0 = January.
    static const char16_t* const MonthNames[12];       // "január" … "december"
    static const char16_t* const MonthAbbrevs[12];     // "jan." … "dec."
    // Day names, index 0 = Monday.
    static const char16_t* const DayNames[7];          // "hétfő" … "vasárnap"
    static const char16_t* const DayAbbrevs[7];        // "H" "K" "Sze" "Cs" "P" "Szo" "V"

    static constexpr DateOrder Order = DateOrder::YearMonthDay;
    static constexpr char16_t DecimalSeparator = u',';
    static constexpr char16_t GroupSeparator = u'\u00A0'; // no-break space between groups
    static constexpr int GroupSize = 3;
    static constexpr const char16_t* ShortDateSeparator = u". ";

    // Short date "2026. 12. 14."; empty for an invalid date.
    static QString FormatShortDate(const QDate& date);
    // Long date "2026. december 14."; empty for an invalid date.
    static QString FormatLongDate(const QDate& date);
    // Number with decimal comma and grouped digits, e.g. 1234567.5 with 2 decimals gives
    // "1 234 567,50" (no-break spaces); grouping off gives "1234567,50". Rounds half away from
    // zero on the shortest decimal form of the value (2.675 gives "2,68"); no sign on a result
    // of zero; decimals clamped to 0..100; "NaN", "∞", "-∞" for the special values.
    static QString FormatNumber(double value, int decimals, bool grouping = true);
    // Month number 1..12 for a full or abbreviated month name (case-insensitive, with or
    // without the final dot); 0 when the text is not a month name.
    static int MonthFromName(QStringView name);

    // The short and long date pictures (as the date fields' formats name them).
    static constexpr const char16_t* ShortDatePicture = u"yyyy. MM. dd.";
    static constexpr const char16_t* LongDatePicture = u"yyyy. MMMM d.";
    // A date formatted with a picture: d, dd (day), ddd, dddd (day names), M, MM, MMM, MMMM
    // (month number or name), y, yy (two-digit year), yyy and more (whole year), text in single
    // quotes ('' is a quote), other characters as they stand. Empty for an invalid date.
    static QString FormatDatePicture(const QDate& date, QStringView picture);
    // The month's name, full ("%B") or abbreviated ("%b"); empty outside 1..12.
    static QString MonthName(int month, bool full);
    // True when year, month and day form an existing date of the years 100 to 9999.
    static bool IsRealDate(long long year, long long month, long long day);
};

} // namespace platform
