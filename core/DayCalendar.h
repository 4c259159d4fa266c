#pragma once
// The day-number calendar of the legal database and its indexer: a day number counts the days
// since 1 January 1945 (day 0) in the Gregorian calendar, in 16 bits. The values above 0xFFEF
// are codes, not days: 0xFFF0 is "no date", 0xFFF1 to 0xFFF4 are marks, the rest are invalid.

// 1 for a Gregorian leap year (divisible by 4 and not by 100, or by 400), else 0.
int DayCalendarIsLeap(int year);

// Splits a day number into year, month and day. 0 on success; 0xFFF0 and 0xFFF1 give 0 with
// year, month and day 0; any other value above 0xFFEF gives 1 with zeros.
int DaysToDate(unsigned dayNumber, int& year, int& month, int& day);

// The day number of a date. A year of 0 or before 1945 gives 0xFFF1 when year and marker are
// both 0, else 0xFFF0; a month outside 1..12 or a day outside the month gives 0xFFFF.
unsigned DateToDays(int year, int month, int day, int marker);
