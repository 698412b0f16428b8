/*
 * Follows two currencies into the table's file, back by code, and on into the shared currency
 * state that conversion uses. The first write has to create the file.
 */
#include "appfiles/currency_file.h"

#include <gtest/gtest.h>

#include "app_fixture.h"
#include "appfiles/state.h"
#include "core/cp737.h"
#include "shell/company_data.h"

namespace vc::appfiles {
namespace {

class CurrencyFileTest : public test::AppFixture {};

TEST_F(CurrencyFileTest, TableWrittenAndLoaded) {
    EXPECT_FALSE(HostExists("@FFCURR.DAT"));
    CurrencyRecord euro, drachma;
    euro.SetCode(1);
    euro.SetName("ΕΥΡΩ"_cp);
    euro.bytes[cur::kIsEuro] = 1;
    euro.SetDecimals(2);
    drachma.SetCode(2);
    drachma.SetName("ΔΡΑΧΜΗ"_cp);
    drachma.bytes[cur::kIsNational] = 1;
    EXPECT_TRUE(WriteCurrency(euro, 1));
    EXPECT_TRUE(WriteCurrency(drachma, 2));
    const std::string file = ReadHostFile("@FFCURR.DAT");
    ASSERT_EQ(file.size(), kCurrencyFileSize);
    // The record of code 2 begins at byte 64 with its code.
    EXPECT_EQ(file[64], 2);
    CurrencyRecord back;
    EXPECT_TRUE(ReadCurrency(back, 2, true));
    EXPECT_EQ(back.bytes, drachma.bytes);
    // The file has its full size, but the place of code 3 was never filled and reads as no
    // currency.
    EXPECT_FALSE(ReadCurrency(back, 3, true));

    // Set before the load, which works out the second currency from it.
    Currency().year.bookCurrency = 2;
    LoadCurrencyParameters();
    EXPECT_EQ(Currency().state.euroCode, 1);
    EXPECT_EQ(Currency().state.nationalCode, 2);
    EXPECT_EQ(Currency().state.secondName, std::string("ΕΥΡΩ"_cp));

    shell::SetEuroData(shell::Shell().companyData, 340.75, 0, 2);
    // 1000 / 340.75 = 2.934..., rounded to 2.93.
    EXPECT_DOUBLE_EQ(ToSecondCurrency(1000), 2.93);
}

}  // namespace
}  // namespace vc::appfiles
