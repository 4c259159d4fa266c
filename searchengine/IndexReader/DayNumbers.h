#pragma once
// Day numbers of the legal database: days counted from 1 January 1945 (day 0) in the Gregorian
// calendar, with special codes at the top of the 16-bit range. The one calendar of the program:
// the indexer and the legal-database library both convert through it.

#include <cstdint>

// Splits a day number into year, month and day. 0xFFF0 and 0xFFF1 give zeros and 0; any other
// value above 0xFFEF gives zeros and 1; otherwise the date and 0.
int DaysToDate(std::uint32_t dayNumber, int& year, int& month, int& day);

// The BCD date 0xYYYYMMDD of the low 16 bits of the argument, or a code: 0xFFEF and 0xFFF1
// give 0x99991231, 0xFFF0 0x10000101, 0xFFF2 -14, 0xFFF3 -13, 0xFFF4 -12, 0xFFF5 up -1.
std::int32_t DaysToBcdDate(std::uint32_t dayNumber);

// Year, month and day as the BCD value 0xYYYYMMDD.
std::uint32_t ToBcdDate(int year, int month, int day);
