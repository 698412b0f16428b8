// Sharing modes between handles, kept in byte-range locks.
//
// The file layer gives every handle the semantics the suite's programs were
// written for: an open says what access it wants (read, write) and what it
// lets the holders of other handles do (share read, share write), and an
// open that conflicts with a handle that holds the file now fails at once
// with a sharing violation (32). POSIX has no such modes, so each handle
// records its own in read locks on single bytes of the file, far beyond
// anything the system reads, writes or locks, and every open reads the
// others' from there (files_internal.h):
//
//   byte         constant          a lock there means
//   2^62 + 0     kHasReadByte      a handle has read access
//   2^62 + 1     kHasWriteByte     a handle has write access
//   2^62 + 2     kDeniesReadByte   a handle does not share read
//   2^62 + 3     kDeniesWriteByte  a handle does not share write
//   2^62 + 4     kIsOpenByte       a handle is open at all; delete and rename
//                                  refuse such a file (32)
//   2^62 + 5     kShareGuardByte   write lock held for the moment of one
//                                  open's check and take
//
// An open waits for the guard (F_OFD_SETLKW), asks with F_OFD_GETLK whether
// another handle holds a byte it conflicts with (SharingConflict: it denies
// what this open wants, or it has what this open denies), takes its own
// bytes (TakeShareBytes) and lets the guard go: so the check and the take
// are one step across every process, and two opens cannot both pass the
// check before either has taken its bytes. Read locks do not conflict with
// each other, so any number of handles hold the same byte. The bytes stay
// taken until the handle is closed. A descriptor opened read-only cannot
// take the guard's write lock; its check runs unguarded. 2^62 lies far above every offset the
// record files use (their lock areas end below 2^48) and below the largest
// offset a lock can name (2^63 - 1).
//
// Why open-file-description locks (F_OFD_*) and not the classic POSIX
// record locks (F_SETLK):
// - A process's POSIX locks belong to the process and the file, not to a
//   descriptor: closing any descriptor of the file drops every lock the
//   process holds on it. A program keeps several handles on one file (a
//   data file open twice, the O_DIRECT descriptor a shared open on a
//   network file system reads through, a check that opens and closes a
//   file another handle holds locks on),
//   and one close would silently free the update, access and record locks
//   and the sharing bytes of the others.
// - POSIX locks of one process never conflict with each other: a second
//   handle of the same program would never meet the first one's sharing
//   mode or record locks, where LockFile and the sharing modes refuse
//   between any two handles.
// An open file description is made by each open (OsOpen opens the file
// itself for every handle), so its locks belong to that handle alone:
// they conflict with those of every other handle, of this process or
// another, and go when that handle closes.
//
// What a peer on the same files sees. Another program built on this layer,
// on this host or on another host of the same network file system, sees
// these bytes and so the same sharing violations as two handles of one
// program; on a network file system the locks are the server's (NFS lock
// manager or NFS v4 locks, SMB byte-range locks, GlusterFS' locks
// translator), and a shared open in multi-user mode refuses a mount where
// they would stay on the host (kErrNotSupported, lastShareProblem) rather
// than open without them. A program that does not use these bytes, such as
// the suite's programs that are not built on it, sees them only as locked
// bytes it never asks for: what keeps the files whole between it and this
// program is the lock protocol of the record files (L, L + 1, L + n × W),
// plain byte-range locks that both take in the same place. Where a network
// client might keep a closed descriptor's locks a moment longer, the close
// lets them go first (releaseLocksAtClose, CloseDescriptors), so that the
// next host finds them free.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <string>

#include "core/cp737.h"
#include "core/environment.h"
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

namespace {
// A lock on a file another host has deleted meanwhile: the name held the
// file only in this host's cache.
bool StaleFile(int err) { return err == ESTALE || err == ENOENT; }

bool LocksUnsupported(int err) { return err == ENOLCK || err == EOPNOTSUPP || err == EINVAL || err == ENOSYS; }

std::string NoLocksProblem(const FileSystemInfo& fs) {
    return "ΠΡΟΣΟΧΗ : Τα αρχεία του "_cp.str() + fs.name + " στο " + (fs.mountPoint.empty() ? "?" : fs.mountPoint) +
           " δεν μοιράζονται με ασφάλεια.|"_cp.str() +
           "───────   Το σύστημα αρχείων δεν δέχεται κλειδώματα περιοχών."_cp.str() + "|" +
           (fs.type.rfind("nfs", 0) == 0
                ? "Ξεκινήστε τον διαχειριστή κλειδωμάτων (rpc-statd, lockd) του NFS."_cp.str()
                : "Ενεργοποιήστε τα κλειδώματα POSIX στον διακομιστή και στην προσάρτηση."_cp.str());
}

// The O_DIRECT descriptor of the file fd holds: reopened through /proc, so
// that it is the same file whatever happened to the name, else by name.
int OpenDirect(int fd, const char* hostPath, int& err) {
    const int flags = O_RDONLY | O_DIRECT | O_DSYNC | O_CLOEXEC;
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    int d = ::open(self, flags);
    if (d < 0 && errno != EINVAL) {
        d = ::open(hostPath, flags);
        if (d >= 0 && !SameFile(d, hostPath)) {
            ::close(d);
            d = -1;
            errno = ESTALE;
        }
    }
    err = d < 0 ? errno : 0;
    return d;
}
}  // namespace

