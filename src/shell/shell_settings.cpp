/*
 * Reads switches from single bits of the system record and turns access levels into operator
 * names.
 */
#include "shell/shell_settings.h"

#include "console/state.h"
#include "shell/shell_state.h"

namespace vc::shell {

bool EventLogSwitchedOn() { return (console::Sys().Byte(kLogSwitchByte) & kLogSwitchBit) != 0; }
bool MarkersSwitchedOff() { return (console::Sys().Byte(kMarkerSwitchByte) & kMarkerSwitchBit) != 0; }

std::string OperatorNameOf(int accessLevel) {
    if (accessLevel >= 0 && accessLevel < kOperatorCount) return Shell().operatorNames[accessLevel];
    // A negative level has a name only after a login in this run.
    if (accessLevel < 0 && Shell().loggedIn) return kMakerShortName;
    return {};
}

}  // namespace vc::shell
