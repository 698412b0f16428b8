// How the files of the suite are opened.
#pragma once

#include <cstdint>

namespace vc::records {

// Held alone by this program, or shared with the other workstations under
// the lock protocol (in multi-user mode). The values are those of a record
// file descriptor's mode byte.
enum class OpenMode : std::uint8_t { kExclusive = 0, kShared = 1 };

}  // namespace vc::records
