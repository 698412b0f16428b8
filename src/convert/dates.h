// Packed dates, day numbers and times of day.
//
// A packed date holds the day in bits 0-4, the month in bits 5-8 and the
// year minus 1900 in bits 9-15; 0 is no date. Day numbers count from
// 1 January 1900 (day 0, a Monday). A time of day is minutes since midnight.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vc::convert {

using PackedDate = std::uint16_t;

// year: years since 1900, or a two-digit year (n <= 27 is n + 100). A year
// the 7 bits cannot hold gives 0.
PackedDate PackDate(int day, int month, int year);
int DateDay(PackedDate d);
int DateMonth(PackedDate d);
int DateYear(PackedDate d);  // years since 1900

// year below 128 counts as year + 1900.
bool IsLeapYear(int year);
// 28 to 31; 0 for a month outside 1..12.
int DaysInMonth(int month, int year);
// 1900 <= fullYear <= 2078 and a real day of that month.
bool IsValidDate(int day, int month, int fullYear);

// Day number of a packed date, 0 for a date that is not valid.
std::int32_t DayNumber(PackedDate d);
// The same for a day, month and full year.
std::int32_t DayNumberOf(int day, int month, int fullYear);
// The inverse; 0 for n <= 0. Packed with PackDate, so the day numbers of
// 1900 to 1927 come back as dates of 2000 to 2027.
PackedDate DateFromDayNumber(std::int32_t n);
struct CivilDate {
    int day = 0, month = 0, year = 0;  // full year
};
// The calendar date of a day number, without packing.
CivilDate CivilFromDayNumber(std::int32_t n);

// "Δε" ... "Κυ" for day number mod 7 (0 Monday).
std::string_view WeekdayName(int index);

// dd/mm/yy; with weekday four characters before it, the day name first.
std::string DateToText(PackedDate d, bool weekday);
// The typed date forms: dd/mm/yy with any of , - . : \ between the parts,
// six or eight digits, parts taken from the working date when left out, and
// "/" alone for the working date.
bool TextToDate(std::string_view text, PackedDate& date);

// hh:mm.
std::string TimeToText(int minutes);
// h:mm right-aligned in width.
std::string DurationToText(int minutes, int width);
// hhmm or hh:mm; valid below 24 hours and 60 minutes.
bool TextToTime(std::string_view text, int& minutes);

struct DateTimeNow {
    PackedDate date = 0;
    int minutes = 0;
};
// The local date and minute of the clock.
DateTimeNow Today();
// end - start, plus 1440 when negative.
int MinutesBetween(int start, int end);

}  // namespace vc::convert
