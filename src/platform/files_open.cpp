// Opening, closing, creating, deleting and renaming files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

#include "core/environment.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/files_internal.h"
#include "platform/host_path.h"

namespace vc::platform {

namespace detail {

// Opens, closes, creates, deletes and renames files, and keeps the table that turns integer
// handles into open descriptors. An open resolves the path to a host path, gets a descriptor from
// OpenShared and has AddHandle record it in the state Platform() holds; later calls reach it
// through FindFile until OsClose takes it out. Deleting a file, or renaming one, runs inside
// WhileNobodyHolds, so it fails while the file is held open. Failed system calls come back as
// Windows error codes through WinError, which must be given errno before another call can change
// it.
std::uint16_t WinError(int err) {
    switch (err) {
        case 0:
            return 0;
        case ENOENT:
            return kErrFileNotFound;
        case ENOTDIR:
            return kErrPathNotFound;
        case EMFILE:
        case ENFILE:
            return kErrTooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EISDIR:
            return kErrAccessDenied;
        case EBADF:
            return kErrInvalidHandle;
        case EXDEV:
            return kErrNotSameDevice;
        case EROFS:
            return kErrWriteProtect;
        case EBUSY:
        case ETXTBSY:
            return kErrSharingViolation;
        case EAGAIN:
            return kErrLockViolation;
        case EEXIST:
            return kErrFileExists;
        case EINVAL:
            return kErrInvalidParameter;
        case ENOSPC:
        case EFBIG:
        case EDQUOT:
            return kErrDiskFull;
        case ENOTEMPTY:
            return kErrDirNotEmpty;
        case ENAMETOOLONG:
            return kErrFilenameTooLong;
        case ENOLCK:
        case EOPNOTSUPP:
            return kErrInvalidFunction;
        // An open that refuses links fails with ELOOP on a symbolic link, hence the code for a
        // refused link.
        case ELOOP:
            return kErrLinkRefused;
        default:
            return kErrGenFailure;
    }
}

// The pointer leads into the table's own entry, so it must not be used after OsClose has erased
// that handle. Null stands for handle 0 as well as for a number not in the table.
OpenFile* FindFile(std::int32_t h) {
    if (h == 0) return nullptr;
    auto& files = Platform().files;
    auto it = files.find(h);
    return it == files.end() ? nullptr : &it->second;
}

// Takes over fd and io.directFd: from here on they are closed through the table entry. The access
// stored here is what later reads, writes and truncations are checked against.
std::int32_t AddHandle(int fd, std::uint32_t access, std::uint32_t share, const OpenIo& io) {
    auto& s = Platform();
    std::int32_t h = s.nextHandle++;
    if (s.nextHandle <= 0) s.nextHandle = 1;
    OpenFile f;
    f.fd = fd;
    f.access = access;
    f.share = share;
    f.writeThrough = io.policy.writeThrough;
    f.policy = io.policy;
    f.directFd = io.directFd;
    if (f.policy.clientCopyLimit > 0) {
        struct stat st;
        // Must be set before DropClientCopy, which does nothing unless small is true. An empty
        // file, one above the limit or a failed fstat leaves it false.
        f.small = ::fstat(fd, &st) == 0 && st.st_size > 0 && st.st_size <= f.policy.clientCopyLimit;
        // A handle that keeps its cache starts from the server's copy.
        if (f.policy.dropCacheAtOpen) DropClientCopy(f);
    }
    s.files[h] = std::move(f);
    return h;
}

}  // namespace detail

using namespace detail;

PlatformState& Platform() {
    static PlatformState state;
    return state;
}

// The descriptors are closed first because assigning a fresh state discards the only record of
// them.
void ResetPlatform() {
    auto& s = Platform();
    for (auto& [h, f] : s.files) CloseDescriptors(f);
    s = PlatformState{};
}

int OpenHandleCount() { return static_cast<int>(Platform().files.size()); }

// Uses the two lowest bits: mode 0x42 gives 2, reading and writing. The value 3 gives 0, which
// OsOpen turns into kErrInvalidParameter.
std::uint32_t DesiredAccessOf(std::uint16_t mode) {
    switch (mode & 3) {
        case 0:
            return kGenericRead;
        case 1:
            return kGenericWrite;
        case 2:
            return kGenericRead | kGenericWrite;
        default:
            return 0;
    }
}

// Uses bits 4 to 7: mode 0x42 gives 4, sharing both reading and writing. Since 0 is a valid answer
// (share nothing), an unknown value is marked by 0xFFFFFFFF instead.
std::uint32_t ShareModeOf(std::uint16_t mode) {
    switch ((mode >> 4) & 0x0F) {
        case 0:
            return kFileShareRead | kFileShareWrite;
        case 1:
            return 0;
        case 2:
            return kFileShareRead;
        case 3:
            return kFileShareWrite;
        case 4:
            return kFileShareRead | kFileShareWrite;
        default:
            return 0xFFFFFFFFu;
    }
}

namespace {
bool IsDirectory(const std::string& hostPath) {
    struct stat st;
    return ::stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A shared open in multi-user mode is written through.
bool WriteThroughFor(std::uint16_t mode) {
    const std::uint16_t shared = SharedOpenMode();
    // The test for 0 keeps a mode without sharing bits from matching when there is no shared mode.
    return shared != 0 && (mode & 0xF0) == shared;
}

// Tests, under the guard, that no handle holds the file, then runs act.
std::uint16_t WhileNobodyHolds(const std::string& hostPath, int (*act)(const char*, const char*), const char* other) {
    int fd = ::open(hostPath.c_str(), O_RDWR | O_CLOEXEC);
    // A file that may not be written can still be tested through a read-only descriptor.
    if (fd < 0) fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return WinError(errno);
    const bool guarded = TakeShareGuard(fd);
    std::uint16_t err = 0;
    if (HeldByOther(fd, kIsOpenByte))
        err = kErrSharingViolation;
    else if (act(hostPath.c_str(), other) != 0)
        err = WinError(errno);
    // The descriptor still refers to the same file after act has unlinked or renamed it, so the
    // guard can be dropped through it. The error was saved before, as these calls may change
    // errno.
    if (guarded) DropShareGuard(fd);
    ::close(fd);
    return err;
}

// The unused second parameter gives it the signature WhileNobodyHolds expects of act.
int Unlink(const char* path, const char*) { return ::unlink(path); }
int RenameNoReplace(const char* from, const char* to) {
    const int rc = ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
    if (rc == 0 || errno != EINVAL) return rc;
    // A file system without the no-replace flag.
    struct stat st;
    if (::stat(to, &st) == 0) {
        // Sets the errno renameat2 would have given, so callers handle both ways alike.
        errno = EEXIST;
        return -1;
    }
    return ::rename(from, to);
}
}  // namespace

std::uint16_t OsOpen(FileHandle& h, std::string_view path, std::uint16_t mode, bool create) {
    h = 0;
    const HostPath hp = ResolveHostPath(path);
    // Other resolving errors wait for the branches below: a create returns them as they are, while
    // a plain open of a name that does not exist reports kErrFileNotFound.
    if (hp.error == kErrFilenameTooLong) return hp.error;
    OpenIo io;
    io.writeThroughAsked = WriteThroughFor(mode);
    io.flushAsked = (mode & kOpenFlushes) != 0;
    io.sharedMultiUser = io.writeThroughAsked && !create;
    // A create keeps these values whatever the access and sharing bits of mode say: read and
    // write, shared with nobody.
    std::uint32_t access = kGenericRead | kGenericWrite;
    std::uint32_t share = 0;
    if (!create) {
        if (!hp.exists || IsDirectory(hp.path)) return kErrFileNotFound;
        access = DesiredAccessOf(mode);
        share = ShareModeOf(mode);
        if (access == 0 || share == 0xFFFFFFFFu) return kErrInvalidParameter;
    } else if (hp.error) {
        return hp.error;
    }
    std::uint16_t err = 0;
    const int fd = OpenShared(hp.path.c_str(), access, share, create, false, io, err, (mode & kOpenNoFollow) != 0);
    if (fd < 0) return err;
    h = AddHandle(fd, access, share, io);
    return 0;
}

std::uint16_t OsClose(FileHandle& h) {
    const FileHandle was = h;
    // Cleared before anything can fail, so a second close of the same variable returns 0; CopyInto
    // in files_tree.cpp relies on this.
    h = 0;
    if (was == 0) return 0;
    auto& files = Platform().files;
    auto it = files.find(was);
    if (it == files.end()) return kErrInvalidHandle;
    OpenFile f = std::move(it->second);
    // The entry goes before the descriptors are closed, so the handle is gone even when closing
    // reports an error.
    files.erase(it);
    return WinError(CloseDescriptors(f));
}

bool OsExists(std::string_view path) {
    const HostPath hp = ResolveHostPath(path);
    return hp.error == 0 && hp.exists && !IsDirectory(hp.path);
}

std::uint16_t OsDelete(std::string_view path) {
    const HostPath hp = ResolveHostPath(path);
    if (hp.error) return hp.error;
    if (!hp.exists) return kErrFileNotFound;
    if (IsDirectory(hp.path)) return kErrAccessDenied;
    return WhileNobodyHolds(hp.path, Unlink, nullptr);
}

std::uint16_t OsRename(std::string_view oldPath, std::string_view newPath) {
    const HostPath from = ResolveHostPath(oldPath);
    if (from.error) return from.error;
    if (!from.exists) return kErrFileNotFound;
    const HostPath to = ResolveHostPath(newPath);
    if (to.error) return to.error;
    std::string target = to.path;
    if (to.exists) {
        struct stat a, b;
        // An existing target is accepted only if device and inode show it to be the source itself.
        const bool same = ::stat(from.path.c_str(), &a) == 0 && ::stat(to.path.c_str(), &b) == 0 &&
                          a.st_dev == b.st_dev && a.st_ino == b.st_ino;
        if (!same) return kErrAlreadyExists;
        // Only the case of the name changes: keep the new name as given.
        const auto slash = to.path.find_last_of('/');
        const std::string dir = slash == std::string::npos ? "" : to.path.substr(0, slash + 1);
        const auto sep = newPath.find_last_of("\\/:");
        // Renaming data.txt to DATA.TXT may resolve to the existing data.txt; the directory then
        // comes from the resolved path and the last part from newPath as typed.
        target = dir + std::string(sep == std::string_view::npos ? newPath : newPath.substr(sep + 1));
        if (target == from.path) return 0;
    }
    // Directories are renamed directly, without the test for open handles.
    if (IsDirectory(from.path)) {
        if (RenameNoReplace(from.path.c_str(), target.c_str()) != 0)
            return errno == EEXIST ? kErrAlreadyExists : WinError(errno);
        return 0;
    }
    const std::uint16_t err = WhileNobodyHolds(from.path, RenameNoReplace, target.c_str());
    return err == kErrFileExists ? kErrAlreadyExists : err;
}

// On entry path supplies the directory; on success it becomes that directory plus the new name. On
// failure it is left unchanged and h is 0.
std::uint16_t OsCreateTemp(FileHandle& h, std::string& path) {
    h = 0;
    std::string dir = SplitPath(path).dir;
    if (dir.empty()) dir = ".\\";
    if (dir.back() != '\\' && dir.back() != '/') dir += '\\';
    // Leaves room for the eight characters of the generated name.
    if (dir.size() + 8 > kMaxPath) return kErrFilenameTooLong;
    const HostPath hd = ResolveHostPath(dir);
    if (hd.error) return hd.error;
    if (!hd.exists) return kErrPathNotFound;
    std::string hostDir = hd.path;
    if (hostDir.back() != '/') hostDir += '/';
    std::uint32_t counter = TickCount();
    for (std::uint32_t tries = 0; tries < 0x10000; ++tries, ++counter) {
        char name[9];
        // Eight hexadecimal digits, padded with zeros: 0x1A2B gives 00001A2B, which with the
        // closing null fills name exactly.
        std::snprintf(name, sizeof name, "%8.8X", counter);
        std::uint16_t err = 0;
        OpenIo io;
        io.writeThroughAsked = true;
        const int fd = OpenShared((hostDir + name).c_str(), kGenericRead | kGenericWrite, 0, true, true, io, err);
        if (fd >= 0) {
            h = AddHandle(fd, kGenericRead | kGenericWrite, 0, io);
            path = dir + name;
            return 0;
        }
        // Only a name already taken leads to the next counter value; another error would just
        // repeat, so it ends the search.
        if (err != kErrFileExists) return err;
    }
    return kErrFileExists;
}

}  // namespace vc::platform
