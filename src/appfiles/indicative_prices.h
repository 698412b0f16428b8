// The euro data between the company record and the currency table, and the
// second-currency indicative prices of the items and alternative prices.
#pragma once

#include <functional>

namespace vc::appfiles {

enum class EuroSync { FromCompany, FromTable };
void SyncEuroData(EuroSync direction);

// Converts the prices of every item record (and its warehouse records) and
// of the alternative sale prices. editEuroData is the company's euro data
// form (true when accepted); without one the stored euro data are used.
// False when the update did not run to its end.
bool UpdateIndicativePrices(const std::function<bool()>& editEuroData = {});

}  // namespace vc::appfiles
