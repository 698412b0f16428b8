// A company's application files made without questions, for the
// installation tool and the tests: the definitions' file names, every file
// of the current year at the system's version, periods, currencies, euro
// data and year data.
#pragma once

#include <array>
#include <cstdint>

#include "appfiles/catalogue.h"
#include "appfiles/currency.h"
#include "appfiles/periods.h"
#include "shell/shell_state.h"

namespace vc::appfiles {

// The file names of slots 1 to 15 of KVT000 and 11 to 14 of KVT001.
void FillDefaultSlots(shell::CompanyRecord& kvt000, shell::CompanyRecord& kvt001);

struct CompanySetup {
    std::int32_t itemCapacity = 1000;
    std::int32_t otherCount = 10;  // records of every other file created
    int warehouses = 1;            // warehouse count the item file is built for
    PeriodTable periods;           // empty: monthly from 31 December before the work date
    CurrencyTable currencies{};    // empty: euro (1) and drachma (2, national, in the euro zone)
    YearData year;                 // book currency and decimals
    EuroData euro{340.75, 0, 2};
};

// The table of the default currencies.
CurrencyTable DefaultCurrencies();

// Creates the missing files of the current year (year number 1) of the
// current company from the loaded definitions (the parameter files must
// exist), writes the periods, the currency table, the euro data of the
// company record and the year data of the accounts header.
bool CreateCompanyApplicationFiles(const CompanySetup& setup);

// Creates the company's tables file (catalogue entry 15) when it is missing;
// its tables come from the installation's master file (records' TabCopyGroup).
bool CreateTablesFile(std::int32_t capacity);

// Writes the year data into the accounts header (the file closed).
bool WriteAccountsYearData(const YearData& year);

// Writes records 1 to 99 of the currency file.
bool WriteCurrencyTable(const CurrencyTable& table);

}  // namespace vc::appfiles
