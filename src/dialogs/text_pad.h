// The conversions of padding and of fixed-length fields are those of
// convert/text_pad.h; they are named here too for the code that takes them
// from the dialogs.
#pragma once

#include "convert/text_pad.h"

namespace vc::dialogs {

using convert::Centre;
using convert::FromFixedBytes;
using convert::PadLeft;
using convert::PadRight;
using convert::ToFixedBytes;
using convert::Trim;

}  // namespace vc::dialogs
