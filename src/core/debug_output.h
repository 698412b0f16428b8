// Debugger output: lines for the developer, never shown to the operator.
// They are appended to the file named by the setting VATCONV_DEBUG_LOG;
// without the setting they go nowhere.
#pragma once

#include <string_view>

namespace vc {

void DebugOutput(std::string_view text);

}  // namespace vc
