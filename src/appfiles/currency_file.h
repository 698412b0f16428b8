// The currency file "@FFCURR.DAT" and the rounding differences file
// "@FFCURD.DAT": opening, records, and the loading of the currency state.
#pragma once

#include <array>
#include <cstdint>

#include "appfiles/currency.h"
#include "platform/files.h"
#include "records/open_mode.h"

namespace vc::appfiles {

// Creates the file when missing; mode 1 shared, mode 0 guarded exclusive.
bool OpenCurrencies(records::OpenMode mode);
void CloseCurrencies();
bool ReadCurrency(CurrencyRecord& rec, int n, bool report);
bool WriteCurrency(const CurrencyRecord& rec, int n);

bool OpenRoundingDifferences(records::OpenMode mode, platform::FileHandle& h);
// Reads the 792 bytes (zero when the file is short); a failed read shows
// standard message 16 with the title and still gives true. False when the
// file can't be opened.
bool ReadRoundingDifferences(std::array<std::uint8_t, kRoundingFileSize>& buf);
bool ReadRoundingDifferences(std::array<std::uint8_t, kRoundingFileSize>& buf, std::string_view title);

// Reads the whole table (a record not in use stays zero).
CurrencyTable ReadCurrencyTable();

// Fills the currency state for the year's book currency and the rounding
// differences record, without messages.
void LoadCurrencyParameters();

// The company's euro data from the company record.
EuroData CompanyEuroData();

// The indicative amount in the second currency; its 15-digit message shown.
double ToSecondCurrency(double amount);

}  // namespace vc::appfiles
