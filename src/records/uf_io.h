// The few file services the record files use, over the platform file layer:
// reads and writes at 64-bit offsets of any length.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/files.h"

namespace vc::records {

using UfHandle = platform::FileHandle;

// 0 or the file layer's error number (100/101 for a short transfer or a
// negative offset).
std::uint16_t IoRead(UfHandle& h, void* buffer, std::int64_t offset, std::size_t count);
std::uint16_t IoWrite(UfHandle& h, const void* buffer, std::int64_t offset, std::size_t count);

// IoWrite through the handle of a file held alone whose bytes never lie in
// another handle's read-ahead block (an index file, while a pass reads a
// data file): that block is kept.
std::uint16_t IoWriteOwn(UfHandle& h, const void* buffer, std::int64_t offset, std::size_t count);

// The bytes at offset of the read-ahead block of the pass under way, which
// the pass changed where they lie in the block: they reach the file as the
// writes the block holds do. False when the block does not hold them or
// does not hold writes back; the caller then writes them itself.
bool IoHeldInPlace(UfHandle h, std::int64_t offset, std::size_t count);

// Held ranges of a read-ahead block with fewer whole pages than
// kIoJoinPages between them are written in one call: a write call costs
// about what copying a few pages does, so the unchanged pages between them
// are written again rather than split off.
inline constexpr std::int64_t kIoPage = 4096;
inline constexpr std::int64_t kIoJoinPages = 4;
// Whether a held range starting at `from` within a block that begins at
// file offset `blockOffset` goes in the same write as one ending at
// `lastEnd`.
inline bool IoJoinsAfter(std::int64_t blockOffset, std::int64_t lastEnd, std::int64_t from) {
    const std::int64_t firstWholePage = (blockOffset + lastEnd + kIoPage - 1) / kIoPage * kIoPage;
    return blockOffset + from < firstWholePage + kIoJoinPages * kIoPage;
}

// Writes what the read-ahead block of the pass under way holds back, if
// anything; 0 or the file layer's error.
std::uint16_t IoWriteHeld();

}  // namespace vc::records
