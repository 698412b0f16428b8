/*
 * Checks the currency rules on tables held in memory, without any file. ValidTable supplies a
 * table that passes every rule, with the euro as code 1 and the national currency as code 2, and
 * the tests spoil it or derive from it. ComputeCurrencyState turns a table and a book currency
 * into the state that ToSecondCurrency needs, so conversions follow that order. The last test
 * covers the year data kept at fixed offsets in a block of bytes.
 */
#include "appfiles/currency.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/cp737.h"
#include "dialogs/dates.h"

namespace vc::appfiles {
namespace {

// Codes start at 1 and the array at 0, so code n lies at n - 1; n must be at least 1.
CurrencyRecord& At(CurrencyTable& t, int n) { return t[static_cast<std::size_t>(n - 1)]; }

// The national currency is given no decimals and so has 0, which the conversions to it rely on.
// Its kInEmu mark is what makes the factor and the date compulsory.
CurrencyTable ValidTable() {
    CurrencyTable t{};
    At(t, 1).SetCode(1);
    At(t, 1).SetName("ΕΥΡΩ"_cp);
    At(t, 1).bytes[cur::kIsEuro] = 1;
    At(t, 1).SetDecimals(2);
    At(t, 2).SetCode(2);
    At(t, 2).SetName("ΔΡΑΧΜΗ"_cp);
    At(t, 2).bytes[cur::kIsNational] = 1;
    At(t, 2).bytes[cur::kInEmu] = 1;
    At(t, 2).SetEuroFactor(340.75);
    At(t, 2).SetEmuDate(dialogs::PackDate(1, 1, 102));
    return t;
}

TEST(CurrencyTest, EveryRuleWithItsMessage) {
    EXPECT_EQ(CheckCurrencyTable(ValidTable()), "");
    struct Case {
        std::function<void(CurrencyTable&)> spoil;
        std::string message;
    };
    // Most cases break one rule, with 6 decimals as the first value past the limit of 5. The last
    // two break several at once and fix which message wins.
    const Case cases[] = {
        {[](CurrencyTable& t) { At(t, 2).SetDecimals(6); },
         std::string("Λανθασμένα δεκαδικά στο νόμισμα με κωδικό 2.|(Επιτρεπτά δεκαδικά : 0-5)."_cp)},
        {[](CurrencyTable& t) { At(t, 2).SetEuroFactor(0); },
         std::string("Δεν έχετε ορίσει τον Συντελεστή Μετατροπής ΕΥΡΩ|στο νόμισμα ONE με κωδικό 2."_cp)},
        {[](CurrencyTable& t) { At(t, 2).SetEmuDate(0); },
         std::string("Δεν έχετε ορίσει την Ημερομηνία ΟΝΕ|στο νόμισμα ONE με κωδικό 2."_cp)},
        {[](CurrencyTable& t) { At(t, 1).bytes[cur::kIsEuro] = 0; },
         std::string("Δεν έχετε ορίσει το νόμισμα ΕΥΡΩ"_cp)},
        {[](CurrencyTable& t) { At(t, 2).bytes[cur::kIsNational] = 0; },
         std::string("Δεν έχετε ορίσει το ΕΘΝΙΚΟ νόμισμα."_cp)},
        {[](CurrencyTable& t) {
             // The copy brings code 1 along. Without the new code the record in place 5 would
             // count as free, and the second euro would go unseen.
             At(t, 5) = At(t, 1);
             At(t, 5).SetCode(5);
         },
         std::string("Εχετε ορίσει ως ΕΥΡΩ περισσότερα από ένα Νομίσματα."_cp)},
        {[](CurrencyTable& t) {
             At(t, 6) = At(t, 2);
             At(t, 6).SetCode(6);
         },
         std::string("Εχετε ορίσει ως ΕΘΝΙΚΟ περισσότερα από ένα Νομίσματα."_cp)},
        {[](CurrencyTable& t) { At(t, 2).SetName(""); },
         std::string("Δεν έχετε ορίσει την περιγραφή του ΕΘΝΙΚΟΥ νομίσματος."_cp)},
        {[](CurrencyTable& t) {
             // The missing name is reported ahead of the 9 decimals in the same record.
             At(t, 1).SetName("");
             At(t, 1).SetDecimals(9);
         },
         std::string("Δεν έχετε ορίσει την περιγραφή του νομίσματος ΕΥΡΩ."_cp)},
        {[](CurrencyTable& t) {
             // With both names and the factor missing, the national currency's name is reported
             // first.
             At(t, 1).SetName("");
             At(t, 2).SetName("");
             At(t, 2).SetEuroFactor(0);
         },
         std::string("Δεν έχετε ορίσει την περιγραφή του ΕΘΝΙΚΟΥ νομίσματος."_cp)},
    };
    for (const Case& c : cases) {
        CurrencyTable t = ValidTable();
        c.spoil(t);
        EXPECT_EQ(CheckCurrencyTable(t), c.message);
    }
}

TEST(CurrencyTest, StateFollowsTheBookCurrency) {
    const CurrencyTable t = ValidTable();
    const CurrencyState national = ComputeCurrencyState(t, 2);
    EXPECT_EQ(national.euroCode, 1);
    EXPECT_EQ(national.nationalCode, 2);
    EXPECT_FALSE(national.bookIsEuro);
    EXPECT_TRUE(national.twoCurrencies);
    EXPECT_EQ(national.secondName, std::string("ΕΥΡΩ"_cp));
    EXPECT_EQ(national.secondDecimals, 2);
    EXPECT_EQ(national.bookName, std::string("ΔΡΑΧΜΗ"_cp));
    // With the euro as book currency the roles swap, and the national currency becomes the second
    // one.
    const CurrencyState euro = ComputeCurrencyState(t, 1);
    EXPECT_TRUE(euro.bookIsEuro);
    EXPECT_EQ(euro.secondName, std::string("ΔΡΑΧΜΗ"_cp));
    EXPECT_EQ(euro.secondDecimals, 0);
    // Two euros: the lower code counts; a record whose first byte is not its code is free.
    CurrencyTable two = t;
    At(two, 7) = At(two, 1);
    At(two, 7).SetCode(7);
    // Code 9 in place 1 makes that record free although its euro mark is still set, so the copy in
    // place 7 is the euro that is found.
    At(two, 1).SetCode(9);
    EXPECT_EQ(ComputeCurrencyState(two, 1).euroCode, 7);
}

TEST(CurrencyTest, ConversionBothWaysWithRounding) {
    const CurrencyTable t = ValidTable();
    const EuroData euro{340.75, dialogs::PackDate(1, 1, 102), 2};
    // 1000 / 340.75 = 2.934..., which gives 2.93 at the euro's two decimals. In the other
    // direction 2.93 * 340.75 = 998.39..., which gives 998.
    EXPECT_DOUBLE_EQ(ToSecondCurrency(1000, ComputeCurrencyState(t, 2), euro), 2.93);
    // Book in euro: to drachmas with the national decimals (0).
    EXPECT_DOUBLE_EQ(ToSecondCurrency(2.93, ComputeCurrencyState(t, 1), euro), 998);
    // A negative amount rounds like its positive twin.
    EXPECT_DOUBLE_EQ(ToSecondCurrency(-1000, ComputeCurrencyState(t, 2), euro), -2.93);
    EXPECT_EQ(ToSecondCurrency(1000, ComputeCurrencyState(t, 2), EuroData{}), 0);
    bool over = false;
    // The flag is raised but the product is still returned, so a caller has to look at the flag
    // itself.
    EXPECT_DOUBLE_EQ(ToSecondCurrency(1e16, ComputeCurrencyState(t, 1), euro, &over), 3.4075e18);
    EXPECT_TRUE(over);
}

TEST(CurrencyTest, YearDataRoundTrip) {
    std::array<std::uint8_t, 1312> h{};
    EXPECT_FALSE(ReadYearData(h.data()).defined);
    YearData y;
    y.bookCurrency = 2;
    // The five decimals settings all differ, so two fields exchanged on the way would show.
    y.priceDecimals = 4;
    y.valueDecimals = 2;
    y.qtyADecimals = 3;
    y.qtyBDecimals = 1;
    y.specDecimals = 7;
    y.intermediate = true;
    WriteYearData(h.data(), y);
    // The raw bytes are checked besides the round trip, since a writer and a reader that agreed on
    // a wrong offset would still match each other.
    EXPECT_EQ(h[580], 2);
    EXPECT_EQ(h[581], 4);
    EXPECT_EQ(h[589], 7);
    EXPECT_EQ(h[591], 1);
    EXPECT_EQ(h[592], 1);
    const YearData back = ReadYearData(h.data());
    EXPECT_TRUE(back.defined);
    EXPECT_EQ(back.qtyADecimals, 3);
    EXPECT_EQ(back.qtyBDecimals, 1);
}

}  // namespace
}  // namespace vc::appfiles
