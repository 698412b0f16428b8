#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_modes.h"
#include "platform/files.h"
#include "platform/files_internal.h"

namespace vc::platform::detail {

namespace {
int SetLock(int fd, int cmd, short type, off_t start, off_t len) {
    struct flock fl = Range(type, start, len);
    return Fcntl(fd, cmd, fl);
}

bool SameFile(int fd, const char* path) {
    struct stat a, b;
    if (::fstat(fd, &a) != 0 || ::stat(path, &b) != 0) return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
}  // namespace

bool TakeShareGuard(int fd) { return SetLock(fd, F_OFD_SETLKW, F_WRLCK, kShareGuardByte, 1) == 0; }

void DropShareGuard(int fd) { SetLock(fd, F_OFD_SETLK, F_UNLCK, kShareGuardByte, 1); }

bool HeldByOther(int fd, off_t byte) {
    struct flock fl = Range(F_WRLCK, byte, 1);
    if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
    return fl.l_type != F_UNLCK;
}

bool SharingConflict(int fd, std::uint32_t access, std::uint32_t share) {
    if (!(share & kFileShareRead) && HeldByOther(fd, kHasReadByte)) return true;
    if (!(share & kFileShareWrite) && HeldByOther(fd, kHasWriteByte)) return true;
    if ((access & kGenericRead) && HeldByOther(fd, kDeniesReadByte)) return true;
    if ((access & kGenericWrite) && HeldByOther(fd, kDeniesWriteByte)) return true;
    return false;
}

bool TakeShareBytes(int fd, std::uint32_t access, std::uint32_t share) {
    auto take = [fd](off_t byte) { return SetLock(fd, F_OFD_SETLK, F_RDLCK, byte, 1) == 0; };
    bool ok = take(kIsOpenByte);
    if (access & kGenericRead) ok = take(kHasReadByte) && ok;
    if (access & kGenericWrite) ok = take(kHasWriteByte) && ok;
    if (!(share & kFileShareRead)) ok = take(kDeniesReadByte) && ok;
    if (!(share & kFileShareWrite)) ok = take(kDeniesWriteByte) && ok;
    return ok;
}

int OpenShared(const char* hostPath, std::uint32_t access, std::uint32_t share, bool create, bool exclusiveCreate,
               bool writeThrough, std::uint16_t& err, bool noFollow) {
    int flags = O_RDWR | O_CLOEXEC | (writeThrough ? O_DSYNC : 0) | (noFollow ? O_NOFOLLOW : 0);
    if (create) flags |= O_CREAT | (exclusiveCreate ? O_EXCL : 0);
    // A file that was deleted or replaced between our open and the guard is
    // opened again, so that the check is made on the file the name holds.
    for (int attempt = 0; attempt < 8; ++attempt) {
        int fd = ::open(hostPath, flags, 0666);
        if (fd < 0 && errno == EACCES && access == kGenericRead && !create)
            fd = ::open(hostPath, (flags & ~O_RDWR) | O_RDONLY);
        if (fd < 0) {
            err = WinError(errno);
            return -1;
        }
        struct stat st;
        if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
            ::close(fd);
            err = kErrAccessDenied;
            return -1;
        }
        const bool guarded = TakeShareGuard(fd);
        if (!SameFile(fd, hostPath)) {
            if (guarded) DropShareGuard(fd);
            ::close(fd);
            if (exclusiveCreate) {
                err = kErrFileExists;
                return -1;
            }
            continue;
        }
        if (SharingConflict(fd, access, share)) {
            if (guarded) DropShareGuard(fd);
            ::close(fd);
            err = kErrSharingViolation;
            return -1;
        }
        TakeShareBytes(fd, access, share);
        if (guarded) DropShareGuard(fd);
        if (create && !exclusiveCreate && ::ftruncate(fd, 0) != 0) {
            err = WinError(errno);
            ::close(fd);
            return -1;
        }
        if (create) FollowDirectoryMode(fd, hostPath);
        err = 0;
        return fd;
    }
    err = kErrSharingViolation;
    return -1;
}

}  // namespace vc::platform::detail
