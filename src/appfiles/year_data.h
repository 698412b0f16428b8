// The company's euro data and the year data of the accounts header, and the
// currency definition that the opening asks for when it is missing.
#pragma once

#include <cstdint>

namespace vc::appfiles {

// The year data entry; with ask the operator chooses the book currency and
// the decimals, otherwise the header's values (or the defaults) are taken.
// Ends only with acceptance. header: the 1,312-byte accounts header area.
void EnterYearData(bool ask, std::uint8_t* header);
// Writes the year data into the header area of the accounts file (opened
// exclusive for this when it is not open) and applies them. False when the
// file can't be opened (reported as catalogue entry 1).
bool StoreYearData(std::uint8_t* header);

// Until the company's euro rate and date are set, the euro data form.
void CheckEuroData();

// The notice and the currency editor; true when a table with both special
// currencies was saved.
bool DefineCurrencies(bool upgradeForm);

}  // namespace vc::appfiles
