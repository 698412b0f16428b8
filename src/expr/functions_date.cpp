// Dates and times in formulas: dates are day numbers, times are minutes
// since midnight.
#include <cmath>
#include <cstdio>

#include "convert/dates.h"
#include "convert/system_link.h"
#include "core/cp737.h"
#include "expr/functions.h"
#include "expr/functions_impl.h"

namespace vc::expr {

namespace {

// Supplies the date and time functions of formulas. Each routine first pops the argument count and
// then its arguments, last one first, and stops without a result once a step has set the error
// number; otherwise it writes a number or string into its Value. Functions of a single date or
// time share the templates DateFunction and MinuteFunction, and AddDateFunctions hands the whole
// set over by name. TODAY and CURTIME take the time from ReadClock, while CURDATE uses the work
// date.
constexpr double kDayLimit = 65535;
constexpr double kMinuteLimit = 32767;

// Gives the argument in both forms, since week and day of the year need the day number as well as
// the packed date. Values past 65535 either way give error 12.
bool TakeDate(long& day, std::uint16_t& date) {
    double d;
    if (!args::Whole(d, kDayLimit)) return false;
    day = static_cast<long>(d);
    date = convert::DateFromDayNumber(day);
    return true;
}

bool TakeMinutes(long& m) {
    double x;
    if (!args::Whole(x, kMinuteLimit)) return false;
    m = static_cast<long>(x);
    return true;
}

// A routine of one date argument.
template <double (*F)(long day, std::uint16_t date)>
void DateFunction(Value& r) {
    int n;
    long day;
    std::uint16_t date;
    // The order matters: Count must take the count off before TakeDate can reach the argument.
    if (args::Count(1, 1, n) && TakeDate(day, date)) SetNumber(r, F(day, date));
}

template <double (*F)(long minutes)>
void MinuteFunction(Value& r) {
    int n;
    long m;
    if (args::Count(1, 1, n) && TakeMinutes(m)) SetNumber(r, F(m));
}

long FirstOfYear(std::uint16_t date) { return convert::DayNumber(convert::PackDate(1, 1, convert::DateYear(date))); }

double DayOf(long, std::uint16_t d) { return convert::DateDay(d); }
double MonthOf(long, std::uint16_t d) { return convert::DateMonth(d); }
double YearOf(long, std::uint16_t d) { return convert::DateYear(d); }
// Weeks are blocks of seven days from 1 January, whatever its weekday: 7 January is in week 1, 8
// January in week 2, 31 December in week 53.
double WeekOf(long day, std::uint16_t d) { return static_cast<double>((day - FirstOfYear(d)) / 7 + 1); }
double DayOfYear(long day, std::uint16_t d) { return static_cast<double>(day - FirstOfYear(d) + 1); }
double HourOf(long m) { return static_cast<double>(m / 60); }
double MinuteOf(long m) { return static_cast<double>(m % 60); }

void ReadClock() {
    const convert::DateTimeNow now = convert::Today();
    Expr().clockDate = now.date;
    Expr().clockMinutes = now.minutes;
}

void FnToday(Value& r) {
    int n;
    if (!args::Count(0, 0, n)) return;
    ReadClock();
    SetNumber(r, static_cast<double>(convert::DayNumber(Expr().clockDate)));
}

void FnCurDate(Value& r) {
    int n;
    if (args::Count(0, 0, n)) SetNumber(r, static_cast<double>(convert::DayNumber(convert::WorkDate())));
}

void FnCurTime(Value& r) {
    int n;
    if (!args::Count(0, 0, n)) return;
    ReadClock();
    SetNumber(r, Expr().clockMinutes);
}

// DATE(day, month, year); the year as years since 1900 or two digits.
void FnDate(Value& r) {
    int n;
    double day, month, year;
    // Popped in reverse, so the year comes first. The limit of 127 fits years since 1900: 2015 is
    // passed as 115, and 2015 itself gives error 12.
    if (!args::Count(3, 3, n) || !args::Whole(year, 127) || !args::Whole(month, 12) || !args::Whole(day, 31)) return;
    // A negative part names no date (packing it would set other fields' bits).
    if (day < 1 || month < 1 || year < 0) return (void)args::Fail(12);
    const long number =
        convert::DayNumber(convert::PackDate(static_cast<int>(day), static_cast<int>(month), static_cast<int>(year)));
    // The limits above let 31 February through; a day number of 0 is taken as no such date.
    if (number == 0) return (void)args::Fail(12);
    SetNumber(r, static_cast<double>(number));
}

// TIME(minutes, hours).
void FnTime(Value& r) {
    int n;
    long hours, minutes;
    // Hours are the last argument and so the first popped: TIME(30, 13) gives 13*60+30 = 810.
    if (!args::Count(2, 2, n) || !TakeMinutes(hours) || !TakeMinutes(minutes)) return;
    if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59) return (void)args::Fail(12);
    SetNumber(r, static_cast<double>(hours * 60 + minutes));
}

// The double remainder keeps the index in 0..6 for negative days too: -1 gives 6.
std::string DayName(long day) { return std::string(convert::WeekdayName(static_cast<int>(((day % 7) + 7) % 7))); }

// "15 Μαρτίου 2015".
std::string LongDate(std::uint16_t date) {
    const int year = convert::DateYear(date);
    char digits[8];
    // The year counts from 1900: 115 gives "15" after "20", and 99 gives "99" after "19".
    std::snprintf(digits, sizeof digits, "%02d", year % 100);
    return std::to_string(convert::DateDay(date)) + " " + MonthName(convert::DateMonth(date), false) + " " +
           (year >= 100 ? "20" : "19") + digits;
}

// DATESTR(d [, format]).
void FnDateStr(Value& r) {
    int n;
    if (!args::Count(1, 2, n)) return;
    double format = 0;
    long day;
    std::uint16_t date;
    // The format is the last argument, so when given it lies above the date and must be popped
    // first.
    if (n == 2 && !args::Whole(format, kMinuteLimit)) return;
    if (!TakeDate(day, date)) return;
    switch (static_cast<int>(format)) {
        case 0:
            return SetString(r, convert::DateToText(date, false));
        case 1:
            return SetString(r, convert::DateToText(date, true));
        case 2:
            return SetString(r, LongDate(date));
        case 3:
            return SetString(r, DayName(day) + " " + LongDate(date));
        default:
            return (void)args::Fail(12);
    }
}

// TIMESTR(m [, 24-hour]): "13:30", or "1:30μμ".
void FnTimeStr(Value& r) {
    int n;
    if (!args::Count(1, 2, n)) return;
    bool fullDay = false;
    long m;
    if (n == 2 && !args::Flag(fullDay)) return;
    if (!TakeMinutes(m)) return;
    // A time of day: never negative, and in the 12-hour form within the day.
    if (m < 0 || (!fullDay && m >= 24 * 60)) return (void)args::Fail(12);
    ReadClock();
    if (fullDay) return SetString(r, convert::TimeToText(static_cast<int>(m)));
    long h = m / 60;
    const long minutes = m % 60;
    std::string suffix = "πμ"_cp;
    if (h > 11) {
        h -= 12;
        suffix = "μμ"_cp;
    }
    // Hour 12 has become 0 with μμ above and turns into 12 again, so noon reads 12:00μμ and
    // midnight 12:00πμ.
    if (h == 0) h = 12;
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", h, minutes);
    SetString(r, std::string(text) + std::string(suffix));
}

}  // namespace

void AddDateFunctions(std::vector<LibraryFunction>& list) {
    // The order here is free, as RegisterFunction sorts by name.
    list.insert(list.end(), {{"TODAY", FnToday},
                             {"CURDATE", FnCurDate},
                             {"CURTIME", FnCurTime},
                             {"DATE", FnDate},
                             {"TIME", FnTime},
                             {"DAY", DateFunction<DayOf>},
                             {"MONTH", DateFunction<MonthOf>},
                             {"YEAR", DateFunction<YearOf>},
                             {"HOUR", MinuteFunction<HourOf>},
                             {"MINUTE", MinuteFunction<MinuteOf>},
                             {"WEEK", DateFunction<WeekOf>},
                             {"DAYS", DateFunction<DayOfYear>},
                             {"DATESTR", FnDateStr},
                             {"TIMESTR", FnTimeStr}});
}

}  // namespace vc::expr
