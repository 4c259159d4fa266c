#pragma once
// Day numbers of the legal database as the indexer writes them: BCD dates and codes. The
// calendar itself (DaysToDate) is the one of core/DayCalendar.h, shared with the legal-database
// library.

#include "core/DayCalendar.h"

#include <cstdint>

// The BCD date 0xYYYYMMDD of the low 16 bits of the argument, or a code: 0xFFEF and 0xFFF1
// give 0x99991231, 0xFFF0 0x10000101, 0xFFF2 -14, 0xFFF3 -13, 0xFFF4 -12, 0xFFF5 up -1.
std::int32_t DaysToBcdDate(std::uint32_t dayNumber);

// Year, month and day as the BCD value 0xYYYYMMDD.
std::uint32_t ToBcdDate(int year, int month, int day);
