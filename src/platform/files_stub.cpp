// Stand-in bodies until the file layer is complete.
#include "platform/files.h"
#include "platform/host_path.h"
#include "platform/platform_state.h"

namespace vc::platform {

// Gives the file layer's functions fixed answers without touching the disk: most operations report
// kErrGenFailure, while closing and flushing succeed. Several functions have the same signatures
// as those in files_open.cpp, so the two cannot be linked into one program. Output arguments other
// than the handles of open, close and create calls are left untouched, so callers must check the
// result before using them.
std::uint32_t DesiredAccessOf(std::uint16_t) { return 0; }
std::uint32_t ShareModeOf(std::uint16_t) { return 0; }
std::uint16_t OsOpen(FileHandle& h, std::string_view, std::uint16_t, bool) { h = 0; return kErrGenFailure; }
// Succeeds with the handle cleared, so cleanup after a failed open raises no second error.
std::uint16_t OsClose(FileHandle& h) { h = 0; return 0; }
std::uint16_t OsRename(std::string_view, std::string_view) { return kErrGenFailure; }
std::uint16_t OsDelete(std::string_view) { return kErrGenFailure; }
bool OsExists(std::string_view) { return false; }
std::uint16_t OsCreateTemp(FileHandle& h, std::string&) { h = 0; return kErrGenFailure; }
std::uint16_t OsSeek(FileHandle&, std::int32_t, int, std::uint32_t&) { return kErrGenFailure; }
std::uint16_t OsPosition(FileHandle&, std::uint32_t&) { return kErrGenFailure; }
std::uint16_t OsSize(FileHandle&, std::uint32_t&) { return kErrGenFailure; }
std::uint16_t OsTruncate(FileHandle&, std::int32_t) { return kErrGenFailure; }
std::uint16_t OsRead(FileHandle&, void*, std::int32_t, std::uint16_t&, std::uint16_t) { return kErrGenFailure; }
std::uint16_t OsWrite(FileHandle&, const void*, std::int32_t, std::uint16_t&, std::uint16_t) { return kErrGenFailure; }
std::uint16_t OsLockRegion(FileHandle&, bool, std::int32_t, std::uint32_t) { return kErrGenFailure; }
std::uint16_t OsFlush(FileHandle&) { return 0; }
std::uint16_t OsOpenGuarded(FileHandle& h, std::string_view) { h = 0; return kErrGenFailure; }
std::uint16_t OsCloseGuarded(FileHandle& h) { h = 0; return 0; }
std::uint16_t OsRelockGuarded(FileHandle&) { return kErrGenFailure; }
std::uint16_t OsUnlockGuarded(FileHandle&) { return kErrGenFailure; }
// Negative means the space is unknown, as distinct from 0 for a full drive.
double OsDiskFree(std::string_view) { return -1; }
std::uint16_t OsCopyFile(std::string_view, std::string_view) { return kErrGenFailure; }
// True means the walk was not stopped by the visitor, which is never called here.
bool OsWalkFiles(std::string_view, int, bool, const WalkVisitor&) { return true; }
int OpenHandleCount() { return 0; }
HostPath ResolveHostPath(std::string_view) { return {kErrPathNotFound, {}, false}; }
std::string DriveDirectory(char) { return {}; }
bool MatchDosPattern(std::string_view, std::string_view) { return false; }
bool SameNameCaseBlind(std::string_view, std::string_view) { return false; }

PlatformState& Platform() {
    static PlatformState state;
    return state;
}
// No descriptors need closing first, since nothing here opens one.
void ResetPlatform() { Platform() = PlatformState{}; }

}  // namespace vc::platform
