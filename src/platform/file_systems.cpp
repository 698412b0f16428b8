// File system detection and the I/O policy of a handle.
#include "platform/file_systems.h"

#include <fcntl.h>
#include <linux/falloc.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "core/cp737.h"
#include "platform/platform_state.h"

namespace vc::platform {

namespace {

// The magic is an unsigned 32-bit value because FileSystemOf cuts f_type down to that width before
// comparing. A match marks the file system as a network one, and the name is what PersonName falls
// back on when the mount table says nothing better.
struct KnownSystem {
    std::uint32_t magic;
    const char* name;
};

// File systems on which other hosts may have the same files open. Anything
// else is taken as a local disk.
constexpr KnownSystem kNetworkSystems[] = {
    {0x65735546u, "FUSE"},  // GlusterFS, virtiofs, sshfs, ... (the mount table names the kind)
    {0x00006969u, "NFS"},  {0xFF534D42u, "SMB/CIFS"}, {0xFE534D42u, "SMB/CIFS"},  // SMB2 and later
    {0x0000517Bu, "SMB"},  {0x00C36400u, "CephFS"},   {0x01021997u, "9p"},       {0x5346414Fu, "AFS"},
    {0x6B414653u, "AFS"},  {0x47504653u, "GPFS"},     {0x0BD00BD0u, "Lustre"},   {0x7461636Fu, "OCFS2"},
    {0x01161970u, "GFS2"}, {0x73757245u, "Coda"},
};

// Whole items are compared, so "nolock" is not found inside a longer option. With "rw,nolock" the
// items start at 0 and 3, then pos becomes 10, past the size of 9, and the loop ends.
bool HasOption(const std::string& options, std::string_view opt) {
    std::size_t pos = 0;
    while (pos <= options.size()) {
        // For the last item find gives npos; the minimum turns that into the end of the string.
        const std::size_t end = std::min(options.find(',', pos), options.size());
        if (std::string_view(options).substr(pos, end - pos) == opt) return true;
        pos = end + 1;
    }
    return false;
}

// The first match wins, and FindMount puts the mount's own options before the super block's. From
// "rw,vers=4.2" the key "vers" gives "4.2"; a missing key and an empty value both give "".
std::string OptionValue(const std::string& options, std::string_view key) {
    std::size_t pos = 0;
    while (pos < options.size()) {
        const std::size_t end = std::min(options.find(',', pos), options.size());
        const std::string_view item = std::string_view(options).substr(pos, end - pos);
        // The length test comes first so that the index of the '=' stays inside the item.
        if (item.size() > key.size() && item.substr(0, key.size()) == key && item[key.size()] == '=')
            return std::string(item.substr(key.size() + 1));
        pos = end + 1;
    }
    return "";
}

// The mount table line of the device: mount point, type, options (the
// mount's and the super block's).
void FindMount(dev_t dev, FileSystemInfo& fs) {
    std::ifstream in("/proc/self/mountinfo");
    std::string line;
    char want[32];
    // mountinfo writes device numbers in decimal as major:minor, so the two can be compared as
    // text.
    std::snprintf(want, sizeof want, "%u:%u", major(dev), minor(dev));
    while (std::getline(in, line)) {
        // id parent major:minor root mount-point options [optional...] - type source super-options
        char devField[32], root[4096], point[4096], opts[4096];
        if (std::sscanf(line.c_str(), "%*s %*s %31s %4095s %4095s %4095s", devField, root, point, opts) != 4) continue;
        if (std::strcmp(devField, want) != 0) continue;
        // The number of optional fields before the separator varies, so the second half of the
        // line is found by the dash and not by counting fields.
        const std::size_t dash = line.find(" - ");
        if (dash == std::string::npos) continue;
        char type[256], source[4096], super[4096] = "";
        if (std::sscanf(line.c_str() + dash + 3, "%255s %4095s %4095s", type, source, super) < 2) continue;
        // The first line of the device is taken, even when it is mounted in several places.
        // Without a match the three fields stay empty.
        fs.mountPoint = point;
        fs.type = type;
        fs.options = std::string(opts) + "," + super;
        return;
    }
}

// Built by appending: GCC 12 at -O3 misreads "text" + string here.
std::string PersonName(const FileSystemInfo& fs, const char* generic) {
    if (fs.type == "fuse.glusterfs") return "GlusterFS";
    if (fs.type == "nfs" || fs.type == "nfs4") {
        const std::string v = OptionValue(fs.options, "vers");
        if (!v.empty()) return std::string("NFS v").append(v);
        return std::string(fs.type == "nfs4" ? "NFS v4" : "NFS");
    }
    if (fs.type == "cifs" || fs.type == "smb3") return "SMB/CIFS";
    const bool fuse = fs.type.rfind("fuse.", 0) == 0;
    // "fuse.sshfs" becomes "FUSE (sshfs)", and a type without the prefix, such as "virtiofs",
    // becomes "FUSE (virtiofs)" when the magic was FUSE's. generic goes to strcmp, so it must not
    // be null.
    if (fuse || (!fs.type.empty() && std::strcmp(generic, "FUSE") == 0))
        return std::string("FUSE (").append(fuse ? fs.type.substr(5) : fs.type).append(")");
    return generic;
}

// The pieces are joined byte by byte, so reason and remedy must already be in code page 737. Each
// "|" starts a new line of the message box.
std::string Warning(const FileSystemInfo& fs, std::string_view reason, std::string_view remedy) {
    return "ΠΡΟΣΟΧΗ : Τα αρχεία του "_cp.str() + fs.name + " στο " + (fs.mountPoint.empty() ? "?" : fs.mountPoint) +
           " δεν μοιράζονται με ασφάλεια.|"_cp.str() + "───────   "_cp.str() + std::string(reason) + "|" +
           std::string(remedy);
}

}  // namespace

// type and options decide; name and mountPoint only fill in the text, so they must be set before
// the call. Only the first problem found is reported: nobrl hides cache=loose.
std::string ShareProblemOf(const FileSystemInfo& fs) {
    if (fs.type == "nfs" || fs.type == "nfs4") {
        const std::string localLock = OptionValue(fs.options, "local_lock");
        // local_lock=flock is let through, since it keeps only flock() locks on this host and not
        // the fcntl byte ranges the layer uses.
        if (HasOption(fs.options, "nolock") || localLock == "posix" || localLock == "all")
            return Warning(fs, "Τα κλειδώματα μένουν σε αυτόν τον υπολογιστή (nolock / local_lock)."_cp.str(),
                           "Προσαρτήστε το χωρίς nolock, με local_lock=none (NFS v3: με ενεργό rpc-statd)."_cp.str());
    }
    if (fs.type == "cifs" || fs.type == "smb3") {
        if (HasOption(fs.options, "nobrl"))
            return Warning(fs, "Τα κλειδώματα δεν φτάνουν στον διακομιστή (nobrl)."_cp.str(),
                           "Προσαρτήστε το χωρίς nobrl."_cp.str());
        if (OptionValue(fs.options, "cache") == "loose")
            return Warning(fs, "Κρατά αντίγραφα των αρχείων χωρίς έλεγχο (cache=loose)."_cp.str(),
                           "Προσαρτήστε το με cache=strict (την προεπιλογή) ή cache=none."_cp.str());
    }
    return "";
}

namespace {

// A size of a GlusterFS volume file: a number, with KB, MB or GB.
std::int64_t VolfileSize(const std::string& text) {
    char* end = nullptr;
    // strtod leaves end at the unit, whose first letter alone decides: "64KB" gives 64 * 1024 =
    // 65536. Text without a number gives 0.
    const double v = std::strtod(text.c_str(), &end);
    std::string unit(end);
    for (char& c : unit) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const double m = unit.rfind("G", 0) == 0   ? 1024.0 * 1024 * 1024
                     : unit.rfind("M", 0) == 0 ? 1024.0 * 1024
                     : unit.rfind("K", 0) == 0 ? 1024.0
                                               : 1.0;
    return static_cast<std::int64_t>(v * m);
}

// GlusterFS shows the client's active graph under .meta of the mount: the
// largest file quick-read keeps (64 KB unless its volume says otherwise),
// 0 without quick-read. A client whose graph cannot be read is taken to
// have it, as it is on by default.
std::int64_t WholeFileLimit(const FileSystemInfo& fs) {
    if (fs.type != "fuse.glusterfs") return 0;
    constexpr std::int64_t kDefault = 64 * 1024;
    std::ifstream in(fs.mountPoint + "/.meta/graphs/active/volfile");
    if (!in) return kDefault;
    std::string line;
    bool inQuickRead = false, found = false;
    std::int64_t limit = kDefault;
    while (std::getline(in, line)) {
        // found outlasts the volume's block and tells at the end whether quick-read was there at
        // all; inQuickRead keeps a max-file-size option of another volume from being taken.
        if (line.find("type performance/quick-read") != std::string::npos) inQuickRead = found = true;
        if (line.find("end-volume") != std::string::npos) inQuickRead = false;
        const auto at = line.find("option max-file-size ");
        // 21 is the length of the searched text with its trailing space.
        if (inQuickRead && at != std::string::npos) limit = VolfileSize(line.substr(at + 21));
    }
    return found ? limit : 0;
}

bool SharedIoSetToNetwork() {
    const char* v = std::getenv("VATCONV_SHARED_IO");
    return v != nullptr && std::strcmp(v, "network") == 0;
}

}  // namespace

FileSystemInfo FileSystemOf(const std::string& hostPath) {
    struct stat st;
    std::string probe = hostPath;
    if (::stat(probe.c_str(), &st) != 0) {
        const auto slash = probe.find_last_of('/');
        // For a file not made yet its directory is asked: "data/NEW" gives "data", "/NEW" gives
        // "/", "NEW" gives ".".
        probe = slash == std::string::npos ? "." : slash == 0 ? "/" : probe.substr(0, slash);
        // This answer counts as a local disk and is not cached, so a later call looks again.
        if (::stat(probe.c_str(), &st) != 0) return {};
    }
    auto& cache = Platform().fileSystems;
    const auto it = cache.find(st.st_dev);
    if (it != cache.end()) return it->second;
    FileSystemInfo fs;
    struct statfs sfs;
    if (::statfs(probe.c_str(), &sfs) == 0) {
        fs.known = true;
        fs.magic = static_cast<std::uint32_t>(sfs.f_type);
        const char* generic = nullptr;
        for (const KnownSystem& k : kNetworkSystems)
            if (k.magic == fs.magic) generic = k.name;
        // When only the setting makes it a network file system, generic stays null, hence the ""
        // passed to PersonName.
        fs.network = generic != nullptr || SharedIoSetToNetwork();
        if (fs.network) {
            // The order matters: the name is made from the mount's type and options, and the
            // warning uses all of them.
            FindMount(st.st_dev, fs);
            fs.name = PersonName(fs, generic ? generic : "");
            if (fs.name.empty()) fs.name = fs.type.empty() ? "?" : fs.type;
            fs.problem = ShareProblemOf(fs);
            fs.wholeFileLimit = WholeFileLimit(fs);
        }
    }
    // An answer without statfs is kept too, with known false.
    cache.emplace(st.st_dev, fs);
    return fs;
}

IoPolicy ChooseIoPolicy(const FileSystemInfo& fs, bool multiUser, bool sharedMultiUser, bool writeThroughAsked,
                        bool flushAsked, bool writable, bool readable) {
    IoPolicy p;
    if (!fs.network || Platform().localPathEverywhere) {
        // At most one of the two is set: the caller's flushes replace write-through.
        p.writeThrough = writeThroughAsked && !flushAsked;
        p.syncOnFlush = writeThroughAsked && flushAsked && writable;
        return p;
    }
    // flushAsked has no effect from here on. A shared read-write open of multi-user mode gets
    // writeThrough and directReads; a writable single-user open that did not ask for write-through
    // gets syncAtRelease and dropCacheAtOpen.
    p.writeThrough = writeThroughAsked || (writable && multiUser);
    p.syncAtRelease = writable && !p.writeThrough;
    p.directReads = sharedMultiUser && readable;
    p.dropCacheAtOpen = !p.directReads;
    p.releaseLocksAtClose = true;
    p.freshSize = true;
    p.clientCopyLimit = fs.wholeFileLimit;
    return p;
}

void ForgetHostCopy(int fd, const std::string& hostPath) {
    const FileSystemInfo fs = FileSystemOf(hostPath);
    if (!fs.network || Platform().localPathEverywhere) return;
    ::fsync(fd);  // a GlusterFS client takes the server's size on a sync
    struct statx sx;
    // The forced sync asks the server for the size; a size this host remembers could put the file
    // on the wrong side of the limit.
    const bool sized = ::statx(fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_SIZE, &sx) == 0;
    if (fs.wholeFileLimit > 0 && sized && sx.stx_size > 0 &&
        static_cast<std::int64_t>(sx.stx_size) <= fs.wholeFileLimit) {
        // The client drops its copy on an fallocate of its own, which wants
        // a descriptor open for writing.
        char self[64];
        // Opening through /proc/self/fd reaches the same file even if its name has changed since.
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
        // A descriptor that can already write is used itself, and the test before close keeps the
        // caller's from being closed. If the second open fails, the fallocate is skipped.
        const int w = (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY ? ::open(self, O_WRONLY | O_CLOEXEC) : fd;
        if (w >= 0) ::fallocate(w, FALLOC_FL_KEEP_SIZE, 0, 1);
        if (w >= 0 && w != fd) ::close(w);
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
}

// The reference is to the shared state, so a caller that needs the text past later opens must copy
// it.
const std::string& LastShareProblem() { return Platform().lastShareProblem; }

// ChooseIoPolicy and ForgetHostCopy both test this flag, while FileSystemOf goes on reporting the
// network file system as such.
void UseLocalPathEverywhere(bool on) { Platform().localPathEverywhere = on; }

}  // namespace vc::platform
