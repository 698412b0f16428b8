// The network path of the file layer, tried on the local disk with
// VATCONV_SHARED_IO=network: which handles write through and read around
// the host's caches, reads of any offset and length through the aligned
// blocks, writes of exactly the bytes asked, and what the mount tables say
// against sharing.
#include "platform/files.h"

#include <fcntl.h>

#include <cstring>
#include <string>

#include "core/cp737.h"
#include "platform/file_systems.h"
#include "platform/files_fixture.h"

namespace vc::platform {
namespace {

using testing::FilesTest;

// Sends the file layer down its network path on a local disk by setting VATCONV_SHARED_IO, then
// checks both the descriptors and policy it picks and the bytes it moves. Tests choose multi-user
// or single-user mode before opening, because a handle gets its caching rules at open. The tests
// outside the fixture give ShareProblemOf made-up mount options and ask FileSystemOf about a real
// path, calling ResetPlatform after each change of the variable.
class NetworkPath : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        setenv("VATCONV_SHARED_IO", "network", 1);
    }
    void TearDown() override {
        // The variable belongs to the process and would otherwise send later tests down the
        // network path too.
        unsetenv("VATCONV_SHARED_IO");
        FilesTest::TearDown();
    }
    static void SingleUserMode() {
        // TASK must be gone before StartupEnvironment runs, since its absence is what selects
        // single-user mode.
        unsetenv("TASK");
        ResetCore();
        StartupEnvironment();
    }
};

TEST_F(NetworkPath, EveryWriteOfMultiUserModeGoesThroughAndSharedOpensReadAroundTheCache) {
    WriteHostFile("F.DAT", std::string(100, 'x'));
    ASSERT_TRUE(FileSystemOf(P("F.DAT")).network);
    // In multi-user mode every row writes through, but only deny-none opens also read directly, as
    // there other writers may change the file meanwhile. In single-user mode nothing is written
    // through; the writable handle is synced at release instead, and the read-only one has nothing
    // to sync.
    struct Case {
        bool multiUser;
        std::uint16_t mode;
        bool writeThrough, direct, syncAtRelease;
    } cases[] = {
        {true, kShareDenyNone | kAccessReadWrite, true, true, false},
        {true, kShareDenyNone, true, true, false},
        {true, kShareExclusive | kAccessReadWrite, true, false, false},
        {true, kShareCompat | kAccessReadWrite, true, false, false},
        {false, kShareDenyNone | kAccessReadWrite, false, false, true},
        {false, kShareCompat, false, false, false},
    };
    for (const auto& c : cases) {
        if (c.multiUser)
            MultiUserMode();
        else
            SingleUserMode();
        FileHandle h = 0;
        ASSERT_EQ(OsOpen(h, P("F.DAT"), c.mode, false), 0);
        const OpenFile& f = Platform().files.at(h);
        const std::string what = (c.multiUser ? "multi-user " : "single-user ") + std::to_string(c.mode);
        // The flag is read from the descriptor itself, so this checks what the system was really
        // asked for.
        EXPECT_EQ((::fcntl(f.fd, F_GETFL) & O_DSYNC) != 0, c.writeThrough) << what;
        EXPECT_EQ(f.directFd >= 0, c.direct) << what;
        if (c.direct) {
            EXPECT_NE(::fcntl(f.directFd, F_GETFL) & O_DIRECT, 0) << what;
        }
        EXPECT_EQ(f.policy.syncAtRelease, c.syncAtRelease) << what;
        EXPECT_TRUE(f.policy.releaseLocksAtClose) << what;
        OsClose(h);
    }
    // A created file belongs to its creator alone until it is closed.
    MultiUserMode();
    FileHandle h = 0;
    ASSERT_EQ(OsOpen(h, P("NEW.DAT"), kShareDenyNone | kAccessReadWrite, true), 0);
    // Even a deny-none create gets no direct descriptor, since nobody else can open the file yet.
    EXPECT_LT(Platform().files.at(h).directFd, 0);
    OsClose(h);
    EXPECT_EQ(OpenHandleCount(), 0);
}

