// The conversions of sets are those of convert/char_sets.h; they are named
// here too for the code that takes them from the dialogs.
#pragma once

#include "convert/char_sets.h"

namespace vc::dialogs {

using convert::CharSet;
using convert::PrintableChars;
using convert::DigitChars;
using convert::NumberChars;
using convert::DateChars;
using convert::TimeChars;
using convert::SetFieldChars;
using convert::YesNoChars;
using convert::SetToText;
using convert::SetParse;
using convert::TextToSet;

}  // namespace vc::dialogs
