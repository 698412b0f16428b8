#include "appfiles/year_data.h"

#include <cstring>

#include "appfiles/catalogue.h"
#include "appfiles/currency_file.h"
#include "appfiles/messages.h"
#include "appfiles/state.h"
#include "records/records_state.h"
#include "shell/shell_state.h"

namespace vc::appfiles {

namespace {

// Decimals of a year whose data were never defined.
YearData DefaultYearData(int book) {
    YearData y;
    y.bookCurrency = book;
    y.priceDecimals = 2;
    y.valueDecimals = 2;
    y.qtyADecimals = 2;
    y.qtyBDecimals = 2;
    y.specDecimals = 2;
    y.intermediate = false;
    return y;
}

}  // namespace

void EnterYearData(bool ask, std::uint8_t* header) {
    (void)ask;  // the interactive entry comes with the pick list and small fields of the dialogs
    const YearData stored = ReadYearData(header);
    const YearData y = stored.defined ? stored : DefaultYearData(1);
    WriteYearData(header, y);
    if (!stored.defined) header[yeardata::kDefined] = 0;
}

bool StoreYearData(std::uint8_t* header) {
    AppFile& acc = Files().accounts;
    const bool here = !acc.IsOpen();
    if (here && OpenAppFile(acc, 0, AppFilePath(DefinitionSlot(shell::Shell().parameters.data(), 1),
                                                App().yearNumber, true), 0) >= 0) {
        ReportAppError(1, records::UfStatus());
        return false;
    }
    std::array<std::uint8_t, 1312> area{};
    AppHeader(acc, area.data(), area.size(), false);
    YearData y = ReadYearData(header);
    WriteYearData(area.data(), y);
    std::memcpy(header + 580, area.data() + 580, 13);
    AppHeader(acc, area.data(), area.size(), true);
    if (here) CloseAppFile(acc);
    y.defined = true;
    Currency().year = y;
    return true;
}

void CheckEuroData() {
    // The euro data form belongs to the company data of the shell; until it
    // is there a company without euro data keeps its values.
}

bool DefineCurrencies(bool upgradeForm) {
    (void)upgradeForm;
    return false;
}

}  // namespace vc::appfiles
