/*
 * Checks how a table of accounting periods is derived from one inventory date, how it is
 * validated, and how its entry form behaves. Entry 0 holds the inventory and the entries after it
 * hold period ends, so each expected date follows from entry 0 and the kind of distribution. The
 * first tests call the filling, preparing and validating functions directly. The form tests run
 * scripted keys against a fixed work date and then look at both the resulting table and the dumped
 * screens.
 */
#include "appfiles/periods.h"

#include <gtest/gtest.h>

#include "core/cp737.h"
#include "dialogs/dates.h"

namespace vc::appfiles {
namespace {

// The dialogs' dates count years from 1900, so 2014 goes in as 114; DateText adds the 1900 back.
std::uint16_t PackDate(int d, int m, int y) { return dialogs::PackDate(d, m, y - 1900); }

PeriodTable Inventory(int d, int m, int y) {
    PeriodTable t;
    t.SetName(0, "Απογραφή"_cp);
    t.SetDate(0, PackDate(d, m, y));
    return t;
}

std::string DateText(std::uint16_t d) {
    char b[40];
    std::snprintf(b, sizeof b, "%02d/%02d/%04d", dialogs::DateDay(d), dialogs::DateMonth(d),
                  (dialogs::DateYear(d) + 1900));
    return b;
}

TEST(PeriodsTest, MonthlyFromTheEndOfDecember) {
    PeriodTable t = Inventory(31, 12, 2014);
    FillPeriods(PeriodKind::Monthly, t);
    EXPECT_EQ(t.Count(), 12);
    const char* ends[] = {"31/01/2015", "28/02/2015", "31/03/2015", "30/04/2015", "31/05/2015", "30/06/2015",
                          "31/07/2015", "31/08/2015", "30/09/2015", "31/10/2015", "30/11/2015", "31/12/2015"};
    // Entry 0 is the inventory, so period p is compared with ends[p - 1]. March returning to the
    // 31st shows that February's 28 is not carried forward.
    for (int p = 1; p <= 12; ++p) EXPECT_EQ(DateText(t.Date(p)), ends[p - 1]) << p;
    EXPECT_EQ(t.Name(1), std::string("Ιανουάριος 15"_cp));
    // Ten-letter month names stay whole, while the eleven-letter ones are cut to eight letters and
    // a dot. The year is that of the period's end, 15, not the inventory's 14.
    EXPECT_EQ(t.Name(2), std::string("Φεβρουάρ. 15"_cp));
    EXPECT_EQ(t.Name(9), std::string("Σεπτέμβρ. 15"_cp));
    EXPECT_EQ(t.Name(12), std::string("Δεκέμβριος 15"_cp));
}

TEST(PeriodsTest, MonthlyKeepsTheDayOrTheMonthEnd) {
    struct Case {
        int d, m, y, period;
        std::string end;
    };
    // An inventory on the last day of its month gives month ends: 30/06 leads to 31/07. Another
    // day is kept and cut to shorter months: 29/05 gives 29/06, but 28/02 in 2015.
    const Case cases[] = {
        {29, 5, 2014, 1, "29/06/2014"}, {29, 5, 2014, 9, "28/02/2015"}, {29, 5, 2014, 12, "29/05/2015"},
        {30, 6, 2015, 1, "31/07/2015"}, {30, 6, 2015, 2, "31/08/2015"}, {30, 6, 2015, 8, "29/02/2016"},
        {28, 2, 2015, 1, "31/03/2015"}, {28, 2, 2015, 2, "30/04/2015"}, {28, 2, 2015, 12, "29/02/2016"},
    };
    for (const Case& c : cases) {
        PeriodTable t = Inventory(c.d, c.m, c.y);
        FillPeriods(PeriodKind::Monthly, t);
        EXPECT_EQ(DateText(t.Date(c.period)), c.end) << c.d << "/" << c.m << " period " << c.period;
    }
}

TEST(PeriodsTest, Weeks445) {
    PeriodTable t = Inventory(31, 12, 2014);
    FillPeriods(PeriodKind::Weeks445, t);
    // Periods 1 to 11 cover 8 * 28 + 3 * 35 = 329 days. The twelfth is left out of the loop
    // because it takes the rest of the year, here 365 - 329 = 36 days, which is not whole weeks.
    for (int p = 1; p <= 11; ++p)
        EXPECT_EQ(dialogs::DayNumber(t.Date(p)) - dialogs::DayNumber(t.Date(p - 1)), p % 3 == 0 ? 35 : 28) << p;
    EXPECT_EQ(DateText(t.Date(12)), "31/12/2015");
    EXPECT_EQ(t.Name(1), std::string("Περίοδος  1"_cp));
    EXPECT_EQ(t.Name(12), std::string("Περίοδος 12"_cp));
    PeriodTable feb = Inventory(28, 2, 2015);
    FillPeriods(PeriodKind::Weeks445, feb);
    EXPECT_EQ(DateText(feb.Date(12)), "29/02/2016");
}

TEST(PeriodsTest, NewTableOpensAtTheEndOfTheYearBefore) {
    PeriodTable t;
    PreparePeriods(t, PackDate(15, 3, 2015));
    EXPECT_EQ(t.Name(0), std::string("Απογραφή"_cp));
    EXPECT_EQ(DateText(t.Date(0)), "31/12/2014");
    EXPECT_EQ(t.Kind(), PeriodKind::Monthly);
    EXPECT_EQ(DateText(t.Date(12)), "31/12/2015");
    // The following year starts at the last period's end.
    PreparePeriods(t, PackDate(15, 3, 2015));
    // The work date is the same as before, so the step forward comes from the table itself: the
    // old entry 12 becomes entry 0.
    EXPECT_EQ(DateText(t.Date(0)), "31/12/2015");
    EXPECT_EQ(DateText(t.Date(12)), "31/12/2016");
}

TEST(PeriodsTest, Validation) {
    PeriodTable five = Inventory(31, 12, 2014);
    FillPeriods(PeriodKind::Monthly, five);
    // Trailing entries may be empty. Validation then counts the five that remain and changes the
    // kind, so it writes to the table it checks.
    for (int k = 6; k <= 12; ++k) five.ClearEntry(k);
    EXPECT_TRUE(ValidatePeriods(five).ok);
    EXPECT_EQ(five.Count(), 5);
    EXPECT_EQ(five.Kind(), PeriodKind::Arbitrary);

    struct Case {
        // Breaks one thing in a filled table; row and field say where the error must be reported.
        // Case three repeats row 4's date in row 5, so equal dates are refused as well as earlier
        // ones.
        void (*spoil)(PeriodTable&);
        int row;
        PeriodField field;
        std::string message;
    };
    const Case cases[] = {
        {[](PeriodTable& t) { t.SetName(3, ""); }, 3, PeriodField::Name, "Η ονομασία είναι ασυμπλήρωτη"_cp},
        {[](PeriodTable& t) { t.SetDate(4, 0); }, 4, PeriodField::Date, "Η ημερομηνία είναι ασυμπλήρωτη"_cp},
        {[](PeriodTable& t) { t.SetDate(5, t.Date(4)); }, 5, PeriodField::Date, "Λανθασμένη ημερομηνία"_cp},
        {[](PeriodTable& t) {
             for (int k = 1; k <= 12; ++k) t.ClearEntry(k);
         },
         1, PeriodField::Name, "Οι περίοδοι είναι ασυμπλήρωτες"_cp},
    };
    for (const Case& c : cases) {
        PeriodTable t = Inventory(31, 12, 2014);
        FillPeriods(PeriodKind::Monthly, t);
        // Filling leaves a count of 12; zeroing it lets the last check show that a refused table
        // gets no count.
        t.SetCount(0);
        c.spoil(t);
        const PeriodCheck r = ValidatePeriods(t);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.row, c.row);
        EXPECT_EQ(r.field, c.field);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(t.Count(), 0);
    }
}

}  // namespace
}  // namespace vc::appfiles

