// The platform's program-wide values, with the reset tests call.
#pragma once

#include <sys/types.h>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/file_systems.h"

namespace vc::platform {

struct LockedRange {
    off_t start;
    off_t length;
};

struct OpenFile {
    int fd = -1;
    std::uint32_t access = 0;  // kGenericRead / kGenericWrite bits
    std::uint32_t share = 0;   // kFileShareRead / kFileShareWrite bits
    bool writeThrough = false;
    IoPolicy policy;       // how its data moves (file_systems.h)
    int directFd = -1;     // O_DIRECT descriptor of the same file that reads go through, or -1
    bool written = false;  // written since the last sync (IoPolicy::syncAtRelease)
    bool small = false;    // small enough at open for a client's whole-file copy (IoPolicy::dropClientCopy)
    int readWrite = -1;    // whether the descriptor was opened read-write (asked once, for the locks); -1 not yet
    // The handle's file pointer. The layer keeps it itself and reads and
    // writes with pread/pwrite, so the descriptor's own offset is never used.
    off_t position = 0;
    std::vector<LockedRange> locks;  // ranges locked through this handle
};

struct PlatformState {
    std::map<std::int32_t, OpenFile> files;
    std::int32_t nextHandle = 1;
    std::optional<LocalDateTime> clockOverride;
    std::map<dev_t, FileSystemInfo> fileSystems;  // what FileSystemOf found, per device
    std::string lastShareProblem;
    std::uint64_t syncs = 0;  // syncs of what handles wrote (SyncWritten, FlushWritten)
    bool localPathEverywhere = false;
};

PlatformState& Platform();
// Closes every handle still open and sets every value back.
void ResetPlatform();

}  // namespace vc::platform
