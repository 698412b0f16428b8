// Program-wide values of the record files: the status word of the last
// operation, the usage counters and the screen hooks.
#pragma once

#include <cstddef>
#include <cstdint>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "records/record_ui.h"
#include "records/uf_result.h"

namespace vc::records {

struct UsageCounters {
    std::int32_t reads = 0, adds = 0, writes = 0;
    double bytesRead = 0, bytesAdded = 0, bytesWritten = 0;
};

struct RecordsState {
    std::int16_t ufStatus = 0;
    UsageCounters usage;
    RecordUi ui = RecordUiDefaults();
    // Counts every write of the record files that the read-ahead block of a
    // pass could not take in, so that the block can tell it may be stale.
    std::uint64_t writeGeneration = 0;
    // The read-ahead block of the pass under way, if any: a write through
    // its handle is copied into it, so that rewriting the records of a pass
    // does not throw the block away. With holdWrites (a file held alone and
    // not written through) a write that lies inside the block goes only
    // into the block, and the ranges in held reach the file together when
    // the block is let go, or before any other write of the record files
    // and any read of the block's bytes, so that the order of writes that
    // reach the file is kept.
    struct ReadAhead {
        std::int32_t handle = 0;
        std::int64_t offset = 0;
        std::uint8_t* data = nullptr;
        std::size_t size = 0;
        bool holdWrites = false;
        std::vector<std::pair<std::int64_t, std::int64_t>> held;  // [from, to) within data
    };
    ReadAhead* readAhead = nullptr;
    // Pages an index file held alone keeps in memory (8 MiB; tests lower it).
    std::size_t pageCacheLimit = 16384;
    // The file names of the open record files by handle, for the fatal
    // message of a read or write that failed.
    std::map<std::int32_t, std::string> openNames;
    // Why the last CreateDataFile or CreateIndexFile made nothing (code page
    // 737), "" after one that worked; CreateFileSet's message gives it.
    std::string creationFailure;
    bool creationOutOfRoom = false;  // the failure is the disk's room
    // Files whose lock-area notice was given in this run.
    std::set<std::string> lockAreaNoticed;
    // Asked before any bytes of the record files are written to a file, so
    // that a journal that must be on the file before the changes it tells of
    // writes what it holds back first; 0, or the error that stops the write
    // (the write then fails with it). Empty: nothing to do.
    std::function<std::uint16_t()> beforeWrite;
    // The checkers' faults in English (FaultWords): for a tool that speaks
    // the words of another locale; the program's own are Greek.
    bool englishFaults = false;
    // The millisecond tick the lock wait measures with (tests speed it up).
    std::function<std::uint32_t()> tickCount = [] { return platform::TickCount(); };
};

// Inline: every record operation asks for it several times.
inline RecordsState& Records() {
    static RecordsState state;
    return state;
}
void ResetRecords();

// The status of the last record operation (kUfOk, 245 kUfRange ... 255
// kUfMissing), as the operations' results give it.
inline std::int16_t UfStatus() { return Records().ufStatus; }
// The one place the status is set: every record operation passes its
// result through here (UfPublish) on its way out.
inline void UfSetStatus(UfResult result) { Records().ufStatus = result.status(); }
inline UfResult UfPublish(UfResult result) {
    UfSetStatus(result);
    return result;
}

}  // namespace vc::records