int OpenShared(const char* hostPath, std::uint32_t access, std::uint32_t share, bool create, bool exclusiveCreate,
               OpenIo& io, std::uint16_t& err, bool noFollow) {
    const FileSystemInfo fs = FileSystemOf(hostPath);
    const bool netMultiUser = fs.network && MultiUser() && !Platform().localPathEverywhere;
    if (netMultiUser && !fs.problem.empty()) {
        Platform().lastShareProblem = fs.problem;
        err = kErrNotSupported;
        return -1;
    }
    io.policy = ChooseIoPolicy(fs, MultiUser(), io.sharedMultiUser, io.writeThroughAsked, io.flushAsked,
                               create || (access & kGenericWrite), access & kGenericRead);
    int flags = O_RDWR | O_CLOEXEC | (io.policy.writeThrough ? O_DSYNC : 0) | (noFollow ? O_NOFOLLOW : 0);
    if (create) flags |= O_CREAT | (exclusiveCreate ? O_EXCL : 0);
    // A file that was deleted or replaced between our open and the guard is
    // opened again, so that the check is made on the file the name holds. A
    // network client may still give the name's last file for a moment after
    // another host deleted it (its locks then fail as stale): the name is
    // asked again after a pause, for up to about three seconds.
    for (int attempt = 0; attempt < 64; ++attempt) {
        int fd = ::open(hostPath, flags, 0666);
        if (fd < 0 && errno == EACCES && access == kGenericRead && !create)
            fd = ::open(hostPath, (flags & ~O_RDWR) | O_RDONLY);
        if (fd < 0 && errno == ESTALE) {
            ::usleep(50000);
            continue;
        }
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
        const int guardErr = guarded ? 0 : errno;
        if (StaleFile(guardErr)) {
            ::close(fd);
            ::usleep(50000);
            continue;
        }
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
        const bool taken = TakeShareBytes(fd, access, share);
        const int takeErr = taken ? 0 : errno;
        if (guarded) DropShareGuard(fd);
        if (StaleFile(takeErr)) {
            struct flock all = Range(F_UNLCK, 0, 0);
            Fcntl(fd, F_OFD_SETLK, all);
            ::close(fd);
            ::usleep(50000);
            continue;
        }
        if (netMultiUser && (LocksUnsupported(guardErr) || LocksUnsupported(takeErr))) {
            // Without locks the other hosts would not see this one at all.
            struct flock all = Range(F_UNLCK, 0, 0);
            Fcntl(fd, F_OFD_SETLK, all);
            ::close(fd);
            if (exclusiveCreate) ::unlink(hostPath);  // made by this open
            Platform().lastShareProblem = NoLocksProblem(fs);
            err = kErrNotSupported;
            return -1;
        }
        if (create && !exclusiveCreate && ::ftruncate(fd, 0) != 0) {
            err = WinError(errno);
            ::close(fd);
            return -1;
        }
        if (create) FollowDirectoryMode(fd, hostPath);
        io.directFd = -1;
        if (io.policy.directReads) {
            int derr = 0;
            io.directFd = OpenDirect(fd, hostPath, derr);
            if (io.directFd < 0) {
                // No O_DIRECT here: each read drops this host's pages first.
                io.policy.directReads = false;
                io.policy.dropBeforeRead = true;
                ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
            }
        }
        if (io.policy.dropCacheAtOpen || io.policy.dropBeforeRead) ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        err = 0;
        return fd;
    }
    err = kErrSharingViolation;
    return -1;
}

int SyncWritten(OpenFile& f) {
    if (!f.policy.syncAtRelease || !f.written || f.fd < 0) return 0;
    f.written = false;
    ++Platform().syncs;
    return ::fsync(f.fd) == 0 ? 0 : errno;
}

int FlushWritten(OpenFile& f) {
    if (f.policy.syncAtRelease) return SyncWritten(f);
    if (!f.policy.syncOnFlush || !f.written || f.fd < 0) return 0;
    f.written = false;
    ++Platform().syncs;
    int rc;
    do rc = ::fdatasync(f.fd);
    while (rc != 0 && errno == EINTR);
    return rc == 0 ? 0 : errno;
}

int CloseDescriptors(OpenFile& f) {
    int err = FlushWritten(f);
    if (f.policy.releaseLocksAtClose && f.fd >= 0) {
        // A network client may let the locks of a closed descriptor go
        // later; the next host must find them free at once.
        struct flock all = Range(F_UNLCK, 0, 0);
        Fcntl(f.fd, F_OFD_SETLK, all);
    }
    if (f.directFd >= 0) ::close(f.directFd);
    f.directFd = -1;
    if (f.fd >= 0 && ::close(f.fd) != 0 && err == 0) err = errno;
    f.fd = -1;
    return err;
}

}  // namespace vc::platform::detail
