/*
 * Converts between day numbers and calendar dates by stepping through whole years from 1945, then
 * whole months; both directions use the same leap-year and month-length helpers, so their counts
 * agree.
 */
#include "core/DayCalendar.h"

namespace {

constexpr int kDayCalendarFirstYear = 1945;
constexpr int kDayCalendarMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

int DayCalendarMonthLength(int year, int month)
{
    return month == 2 && DayCalendarIsLeap(year) ? 29 : kDayCalendarMonthDays[month - 1];
}

} // namespace

int DayCalendarIsLeap(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 1 : 0;
}

int DaysToDate(unsigned dayNumber, int& year, int& month, int& day)
{
    year = month = day = 0;
    if (dayNumber > 0xFFEFu)
        return dayNumber == 0xFFF0u || dayNumber == 0xFFF1u ? 0 : 1;
    // At most 0xFFEF days: the loops run through less than two hundred years.
    unsigned rest = dayNumber;
    int y = kDayCalendarFirstYear;
    for (;;) {
        const unsigned length = DayCalendarIsLeap(y) ? 366u : 365u;
        if (rest < length)
            break;
        rest -= length;
        ++y;
    }
    // Day 59 leaves rest at 59 in 1945; January takes 31 and February 28, so m is 3 and rest 0: 1
    // March.
    int m = 1;
    for (;;) {
        const unsigned length = static_cast<unsigned>(DayCalendarMonthLength(y, m));
        if (rest < length)
            break;
        rest -= length;
        ++m;
    }
    year = y;
    month = m;
    day = static_cast<int>(rest) + 1;
    return 0;
}

unsigned DateToDays(int year, int month, int day, int marker)
{
    // Tested before month and day, so the zeros DaysToDate gives for a code never reach the range
    // check.
    if (year <= 0 || year < kDayCalendarFirstYear)
        return year == 0 && marker == 0 ? 0xFFF1u : 0xFFF0u;
    // The month is checked first because its length is read from a 12-entry table.
    if (month < 1 || month > 12 || day < 1 || day > DayCalendarMonthLength(year, month))
        return 0xFFFFu;
    unsigned days = 0;
    for (int y = kDayCalendarFirstYear; y < year; ++y)
        days += DayCalendarIsLeap(y) ? 366u : 365u;
    for (int m = 1; m < month; ++m)
        days += static_cast<unsigned>(DayCalendarMonthLength(year, m));
    return days + static_cast<unsigned>(day - 1);
}
