/*
 * Pins down the conversions between stored values and text: dates, times, numbers, integers,
 * character sets and padded fields. Many tests are tables of inputs and expected results, while
 * the calendar and the number round trip are checked by loops over whole ranges. The decimal and
 * thousands signs and the working date come from shared console state, so a test must set them
 * before the call that depends on them.
 */
#include "console/state.h"
#include "console/system_record.h"
#include "convert/char_sets.h"
#include "convert/dates.h"
#include "convert/numbers.h"
#include "convert/text_pad.h"
#include "core/cp737.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

namespace vc::convert {
namespace {

// The separators and the working date come from the console's system
// record; every test starts from a fresh one.
class Conversions : public ::testing::Test {
protected:
    // Resetting on both sides keeps separators or a working date set by one test from reaching
    // another.
    void SetUp() override { console::ResetConsoleState(); }
    void TearDown() override { console::ResetConsoleState(); }

    static void Separators(char decimal, char thousands) {
        console::Sys().SetByte(console::sysoff::kDecimalSep, static_cast<std::uint8_t>(decimal));
        console::Sys().SetByte(console::sysoff::kThousandsSep, static_cast<std::uint8_t>(thousands));
    }
};

// Uses the standard chrono calendar as the reference and walks through it day by day. Day numbers
// count from 1 January 1900, which is day 0.
TEST_F(Conversions, DayNumbersAndWeekdaysAgreeWithTheCalendarFrom1900To2078) {
    using namespace std::chrono;
    const sys_days epoch = year{1900} / January / 1;
    for (sys_days d = epoch; d <= sys_days{year{2078} / December / 31}; d += days{1}) {
        const year_month_day ymd{d};
        const int y = int(ymd.year()), m = int(unsigned(ymd.month())), dd = int(unsigned(ymd.day()));
        const std::int32_t n = (d - epoch).count();
        ASSERT_EQ(DayNumberOf(dd, m, y), n) << y << "-" << m << "-" << dd;
        const CivilDate back = CivilFromDayNumber(n);
        // The way back is checked from day 1. In the packed form 0 stands for no date, as the
        // checks after the loop show.
        if (n > 0) {
            ASSERT_TRUE(back.day == dd && back.month == m && back.year == y) << n;
        }
        // Day 0 is a Monday; weekday_indexed counts Sunday as 0.
        ASSERT_EQ(n % 7, (weekday{d}.c_encoding() + 6) % 7);
        // The year has seven bits as an offset from 1900, so 127, the year 2027, is the last that
        // fits.
        if (y <= 2027) {
            // Day in the low five bits, month in the next four, year above: 15 March 2015 is 15 +
            // 3 * 32 + 115 * 512 = 58991.
            const PackedDate p = static_cast<PackedDate>(dd | (m << 5) | ((y - 1900) << 9));
            ASSERT_EQ(DayNumber(p), n);
            // A year offset below 28 comes back 100 higher: day numbers of 1915 give 115, which is
            // 2015. DayNumber itself still takes a raw offset of 15 as 1915.
            const PackedDate expect = y >= 1928 ? p : static_cast<PackedDate>(p + (100 << 9));
            if (n > 0) {
                ASSERT_EQ(DateFromDayNumber(n), expect);
            }
        }
    }
    EXPECT_EQ(DateFromDayNumber(0), 0);
    EXPECT_EQ(DateFromDayNumber(-5), 0);
    EXPECT_EQ(DayNumber(PackDate(31, 2, 15)), 0);
    EXPECT_EQ(DayNumber(PackDate(15, 3, 15)), 42076);
    // 42076 leaves 6 when divided by 7, and with Monday as 0 that is Sunday.
    EXPECT_EQ(WeekdayName(42076 % 7), "Κυ"_cp.view());
}

TEST_F(Conversions, PackedDatesAndLeapYears) {
    // Years 0 to 27 move to 100 to 127 and 28 stays 1928, so packed dates made here cover 1928 to
    // 2027.
    EXPECT_EQ(PackDate(1, 3, 15), PackDate(1, 3, 115));
    EXPECT_EQ(DateYear(PackDate(1, 3, 27)), 127);
    EXPECT_EQ(DateYear(PackDate(1, 3, 28)), 28);
    EXPECT_EQ(PackDate(1, 1, 128), 0);  // 2028 cannot be held
    // Small years are offsets from 1900: 0 means 1900, no leap year, and 100 means 2000, a leap
    // year.
    struct {
        int y;
        bool leap;
    } years[] = {{1900, false}, {0, false}, {2000, true}, {100, true}, {2024, true}, {2023, false}};
    for (auto c : years) EXPECT_EQ(IsLeapYear(c.y), c.leap) << c.y;
    EXPECT_EQ(DaysInMonth(2, 2024), 29);
    EXPECT_EQ(DaysInMonth(0, 2024), 0);
    EXPECT_EQ(DaysInMonth(13, 2024), 0);
    // The calendar check accepts 1900 to 2078, a wider span than packed dates can hold.
    EXPECT_FALSE(IsValidDate(1, 1, 2079));
    EXPECT_FALSE(IsValidDate(1, 1, 1899));
    EXPECT_TRUE(IsValidDate(31, 12, 2078));
}

TEST_F(Conversions, DateTexts) {
    // Missing parts are taken from this date, 20 June 2015: "1/3" gets its year, "12" gets month
    // and year, and a leading slash gives the whole date.
    console::Sys().SetWorkDate(PackDate(20, 6, 115));
    EXPECT_EQ(DateToText(0, false), "00/00/00");
    // Four blanks stand in for the weekday, so the text stays 12 characters wide with or without a
    // date.
    EXPECT_EQ(DateToText(0, true), "    00/00/00");
    EXPECT_EQ(DateToText(PackDate(15, 3, 15), true), "Κυ  15/03/15"_cp.view());
    EXPECT_EQ(DateToText(PackDate(1, 2, 5), false), "01/02/05");
    // The expected year is an offset from 1900, in the form PackDate takes: 99 is 1999 and 127 is
    // 2027.
    struct {
        const char* text;
        bool ok;
        int d, m, y;
    } cases[] = {
        {"1/3", true, 1, 3, 115},
        {"010315", true, 1, 3, 115},
        {"31/02/15", false, 0, 0, 0},
        {"/", true, 20, 6, 115},
        {"/1/03/15", true, 20, 6, 115},
        {"1.3.99", true, 1, 3, 99},
        {"5-12-27", true, 5, 12, 127},
        {"15\\03\\15", true, 15, 3, 115},
        {"01032015", true, 1, 3, 115},
        {"12", true, 12, 6, 115},
        {"123/4/15", false, 0, 0, 0},
        {"1//15", false, 0, 0, 0},
        {"", false, 0, 0, 0},
        {"29/2/00", true, 29, 2, 100},
        {"29/2/99", false, 0, 0, 0},
        // A four-digit year is read whole, or the text is no date.
        {"15032015", true, 15, 3, 115},
        {"1/3/2015", true, 1, 3, 115},
        {"31121999", true, 31, 12, 99},
        {"01012027", true, 1, 1, 127},
        {"01011928", true, 1, 1, 28},
        {"01012028", false, 0, 0, 0},
        {"31121927", false, 0, 0, 0},
        {"1503201", false, 0, 0, 0},
        {"150320151", false, 0, 0, 0},
        {"15/03/201", false, 0, 0, 0},
        {"1/3/20x5", false, 0, 0, 0},
        {"29022016", true, 29, 2, 116},
        {"29022015", false, 0, 0, 0},
    };
    for (auto c : cases) {
        // Not a possible date, as its month bits hold 15, so a call that reports success without
        // storing a result fails. After a refusal the value is not checked.
        PackedDate d = 0xFFFF;
        EXPECT_EQ(TextToDate(c.text, d), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(d, PackDate(c.d, c.m, c.y)) << c.text;
        }
    }
}

// Times are minutes since midnight: 9:30 is 9 * 60 + 30 = 570. A duration may pass 24 hours, as
// 1505 gives 25:05, and its width is a minimum that does not cut longer text.
TEST_F(Conversions, Times) {
    EXPECT_EQ(TimeToText(0), "00:00");
    EXPECT_EQ(TimeToText(570), "09:30");
    EXPECT_EQ(DurationToText(570, 6), "  9:30");
    EXPECT_EQ(DurationToText(1505, 3), "25:05");
    struct {
        const char* text;
        bool ok;
        int minutes;
    } cases[] = {
        {"9:30", true, 570}, {"930", true, 570},  {"0930", true, 570}, {"23:59", true, 1439}, {"24:00", false, 0},
        {"2460", false, 0},  {"12:60", false, 0}, {"", false, 0},      {"1:2:3", false, 0},
    };
    for (auto c : cases) {
        int m = -1;
        EXPECT_EQ(TextToTime(c.text, m), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(m, c.minutes) << c.text;
        }
    }
    // An end before the start counts as the next day: from 23:50 to 00:10 is 1440 - 1430 + 10 = 20
    // minutes.
    EXPECT_EQ(MinutesBetween(1430, 10), 20);
    EXPECT_EQ(MinutesBetween(10, 70), 60);
}

// Halves go away from zero, so -2.5 becomes -3. A value just short of a half goes up as well:
// 0.49995 becomes 1. With a negative number of decimals 7 stays as it is.
TEST_F(Conversions, Rounding) {
    struct {
        double x;
        int n;
        double want;
    } cases[] = {
        {0.49995, 0, 1}, {2.4, 0, 2},        {-1.25, 1, -1.3},   {2.5, 0, 3},
        {-2.5, 0, -3},   {1.23449, 2, 1.23}, {1.2345, 3, 1.235}, {7, -1, 7},
    };
    for (auto c : cases) EXPECT_DOUBLE_EQ(RoundTo(c.x, c.n), c.want) << c.x << " " << c.n;
}

// A result that rounds to zero loses its minus sign, and a carry can add a digit: 99.96 with one
// decimal becomes 100.0. The sign does not count as a digit for grouping, so -123 gets no
// separator.
TEST_F(Conversions, FormatNumber) {
    struct {
        double x;
        int n;
        bool th;
        const char* dot;
        const char* comma;
    } cases[] = {
        {1234567.891, 2, true, "1,234,567.89", "1.234.567,89"},
        {-123456, 0, true, "-123,456", "-123.456"},
        {-123, 0, true, "-123", "-123"},
        {1e-11, 2, false, "0.00", "0,00"},
        {-0.001, 2, false, "0.00", "0,00"},
        {12345.5, 2, false, "12345.50", "12345,50"},
        {999, 0, true, "999", "999"},
        {1000, 1, true, "1,000.0", "1.000,0"},
        {0.5, 0, false, "1", "1"},
        {-2.5, 0, false, "-3", "-3"},
        {9.9951, 2, false, "10.00", "10,00"},
        {99.96, 1, true, "100.0", "100,0"},
    };
    for (auto c : cases) {
        Separators('.', ',');
        EXPECT_EQ(FormatNumber(c.x, c.n, c.th), c.dot);
        Separators(',', '.');
        EXPECT_EQ(FormatNumber(c.x, c.n, c.th), c.comma);
    }
}

TEST_F(Conversions, FormatAndParseRoundTripWithBothSeparators) {
    const double values[] = {0, 1, -1, 0.5, 12.34, -98765.4321, 1234567.89, 999999999999.99, -0.01, 3.14159265};
    for (char dec : {'.', ','}) {
        Separators(dec, dec == '.' ? ',' : '.');
        for (int n = 0; n <= 6; ++n)
            for (double v : values) {
                // For 999999999999.99 the products stay below the limit up to three decimals, and
                // from four on the value is skipped.
                if (std::fabs(v) * std::pow(10.0, n) > 1e15) continue;  // beyond the digits of a double
                // Thousands signs are left out because ParseNumber refuses a text that contains
                // them beside a decimal sign.
                const std::string text = FormatNumber(v, n, false);
                const ParsedNumber p = ParseNumber(text, n);
                ASSERT_TRUE(p.valid) << text;
                EXPECT_DOUBLE_EQ(p.value, RoundTo(v, n)) << text;
                EXPECT_EQ(FormatNumber(p.value, n, false), text);
            }
    }
}

// Point and comma both serve as the decimal sign under the same settings, but not together in one
// number. The value is rounded to n decimals, so 2.345 becomes 2.35, and n = -1 leaves it
// unrounded.
TEST_F(Conversions, ParseNumber) {
    struct {
        const char* text;
        int n;
        bool ok;
        double v;
    } cases[] = {
        {"12.5", 2, true, 12.5},    {"12,5", 2, true, 12.5},   {" 7 ", 0, true, 7},    {"-3", 0, true, -3},
        {"1,234.56", 2, false, 0},  {"1.234,56", 2, false, 0}, {"Error", 2, false, 0}, {"", 0, false, 0},
        {"-", 0, false, 0},         {"1 2", 0, false, 0},      {"inf", 0, false, 0},   {"2.345", 2, true, 2.35},
        {"2.345", -1, true, 2.345}, {"5.", 0, true, 5},        {".5", 1, true, 0.5},   {"+4", 0, true, 4},
    };
    for (auto c : cases) {
        const ParsedNumber p = ParseNumber(c.text, c.n);
        EXPECT_EQ(p.valid, c.ok) << c.text;
        // A refused text must also give the value 0.
        EXPECT_DOUBLE_EQ(p.value, c.v) << c.text;
    }
}

// The width includes the minus sign, and a longer number is not cut. TextToInt gives 0 for bad or
// overflowing text, so a caller cannot tell these from a real 0; TextToIntOrMinus gives -1 for an
// empty text.
TEST_F(Conversions, Integers) {
    EXPECT_EQ(IntToTextZero(7, 3), "007");
    EXPECT_EQ(IntToTextZero(-7, 4), "-007");
    EXPECT_EQ(IntToTextZero(1234, 2), "1234");
    EXPECT_EQ(TextToInt(" 42 "), 42);
    EXPECT_EQ(TextToInt("4x"), 0);
    EXPECT_EQ(TextToInt("99999999999"), 0);
    EXPECT_EQ(TextToIntOrMinus(""), -1);
}

TEST_F(Conversions, Sets) {
    CharSet s;
    SetParse r = TextToSet("1-5,7", 1, 99, s);
    EXPECT_TRUE(r.valid);
    // Five members from 1-5 and one from 7. The count follows the text, not the set: "3,3" gives
    // 2.
    EXPECT_EQ(r.count, 6);
    EXPECT_EQ(SetToText(s, false), "1-5,7");
    EXPECT_EQ(TextToSet("3,3", 1, 99, s).count, 2);
    // A reversed range, a member below the lower bound, an empty piece, one above the upper bound,
    // a letter and an unfinished range.
    for (const char* bad : {"5-1", "0-3", "1,,2", "1-100", "x", "2-"}) {
        r = TextToSet(bad, 1, 99, s);
        EXPECT_FALSE(r.valid) << bad;
        EXPECT_EQ(r.count, 0) << bad;
    }
    r = TextToSet("2,9,0", 1, 99, s);  // members before the bad piece stay
    EXPECT_TRUE(s.Has(2) && s.Has(9) && !s.Has(0));
    r = TextToSet("", 1, 99, s);
    EXPECT_TRUE(r.valid && s.Empty());
    r = TextToSet("300", -5, 400, s);  // bounds outside 0..255 become 0 and 255
    EXPECT_FALSE(r.valid);
    EXPECT_TRUE(TextToSet("0,255", -5, 400, s).valid);
    EXPECT_EQ(SetToText(CharSet{'A', 'B', 'C', 'E'}, true), "A-C,E");
    EXPECT_TRUE(PrintableChars().Has(' ') && !PrintableChars().Has(127) && PrintableChars().Has(255));
    // The 224 codes from 32 to 255 without 127.
    EXPECT_EQ(PrintableChars().Count(), 223);
    EXPECT_EQ(YesNoChars().Count(), 8);
    Separators(',', '.');
    EXPECT_TRUE(NumberChars(true).Has(',') && !NumberChars(true).Has('.') && !NumberChars(false).Has(','));
}

// PadRight cuts a text that is too long, whereas PadLeft returns it whole.
TEST_F(Conversions, PaddingAndFixedBytes) {
    EXPECT_EQ(PadRight("abcdef", '.', 3), "abc");
    EXPECT_EQ(PadRight("ab", '.', 4), "ab..");
    EXPECT_EQ(PadLeft("abcdef", ' ', 3), "abcdef");
    EXPECT_EQ(PadLeft("7", '0', 3), "007");
    // Outer blanks are dropped before centring. When the space is uneven the extra blank goes to
    // the right, as with "abc" in six columns.
    EXPECT_EQ(Centre("  ab ", 6), "  ab  ");
    EXPECT_EQ(Centre("abc", 6), " abc  ");
    // The flags choose the left and the right end, in that order.
    EXPECT_EQ(Trim("xxaxx", 'x', true, false), "axx");
    EXPECT_EQ(Trim("xxaxx", 'x', false, true), "xxa");
    // Has no room for a terminating zero, so the length is given with each use.
    char f[5];
    ToFixedBytes("AB", f, 5);
    EXPECT_EQ(std::string(f, 5), "AB   ");
    EXPECT_EQ(FromFixedBytes(f, 5), "AB   ");
    // An empty text is stored as zero bytes, not blanks, and reads back as empty, while blanks
    // that pad a text are kept on reading.
    ToFixedBytes("", f, 5);
    EXPECT_EQ(std::string(f, 5), std::string(5, '\0'));
    EXPECT_EQ(FromFixedBytes(f, 5), "");
    ToFixedBytes("ABCDEFG", f, 5);
    EXPECT_EQ(FromFixedBytes(f, 5), "ABCDE");
    // A first byte below the blank makes the whole field read as empty, whatever follows it.
    const char low[] = {'\x1F', 'A', 'B'};
    EXPECT_EQ(FromFixedBytes(low, 3), "");
}

}  // namespace
}  // namespace vc::convert
