// Sizing of an index for an expected number of records: every level is
// sized for half-full pages, and there are always at least two levels.
#pragma once

#include <cstdint>

namespace vc::records {

struct IndexSize {
    std::int32_t pages = 0;   // page capacity P
    int height = 0;           // H
    int maxEntries = 0;       // M
};

// A key length that leaves no room for two entries on a page gives all
// fields 0.
IndexSize SizeIndex(int keyLength, std::int32_t records, int keyKinds);

// Lock base of a file: capacity × W + 1 024 000, computed in 32 bits as
// every workstation of the suite computes it.
std::int32_t LockBase(std::int32_t capacity, std::uint16_t w);

// True when every lock offset of a file lies in the positive 32-bit range
// that lock calls take: up to L + 1 for an index, up to L + capacity × w for
// the record locks of a data file. Past it an offset would turn negative and
// be taken as "the current position", so two workstations would no longer
// exclude each other; such files are not created.
bool LockAreaFits(std::int32_t capacity, std::uint16_t w, bool recordLocks);

}  // namespace vc::records
