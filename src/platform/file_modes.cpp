/*
 * Gives new files and directories the group and mode their parent directory calls for, and reads
 * administrative files only after checking their owner and mode. A group directory, as
 * IsGroupDirectory defines it, is the switch: inside one, new entries get its group and the group
 * modes, and elsewhere the umask or a private mode decides. Adjusting modes is best effort and
 * does not turn a successful creation into an error.
 */
#include "platform/file_modes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include "platform/files_internal.h"
#include "platform/host_path.h"

namespace vc::platform {

namespace {

constexpr unsigned kPrivateFileMode = 0600;
constexpr off_t kLargestAdminFile = 64 * 1024;

std::string ParentOf(std::string hostPath) {
    while (hostPath.size() > 1 && hostPath.back() == '/') hostPath.pop_back();
    // "a/b" gives "a", "/x" gives "/" and a bare "x" gives ".".
    const auto slash = hostPath.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return hostPath.substr(0, slash);
}

// The umask the process started with, taken before the first change.
mode_t StartingUmask() {
    static const mode_t start = [] {
        // umask can only be read by setting it, so 0 goes in for a moment and the old value
        // straight back. The static keeps that first answer even after FollowInstallationModes has
        // changed the mask.
        const mode_t m = ::umask(0);
        ::umask(m);
        return m;
    }();
    return start;
}

void GiveGroupAndMode(int fd, unsigned gid, unsigned mode) {
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid()) return;  // only the owner may change them
    // The group is changed before the mode because chown may clear the set-group-ID bit; an owner
    // of -1 leaves the owner alone.
    if (st.st_gid != gid && ::fchown(fd, static_cast<uid_t>(-1), gid) != 0) {
        // Not a member of the group: the file keeps the user's group.
    }
    if ((st.st_mode & 07777) != mode && ::fchmod(fd, mode) != 0) {
        // A file system without modes.
    }
}

}  // namespace

bool IsGroupDirectory(const std::string& hostDir, unsigned* gid) {
    struct stat st;
    if (::stat(hostDir.empty() ? "." : hostDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    // The directory must have the set-group-ID bit and grant nothing to others: 2770 qualifies,
    // 2775 and 0770 do not. gid is written only on success.
    if (!(st.st_mode & S_ISGID) || (st.st_mode & S_IRWXO) != 0) return false;
    if (gid != nullptr) *gid = st.st_gid;
    return true;
}

void FollowInstallationModes() {
    // Taken before the mask is changed, so that a later call outside a group directory can restore
    // it.
    const mode_t start = StartingUmask();
    ::umask(IsGroupDirectory(".") ? 007 : start);
}

void FollowDirectoryMode(int fd, const std::string& hostPath) {
    unsigned gid = 0;
    if (IsGroupDirectory(ParentOf(hostPath), &gid)) GiveGroupAndMode(fd, gid, kGroupFileMode);
}

std::uint16_t OsCreateDirectory(std::string_view path) {
    while (path.size() > 1 && (path.back() == '\\' || path.back() == '/')) path.remove_suffix(1);
    const HostPath hp = ResolveHostPath(path);
    if (hp.error) return hp.error;
    if (hp.exists) return kErrAlreadyExists;
    // The name may have appeared since it was resolved, so EEXIST gets the same answer as the
    // check above.
    if (::mkdir(hp.path.c_str(), 0777) != 0) return errno == EEXIST ? kErrAlreadyExists : detail::WinError(errno);
    unsigned gid = 0;
    if (IsGroupDirectory(ParentOf(hp.path), &gid)) {
        // The change goes through a descriptor opened without following links, so it applies to a
        // directory and not to a link's target. If the open fails, the directory still counts as
        // created.
        const int fd = ::open(hp.path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            GiveGroupAndMode(fd, gid, kGroupDirectoryMode);
            ::close(fd);
        }
    }
    return 0;
}

std::uint16_t OsCreatePrivate(FileHandle& h, std::string_view path, std::uint16_t mode) {
    const HostPath before = ResolveHostPath(path);
    // Must be found out before OsOpen, which may create the file.
    const bool existed = before.error == 0 && before.exists;
    const std::uint16_t err = OsOpen(h, path, mode, true);
    if (err != 0) return err;
    const OpenFile* f = detail::FindFile(h);
    struct stat st;
    if (f == nullptr || ::fstat(f->fd, &st) != 0 || st.st_uid != ::geteuid()) return 0;
    // An existing file keeps at most read and write for owner and group: 0664 becomes 0660 and
    // 0755 becomes 0640.
    unsigned want = st.st_mode & 0660;
    if (!existed) want = IsGroupDirectory(ParentOf(before.path)) ? kGroupFileMode : kPrivateFileMode;
    if ((st.st_mode & 07777) != want && ::fchmod(f->fd, want) != 0) {
        // A file system without modes keeps what it has.
    }
    return 0;
}

AdminFile ReadAdminFile(std::string_view path, std::string& text, unsigned* owner) {
    text.clear();
    const HostPath hp = ResolveHostPath(path);
    if (hp.error != 0) return AdminFile::kMissing;
    struct stat seen;
    if (::lstat(hp.path.c_str(), &seen) != 0) return errno == ENOENT ? AdminFile::kMissing : AdminFile::kUnreadable;
    // Set as soon as lstat succeeds, so the caller learns the owner of a refused file too.
    if (owner != nullptr) *owner = seen.st_uid;
    if (S_ISLNK(seen.st_mode)) return AdminFile::kLink;
    if (!S_ISREG(seen.st_mode)) return AdminFile::kNotPlainFile;
    struct stat here;
    if (::stat(".", &here) != 0) return AdminFile::kUnreadable;
    // Accepted owners are root and whoever owns the current directory.
    if (seen.st_uid != 0 && seen.st_uid != here.st_uid) return AdminFile::kOtherOwner;
    if (seen.st_mode & (S_IWGRP | S_IWOTH)) return AdminFile::kWritableByOthers;
    if (seen.st_size > kLargestAdminFile) return AdminFile::kTooLarge;

    // O_NONBLOCK keeps the open from hanging if the name has meanwhile become a pipe.
    const int fd = ::open(hp.path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ELOOP ? AdminFile::kLink : AdminFile::kUnreadable;
    // What was judged must be what is read: a name swapped in between is refused.
    struct stat st;
    AdminFile verdict = AdminFile::kAccepted;
    if (::fstat(fd, &st) != 0 || st.st_dev != seen.st_dev || st.st_ino != seen.st_ino || st.st_uid != seen.st_uid ||
        (st.st_mode & 07777) != (seen.st_mode & 07777))
        verdict = AdminFile::kUnreadable;
    char buf[4096];
    while (verdict == AdminFile::kAccepted) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) verdict = AdminFile::kUnreadable;
        if (n <= 0) break;
        text.append(buf, static_cast<std::size_t>(n));
        // Checked again while reading, since the file may have grown after its size was taken;
        // exactly 64 KiB still passes.
        if (text.size() > static_cast<std::size_t>(kLargestAdminFile)) verdict = AdminFile::kTooLarge;
    }
    ::close(fd);
    // Text read before a failure is dropped, so text is filled only together with kAccepted.
    if (verdict != AdminFile::kAccepted) text.clear();
    return verdict;
}

}  // namespace vc::platform
