// Byte-range locks as LockFile gives them (exclusive, never waiting) and
// the guarded files built on them.
#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <vector>

#include "core/environment.h"
#include "platform/files.h"
#include "platform/files_internal.h"

namespace vc::platform {

namespace detail {

int Fcntl(int fd, int cmd, struct flock& fl) {
    int rc;
    do {
        rc = ::fcntl(fd, cmd, &fl);
    } while (rc == -1 && errno == EINTR);
    return rc;
}

struct flock Range(short type, off_t start, off_t length) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = length;
    fl.l_pid = 0;
    return fl;
}

}  // namespace detail

using namespace detail;

namespace {
bool Overlaps(const LockedRange& r, off_t start, off_t length) {
    return start < r.start + r.length && r.start < start + length;
}

std::uint16_t LockRange(OpenFile& f, off_t start, off_t length) {
    for (const LockedRange& r : f.locks)
        if (Overlaps(r, start, length)) return kErrLockViolation;
    if (f.readWrite < 0) f.readWrite = (::fcntl(f.fd, F_GETFL) & O_ACCMODE) == O_RDWR ? 1 : 0;
    const bool writable = f.readWrite == 1;
    if (!writable) {
        // A descriptor opened read-only can hold only read locks: it takes one
        // when nobody else holds any part of the range.
        struct flock probe = Range(F_WRLCK, start, length);
        if (Fcntl(f.fd, F_OFD_GETLK, probe) != 0) return WinError(errno);
        if (probe.l_type != F_UNLCK) return kErrLockViolation;
    }
    struct flock fl = Range(writable ? F_WRLCK : F_RDLCK, start, length);
    if (Fcntl(f.fd, F_OFD_SETLK, fl) != 0)
        return (errno == EAGAIN || errno == EACCES)                          ? kErrLockViolation
               : (errno == EINVAL || errno == ENOLCK || errno == EOPNOTSUPP) ? kErrInvalidFunction
                                                                             : WinError(errno);
    f.locks.push_back({start, length});
    return 0;
}

// Frees the part of the range this handle holds. LockFile's own rule (only
// an exactly matching range unlocks) would leave a lock taken as (L, 2) and
// released byte by byte held until the file is closed; freeing what was
// asked keeps the nested update and access locks of the record files right.
void UnlockRange(OpenFile& f, off_t start, off_t length) {
    struct flock fl = Range(F_UNLCK, start, length);
    Fcntl(f.fd, F_OFD_SETLK, fl);
    std::vector<LockedRange> kept;
    const off_t end = start + length;
    for (const LockedRange& r : f.locks) {
        if (!Overlaps(r, start, length)) {
            kept.push_back(r);
            continue;
        }
        if (r.start < start) kept.push_back({r.start, start - r.start});
        if (r.start + r.length > end) kept.push_back({end, r.start + r.length - end});
    }
    f.locks = std::move(kept);
}
}  // namespace

std::uint16_t OsLockRegion(FileHandle& h, bool unlock, FileOffset offset, std::uint32_t length) {
    OpenFile* f = FindFile(h);
    if (!f) return unlock ? 0 : kErrInvalidHandle;
    const off_t start = offset < 0 ? f->position : offset;
    if (length == 0) return 0;
    if (unlock) {
        // What was written under the lock reaches the file's storage before
        // another host may take it (a network file system, single-user).
        SyncWritten(*f);
        UnlockRange(*f, start, static_cast<off_t>(length));
        return 0;
    }
    return LockRange(*f, start, static_cast<off_t>(length));
}

std::uint16_t OsOpenGuarded(FileHandle& h, std::string_view path) {
    std::uint16_t err = OsOpen(h, path, static_cast<std::uint16_t>(ExclusiveOpenMode() + 2), false);
    if (err || !MultiUser()) return err;
    err = OsLockRegion(h, false, kGuardOffset, 1);
    if (err) OsClose(h);
    return err;
}

std::uint16_t OsCloseGuarded(FileHandle& h) {
    if (MultiUser() && h != 0) OsLockRegion(h, true, kGuardOffset, 1);
    return OsClose(h);
}

std::uint16_t OsRelockGuarded(FileHandle& h) {
    if (!MultiUser()) return 0;
    if (h == 0) return kErrInvalidHandle;
    return OsLockRegion(h, false, kGuardOffset, 1);
}

std::uint16_t OsUnlockGuarded(FileHandle& h) {
    if (!MultiUser()) return 0;
    if (h == 0) return kErrInvalidHandle;
    return OsLockRegion(h, true, kGuardOffset, 1);
}

}  // namespace vc::platform
