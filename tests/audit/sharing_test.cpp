// Sharing of open files between workstations: this process opens a file
// the way the record files and guarded files do, and a second process
// opens it with a given mode word (share word + access).
#include <sys/wait.h>
#include <unistd.h>

#include "platform/files.h"
#include "records/file_create.h"
#include "records/records_support.h"

namespace vc::records::testing {
namespace {

std::uint16_t OpenFromOtherProcess(const std::string& file, std::uint16_t mode) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        platform::FileHandle h = 0;
        ::_exit(platform::OsOpen(h, file, mode, false));
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return static_cast<std::uint16_t>(WIFEXITED(status) ? WEXITSTATUS(status) : 255);
}

enum class Opener { UfShared, UfExclusive, Guarded };

struct ShareCase {
    const char* name;
    bool multiUser;
    Opener opener;
    std::uint16_t otherMode;  // what the second process asks
    std::uint16_t expected;   // 0 or 32 (sharing violation)
};

// Multi-user: shared = 0x40 (deny none), exclusive = 0x10; single-user:
// both 0, the compatibility class, which shares reading and writing.
const ShareCase kShareCases[] = {
    {"shared file, shared read-write", true, Opener::UfShared, 0x42, 0},
    {"shared file, shared read-only", true, Opener::UfShared, 0x40, 0},
    {"shared file, exclusive", true, Opener::UfShared, 0x12, 32},
    {"exclusive file, shared read-write", true, Opener::UfExclusive, 0x42, 32},
    {"exclusive file, shared read-only", true, Opener::UfExclusive, 0x40, 32},
    {"guarded file, shared read-write", true, Opener::Guarded, 0x42, 32},
    {"single-user exclusive file, compatibility", false, Opener::UfExclusive, 0x02, 0},
    {"single-user shared file, compatibility", false, Opener::UfShared, 0x02, 0},
    {"single-user guarded file, compatibility", false, Opener::Guarded, 0x02, 0},
};

class SharingTest : public RecordsTest {};

TEST_F(SharingTest, ShareWordsOfEachKindOfOpen) {
    int n = 0;
    for (const ShareCase& c : kShareCases) {
        SCOPED_TRACE(c.name);
        UseWorkstation(c.multiUser ? 3 : -1);
        const std::string base = Path('S' + std::to_string(n++));
        CreateDataFile(base, 64, 5);
        UfHandle h = 0;
        UfDescriptor d;
        UfReset(h, d);
        platform::FileHandle g = 0;
        if (c.opener == Opener::Guarded) {
            ASSERT_EQ(platform::OsOpenGuarded(g, base + ".DAT"), 0);
        } else {
            UfOpen(h, d, c.opener == Opener::UfShared ? OpenMode::kShared : OpenMode::kExclusive, base, 0);
            ASSERT_EQ(UfStatus(), 0);
        }
        EXPECT_EQ(OpenFromOtherProcess(base + ".DAT", c.otherMode), c.expected);
        if (c.opener == Opener::Guarded)
            platform::OsCloseGuarded(g);
        else
            UfClose(h, d);
        EXPECT_EQ(OpenFromOtherProcess(base + ".DAT", c.otherMode), 0);
    }
}

// The in-use lock of a guarded file opened shared: byte 2 147 483 646,
// length 1, and only in multi-user mode.
TEST_F(SharingTest, GuardedByteAtItsOffset) {
    for (bool multi : {true, false}) {
        SCOPED_TRACE(multi);
        UseWorkstation(multi ? 4 : -1);
        const std::string file = Path(multi ? "GM" : "GS") + ".DAT";
        CreateDataFile(file.substr(0, file.size() - 4), 64, 5);
        platform::FileHandle g = 0;
        ASSERT_EQ(platform::OsOpen(g, file, static_cast<std::uint16_t>(SharedOpenMode() + 2), false), 0);
        ASSERT_EQ(platform::OsRelockGuarded(g), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            platform::FileHandle h = 0;
            if (platform::OsOpen(h, file, 0x42, false) != 0) ::_exit(50);
            int mask = 0;
            const std::int32_t probes[] = {2147483645, 2147483646, 2147483647};
            for (int i = 0; i < 3; ++i) {
                const std::uint16_t e = platform::OsLockRegion(h, false, probes[i], 1);
                if (e == 33)
                    mask |= 1 << i;
                else if (e != 0)
                    ::_exit(60);
            }
            ::_exit(mask);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_EQ(WEXITSTATUS(status), multi ? 2 : 0);
        platform::OsUnlockGuarded(g);
        platform::OsClose(g);
    }
}

}  // namespace
}  // namespace vc::records::testing
