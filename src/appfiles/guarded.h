// Small whole files of the company read and written under the in-use lock
// of guarded files.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/files.h"

namespace vc::appfiles {

// True when the in-use lock of the open guarded file is held; while another
// workstation holds it the operator waits, and Esc gives false.
bool WaitGuardedLock(platform::FileHandle& h);

// Creates the file at the path with the given bytes (a failure deletes the
// partial file). 0 or the error number.
std::uint16_t CreateWholeFile(std::string_view path, const void* data, std::uint32_t size);
// The same for a file that must never be seen half written: the bytes go
// to a new file in the same directory, renamed into place. When another
// workstation placed the file first, its file stays and the result is 0.
std::uint16_t PlaceWholeFile(std::string_view path, const void* data, std::uint32_t size);

// Reads up to size bytes from offset 0 of the file opened shared; gives the
// count read, or -1 when the file can't be opened.
long ReadSharedFile(std::string_view path, void* buf, std::uint16_t size);

}  // namespace vc::appfiles
