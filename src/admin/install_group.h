// Installations that belong to a group (`init DIR --group G`): every
// directory set-group-ID and 2770, every file 0660, all of the group, so
// that its members work with the files and nobody else can open them. The
// file layer keeps it so for whatever the programs make later
// (platform/file_modes.h).
#pragma once

#include <string>

namespace vc::admin {

// The number of a group named by its name or number. AdminError when there
// is no such group or when this user, not being root, is not a member.
unsigned GroupIdOf(const std::string& group);

// Gives a file or directory (host path), and with below everything under
// it, to the group. An entry that can't be given is an AdminError naming it.
void GiveToGroup(const std::string& hostPath, unsigned gid, bool below = true);

}  // namespace vc::admin
