// Room on the disk for copies a command is about to make.
#pragma once

#include <string>
#include <vector>

namespace vc::admin {

// Before copies of files (host paths) are made beside them: AdminError,
// naming the bytes the copies need and the bytes free, when the disk has not
// the room for them. Nothing is checked when the free space is unknown.
void RequireRoomForCopies(const std::vector<std::string>& files, const std::string& what);

}  // namespace vc::admin
