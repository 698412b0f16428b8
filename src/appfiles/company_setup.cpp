/*
 * Makes a company's files without asking, from the values in a CompanySetup.
 * CreateCompanyApplicationFiles sets the year, creates the files and then fills them: currencies,
 * euro data and last the accounts header. Each step needs the files of the one before and a
 * failure ends the run, leaving what was already written in place. The smaller functions can also
 * be called alone, provided the company's KVT000 is loaded where they read its names.
 */
#include "appfiles/company_setup.h"

#include "appfiles/app_file.h"
#include "appfiles/creation_files.h"
#include "appfiles/currency_file.h"
#include "appfiles/state.h"
#include "console/file_spec.h"
#include "console/state.h"
#include "core/bytes.h"
#include "core/cp737.h"
#include "dialogs/dates.h"
#include "records/records_state.h"
#include "shell/company_data.h"

namespace vc::appfiles {

void FillDefaultSlots(shell::CompanyRecord& kvt000, shell::CompanyRecord& kvt001) {
    static const char* names000[16] = {"",         "@FFPEL",  "@FFEID",  "@FFPOL",  "@FFKPEL", "@FFKEID",
                                       "@FFOLDAX", "@FFPARP", "@FFGRPP", "@FFPARA", "@FFGRPA", "@FFENPR",
                                       "@FFPOSE",  "@FFENTP", "@FFANYL", "@FFPIN"};
    // The empty name at position 0 lets the slot number index the list directly.
    for (int n = 1; n <= 15; ++n) PutPStr(kvt000.data(), 128 + 18 * static_cast<std::size_t>(n), 17, names000[n]);
    static const char* names001[4] = {"@FFAXIO", "@FFKAXIO", "@FFOAXIO", "@FFPAXIO"};
    // Slot 11 takes the first name; slots 11 to 14 are those that catalogue entries 33 to 36 read.
    for (int n = 11; n <= 14; ++n) PutPStr(kvt001.data(), 128 + 18 * static_cast<std::size_t>(n), 17, names001[n - 11]);
}

CurrencyTable DefaultCurrencies() {
    // The other records stay zeroed, and code 0 is what marks a currency as not set.
    CurrencyTable t{};
    CurrencyRecord& euro = t[0];
    euro.SetCode(1);
    euro.SetName("ΕΥΡΩ"_cp);
    euro.bytes[cur::kIsEuro] = 1;
    euro.SetDecimals(2);
    CurrencyRecord& dr = t[1];
    dr.SetCode(2);
    dr.SetName("ΔΡΑΧΜΗ"_cp);
    dr.bytes[cur::kIsNational] = 1;
    dr.bytes[cur::kInEmu] = 1;
    dr.SetEuroFactor(340.75);
    dr.SetEmuDate(dialogs::PackDate(1, 1, 102));
    dr.SetEmuWord(1);
    return t;
}

bool WriteCurrencyTable(const CurrencyTable& table) {
    if (!OpenCurrencies(records::OpenMode::kExclusive)) return false;
    bool ok = true;
    // Stops at the first record that fails; the file is closed either way.
    for (int n = 1; n <= kCurrencyCount && ok; ++n) ok = WriteCurrency(table[static_cast<std::size_t>(n - 1)], n);
    CloseCurrencies();
    return ok;
}

bool WriteAccountsYearData(const YearData& year) {
    AppFile acc;
    const std::string path = AppFilePath(DefinitionSlot(shell::Shell().parameters.data(), 1), App().yearNumber, true);
    if (!OpenAppFile(acc, records::OpenMode::kExclusive, path, 0).ok()) return false;
    std::array<std::uint8_t, 1312> area{};
    // Reads the area first, so that bytes WriteYearData doesn't touch go back unchanged.
    AppHeader(acc, area.data(), area.size(), false);
    WriteYearData(area.data(), year);
    AppHeader(acc, area.data(), area.size(), true);
    CloseAppFile(acc);
    return true;
}

bool CreateTablesFile(std::int32_t capacity) {
    FileCatalogue cat;
    BuildFileCatalogue(cat, App().yearNumber);
    // A file already there counts as success and is left alone.
    if (EntryExists(cat[15])) return true;
    return CreateCatalogueEntry(cat, 15, capacity);
}

bool CreateCompanyApplicationFiles(const CompanySetup& setup) {
    App().yearNumber = 1;
    shell::OpenCompanyParameters("KVT000");
    std::array<std::int32_t, kCatalogueSize + 1> counts{};
    // Position 0 is unused; entry 2, the items, gets its own capacity.
    counts.fill(setup.otherCount);
    counts[2] = setup.itemCapacity;
    PeriodTable periods = setup.periods;
    if (periods.Count() == 0) PreparePeriods(periods, console::Sys().WorkDate());
    const std::int16_t keep = Params().warehouseCount;
    Params().warehouseCount = static_cast<std::int16_t>(setup.warehouses);
    const bool made = CreateYearFiles(counts, periods);
    // Put back before the result is tested, so a failed creation doesn't leave the setup's
    // warehouse count behind.
    Params().warehouseCount = keep;
    if (!made) return false;
    // One record with a nonzero code is enough for the caller's table to be used as given.
    bool emptyTable = true;
    for (const CurrencyRecord& r : setup.currencies) emptyTable = emptyTable && r.Code() == 0;
    if (!WriteCurrencyTable(emptyTable ? DefaultCurrencies() : setup.currencies)) return false;
    shell::ReadCompanyData();
    shell::SetEuroData(shell::Shell().companyData, setup.euro.euroRate,
                       setup.euro.euroDate ? setup.euro.euroDate : dialogs::PackDate(1, 1, 102),
                       static_cast<std::uint8_t>(setup.euro.euroDecimals));
    if (shell::WriteCompanyDataFile(console::ResolveFileSpec(shell::kCompanyDataSpec), shell::Shell().companyData) != 0)
        return false;
    return WriteAccountsYearData(setup.year);
}

}  // namespace vc::appfiles
