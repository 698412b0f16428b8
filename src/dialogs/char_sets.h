// The conversions of sets are those of convert/char_sets.h; they are named
// here too for the code that takes them from the dialogs.
#pragma once

#include "convert/char_sets.h"

namespace vc::dialogs {

using convert::CharSet;
using convert::DateChars;
using convert::DigitChars;
using convert::NumberChars;
using convert::PrintableChars;
using convert::SetFieldChars;
using convert::SetParse;
using convert::SetToText;
using convert::TextToSet;
using convert::TimeChars;
using convert::YesNoChars;

}  // namespace vc::dialogs
