// Numbers in the dialogs: the 15-digit limit that stops an amount with a
// message on the status line. The conversions of numbers are those of
// convert/numbers.h; they are named here too for the code that takes them
// from the dialogs.
#pragma once

#include "convert/numbers.h"

namespace vc::dialogs {

using convert::FormatNumber;
using convert::FormatNumberWith;
using convert::IntToText;
using convert::IntToTextZero;
using convert::kAmountLimit;
using convert::ParsedNumber;
using convert::ParseNumber;
using convert::RoundTo;
using convert::TextToInt;
using convert::TextToIntOrMinus;

// Rounds x to the decimals (when >= 0) and tells whether |x| <= 10^15;
// beyond it, shows the number with " Υπέρβαση ορίου 15 ψηφίων" on the
// status line and waits for a key.
bool CheckDigitLimit(int decimals, double& x);

}  // namespace vc::dialogs
