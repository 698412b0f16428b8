// The workstations that have the application open, from their markers.
#pragma once

#include <string>

#include "shell/workstation_marker.h"

namespace vc::shell {

inline constexpr int kWorkstationsForm = 9900;
inline constexpr int kWorkstationsItem = 21;
inline constexpr int kWorkstationsPerPage = 16;

// One line of the list: workstation, operator number and name ("VORN" for
// a service operator), date, time and company.
std::string WorkstationLine(const WorkstationMarker& m);

// Only in multi-user mode with markers on. wait < 0: the first page is left
// on the screen; wait > 0: shown that many milliseconds; wait 0: until a
// key, with PgUp and PgDn over several pages.
void ListActiveWorkstations(bool onlyThisCompany, int wait);

}  // namespace vc::shell
