#include "searchengine/IndexReader/DayNumbers.h"

namespace {

bool DayNumbersIsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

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

int DaysToDate(std::uint32_t dayNumber, int& year, int& month, int& day)
{
    year = month = day = 0;
    if (dayNumber == 0xFFF0 || dayNumber == 0xFFF1)
        return 0;
    if (dayNumber > 0xFFEF)
        return 1;
    static const int monthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    std::uint32_t rest = dayNumber;
    int y = 1945;
    for (;;) {
        const std::uint32_t length = DayNumbersIsLeapYear(y) ? 366 : 365;
        if (rest < length)
            break;
        rest -= length;
        ++y;
    }
    int m = 0;
    for (;; ++m) {
        const std::uint32_t length = monthDays[m] + (m == 1 && DayNumbersIsLeapYear(y) ? 1 : 0);
        if (rest < length)
            break;
        rest -= length;
    }
    year = y;
    month = m + 1;
    day = static_cast<int>(rest) + 1;
    return 0;
}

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
