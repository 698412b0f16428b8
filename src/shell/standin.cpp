// STAND-IN: see standin.h.
#include "shell/standin.h"

#include <cstdio>

namespace vc::shell {

namespace {
int Day(std::uint16_t d) { return d & 31; }
int Month(std::uint16_t d) { return (d >> 5) & 15; }
int Year(std::uint16_t d) { return 1900 + (d >> 9); }
bool Leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int DaysIn(int m, int y) {
    static const int k[] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12) return 0;
    return m == 2 && Leap(y) ? 29 : k[m];
}
}  // namespace

std::uint8_t CollateByte(std::uint8_t c) { return c; }

bool PackedDateValid(std::uint16_t date) {
    const int m = Month(date), y = Year(date), d = Day(date);
    return m >= 1 && m <= 12 && d >= 1 && d <= DaysIn(m, y);
}

std::int32_t PackedDayNumber(std::uint16_t date) {
    if (!PackedDateValid(date)) return 0;
    int y = Year(date), m = Month(date);
    const int d = Day(date);
    if (m < 3) {
        m += 9;
        y -= 1;
    } else {
        m -= 3;
    }
    y -= 1600;
    return (y / 100) * 146097 / 4 + (y % 100) * 1461 / 4 + (153 * m + 2) / 5 + d - 109514;
}

std::string PackedDateText(std::uint16_t date) {
    char b[16];
    std::snprintf(b, sizeof b, "%02d/%02d/%02d", Day(date), Month(date), (date >> 9) % 100);
    return b;
}

std::string MinutesText(std::uint16_t minutes) {
    char b[8];
    std::snprintf(b, sizeof b, "%02d:%02d", (minutes / 60) % 100, minutes % 60);
    return b;
}

std::uint16_t PackDateParts(int day, int month, int year) {
    if (year >= 1900) year -= 1900;
    if (year < 0 || year > 127) return 0;
    return static_cast<std::uint16_t>(day | (month << 5) | (year << 9));
}

std::uint16_t PackToday(const platform::LocalDateTime& now) { return PackDateParts(now.day, now.month, now.year); }

std::string ProgramVersionText() { return "(V.9.75)"; }
bool TaxBookRulesOn() { return true; }

}  // namespace vc::shell
