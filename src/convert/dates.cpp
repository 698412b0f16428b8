/*
 * Turns days, months and years into 16-bit packed dates and day numbers and back, and dates and
 * times of day into text and back. Typed dates go through separator clean-up, part-by-part
 * reading, IsValidDate and last PackDate, which itself checks only the year. Day-number arithmetic
 * works on years that begin in March, so that the leap day falls at the end. The only outside
 * inputs are the working date, for parts left out, and the local clock, for Today.
 */
#include "convert/dates.h"

#include "convert/numbers.h"
#include "convert/system_link.h"
#include "core/cp737.h"
#include "platform/clock.h"

#include <cstdio>

namespace vc::convert {

PackedDate PackDate(int day, int month, int year) {
    // 24 becomes 124 (2024) while 28 stays 28 (1928), so the years that can be packed run from
    // 1928 to 2027.
    if (year <= 27) year += 100;
    if (year < 0 || year > 127) return 0;
    // Day and month are masked, not checked: day 32 would be stored as 0, so callers validate
    // first. 15 March 2024 packs as 15 + 3 * 32 + 124 * 512 = 63599.
    return static_cast<PackedDate>((day & 31) | ((month & 15) << 5) | (year << 9));
}

int DateDay(PackedDate d) { return d & 31; }
int DateMonth(PackedDate d) { return (d >> 5) & 15; }
int DateYear(PackedDate d) { return d >> 9; }

bool IsLeapYear(int year) {
    if (year < 128) year += 1900;
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int month, int year) {
    switch (month) {
        case 2:
            return IsLeapYear(year) ? 29 : 28;
        case 4:
        case 6:
        case 9:
        case 11:
            return 30;
        case 1:
        case 3:
        case 5:
        case 7:
        case 8:
        case 10:
        case 12:
            return 31;
        default:
            // The 0 makes IsValidDate fail for such a month, since no day from 1 up is within it.
            return 0;
    }
}

bool IsValidDate(int day, int month, int fullYear) {
    return fullYear >= 1900 && fullYear <= 2078 && month >= 1 && month <= 12 && day >= 1 &&
           day <= DaysInMonth(month, fullYear);
}

std::int32_t DayNumberOf(int d, int m, int y) {
    if (!IsValidDate(d, m, y)) return 0;
    // January and February count as months 10 and 11 of the year before, and March is month 0.
    if (m < 3) {
        m += 9;
        y -= 1;
    } else {
        m -= 3;
    }
    y -= 1600;
    // The terms are days in whole centuries, in the remaining years, in the months since March,
    // and the day. 1 March 2024 has m = 0 and y = 424: 146097 + 8766 + 0 + 1 - 109514 = 45350. 1
    // January 1900 comes out as 0, the same result as a date that is not valid.
    return (y / 100) * 146097 / 4 + (y % 100) * 1461 / 4 + (153 * m + 2) / 5 + d - 109514;
}

std::int32_t DayNumber(PackedDate d) { return DayNumberOf(DateDay(d), DateMonth(d), DateYear(d) + 1900); }

CivilDate CivilFromDayNumber(std::int32_t n) {
    if (n <= 0) return {};
    // Undoes DayNumberOf in quarter days, where 438055 is 4 * 109514 - 1. For n = 45350, b is
    // 619455: 4 centuries with c = 35067, then 24 years, e = 2 and k = 0, which is 1 March 2024.
    const std::int64_t b = 4 * static_cast<std::int64_t>(n) + 438055;
    const std::int64_t c = (b % 146097) | 3;
    const std::int64_t e = ((c % 1461 + 4) / 4) * 5 - 3;
    const std::int64_t k = e / 153;
    CivilDate r;
    r.day = static_cast<int>((e % 153 + 5) / 5);
    r.month = static_cast<int>(k > 9 ? k - 9 : k + 3);
    // The 300 takes the count from 1600 to 1900. k is the month counted from March, so 10 and 11
    // are January and February of the next calendar year.
    int years = static_cast<int>((b / 146097) * 100 + c / 1461 - 300);
    if (k > 9) ++years;
    r.year = years + 1900;
    return r;
}

PackedDate DateFromDayNumber(std::int32_t n) {
    if (n <= 0) return 0;
    const CivilDate c = CivilFromDayNumber(n);
    // Day numbers from 46751 (1 January 2028) on give 0, because the year no longer fits.
    return PackDate(c.day, c.month, c.year - 1900);
}

std::string_view WeekdayName(int index) {
    static constexpr auto k0 = "Δε"_cp;
    static constexpr auto k1 = "Τρ"_cp;
    static constexpr auto k2 = "Τε"_cp;
    static constexpr auto k3 = "Πε"_cp;
    static constexpr auto k4 = "Πα"_cp;
    static constexpr auto k5 = "Σα"_cp;
    static constexpr auto k6 = "Κυ"_cp;
    static constexpr std::string_view names[7] = {k0, k1, k2, k3, k4, k5, k6};
    // The second step brings a negative index into range: -1 gives 6, the last name.
    return names[((index % 7) + 7) % 7];
}

std::string DateToText(PackedDate d, bool weekday) {
    char b[16];
    // The masks and % 100 keep the text at eight characters, well within b. Year 124 prints as 24,
    // and date 0 as 00/00/00.
    std::snprintf(b, sizeof b, "%02d/%02d/%02d", d & 0x1F, (d >> 5) & 0x0F, (d >> 9) % 100);
    std::string text = b;
    if (!weekday) return text;
    std::string prefix = "    ";
    // Each name is two bytes, so two of the four blanks stay as the gap before the date. Date 0
    // keeps all four.
    if (d != 0) prefix.replace(0, 2, WeekdayName(DayNumber(d) % 7));
    return prefix + text;
}

namespace {

// Takes the digits before the first "/" of rest as one part of a date.
// No "/" left: the part comes from the working date (fallback).
bool TakeDatePart(std::string& rest, int fallback, int& value) {
    const auto slash = rest.find('/');
    // TextToDate ends the text with "/", so none left means that every typed part has been taken.
    if (slash == std::string::npos) {
        value = fallback;
        return true;
    }
    // An empty part, as in 5//24, or one longer than two characters is refused.
    if (slash != 1 && slash != 2) return false;
    value = TextToInt(rest.substr(0, slash));
    rest.erase(0, slash + 1);
    return true;
}

// Takes the year: two digits (00 to 27 are 2000 to 2027), or four digits
// read whole, within the years a packed date holds (1928 to 2027); years
// since 1900 in value.
bool TakeYearPart(std::string& rest, int fallback, int& value) {
    const auto slash = rest.find('/');
    // Only a "/" after exactly four characters means a full year; every other length is left to
    // TakeDatePart.
    if (slash != 4) {
        if (!TakeDatePart(rest, fallback, value)) return false;
        if (value <= 27) value += 100;
        return true;
    }
    const std::string digits = rest.substr(0, 4);
    if (digits.find_first_not_of("0123456789") != std::string::npos) return false;
    const int year = TextToInt(digits);
    if (year < 1928 || year > 2027) return false;
    value = year - 1900;
    rest.erase(0, 5);
    return true;
}

}  // namespace

bool TextToDate(std::string_view text, PackedDate& date) {
    const PackedDate work = WorkDate();
    // An eight-character text that starts with "/" also gives the working date, whatever follows
    // the "/".
    if ((text.size() == 1 || text.size() == 8) && text[0] == '/') {
        date = work;
        return true;
    }
    std::string t(text);
    for (char& c : t)
        if (c == ',' || c == '-' || c == '.' || c == ':' || c == '\\') c = '/';
    // ddmmyy or ddmmyyyy: the year is what follows the month, whole; a year
    // of another length is no date (never the first digits of a year).
    if (t.find('/') == std::string::npos && t.size() > 4) {
        // The second position allows for the "/" just put in: 150324 becomes 15/0324, then
        // 15/03/24.
        t.insert(t.begin() + 2, '/');
        t.insert(t.begin() + 5, '/');
    }
    // Closes the last part, so that all parts are found the same way: "5" becomes "5/", giving day
    // 5 and the month and year of the working date.
    t += '/';
    int day = 0, month = 0, year = 0;
    if (!TakeDatePart(t, DateDay(work), day)) return false;
    if (!TakeDatePart(t, DateMonth(work), month)) return false;
    if (!TakeYearPart(t, DateYear(work), year)) return false;
    // Day or month text that is not a number arrives here as 0 and is refused. date is written
    // only after this check, so a failure leaves the caller's value alone.
    if (!IsValidDate(day, month, year + 1900)) return false;
    date = PackDate(day, month, year);
    return true;
}

// 545 gives 09:05. Hours are not wrapped at 24, so 1500 gives 25:00.
std::string TimeToText(int minutes) { return IntToTextZero(minutes / 60, 2) + ":" + IntToTextZero(minutes % 60, 2); }

std::string DurationToText(int minutes, int width) {
    char b[32];
    std::snprintf(b, sizeof b, "%d:%02d", minutes / 60, minutes % 60);
    std::string s(b);
    // A text already wider than width is left whole.
    if (static_cast<int>(s.size()) < width) s.insert(0, width - s.size(), ' ');
    return s;
}

bool TextToTime(std::string_view text, int& minutes) {
    std::string t(text);
    const auto colon = t.find(':');
    if (colon != std::string::npos) t.erase(colon, 1);
    const ParsedNumber p = ParseNumber(t, 0);
    // The range is checked before the conversion to int. Without its colon 9:05 reads as 905,
    // which splits into 9 hours and 5 minutes, or 545.
    if (!p.valid || p.value < 0 || p.value > 9999) return false;
    const int v = static_cast<int>(p.value);
    const int hours = v / 100, mins = v % 100;
    if (hours >= 24 || mins >= 60) return false;
    minutes = hours * 60 + mins;
    return true;
}

DateTimeNow Today() {
    // The clock is read once, so date and minutes belong to the same moment even around midnight.
    const platform::LocalDateTime now = platform::LocalNow();
    DateTimeNow r;
    r.date = PackDate(now.day, now.month, now.year - 1900);
    r.minutes = now.hour * 60 + now.minute;
    return r;
}

int MinutesBetween(int start, int end) {
    int d = end - start;
    // A negative difference means the end is on the next day: 22:00 to 06:00 is 360 - 1320 + 1440
    // = 480. Equal times give 0, not a whole day.
    if (d < 0) d += 1440;
    return d;
}

}  // namespace vc::convert
