// Which file system a file lies on, and what that means for the way its
// handles move data: the one place where local disks and network file
// systems part ways.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vc::platform {

struct FileSystemInfo {
    bool known = false;       // statfs answered
    bool network = false;     // other hosts may have the same files open
    std::uint32_t magic = 0;  // statfs f_type
    std::string type;         // as the mount table names it ("nfs4", "fuse.glusterfs", "ext4")
    std::string name;         // for people: "GlusterFS", "NFS v3", "SMB/CIFS", ...
    std::string mountPoint;   // host path of the mount, "" when not found
    std::string options;      // mount and super-block options, comma-separated
    // The largest file the client keeps whole and answers reads from, even
    // reads with O_DIRECT, until its own write or fallocate drops it
    // (GlusterFS's quick-read, on by default, files up to 64 KB); 0: none.
    std::int64_t wholeFileLimit = 0;
    // Why several hosts cannot share files here safely (code page 737, the
    // lines of a message box), "" when nothing is known against it.
    std::string problem;
};

// The file system of a host path (of its directory when the file does not
// exist yet). Answers are kept per device; ResetPlatform forgets them. The
// setting VATCONV_SHARED_IO=network takes every file system as a network
// one (to try the network path on a local disk, or for a network file
// system this layer does not know); no setting makes a network file system
// local.
FileSystemInfo FileSystemOf(const std::string& hostPath);

// What a network file system's mount options say against sharing files
// between hosts (the warning of FileSystemInfo::problem), "" when nothing.
std::string ShareProblemOf(const FileSystemInfo& fs);

// How a handle's data moves. Chosen once, at open, by ChooseIoPolicy.
struct IoPolicy {
    bool writeThrough = false;    // O_DSYNC: a write is on the file's storage when it returns
    bool directReads = false;     // reads through a second O_DIRECT descriptor, in aligned blocks
    bool dropBeforeRead = false;  // where O_DIRECT is refused: the pages of each read dropped first
    bool syncAtRelease = false;   // what was written is synced before a lock is let go and at close
    bool syncOnFlush = false;     // what was written is synced by OsFlush (the caller's end of a change) and at close
    std::int64_t clientCopyLimit = 0;  // FileSystemInfo::wholeFileLimit: files up to it get their copy dropped
    bool dropCacheAtOpen = false;      // pages another host may have changed are dropped at open
    bool releaseLocksAtClose = false;  // every lock let go, and answered, before the close
    bool freshSize = false;            // the size asked of the file system, not of this host's cache
};

// Local disks: write-through exactly when asked (the shared opens of
// multi-user mode and the unique files), everything else cached, as
// measured and kept fast; except that a caller that makes its writes
// durable itself at the end of each change (flushAsked: the record files,
// which call OsFlush as the update lock of a change is let go) is not
// written through but synced then, once a change: the page cache of the
// host is the one every workstation of the host reads, so what one writes
// is seen by the others at once, and what the disk must have before
// another workstation builds on it is there when the lock is let go.
// Network file systems:
// - in multi-user mode every write goes through to the server: the other
//   workstations, and the one that takes back the work of a host that was
//   lost, rely on what it wrote and on the order it wrote it in;
// - in single-user mode writes are cached and synced before a lock is let
//   go and before the close returns (the one workstation loses what it had
//   not closed, as it would on a local disk);
// - shared opens of multi-user mode read around this host's caches (a
//   second descriptor with O_DIRECT); every other open drops what this host
//   had cached of the file, and then keeps its cache;
// - every lock is let go, and answered, before the close returns;
// - a client that answers reads of small files from a whole copy of its own
//   (GlusterFS's quick-read) is made to drop it before each read of a
//   shared open, and at every other open (see files_io.cpp).
IoPolicy ChooseIoPolicy(const FileSystemInfo& fs, bool multiUser, bool sharedMultiUser, bool writeThroughAsked,
                        bool flushAsked, bool writable, bool readable);

// For a descriptor opened outside this layer: on a network file system,
// drops what this host holds of the file (its pages, its client's whole
// copy, the size it last heard), so that the reads that follow see what
// the other hosts wrote. Nothing on a local disk.
void ForgetHostCopy(int fd, const std::string& hostPath);

// The text of the last open refused because its file system cannot carry
// the lock protocol between hosts (error 50), "" when none was. Code page 737.
const std::string& LastShareProblem();

// The local disks' path (buffered, cached reads) for every handle opened
// from now on, whatever the file system: the control run of the shared
// directory test, which shows what the network path is for. Never set by
// the program itself.
void UseLocalPathEverywhere(bool on);

}  // namespace vc::platform