#include "app_fixture.h"
#include "appfiles/periods_form.h"
#include "console/state.h"

namespace vc::appfiles {
namespace {

class PeriodsFormTest : public test::AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        console::Sys().SetWorkDate(PackDate(15, 3, 2015));
    }
};

TEST_F(PeriodsFormTest, ANewTableIsAcceptedOnlyWithF10) {
    PeriodTable t;
    // Esc must not leave the form on a new table: the dump after it still shows the periods, and
    // F10 then accepts them.
    Keys("{Esc}{Dump}{F10}");
    EXPECT_TRUE(EnterPeriods(t));
    EXPECT_EQ(t.Count(), 12);
    EXPECT_EQ(t.Kind(), PeriodKind::Monthly);
    EXPECT_EQ(DateText(t.Date(0)), "31/12/2014");
    EXPECT_EQ(DateText(t.Date(12)), "31/12/2015");
    EXPECT_NE(Dumps().find(test::Utf8("Φεβρουάρ. 15"_cp)), std::string::npos);
}

TEST_F(PeriodsFormTest, ANewInventoryDateAsksForTheDistribution) {
    PeriodTable t;
    // To the inventory date, a new date, 4-4-5 weeks from the list, F10.
    Keys("{Enter}311214{Enter}{Dump}{Down}{Down}{Enter}{F10}");
    EXPECT_TRUE(EnterPeriods(t));
    EXPECT_EQ(t.Kind(), PeriodKind::Weeks445);
    // Four weeks after 31/12/2014; a monthly table would have 31/01/2015 here.
    EXPECT_EQ(DateText(t.Date(1)), "28/01/2015");
    EXPECT_NE(Dumps().find(test::Utf8("Κατανομή"_cp)), std::string::npos);
}

TEST_F(PeriodsFormTest, AnInvalidTableStaysInTheForm) {
    PeriodTable t;
    // The date of row 5 (field 12) made earlier than row 4's; F10 is refused
    // at that field (its message waits for a key), the date is fixed, F10.
    Keys(
        "{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}"
        "280215{Enter}{F10}{Dump}{Enter}310515{Enter}{F10}");
    // Each row has a name and a date, so eleven Enters lead from field 1 to field 12, the date of
    // row 5. There 28/02/2015 falls before row 4's 30/04/2015.
    EXPECT_TRUE(EnterPeriods(t));
    EXPECT_NE(Dumps().find(test::Utf8("Λανθασμένη ημερομηνία"_cp)), std::string::npos);
    EXPECT_EQ(DateText(t.Date(5)), "31/05/2015");
    EXPECT_EQ(t.Count(), 12);
}

}  // namespace
}  // namespace vc::appfiles
