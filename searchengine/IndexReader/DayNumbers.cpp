/*
 * Packs dates as BCD, one decimal digit to four bits, and turns 16-bit day numbers into such
 * dates. Day 0 and the codes from 0xFFEF up are settled first; DaysToDate gets the rest.
 */
#include "searchengine/IndexReader/DayNumbers.h"

namespace {

// The last digit goes into the lowest four bits, so 1945 with 4 digits gives 0x1945; digits beyond
// the count are dropped.
std::uint32_t DayNumbersBcd(int value, int digits)
{
    std::uint32_t bcd = 0;
    for (int i = 0; i < digits; ++i) {
        bcd |= static_cast<std::uint32_t>(value % 10) << (4 * i);
        value /= 10;
    }
    return bcd;
}

} // namespace

std::uint32_t ToBcdDate(int year, int month, int day)
{
    return (DayNumbersBcd(year, 4) << 16) | (DayNumbersBcd(month, 2) << 8) | DayNumbersBcd(day, 2);
}

std::int32_t DaysToBcdDate(std::uint32_t dayNumber)
{
    const std::uint32_t d = dayNumber & 0xFFFF;
    switch (d) {
    case 0:
        return 0x19450101;
    case 0xFFEF:
    case 0xFFF1:
        // The top bit is set, so this date is negative as an int32: callers cannot tell errors by
        // the sign alone.
        return static_cast<std::int32_t>(0x99991231u);
    case 0xFFF0:
        return 0x10000101;
    case 0xFFF2:
        return -14;
    case 0xFFF3:
        return -13;
    case 0xFFF4:
        return -12;
    default:
        break;
    }
    if (d >= 0xFFF5)
        return -1;
    int year, month, day;
    if (DaysToDate(d, year, month, day) != 0)
        return -1;
    return static_cast<std::int32_t>(ToBcdDate(year, month, day));
}
