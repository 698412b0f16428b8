// The editor of the currency table (form 6300-1 of "FL616") and the
// definition of the national and euro currencies that the opening asks for.
#pragma once

#include <string>

#include "appfiles/currency.h"

namespace vc::appfiles {

// Edits the whole table; saves it only on F10 when its rules hold.
bool EditCurrencies();

// The 60-character line of table 6300 + n for a currency record.
std::string CurrencyTableLine(const CurrencyRecord& r);

// Which columns (by record offset) of a row may be edited.
bool CurrencyColumnEditable(const CurrencyRecord& r, int offset);

}  // namespace vc::appfiles
