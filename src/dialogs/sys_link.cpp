/*
 * Passes each request straight on to the console library, so separators and working date are read
 * afresh from its system record.
 */
#include "dialogs/sys_link.h"

#include "console/state.h"
#include "console/status_line.h"

namespace vc::dialogs {

char DecimalSeparator() { return console::Sys().DecimalSeparator(); }
char ThousandsSeparator() { return console::Sys().ThousandsSeparator(); }
std::uint16_t WorkDate() { return console::Sys().WorkDate(); }
void ShowWaitMessage(std::string_view text) { console::StatusLine(console::kStatusWait, text, 0); }

}  // namespace vc::dialogs
