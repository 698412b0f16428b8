// Program-wide values of the record files: the status word of the last
// operation, the usage counters and the screen hooks.
#pragma once

#include <cstdint>

#include <functional>

#include "platform/clock.h"
#include "records/record_ui.h"

namespace vc::records {

// Values of UfStatus.
inline constexpr std::int16_t kUfOk = 0;
inline constexpr std::int16_t kUfRange = 245;      // record number out of range
inline constexpr std::int16_t kUfNoKey = 246;      // key to delete not found, or record 0 for a key
inline constexpr std::int16_t kUfEnd = 247;        // no further key
inline constexpr std::int16_t kUfDuplicate = 249;  // key exists in a unique index
inline constexpr std::int16_t kUfFree = 250;       // the record is free
inline constexpr std::int16_t kUfIndexFull = 251;
inline constexpr std::int16_t kUfFileFull = 252;
inline constexpr std::int16_t kUfLocked = 253;     // record locked by another workstation
inline constexpr std::int16_t kUfUnavailable = 254;
inline constexpr std::int16_t kUfMissing = 255;

struct UsageCounters {
    std::int32_t reads = 0, adds = 0, writes = 0;
    double bytesRead = 0, bytesAdded = 0, bytesWritten = 0;
};

struct RecordsState {
    std::int16_t ufStatus = 0;
    UsageCounters usage;
    RecordUi ui = RecordUiDefaults();
    // Counts every write of the record files, so that a read-ahead block
    // of a pass can tell that it may be stale.
    std::uint64_t writeGeneration = 0;
    // The millisecond tick the lock wait measures with (tests speed it up).
    std::function<std::uint32_t()> tickCount = [] { return platform::TickCount(); };
};

RecordsState& Records();
void ResetRecords();

inline std::int16_t& UfStatus() { return Records().ufStatus; }

}  // namespace vc::records
