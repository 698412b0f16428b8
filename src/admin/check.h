// `check DIR [N]`: the structural check of every record file and index of
// the installation or of one company, and of the keys of the item and
// tables files against their records.
#pragma once

#include <string>

namespace vc::admin {

// Gives the exit code; the faults go to standard error.
int CheckInstallation(const std::string& dir, int company);  // company -1: the installation and every company

}  // namespace vc::admin
