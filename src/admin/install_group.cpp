/*
 * Turns a group name or number into an id this user may give files to, and hands a path or a whole
 * tree to that group. GiveToGroup checks no membership itself, so its gid should come from
 * GroupIdOf. It picks a mode for each entry, and Give sets group and mode through one open
 * descriptor. Symbolic links are passed over, so nothing they point to is changed.
 */
#include "admin/install_group.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <vector>

#include "admin/session.h"
#include "platform/file_modes.h"
#include "platform/host_locale.h"
#include "shell/service_keys.h"

namespace vc::admin {

using platform::Words;

namespace fs = std::filesystem;

namespace {

// The group may read this file but not write it, unlike the other files given.
constexpr unsigned kServiceKeyGroupMode = 0640;

bool IsMember(gid_t gid) {
    // getgroups need not list the effective group, so it is tested by itself.
    if (::getegid() == gid) return true;
    const int n = ::getgroups(0, nullptr);
    if (n <= 0) return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(n));
    const int got = ::getgroups(n, groups.data());
    for (int i = 0; i < got; ++i)
        if (groups[static_cast<std::size_t>(i)] == gid) return true;
    return false;
}

void Give(const std::string& path, unsigned gid, unsigned mode) {
    // O_NOFOLLOW refuses a link that took the path's place after the caller looked at it;
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throw AdminError(Words("δεν ανοίγει το ", "cannot open ") + path + ": " + ErrnoCause(errno));
    // Group before mode: the other way round the old group would briefly hold the new rights, and
    // chmod by a user outside the file's group drops the set-group-ID bit. The uid -1 leaves the
    // owner as it is.
    const bool ok = ::fchown(fd, static_cast<uid_t>(-1), static_cast<gid_t>(gid)) == 0 && ::fchmod(fd, mode) == 0;
    const int err = errno;
    ::close(fd);
    if (!ok)
        throw AdminError(Words("δεν δίνεται στην ομάδα το ", "cannot give to the group: ") + path + ": " +
                         ErrnoCause(err));
}

}  // namespace

unsigned GroupIdOf(const std::string& group) {
    std::vector<char> buf(16384);
    struct group g {
    }, *found = nullptr;
    unsigned gid = 0;
    const auto [end, ec] = std::from_chars(group.data(), group.data() + group.size(), gid);
    // The number must take up the whole text: "27" is looked up as an id, "27a" as a name.
    const bool numeric = !group.empty() && ec == std::errc{} && end == group.data() + group.size();
    if (numeric) {
        ::getgrgid_r(static_cast<gid_t>(gid), &g, buf.data(), buf.size(), &found);
    } else {
        ::getgrnam_r(group.c_str(), &g, buf.data(), buf.size(), &found);
        if (found != nullptr) gid = found->gr_gid;
    }
    if (found == nullptr)
        throw AdminError(Words("--group: δεν υπάρχει ομάδα \"", "--group: there is no group \"") + group + "\"");
    // The system lets an owner who is not root give files only to a group of their own, so this
    // fails before any file is touched.
    if (::geteuid() != 0 && !IsMember(static_cast<gid_t>(gid)))
        throw AdminError(
            Words("--group: ο χρήστης δεν ανήκει στην ομάδα \"", "--group: the user is not in the group \"") + group +
            Words("\" (μόνο ο root δίνει αρχεία σε ξένη ομάδα)", "\" (only root gives files to another group)"));
    return gid;
}

void GiveToGroup(const std::string& hostPath, unsigned gid, bool below) {
    auto modeOf = [](const fs::path& p, const fs::file_status& st) {
        if (fs::is_directory(st)) return platform::kGroupDirectoryMode;
        return p.filename() == std::string(shell::kServiceKeyFileName) ? kServiceKeyGroupMode
                                                                       : platform::kGroupFileMode;
    };
    std::error_code ec;
    const fs::file_status top = fs::symlink_status(hostPath, ec);
    if (ec || fs::is_symlink(top)) return;
    Give(hostPath, gid, modeOf(hostPath, top));
    if (!below || !fs::is_directory(top)) return;
    for (auto it = fs::recursive_directory_iterator(hostPath, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const fs::file_status st = it->symlink_status(ec);
        if (ec) break;
        if (!fs::is_symlink(st)) Give(it->path().string(), gid, modeOf(it->path(), st));
    }
    // Errors of the walk and of an entry's status both end the loop and arrive here; entries
    // already given keep their new group and mode.
    if (ec)
        throw AdminError(Words("δεν διαβάζεται ο κατάλογος ", "cannot read the directory ") + hostPath + ": " +
                         ErrnoCause(ec.value()));
}

}  // namespace vc::admin
