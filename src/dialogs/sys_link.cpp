#include "dialogs/sys_link.h"

#include "dialogs/state.h"

namespace vc::dialogs {

// Stand-ins until the console's system record is merged.
char DecimalSeparator() { return State().standInDecimal; }
char ThousandsSeparator() { return State().standInThousands; }
std::uint16_t WorkDate() { return State().standInWorkDate; }
void ShowWaitMessage(std::string_view text) { State().standInLastMessage = text; }

}  // namespace vc::dialogs
