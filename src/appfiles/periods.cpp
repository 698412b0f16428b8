/*
 * Computes and checks the end dates of a year's periods inside one fixed byte table. Everything
 * starts from the date of entry 0: PreparePeriods settles that date, then FillPeriods derives the
 * twelve others by month or by weeks. Once the operator has edited the table, ValidatePeriods
 * looks for gaps and wrong order and stores the count. Entry 0 must therefore hold its date before
 * a fill.
 */
#include "appfiles/periods.h"

#include <cstring>

#include "core/bytes.h"
#include "core/cp737.h"
#include "dialogs/dates.h"

namespace vc::appfiles {

namespace {
using dialogs::DateDay;
using dialogs::DateFromDayNumber;
using dialogs::DateMonth;
using dialogs::DayNumber;
using dialogs::DaysInMonth;
std::uint16_t PackDate(int d, int m, int fullYear) { return dialogs::PackDate(d, m, fullYear - 1900); }
int DateYear(std::uint16_t d) { return dialogs::DateYear(d) + 1900; }
}  // namespace

std::string PeriodTable::Name(int k) const {
    return std::string(GetPStr(bytes.data(), 16 * static_cast<std::size_t>(k), 13));
}
void PeriodTable::SetName(int k, std::string_view name) {
    const std::size_t off = 16 * static_cast<std::size_t>(k);
    // Clears the length byte and all 13 characters, so a shorter name leaves no old letters
    // behind; the date at offset 14 is untouched.
    std::memset(bytes.data() + off, 0, 14);
    PutPStr(bytes.data(), off, 13, name);
}
std::uint16_t PeriodTable::Date(int k) const { return GetU16(bytes.data(), 16 * static_cast<std::size_t>(k) + 14); }
void PeriodTable::SetDate(int k, std::uint16_t d) { PutU16(bytes.data(), 16 * static_cast<std::size_t>(k) + 14, d); }
void PeriodTable::ClearEntry(int k) { std::memset(bytes.data() + 16 * static_cast<std::size_t>(k), 0, 16); }

std::string PeriodMonthName(int month) {
    static const std::string names[12] = {"Ιανουάριος"_cp,  "Φεβρουάριος"_cp, "Μάρτιος"_cp,   "Απρίλιος"_cp,
                                          "Μάιος"_cp,       "Ιούνιος"_cp,     "Ιούλιος"_cp,   "Αύγουστος"_cp,
                                          "Σεπτέμβριος"_cp, "Οκτώβριος"_cp,   "Νοέμβριος"_cp, "Δεκέμβριος"_cp};
    if (month < 1 || month > 12) return {};
    std::string s = names[month - 1];
    // An 11-letter name becomes eight letters and a full stop. With a space and two year digits
    // the longest name, of 10 letters, then just fills the 13 characters of an entry.
    if (s.size() > 10) {
        s.resize(s.size() - 2);
        s.back() = '.';
    }
    return s;
}

namespace {

std::string TwoDigits(int n) {
    char b[4];
    std::snprintf(b, sizeof b, "%02d", ((n % 100) + 100) % 100);
    return b;
}

void FillMonthly(PeriodTable& t) {
    const std::uint16_t inv = t.Date(0);
    const int d = DateDay(inv), m = DateMonth(inv), y = DateYear(inv);
    // A month-end start stays at month ends: 30 April gives 31 May. Otherwise the original day
    // returns after a short month: 30 January gives 28 February, then 30 March.
    const bool monthEnd = d == DaysInMonth(m, y);
    for (int p = 1; p <= 12; ++p) {
        int pm = m + p, py = y;
        if (pm > 12) {
            pm -= 12;
            py = y + 1;
        }
        int day = d;
        if (monthEnd || day > DaysInMonth(pm, py)) day = DaysInMonth(pm, py);
        t.SetDate(p, PackDate(day, pm, py));
        t.SetName(p, PeriodMonthName(pm) + " " + TwoDigits(py));
    }
}

void FillWeeks(PeriodTable& t) {
    // Each quarter has 28 + 28 + 35 = 91 days. The eleven steps cover 329 days, and period 12
    // takes the rest up to the same date a year later, 36 days in a 365-day year.
    for (int p = 1; p <= 11; ++p) t.SetDate(p, DateFromDayNumber(DayNumber(t.Date(p - 1)) + (p % 3 == 0 ? 35 : 28)));
    const std::uint16_t inv = t.Date(0);
    const int d = DateDay(inv), m = DateMonth(inv), y = DateYear(inv);
    // The last day of February maps to the last day of the next February, so 28 February 2023 ends
    // at 29 February 2024.
    const int endDay = (m == 2 && d == DaysInMonth(2, y)) ? DaysInMonth(2, y + 1) : std::min(d, DaysInMonth(m, y + 1));
    t.SetDate(12, PackDate(endDay, m, y + 1));
    for (int p = 1; p <= 12; ++p) {
        char num[8];
        std::snprintf(num, sizeof num, "%3d", p);
        t.SetName(p, std::string("Περίοδος"_cp) + num);
    }
}

}  // namespace

void FillPeriods(PeriodKind kind, PeriodTable& table) {
    if (kind == PeriodKind::Monthly)
        FillMonthly(table);
    else if (kind == PeriodKind::Weeks445)
        FillWeeks(table);
    else
        return;
    table.SetCount(12);
}

void PreparePeriods(PeriodTable& t, std::uint16_t workDate) {
    // The stored count is a plain byte, so it is limited to the last entry before it serves as an
    // index.
    const int n = t.Count() <= 12 ? t.Count() : 12;
    if (t.Date(n) != 0) {
        // Must come before the fill, which overwrites the old last period. With a count of 0 this
        // keeps the inventory date as it is.
        t.SetDate(0, t.Date(n));
        if (t.Name(0).empty()) t.SetName(0, "Απογραφή"_cp);
        if (t.Kind() != PeriodKind::Arbitrary) {
            FillPeriods(t.Kind(), t);
        } else {
            // Arbitrary dates follow no rule that could be carried forward, so the periods are
            // emptied for the operator to enter.
            t.SetCount(0);
            for (int k = 1; k <= 12; ++k) t.ClearEntry(k);
        }
        return;
    }
    t.SetName(0, "Απογραφή"_cp);
    t.SetDate(0, PackDate(31, 12, DateYear(workDate) - 1));
    t.SetKind(PeriodKind::Monthly);
    FillPeriods(PeriodKind::Monthly, t);
}

PeriodCheck ValidatePeriods(PeriodTable& t) {
    // Finds the last entry with a name or a date. A blank row before it counts as a gap: with row
    // 5 filled and row 3 blank, row 3 is reported.
    int n = 0;
    for (int k = 12; k >= 1; --k)
        if (!t.Name(k).empty() || t.Date(k) != 0) {
            n = k;
            break;
        }
    for (int i = 0; i <= n; ++i) {
        if (t.Name(i).empty()) return {false, i, PeriodField::Name, "Η ονομασία είναι ασυμπλήρωτη"_cp};
        if (t.Date(i) == 0) return {false, i, PeriodField::Date, "Η ημερομηνία είναι ασυμπλήρωτη"_cp};
        // Equal dates fail too, so a period has at least one day.
        if (i > 0 && DayNumber(t.Date(i)) <= DayNumber(t.Date(i - 1)))
            return {false, i, PeriodField::Date, "Λανθασμένη ημερομηνία"_cp};
    }
    if (n == 0) return {false, 1, PeriodField::Name, "Οι περίοδοι είναι ασυμπλήρωτες"_cp};
    t.SetCount(n);
    // The automatic kinds make twelve periods, so a shorter table can't keep one of them. A failed
    // check returns earlier and leaves count and kind unchanged.
    if (n < 12) t.SetKind(PeriodKind::Arbitrary);
    return {};
}

}  // namespace vc::appfiles
