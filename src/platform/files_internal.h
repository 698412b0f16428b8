// Shared by the file layer's sources; not for use outside the platform.
#pragma once

#include <fcntl.h>
#include <sys/types.h>
#include <cstdint>

#include "platform/file_systems.h"
#include "platform/platform_state.h"

namespace vc::platform::detail {

// The Windows error number for an errno value.
std::uint16_t WinError(int err);

// The open file of a handle, or null.
OpenFile* FindFile(std::int32_t h);

// The lock request of type (F_RDLCK, F_WRLCK, F_UNLCK) for length bytes
// from start, and the fcntl call that makes it, again after a signal.
struct flock Range(short type, off_t start, off_t length);
int Fcntl(int fd, int cmd, struct flock& fl);

// Sharing between handles. Every handle holds read locks on bytes far
// beyond any data or lock offset of the system, one byte each for "has read
// access", "has write access", "denies read", "denies write" and "is open".
// An open tests for conflicting holders and takes its own bytes while it
// holds a write lock on a guard byte, so that the check and the take are one
// step for all processes.
inline constexpr off_t kShareBase = off_t{1} << 62;
inline constexpr off_t kHasReadByte = kShareBase + 0;
inline constexpr off_t kHasWriteByte = kShareBase + 1;
inline constexpr off_t kDeniesReadByte = kShareBase + 2;
inline constexpr off_t kDeniesWriteByte = kShareBase + 3;
inline constexpr off_t kIsOpenByte = kShareBase + 4;
inline constexpr off_t kShareGuardByte = kShareBase + 5;

// Waits for the guard byte; false when the descriptor cannot take it
// (opened read-only), in which case the check runs unguarded.
bool TakeShareGuard(int fd);
void DropShareGuard(int fd);
// True when a lock through another open file description covers the byte.
bool HeldByOther(int fd, off_t byte);
// True when an open with this access and share mode conflicts with a
// handle that holds the file now.
bool SharingConflict(int fd, std::uint32_t access, std::uint32_t share);
// Takes the bytes that tell later opens about this one; false (errno set)
// when one of them could not be taken.
bool TakeShareBytes(int fd, std::uint32_t access, std::uint32_t share);

// What an open asks of the I/O path, and what OpenShared chose for it.
struct OpenIo {
    bool sharedMultiUser = false;    // a shared open of multi-user mode
    bool writeThroughAsked = false;  // the caller wants writes through
    bool flushAsked = false;         // the caller makes its writes durable with OsFlush (kOpenFlushes)
    IoPolicy policy;
    int directFd = -1;
};

// Opens the host file for a handle with the sharing check. On success the
// descriptor is returned; otherwise -1 and err holds the error number.
// With create the file is made when missing and truncated after the check;
// with exclusiveCreate it must not exist (80), a link included. With
// noFollow a symbolic link as the last component is refused (1921). In
// multi-user mode a file system that cannot carry the lock protocol
// between hosts refuses the open with 50 (LastShareProblem says why).
int OpenShared(const char* hostPath, std::uint32_t access, std::uint32_t share, bool create, bool exclusiveCreate,
               OpenIo& io, std::uint16_t& err, bool noFollow = false);

// Registers an open descriptor and gives its handle.
std::int32_t AddHandle(int fd, std::uint32_t access, std::uint32_t share, const OpenIo& io);

// Makes a client that keeps whole copies of small files (GlusterFS's
// quick-read) drop its copy of this one, so that the next read asks the
// server. The client drops it on an fallocate of its own; one that keeps
// the size (of byte 0, which every record file has) changes no data, only
// the file's times. Files larger at open than the client keeps whole are
// left alone.
void DropClientCopy(const OpenFile& f);

// Syncs what a handle that is not written through has written since its
// last sync, where the policy wants it at every unlock (syncAtRelease);
// 0 or errno.
int SyncWritten(OpenFile& f);
// The same for OsFlush and the close: also a handle whose caller flushes
// (syncOnFlush). Each sync counts in PlatformState::syncs.
int FlushWritten(OpenFile& f);

// Lets go of every lock of the descriptor and closes it, with the O_DIRECT
// descriptor beside it, after syncing what it wrote; 0 or errno of the
// sync or the close.
int CloseDescriptors(OpenFile& f);

}  // namespace vc::platform::detail
