// Opening, reading, writing, seeking and the paths of the file layer.
#include "platform/files.h"

#include <fcntl.h>
#include <cstring>

#include "platform/files_fixture.h"
#include "platform/host_path.h"

namespace vc::platform {
namespace {

using testing::FilesTest;
using testing::InChild;

// Pins the error code for each kind of bad path. A missing directory gives 2 when opening an
// existing file but 3 when creating one, and a directory in place of a file gives 2 or 5 in the
// same way. A path that is too long gives 206 whether or not the file is to be created. None of
// the failures may leave a handle open, which the count at the end confirms.
TEST_F(FilesTest, MissingFileDirectoryAndOverlongPathGiveErrorsNotCrashes) {
    ASSERT_EQ(::mkdir(P("SUB").c_str(), 0755), 0);
    const std::string longPath = P(std::string(300, 'A'));
    struct Case {
        std::string path;
        bool create;
        int expected;
    } cases[] = {
        {P("NONE.DAT"), false, 2},
        {P("NODIR/NONE.DAT"), false, 2},
        {P("NODIR/NONE.DAT"), true, 3},
        {P("SUB"), false, 2},
        {P("SUB"), true, 5},
        {longPath, false, 206},
        {longPath, true, 206},
        {"", false, 2},
    };
    for (const auto& c : cases) {
        // Starts from a nonzero value so that the check for 0 below proves a failed open clears
        // the caller's handle, not merely leaves it alone.
        FileHandle h = 77;
        EXPECT_EQ(OsOpen(h, c.path, kShareDenyNone | kAccessReadWrite, c.create), c.expected) << c.path;
        EXPECT_EQ(h, 0) << c.path;
    }
    EXPECT_FALSE(OsExists(P("SUB")));
    EXPECT_EQ(OsDelete(P("NONE.DAT")), 2);
    EXPECT_EQ(OsDelete(P("SUB")), 5);
    EXPECT_EQ(OsRename(P("NONE.DAT"), P("X.DAT")), 2);
    EXPECT_EQ(OsCopyFile(P("NONE.DAT"), P("X.DAT")), 2);
    EXPECT_FALSE(HostExists("X.DAT"));
    EXPECT_EQ(OpenHandleCount(), 0);
}

TEST_F(FilesTest, OverlongPathIsRefusedByEveryRoutine) {
    WriteHostFile("F.DAT", "x");
    const std::string longPath = "C:\\" + std::string(253, 'L');  // 256 characters
    setenv("VATCONV_DRIVES", ("C=" + dir_).c_str(), 1);
    // The directory alone is within the limit at 251 characters; the eight-digit name that
    // OsCreateTemp adds brings the path to 259, over the 255 allowed. The length check therefore
    // has to cover the finished path, not just the argument.
    std::string tempDir = std::string(250, 'T') + "\\";
    FileHandle h = 0;
    EXPECT_FALSE(OsExists(longPath));
    EXPECT_EQ(OsDelete(longPath), 206);
    EXPECT_EQ(OsRename(longPath, P("G.DAT")), 206);
    EXPECT_EQ(OsRename(P("F.DAT"), longPath), 206);
    EXPECT_EQ(OsCopyFile(longPath, P("G.DAT")), 206);
    EXPECT_EQ(OsCopyFile(P("F.DAT"), longPath), 206);
    EXPECT_EQ(OsCreateTemp(h, tempDir), 206);
    int visits = 0;
    // A walk over a pattern that is too long has no error code to give: it returns true, as a walk
    // that was not stopped, and never calls the visitor. The count tells this apart from a walk
    // that found files.
    EXPECT_TRUE(OsWalkFiles(longPath + "\\*.*", 1, true, [&](auto, auto, auto, auto) { return ++visits > 0; }));
    EXPECT_EQ(visits, 0);
    EXPECT_TRUE(HostExists("F.DAT"));
    EXPECT_FALSE(HostExists("G.DAT"));
}

TEST_F(FilesTest, PathOfExactly255CharactersIsAccepted) {
    // Works from inside the scratch directory so that the name alone makes up the 255 characters;
    // with the directory in front it would be over the limit. The working directory belongs to the
    // whole process, so the test moves back to the root at the end, before TearDown removes the
    // scratch directory.
    ASSERT_EQ(::chdir(dir_.c_str()), 0);
    const std::string name(255, 'N');
    FileHandle h = 0;
    EXPECT_EQ(OsOpen(h, name, 0, true), 0);
    EXPECT_TRUE(OsExists(name));
    EXPECT_EQ(OsClose(h), 0);
    EXPECT_EQ(::chdir("/"), 0);
}

// Walks one handle through the basic calls. An offset of -1 means the current position, any other
// offset moves there first, and each transfer leaves the pointer just after the last byte moved.
// Writing two bytes at 4 therefore leaves it at 6, where the next write with -1 puts "xy".
TEST_F(FilesTest, ReadWriteSeekSizeTruncate) {
    FileHandle h = 0;
    ASSERT_EQ(OsOpen(h, P("F.DAT"), kShareDenyNone, true), 0);
    std::uint16_t n = 0;
    EXPECT_EQ(OsWrite(h, "0123456789", -1, n, 10), 0);
    EXPECT_EQ(n, 10);
    EXPECT_EQ(OsWrite(h, "AB", 4, n, 2), 0);  // sought first
    std::uint32_t pos = 0, size = 0;
    EXPECT_EQ(OsPosition(h, pos), 0);
    EXPECT_EQ(pos, 6u);
    EXPECT_EQ(OsWrite(h, "xy", -1, n, 2), 0);  // at the current position
    char buf[32] = {};
    EXPECT_EQ(OsRead(h, buf, 0, n, 10), 0);
    EXPECT_EQ(std::string(buf, n), "0123ABxy89");
    EXPECT_EQ(OsRead(h, buf, 8, n, 5), 100);  // past the end: the count actually read
    EXPECT_EQ(n, 2);
    EXPECT_EQ(OsRead(h, buf, 50, n, 5), 100);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(OsSeek(h, 3, kSeekStart, pos), 0);
    EXPECT_EQ(OsSize(h, size), 0);
    EXPECT_EQ(size, 10u);
    EXPECT_EQ(OsPosition(h, pos), 0);
    EXPECT_EQ(pos, 3u);  // the size leaves the position alone
    EXPECT_EQ(OsSeek(h, -2, kSeekEnd, pos), 0);
    EXPECT_EQ(pos, 8u);
    EXPECT_EQ(OsSeek(h, 1, kSeekCurrent, pos), 0);
    EXPECT_EQ(pos, 9u);
    // The pointer is at 9, so this would land at -11; a seek to before the start is refused with
    // 131. The next line uses an origin that is none of the three seek constants and gets 87.
    EXPECT_EQ(OsSeek(h, -20, kSeekCurrent, pos), 131);
    EXPECT_EQ(OsSeek(h, 0, 7, pos), 87);
    EXPECT_EQ(OsTruncate(h, 4), 0);
    EXPECT_EQ(OsSize(h, size), 0);
    EXPECT_EQ(size, 4u);
    // The cut to 4 has already dropped the old bytes, so growing the file again must show zeros
    // and not the former "AB". The expected string needs its explicit length because it contains
    // zero bytes.
    EXPECT_EQ(OsTruncate(h, 20), 0);  // grows with zeros
    EXPECT_EQ(OsRead(h, buf, 0, n, 20), 0);
    EXPECT_EQ(std::string(buf, 6), std::string("0123\0\0", 6));
    EXPECT_EQ(OsFlush(h), 0);
    EXPECT_EQ(OsClose(h), 0);
    EXPECT_EQ(h, 0);
}

// Offsets past 2^31 and 2^32 (a sparse file): transfers across them, the
// 64-bit sizes and positions, the 32-bit forms refusing what they cannot
// hold, truncation and locks out there, seen by another process.
TEST_F(FilesTest, OffsetsPastTwoAndFourGigabytes) {
    constexpr FileOffset k2G = FileOffset{1} << 31, k4G = FileOffset{1} << 32;
    WriteHostFile("BIG.DAT", "");
    FileHandle h = 0;
    ASSERT_EQ(OsOpen(h, P("BIG.DAT"), kShareDenyNone | kAccessReadWrite, false), 0);
    std::uint16_t n = 0;
    // Three of the seven bytes lie below 2^31 and four from there on, so a transfer that is split
    // or wraps at the signed 32-bit limit would not read back whole.
    EXPECT_EQ(OsWrite(h, "acrossX", k2G - 3, n, 7), 0);
    EXPECT_EQ(OsWrite(h, "far", k4G + 10, n, 3), 0);
    FileOffset size = 0, pos = 0;
    EXPECT_EQ(OsSize(h, size), 0);
    EXPECT_EQ(size, k4G + 13);
    EXPECT_EQ(OsPosition(h, pos), 0);
    EXPECT_EQ(pos, k4G + 13);
    char buf[8] = {};
    EXPECT_EQ(OsRead(h, buf, k2G - 3, n, 7), 0);
    EXPECT_EQ(std::string(buf, n), "acrossX");
    EXPECT_EQ(OsRead(h, buf, k4G + 10, n, 5), 100);
    EXPECT_EQ(std::string(buf, n), "far");
    std::uint32_t size32 = 7, pos32 = 0;
    // The size is 2^32 + 13 here, which does not fit the 32-bit form; it must fail with 87 rather
    // than give the low half, 13. After the truncation to 2^31 + 1 the same call succeeds, since
    // that value fits an unsigned 32-bit number though not a signed one.
    EXPECT_EQ(OsSize(h, size32), 87);
    EXPECT_EQ(OsSeek(h, 5, kSeekStart, pos32), 0);
    EXPECT_EQ(OsSeek(h, 0, kSeekEnd, pos32), 87);
    EXPECT_EQ(OsPosition(h, pos32), 0);
    EXPECT_EQ(pos32, 5u);  // the refused seek left the pointer
    EXPECT_EQ(OsSeek(h, FileOffset{-4}, kSeekEnd, pos), 0);
    EXPECT_EQ(pos, k4G + 9);
    EXPECT_EQ(OsTruncate(h, k2G + 1), 0);
    EXPECT_EQ(OsSize(h, size), 0);
    EXPECT_EQ(size, k2G + 1);
    EXPECT_EQ(OsSize(h, size32), 0);
    EXPECT_EQ(size32, static_cast<std::uint32_t>(k2G + 1));
    EXPECT_EQ(OsLockRegion(h, false, k4G + 5, 1), 0);
    EXPECT_EQ(OsLockRegion(h, false, k2G + 7, 2), 0);
    const std::string path = P("BIG.DAT");
    EXPECT_EQ(
        InChild([&] {
            FileHandle o = 0;
            if (OsOpen(o, path, kShareDenyNone | kAccessReadWrite, false)) return 99;
            // The second probe hits only the last byte of the two-byte lock at 2^31 + 7, so it
            // also shows that the length is honoured out there.
            const bool held = OsLockRegion(o, false, k4G + 5, 1) == 33 && OsLockRegion(o, false, k2G + 8, 1) == 33;
            // Not the 32-bit offsets they would wrap to.
            const bool freeBelow = OsLockRegion(o, false, 5, 1) == 0 && OsLockRegion(o, false, 0x7FFFFFFF, 1) == 0;
            return held && freeBelow ? 0 : 1;
        }),
        0);
    EXPECT_EQ(OsClose(h), 0);
}

// Every routine that reads or moves the file pointer, mixed, against the
// pointer each leaves. Locks at -1 are checked through a second handle.
TEST_F(FilesTest, MixedOperationsKeepTheFilePointer) {
    // Each step states the pointer it must leave, and the next step often starts from it, so the
    // order of the table matters. The steps also change the contents: "ab" at 1, then "B" at 1,
    // give "0Bb3456789"; the cut to 4 leaves "0Bb3"; "Z" follows at 4, and "E" at 8 leaves a gap
    // of three zeros. A new step must keep both the later pointers and the final contents in
    // agreement.
    enum Op { kSeekSet, kSeekCur, kSeekEndOp, kReadAt, kWriteAt, kSizeOp, kTruncateOp, kLockHere };
    struct Step {
        Op op;
        std::int32_t arg;     // distance, offset (-1: the pointer) or new end
        const char* data;     // written, or expected from a read
        std::uint16_t count;  // bytes asked by a read, lock length
        int error;
        std::uint32_t pos;  // the pointer afterwards
    } steps[] = {
        {kSeekSet, 3, "", 0, 0, 3},    {kReadAt, -1, "34", 2, 0, 5},   {kReadAt, 0, "0", 1, 0, 1},
        {kWriteAt, -1, "ab", 0, 0, 3}, {kSizeOp, 0, "", 0, 0, 3},      {kReadAt, -1, "3456", 4, 0, 7},
        {kSeekEndOp, -1, "", 0, 0, 9}, {kReadAt, -1, "9", 4, 100, 10}, {kLockHere, -1, "", 1, 0, 10},
        {kSeekCur, -4, "", 0, 0, 6},   {kSeekCur, -30, "", 0, 131, 6}, {kWriteAt, 1, "B", 0, 0, 2},
        {kLockHere, -1, "", 2, 0, 2},  {kTruncateOp, 4, "", 0, 0, 4},  {kWriteAt, -1, "Z", 0, 0, 5},
        {kSeekSet, 8, "", 0, 0, 8},    {kWriteAt, -1, "E", 0, 0, 9},   {kReadAt, 20, "", 3, 100, 20},
        {kReadAt, -1, "", 3, 100, 20}, {kSeekEndOp, 0, "", 0, 0, 9},   {kReadAt, 3, "3Z", 2, 0, 5},
    };
    WriteHostFile("F.DAT", "0123456789");
    FileHandle h = 0, other = 0;
    ASSERT_EQ(OsOpen(h, P("F.DAT"), kShareDenyNone | kAccessReadWrite, false), 0);
    ASSERT_EQ(OsOpen(other, P("F.DAT"), kShareDenyNone | kAccessReadWrite, false), 0);
    std::uint16_t n = 0;
    int line = 0;
    for (const Step& s : steps) {
        ++line;
        std::uint32_t pos = 0, size = 0;
        char buf[16] = {};
        int err = -1;
        switch (s.op) {
            case kSeekSet:
                err = OsSeek(h, s.arg, kSeekStart, pos);
                break;
            case kSeekCur:
                err = OsSeek(h, s.arg, kSeekCurrent, pos);
                break;
            case kSeekEndOp:
                err = OsSeek(h, s.arg, kSeekEnd, pos);
                break;
            case kReadAt:
                err = OsRead(h, buf, s.arg, n, s.count);
                EXPECT_EQ(std::string(buf, n), s.data) << "step " << line;
                break;
            case kWriteAt:
                // The length comes from the data itself; the count column is not used for writes.
                err = OsWrite(h, s.data, s.arg, n, static_cast<std::uint16_t>(std::strlen(s.data)));
                EXPECT_EQ(n, std::strlen(s.data)) << "step " << line;
                break;
            case kSizeOp:
                err = OsSize(h, size);
                // Fixed at 10 because the table's only size step comes before the truncation.
                EXPECT_EQ(size, 10u) << "step " << line;
                break;
            case kTruncateOp:
                err = OsTruncate(h, s.arg);
                break;
            case kLockHere:
                err = OsLockRegion(h, false, s.arg, s.count);
                // Probes the first locked byte and the first byte after the range, which pins down
                // both ends. With the pointer at 2 and a length of 2, byte 2 must be refused with
                // 33 and byte 4 granted. The granted probe is released again so that it cannot
                // disturb later steps. The unlock through h can use -1 once more because locking
                // does not move the pointer.
                EXPECT_EQ(OsLockRegion(other, false, static_cast<std::int32_t>(s.pos), 1), 33) << "step " << line;
                EXPECT_EQ(OsLockRegion(other, false, static_cast<std::int32_t>(s.pos + s.count), 1), 0)
                    << "step " << line;
                OsLockRegion(other, true, static_cast<std::int32_t>(s.pos + s.count), 1);
                EXPECT_EQ(OsLockRegion(h, true, -1, s.count), 0) << "step " << line;
                break;
        }
        EXPECT_EQ(err, s.error) << "step " << line;
        // Asks for the position afresh instead of using what the seek gave back, so that steps
        // without a position result, and the refused seek, are checked in the same way.
        EXPECT_EQ(OsPosition(h, pos), 0);
        EXPECT_EQ(pos, s.pos) << "step " << line;
    }
    OsClose(h);
    OsClose(other);
    EXPECT_EQ(ReadHostFile("F.DAT"), std::string("0Bb3Z\0\0\0E", 9));
}

// A child process that inherits a handle moves its own pointer only, as a
// second workstation's handle would.
TEST_F(FilesTest, FilePointerIsNotTheDescriptorOffset) {
    // After a fork, both processes share the kernel's offset for an inherited descriptor. The
    // child reads five bytes from 2; if the handle relied on that offset, the parent would
    // continue at 7 and read '7' instead of '2'. Reads and writes must therefore carry their own
    // position, kept per process with the handle.
    FileHandle h = 0;
    ASSERT_EQ(OsOpen(h, P("F.DAT"), kShareDenyNone, true), 0);
    std::uint16_t n = 0;
    ASSERT_EQ(OsWrite(h, "0123456789", 0, n, 10), 0);
    std::uint32_t pos = 0;
    ASSERT_EQ(OsSeek(h, 2, kSeekStart, pos), 0);
    EXPECT_EQ(InChild([&] {
                  char buf[8];
                  std::uint16_t got = 0;
                  return OsRead(h, buf, -1, got, 5) == 0 && std::string(buf, got) == "23456" ? 0 : 1;
              }),
              0);
    char c = 0;
    EXPECT_EQ(OsRead(h, &c, -1, n, 1), 0);
    EXPECT_EQ(c, '2');
    OsClose(h);
}

TEST_F(FilesTest, HandleAndAccessErrors) {
    WriteHostFile("F.DAT", "abc");
    // The count starts at 9 so that the check after the first failed read shows it being set to 0.
    // Handle 0 counts as not open: using it gives 6, but closing it succeeds. Closing an unknown
    // number gives 6 and still clears the caller's variable.
    FileHandle none = 0, stale = 4242, ro = 0, wo = 0;
    char buf[4];
    std::uint16_t n = 9;
    std::uint32_t pos = 0;
    EXPECT_EQ(OsRead(none, buf, 0, n, 1), 6);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(OsWrite(none, buf, 0, n, 1), 6);
    EXPECT_EQ(OsRead(stale, buf, 0, n, 1), 6);
    EXPECT_EQ(OsSeek(none, 0, kSeekStart, pos), 6);
    EXPECT_EQ(OsClose(none), 0);
    EXPECT_EQ(OsClose(stale), 6);
    EXPECT_EQ(stale, 0);

    ASSERT_EQ(OsOpen(ro, P("F.DAT"), kShareDenyNone | kAccessRead, false), 0);
    ASSERT_EQ(OsOpen(wo, P("F.DAT"), kShareDenyNone | kAccessWrite, false), 0);
    EXPECT_EQ(OsWrite(ro, "z", 0, n, 1), 5);
    EXPECT_EQ(OsTruncate(ro, 0), 5);
    EXPECT_EQ(OsRead(wo, buf, 0, n, 1), 5);
    EXPECT_EQ(OsWrite(wo, "z", 0, n, 1), 0);
    // The byte written through one handle must be visible at once through the other, so nothing
    // may be held back in a buffer belonging to a single handle.
    EXPECT_EQ(OsRead(ro, buf, 0, n, 3), 0);
    EXPECT_EQ(std::string(buf, 3), "zbc");
    FileHandle bad = 0;
    EXPECT_EQ(OsOpen(bad, P("F.DAT"), 3, false), 87);     // no such access value
    EXPECT_EQ(OsOpen(bad, P("F.DAT"), 0x50, false), 87);  // no such share class
}

TEST_F(FilesTest, ReadOnlyFileOpensForReadingOnly) {
    WriteHostFile("RO.DAT", "abc");
    ASSERT_EQ(::chmod(P("RO.DAT").c_str(), 0444), 0);
    // Permission bits do not stop root from writing, so the refusal expected below could not
    // occur.
    if (::access(P("RO.DAT").c_str(), W_OK) == 0) GTEST_SKIP() << "running as root";
    FileHandle h = 0, w = 0;
    EXPECT_EQ(OsOpen(w, P("RO.DAT"), kShareDenyNone | kAccessReadWrite, false), 5);
    ASSERT_EQ(OsOpen(h, P("RO.DAT"), kShareDenyNone | kAccessRead, false), 0);
    // A lock needs neither write access nor existing bytes: the file has three bytes and the range
    // is 10 to 11. The second handle asks for 11 to 12, and the shared byte 11 is enough for 33.
    EXPECT_EQ(OsLockRegion(h, false, 10, 2), 0);
    FileHandle other = 0;
    ASSERT_EQ(OsOpen(other, P("RO.DAT"), kShareDenyNone | kAccessRead, false), 0);
    EXPECT_EQ(OsLockRegion(other, false, 11, 2), 33);
}

TEST_F(FilesTest, CreateTruncatesAndWriteThroughFollowsTheSharedMode) {
    WriteHostFile("F.DAT", "old contents");
    struct Case {
        const char* task;
        std::uint16_t mode;
        bool writeThrough;
    } cases[] = {
        {"1", kShareDenyNone | kAccessReadWrite, true},      {"1", kShareDenyNone, true},
        {"1", kShareExclusive | kAccessReadWrite, false},    {"1", kShareDenyWrite | kAccessReadWrite, false},
        {nullptr, kShareDenyNone | kAccessReadWrite, false},  // single-user: shared word 0
        {nullptr, kShareCompat | kAccessReadWrite, false},
    };
    // The creating pass comes first and empties the file; the second pass reopens it without
    // creating. Every mode is tried both ways because write-through must depend on the share class
    // and on multi-user mode, not on how the file came to be opened.
    for (const bool create : {true, false}) {
        for (const auto& c : cases) {
            if (c.task)
                MultiUserMode(c.task);
            else {
                unsetenv("TASK");
                // The same reset and startup that MultiUserMode does, but with TASK absent, so
                // that the mode left by an earlier row does not carry over.
                ResetCore();
                StartupEnvironment();
            }
            FileHandle h = 0;
            ASSERT_EQ(OsOpen(h, P("F.DAT"), c.mode, create), 0);
            const OpenFile& f = Platform().files.at(h);
            EXPECT_EQ(f.writeThrough, c.writeThrough) << std::hex << c.mode;
            // Looks at the descriptor's real flags as well as the recorded field, as the field
            // alone would not make a write durable.
            EXPECT_EQ((::fcntl(f.fd, F_GETFL) & O_DSYNC) != 0, c.writeThrough) << std::hex << c.mode;
            OsClose(h);
        }
    }
    EXPECT_EQ(ReadHostFile("F.DAT"), "");
}

// A shared open of multi-user mode whose caller makes its writes durable
// itself (kOpenFlushes: the record files) is not written through on a local
// disk: OsFlush syncs what it wrote, once, and nothing when it wrote
// nothing; the close syncs what is left. On a network file system it is
// written through as every write of multi-user mode is there.
TEST_F(FilesTest, AnOpenThatFlushesIsSyncedAtItsFlushesNotAtEveryWrite) {
    WriteHostFile("F.DAT", std::string(4096, 'x'));
    MultiUserMode();
    const std::uint16_t mode = SharedOpenMode() | kAccessReadWrite | kOpenFlushes;
    FileHandle h = 0;
    ASSERT_EQ(OsOpen(h, P("F.DAT"), mode, false), 0);
    EXPECT_EQ(::fcntl(Platform().files.at(h).fd, F_GETFL) & O_DSYNC, 0);
    // Taken after the open, so that only syncs caused by the writes, flushes and close below are
    // counted.
    const std::uint64_t before = Platform().syncs;
    std::uint16_t done = 0;
    for (int i = 0; i < 5; ++i) ASSERT_EQ(OsWrite(h, "abcd", i * 512, done, 4), 0);
    EXPECT_EQ(Platform().syncs, before) << "no write syncs by itself";
    EXPECT_EQ(OsFlush(h), 0);
    EXPECT_EQ(Platform().syncs, before + 1);
    EXPECT_EQ(OsFlush(h), 0);
    EXPECT_EQ(Platform().syncs, before + 1) << "nothing written since";
    // Leaves one write unflushed, so the close has something to sync and the count reaches two
    // above the start. Had nothing been written since the last flush, this would not show whether
    // the close syncs at all.
    ASSERT_EQ(OsWrite(h, "efgh", 0, done, 4), 0);
    EXPECT_EQ(OsClose(h), 0);
    EXPECT_EQ(Platform().syncs, before + 2) << "the close syncs what is left";
    EXPECT_EQ(ReadHostFile("F.DAT").substr(0, 4), "efgh");
    // Without the bit, the same open writes through.
    ASSERT_EQ(OsOpen(h, P("F.DAT"), static_cast<std::uint16_t>(SharedOpenMode() | kAccessReadWrite), false), 0);
    EXPECT_NE(::fcntl(Platform().files.at(h).fd, F_GETFL) & O_DSYNC, 0);
    OsClose(h);
    setenv("VATCONV_SHARED_IO", "network", 1);
    // The reset comes after the variable is set and before the file is opened again. The mode
    // still has kOpenFlushes in it, yet the descriptor must now be write-through: the network
    // setting outweighs the bit.
    ResetPlatform();
    ASSERT_EQ(OsOpen(h, P("F.DAT"), mode, false), 0);
    EXPECT_NE(::fcntl(Platform().files.at(h).fd, F_GETFL) & O_DSYNC, 0) << "a network file system";
    OsClose(h);
    unsetenv("VATCONV_SHARED_IO");
}

TEST_F(FilesTest, SuitePathsMapDrivesBackslashesAndCase) {
    ASSERT_EQ(::mkdir(P("data").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(P("data/Sub").c_str(), 0755), 0);
    WriteHostFile("data/Sub/items.dat", "items");
    // Pairs of drive letter and host directory, separated by semicolons. The small c must serve
    // paths that begin with "C:", and the directories on disk are in mixed case, so both the drive
    // and each path component have to be matched without regard to case.
    setenv("VATCONV_DRIVES", ("c=" + dir_ + ";D=/nonexistent").c_str(), 1);

    FileHandle h = 0;
    ASSERT_EQ(OsOpen(h, "C:\\DATA\\SUB\\ITEMS.DAT", kShareDenyNone, false), 0);
    char buf[8];
    std::uint16_t n = 0;
    EXPECT_EQ(OsRead(h, buf, 0, n, 5), 0);
    EXPECT_EQ(std::string(buf, 5), "items");
    OsClose(h);
    EXPECT_TRUE(OsExists("c:\\Data\\sub\\Items.Dat"));

    // New names are created as given, in the directory found case-blind.
    ASSERT_EQ(OsOpen(h, "C:\\DATA\\SUB\\NEW.DAT", 0, true), 0);
    OsClose(h);
    EXPECT_TRUE(HostExists("data/Sub/NEW.DAT"));

    struct Case {
        const char* path;
        bool exists;
        int createError;
    } cases[] = {
        {"C:DATA\\SUB\\ITEMS.DAT", true, 0},  // drive-relative: from the drive's directory
        {"Q:\\DATA\\ITEMS.DAT", false, 3},    // drive not mapped
        {"D:\\X.DAT", false, 3},              // mapped to a missing directory
        {"C:\\NODIR\\X.DAT", false, 3},
        {"C:\\DATA\\SUB\\ITEMS.DAT\\X", false, 3},  // a file on the way
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OsExists(c.path), c.exists) << c.path;
        // Rows that expect no error skip the create, since creating would truncate the existing
        // items.dat that the row names.
        if (c.createError) {
            EXPECT_EQ(OsOpen(h, c.path, 0, true), c.createError) << c.path;
            EXPECT_EQ(h, 0);
        }
    }
    ResetPlatform();
    EXPECT_EQ(OsRename("C:\\DATA\\SUB\\ITEMS.DAT", "C:\\DATA\\SUB\\MOVED.DAT"), 0);
    EXPECT_TRUE(HostExists("data/Sub/MOVED.DAT"));
    // A target that already exists is refused with 183. In the next rename the target also exists
    // when looked up without regard to case, but it is the source itself, so changing only the
    // case of a name must be allowed.
    EXPECT_EQ(OsRename("C:\\DATA\\SUB\\MOVED.DAT", "C:\\DATA\\SUB\\NEW.DAT"), 183);
    EXPECT_EQ(OsRename("C:\\DATA\\SUB\\MOVED.DAT", "C:\\DATA\\SUB\\Moved.Dat"), 0);  // case only
    EXPECT_TRUE(HostExists("data/Sub/Moved.Dat"));
    EXPECT_EQ(OsDelete("C:\\DATA\\SUB\\MOVED.DAT"), 0);
    EXPECT_FALSE(HostExists("data/Sub/Moved.Dat"));
}

// With no directory given, the name is ".\" and eight digits, ten characters in all, and lands in
// the working directory; hence the move into the scratch directory first. The path argument works
// both ways: it brings the directory in and takes the full name out, which the caller needs to
// find the file again.
TEST_F(FilesTest, UniqueFilesAreNamedByEightHexDigits) {
    ASSERT_EQ(::chdir(dir_.c_str()), 0);
    std::string path;
    FileHandle h = 0;
    ASSERT_EQ(OsCreateTemp(h, path), 0);
    ASSERT_EQ(path.size(), 10u);
    EXPECT_EQ(path.substr(0, 2), ".\\");
    EXPECT_EQ(path.find_first_not_of("0123456789ABCDEF", 2), std::string::npos) << path;
    EXPECT_TRUE(OsExists(path));
    // Exclusive: no other open while it is held.
    FileHandle other = 0;
    EXPECT_EQ(OsOpen(other, path, kShareDenyNone | kAccessRead, false), 32);
    OsClose(h);

    ASSERT_EQ(::mkdir("SUB", 0755), 0);
    std::string names[5];
    for (auto& name : names) {
        // Set again on every pass because the call overwrites it. The "SUB\" part must survive,
        // while each new name must differ from the one before, even though the earlier files are
        // closed but still on disk.
        name = "SUB\\SOME.TMP";
        ASSERT_EQ(OsCreateTemp(h, name), 0);
        OsClose(h);
        EXPECT_EQ(name.substr(0, 4), "SUB\\");
    }
    for (int i = 1; i < 5; ++i) EXPECT_NE(names[i], names[i - 1]);
    std::string missing = "NODIR\\X";
    EXPECT_EQ(OsCreateTemp(h, missing), 3);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(::chdir("/"), 0);
}

// Patterns ignore case, and "*.*" or "A*.*" also match names without a dot. A question mark stands
// for exactly one character: "A?C" does not match "AC", and "ITEMS.IN?" does not match
// "ITEMS.IN12". A star may also stand at the front or in the middle, as in "*MEM*".
TEST_F(FilesTest, DosPatterns) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.*", "README", true},
        {"*.*", "A.B", true},
        {"*", "X.DAT", true},
        {"*.DAT", "items.dat", true},
        {"*.DAT", "ITEMS.IN1", false},
        {"ITEMS.IN?", "ITEMS.IN1", true},
        {"ITEMS.IN?", "ITEMS.IN12", false},
        {"A*.*", "ABC", true},
        {"A?C", "abc", true},
        {"A?C", "AC", false},
        {"@FF*.DAT", "@FFMEM1.DAT", true},
        {"*MEM*", "@FFMEM1.DAT", true},
    };
    for (const auto& c : cases) EXPECT_EQ(MatchDosPattern(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

}  // namespace
}  // namespace vc::platform
