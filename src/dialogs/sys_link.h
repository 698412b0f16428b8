// What the conversions need of the console: the separators of formatted
// numbers and the working date of the system record, and a status-line
// message that waits for a key. They sit behind these calls so that the
// conversions stay free of the screen.
#pragma once

#include <cstdint>
#include <string_view>

namespace vc::dialogs {

char DecimalSeparator();
char ThousandsSeparator();
std::uint16_t WorkDate();
// The text on the status line until a key is pressed.
void ShowWaitMessage(std::string_view text);

}  // namespace vc::dialogs
