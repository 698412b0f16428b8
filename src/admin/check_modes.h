// The part of `check` that looks at who may open the installation's files.
#pragma once

#include <string>
#include <vector>

namespace vc::admin {

// Entries under root (a host path inside the installation, the current
// directory) whose modes let in users they should not:
// - in an installation that belongs to a group (its directory 2770 and
//   set-group-ID): anything others may open, anything of another group,
//   directories that are not 2770, files the group may not write;
// - in any installation: anything everybody may write, an installation
//   record others may read (the operators' keys), a service key file the
//   programs refuse.
std::vector<std::string> ModeFaults(const std::string& root = ".");

// A line for the report when the installation is open to every user of the
// machine (no group, its directory open to others); "" otherwise.
std::string OpenInstallationNote();

}  // namespace vc::admin
