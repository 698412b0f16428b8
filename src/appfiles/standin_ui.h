// STAND-IN: the yes/no question of the dialogs library, until it is merged.
#pragma once

#include <string_view>

namespace vc::appfiles::standin {

// Shows the question on the status line and reads one key: yes only for the
// letter N in either alphabet or case.
bool Confirm(std::string_view question);

}  // namespace vc::appfiles::standin