TEST_F(NetworkPath, ReadsOfAnyPlaceAndLengthGiveExactlyTheBytesAndWritesTouchNoOthers) {
    // Three blocks of 4096 and 100 bytes more, so the end of the file is not aligned.
    std::string bytes(3 * 4096 + 100, '\0');
    // i * 7 alone repeats every 256 bytes, so data from the wrong block would look right; adding i
    // / 251 breaks the repetition.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
    WriteHostFile("F.DAT", bytes);
    MultiUserMode();
    FileHandle h = 0;
    ASSERT_EQ(OsOpen(h, P("F.DAT"), kShareDenyNone | kAccessReadWrite, false), 0);
    if (Platform().files.at(h).directFd < 0) GTEST_SKIP() << "the scratch directory's file system refuses O_DIRECT";
    // 4090+12 crosses one block boundary. 4095+8194 starts on the last byte of the first block,
    // covers two whole blocks and ends on the first byte of the fourth, at 12288.
    struct Case {
        std::int32_t at;
        std::uint16_t count;
    } reads[] = {{0, 1}, {1, 5}, {4090, 12}, {4096, 4096}, {4095, 8194}, {3 * 4096 + 99, 1}, {0, 3 * 4096 + 100}};
    for (const auto& r : reads) {
        std::string got(r.count, '?');
        std::uint16_t done = 0;
        EXPECT_EQ(OsRead(h, got.data(), r.at, done, r.count), 0) << r.at;
        EXPECT_EQ(done, r.count);
        EXPECT_EQ(got, bytes.substr(r.at, r.count)) << r.at << "+" << r.count;
    }
    // Past the end: the bytes there, then 100 (a short read).
    char tail[50];
    std::uint16_t done = 0;
    // The file has 12388 bytes and the read starts at 12368, so 20 of the 50 are there.
    EXPECT_EQ(OsRead(h, tail, 3 * 4096 + 80, done, 50), kErrReadShort);
    EXPECT_EQ(done, 20);
    EXPECT_EQ(std::string(tail, 20), bytes.substr(3 * 4096 + 80, 20));
    EXPECT_GE(Platform().files.at(h).directFd, 0) << "every read went in blocks the file system takes";

    // Another handle changes the bytes around a five-byte write between
    // this handle's read and its write: they stay as it left them.
    FileHandle other = 0;
    ASSERT_EQ(OsOpen(other, P("F.DAT"), kShareDenyNone | kAccessReadWrite, false), 0);
    char seen[16];
    // This read gives the handle a chance to keep old copies of both blocks before the other
    // handle changes them.
    ASSERT_EQ(OsRead(h, seen, 4088, done, 16), 0);
    ASSERT_EQ(OsWrite(other, "AAAAAAAA", 4086, done, 8), 0);
    ASSERT_EQ(OsWrite(other, "BBBBBBBB", 4097, done, 8), 0);
    // Covers bytes 4093 to 4097, one byte of each earlier write and the three between. Writing
    // back whole blocks from the earlier read would wipe out the rest of the A's and B's.
    ASSERT_EQ(OsWrite(h, "12345", 4093, done, 5), 0);
    // Applied in the order of the writes, so the digits win where they overlap.
    bytes.replace(4086, 8, "AAAAAAAA");
    bytes.replace(4097, 8, "BBBBBBBB");
    bytes.replace(4093, 5, "12345");
    char back[32];
    ASSERT_EQ(OsRead(h, back, 4080, done, 32), 0);
    EXPECT_EQ(std::string(back, 32), bytes.substr(4080, 32)) << "what this handle wrote, read back through it";
    OsClose(other);
    OsClose(h);
    EXPECT_EQ(ReadHostFile("F.DAT"), bytes);
}

TEST(FileSystems, MountsThatKeepLocksOnOneHostAreNamedWithWhatToSet) {
    struct Case {
        const char* type;
        const char* options;
        const char* named;  // in the text, "" for no problem
    } cases[] = {
        {"nfs", "rw,relatime,vers=3,nolock,proto=tcp", "nolock"},
        {"nfs4", "rw,vers=4.2,local_lock=posix", "local_lock"},
        {"nfs4", "rw,vers=4.2,local_lock=none", ""},
        {"nfs", "rw,vers=3,local_lock=flock", ""},
        {"cifs", "rw,vers=3.1.1,cache=strict,nobrl", "nobrl"},
        {"cifs", "rw,vers=3.1.1,cache=loose", "cache=strict"},
        {"cifs", "rw,vers=3.1.1,cache=strict", ""},
        {"fuse.glusterfs", "rw,allow_other", ""},
    };
    for (const auto& c : cases) {
        FileSystemInfo fs;
        // The structure is filled by hand, so no such mount has to exist on the test machine.
        fs.network = true;
        fs.type = c.type;
        fs.options = c.options;
        fs.mountPoint = "/srv/share";
        fs.name = c.type;
        const std::string text = ShareProblemOf(fs);
        if (*c.named == '\0') {
            EXPECT_EQ(text, "") << c.type << " " << c.options;
            continue;
        }
        EXPECT_NE(text.find(c.named), std::string::npos) << c.options << ": " << text;
        EXPECT_NE(text.find("/srv/share"), std::string::npos) << text;
        // rfind with position 0 can match only at the start, so this is a test of the prefix.
        EXPECT_EQ(text.rfind("ΠΡΟΣΟΧΗ : "_cp.str(), 0), 0u) << text;
    }
}

TEST(FileSystems, TheLocalDiskIsLocalAndItsMountIsFoundWhenAskedToBeTakenAsNetwork) {
    ResetPlatform();
    EXPECT_FALSE(FileSystemOf("/tmp").network);
    setenv("VATCONV_SHARED_IO", "network", 1);
    ResetPlatform();
    // The file need not exist: the answer comes from the mount its path falls under.
    const FileSystemInfo fs = FileSystemOf("/tmp/no such file here");
    // fs is a copy, so the setting can be undone before the checks.
    unsetenv("VATCONV_SHARED_IO");
    ResetPlatform();
    EXPECT_TRUE(fs.network);
    EXPECT_FALSE(fs.mountPoint.empty());
    EXPECT_FALSE(fs.type.empty());
    EXPECT_EQ(fs.problem, "");
}

}  // namespace
}  // namespace vc::platform
