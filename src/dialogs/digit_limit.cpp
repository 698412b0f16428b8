/*
 * Rounds x in place unless decimals is negative, accepts magnitudes up to and including
 * kAmountLimit, and otherwise reports the number, cut to 29 characters, and returns false.
 */
#include "dialogs/numbers.h"

#include "console/status_line.h"
#include "core/cp737.h"

#include <cmath>

namespace vc::dialogs {

bool CheckDigitLimit(int decimals, double& x) {
    if (decimals >= 0) x = RoundTo(x, decimals);
    if (std::fabs(x) <= kAmountLimit) return true;
    std::string text = FormatNumberWith(x, decimals, false, ',', '.');
    if (text.size() > 29) text.resize(29);
    console::StatusLine(console::kStatusWait, text + " Υπέρβαση ορίου 15 ψηφίων"_cp.str(), 0);
    return false;
}

}  // namespace vc::dialogs
