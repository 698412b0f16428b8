// The conversions of padding and of fixed-length fields are those of
// convert/text_pad.h; they are named here too for the code that takes them
// from the dialogs.
#pragma once

#include "convert/text_pad.h"

namespace vc::dialogs {

using convert::PadRight;
using convert::PadLeft;
using convert::Centre;
using convert::Trim;
using convert::ToFixedBytes;
using convert::FromFixedBytes;

}  // namespace vc::dialogs
