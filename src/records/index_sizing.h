// Sizing of an index for an expected number of records: every level is
// sized for half-full pages, and there are always at least two levels.
#pragma once

#include <cstdint>

namespace vc::records {

struct IndexSize {
    std::int32_t pages = 0;  // page capacity P
    int height = 0;          // H
    int maxEntries = 0;      // M
};

// A key length that leaves no room for two entries on a page gives all
// fields 0.
IndexSize SizeIndex(int keyLength, std::int32_t records, int keyKinds);

// Lock base of a file: capacity × W + 1 024 000. Every workstation of the
// suite computes it in 32 bits; wherever the suite's lock offsets are right
// (below 2^31) these are the same numbers, and past 2^31 they are the true
// offsets.
std::int64_t LockBase(std::int32_t capacity, std::uint16_t w);

// Past 2^31 a 32-bit lock offset turns negative, which the suite's lock
// calls take as "the current position": the other programs of the suite
// then lock some other byte, so they no longer exclude this program (nor
// each other) on those locks. True when a lock of the file lies there: L + 1
// for an index, L + capacity × w (the last record lock) for a data file.
// Such files are created, opened and used; the open and the creation say so.
bool LockAreaPassesSuite(std::int32_t capacity, std::uint16_t w, bool recordLocks);

}  // namespace vc::records
