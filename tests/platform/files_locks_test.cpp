// Byte-range locks and guarded files, between processes and handles.
#include "platform/files.h"

#include "platform/files_fixture.h"

namespace vc::platform {
namespace {

using testing::FilesTest;
using testing::Holder;
using testing::InChild;

// Takes byte-range locks through one handle and then tries overlapping, adjacent and distant
// ranges through another, in the same process or in a child. The fixture writes a fresh file for
// each test; LockInChild makes one attempt in a child process, while a Holder keeps a second
// process and its locks alive between steps. Results are the DOS and Windows error numbers: 0 for
// success, 6 for a bad handle, 32 for a sharing conflict, 33 for a lock conflict. Tests of guarded
// files set the multi-user or single-user mode before they open anything, because the mode decides
// whether a guard lock is taken.
constexpr std::uint16_t kShared = kShareDenyNone | kAccessReadWrite;

class Locks : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        // At 64 bytes the file ends well before most of the ranges used below; a lock needs no
        // data beneath it.
        WriteHostFile("R.DAT", std::string(64, 'r'));
        path_ = P("R.DAT");
    }
    // Lock (offset, length) through a new handle in a child process.
    int LockInChild(std::int32_t offset, std::uint32_t length) {
        // A lock granted here does not outlast the call: a test below lets a child lock 100+10 and
        // then takes the same range itself.
        return InChild([&] {
            FileHandle h = 0;
            // 99 is none of the results the tests expect, so a failed open cannot pass for a lock
            // result.
            if (OsOpen(h, path_, kShared, false)) return 99;
            return static_cast<int>(OsLockRegion(h, false, offset, length));
        });
    }
    std::string path_;
};

TEST_F(Locks, RangeLockedByOneProcessIsRefusedAtOnceInAnother) {
    FileHandle h = 0;
    ASSERT_EQ(OsOpen(h, path_, kShared, false), 0);
    ASSERT_EQ(OsLockRegion(h, false, 100, 10), 0);  // beyond the end of the file
    // The held range is bytes 100 to 109. 90+11 ends on byte 100 and 109+100 starts on byte 109,
    // so each shares one byte with it; 90+10 ends on 99 and 110+5 starts just behind it, so both
    // are granted.
    struct Case {
        std::int32_t offset;
        std::uint32_t length;
        int expected;
    } cases[] = {{100, 10, 33}, {105, 1, 33}, {90, 11, 33}, {109, 100, 33}, {90, 10, 0}, {110, 5, 0}};
    for (const auto& c : cases) EXPECT_EQ(LockInChild(c.offset, c.length), c.expected) << c.offset << "+" << c.length;

    EXPECT_EQ(OsLockRegion(h, true, 100, 10), 0);
    EXPECT_EQ(LockInChild(100, 10), 0);
    // Locked again so that the close has a lock to drop.
    ASSERT_EQ(OsLockRegion(h, false, 100, 10), 0);
    EXPECT_EQ(OsClose(h), 0);  // closing drops the handle's locks
    EXPECT_EQ(LockInChild(100, 10), 0);
}

TEST_F(Locks, OtherProcessUnlockingOrEndingFreesItsRange) {
    // The second lambda captures nothing, so the handle it shares with the first must have static
    // storage.
    static FileHandle held = 0;
    Holder holder(
        [&] {
            if (OsOpen(held, path_, kShared, false)) return 99;
            // Error numbers are not negative, so the sum is 0 only if both locks were granted.
            return OsLockRegion(held, false, 0x7FFFFFFE, 1) + OsLockRegion(held, false, 200, 4);
        },
        [] { OsLockRegion(held, true, 0x7FFFFFFE, 1); });
    ASSERT_EQ(holder.result(), 0);
    FileHandle h = 0;
    ASSERT_EQ(OsOpen(h, path_, kShared, false), 0);
    EXPECT_EQ(OsLockRegion(h, false, 0x7FFFFFFE, 1), 33);
    // Byte 203 is the last of the held range 200+4.
    EXPECT_EQ(OsLockRegion(h, false, 203, 1), 33);
    holder.Step();  // unlocks the first range
    EXPECT_EQ(OsLockRegion(h, false, 0x7FFFFFFE, 1), 0);
    // The step freed one range only; the other stays until the process ends.
    EXPECT_EQ(OsLockRegion(h, false, 203, 1), 33);
    holder.Finish();  // the process ends
    EXPECT_EQ(OsLockRegion(h, false, 203, 1), 0);
}

TEST_F(Locks, HandlesOfOneProcessExcludeEachOther) {
    FileHandle a = 0, b = 0;
    ASSERT_EQ(OsOpen(a, path_, kShared, false), 0);
    ASSERT_EQ(OsOpen(b, path_, kShared, false), 0);
    // Locks belong to the handle, not to the process, and even the owner is refused a second lock
    // on bytes it holds. POSIX record locks, which the process owns, would grant every row below.
    ASSERT_EQ(OsLockRegion(a, false, 1000, 8), 0);
    struct Case {
        FileHandle* h;
        std::int32_t offset;
        std::uint32_t length;
        int expected;
        const char* what;
    } cases[] = {
        {&b, 1000, 8, 33, "same range through the other handle"},
        {&b, 1007, 4, 33, "overlap through the other handle"},
        {&a, 1000, 8, 33, "same range again through the same handle"},
        {&a, 1004, 1, 33, "inside the range through the same handle"},
        {&a, 1008, 8, 0, "adjacent range through the same handle"},
        {&b, 992, 8, 0, "adjacent range through the other handle"},
    };
    // The two granted rows stay locked for the steps that follow: a then holds 1000 to 1015 in two
    // ranges, b holds 992 to 999.
    for (const auto& c : cases) EXPECT_EQ(OsLockRegion(*c.h, false, c.offset, c.length), c.expected) << c.what;

    // An unlock frees only what this handle holds of the range.
    EXPECT_EQ(OsLockRegion(b, true, 1000, 8), 0);  // b holds none of it
    EXPECT_EQ(OsLockRegion(b, false, 1000, 1), 33);
    EXPECT_EQ(OsLockRegion(a, true, 5000, 4), 0);  // nothing there
    // A partial unlock splits the range: 1000 to 1003 become free and a keeps 1004 to 1007.
    EXPECT_EQ(OsLockRegion(a, true, 1000, 4), 0);  // part of a's range
    EXPECT_EQ(OsLockRegion(b, false, 1000, 4), 0);
    EXPECT_EQ(OsLockRegion(b, false, 1004, 1), 33);
    EXPECT_EQ(OsLockRegion(a, false, 1002, 1), 33);  // now b's
    // 1004+12 runs to byte 1015, over what is left of 1000+8 and all of 1008+8, so one unlock may
    // span separately taken locks.
    EXPECT_EQ(OsLockRegion(a, true, 1004, 12), 0);   // the rest of a's, across two ranges
    EXPECT_EQ(OsLockRegion(b, false, 1004, 12), 0);
}

TEST_F(Locks, UpdateAndAccessBytesTakenTogetherAndReleasedApart) {
    FileHandle a = 0;
    ASSERT_EQ(OsOpen(a, path_, kShared, false), 0);
    // The byte at base is the update byte and the one after it the access byte.
    const std::int32_t base = 1192000;
    ASSERT_EQ(OsLockRegion(a, false, base, 2), 0);
    EXPECT_EQ(LockInChild(base, 1), 33);
    EXPECT_EQ(LockInChild(base + 1, 1), 33);
    EXPECT_EQ(OsLockRegion(a, true, base + 1, 1), 0);  // access released, update kept
    EXPECT_EQ(LockInChild(base + 1, 1), 0);
    EXPECT_EQ(LockInChild(base, 1), 33);
    EXPECT_EQ(OsLockRegion(a, false, base + 1, 1), 0);  // access again through a
    // One unlock covers both bytes although they now come from two separate lock calls.
    EXPECT_EQ(OsLockRegion(a, true, base, 2), 0);
    EXPECT_EQ(LockInChild(base, 2), 0);
}

TEST_F(Locks, OffsetsAtAndBeyond2GiB) {
    FileHandle a = 0, b = 0;
    ASSERT_EQ(OsOpen(a, path_, kShared, false), 0);
    ASSERT_EQ(OsOpen(b, path_, kShared, false), 0);
    EXPECT_EQ(OsLockRegion(a, false, 0x7FFFFFFE, 1), 0);
    EXPECT_EQ(OsLockRegion(b, false, 0x7FFFFFFE, 1), 33);
    EXPECT_EQ(OsLockRegion(b, false, 0x7FFFFFFD, 1), 0);
    // The last byte is 0x800000FE, which no signed 32-bit number holds, so the end of a range must
    // be worked out in a wider or unsigned type.
    EXPECT_EQ(OsLockRegion(a, false, 0x7FFFFFFF, 0x100), 0);  // reaches past 2^31
    EXPECT_EQ(LockInChild(0x7FFFFFF0, 0x20), 33);
    EXPECT_EQ(InChild([&] {
                  FileHandle h = 0;
                  OsOpen(h, path_, kShared, false);
                  return static_cast<int>(OsLockRegion(h, false, 0x7FFFFF00, 0x200));  // ends past 2^31
              }),
              33);
    // The last byte is 0x7FFFFFFC, just below b's lock at 0x7FFFFFFD. One byte more would be
    // refused.
    EXPECT_EQ(LockInChild(0x7FFFFF00, 0xFD), 0);
}

TEST_F(Locks, NegativeOffsetLocksAtTheCurrentPosition) {
    FileHandle a = 0, b = 0;
    ASSERT_EQ(OsOpen(a, path_, kShared, false), 0);
    ASSERT_EQ(OsOpen(b, path_, kShared, false), 0);
    std::uint32_t pos = 0;
    ASSERT_EQ(OsSeek(a, 40, kSeekStart, pos), 0);
    // With the position at 40, the offset -1 locks bytes 40 and 41, so b is refused 41 and granted
    // 42.
    EXPECT_EQ(OsLockRegion(a, false, -1, 2), 0);
    EXPECT_EQ(OsLockRegion(b, false, 41, 1), 33);
    EXPECT_EQ(OsLockRegion(b, false, 42, 1), 0);
}

TEST_F(Locks, LocksAreIndependentOfSharingAndDoNotBlockReadsOrWrites) {
    FileHandle a = 0, b = 0;
    ASSERT_EQ(OsOpen(a, path_, kShared, false), 0);
    ASSERT_EQ(OsLockRegion(a, false, 0, 64), 0);
    ASSERT_EQ(OsOpen(b, path_, kShareExclusive | kAccessRead, false), 32);  // sharing, not the lock
    // A shared open succeeds although every byte of the file is locked.
    ASSERT_EQ(OsOpen(b, path_, kShared, false), 0);
    EXPECT_EQ(OsLockRegion(b, false, 0x40000000, 1), 0);
}

TEST_F(Locks, LockThroughHandleZeroOrAClosedHandle) {
    FileHandle h = 0;
    EXPECT_EQ(OsLockRegion(h, false, 0, 1), 6);
    // Unlocking through handle zero succeeds, while locking through it gives 6.
    EXPECT_EQ(OsLockRegion(h, true, 0, 1), 0);
    FileHandle stale = 12345;
    EXPECT_EQ(OsLockRegion(stale, false, 0, 1), 6);
}

TEST_F(Locks, GuardedFileInMultiUserMode) {
    MultiUserMode();
    Holder holder([&] {
        static FileHandle g = 0;
        return static_cast<int>(OsOpenGuarded(g, path_));
    });
    ASSERT_EQ(holder.result(), 0);
    FileHandle h = 0;
    EXPECT_EQ(OsOpenGuarded(h, path_), 32);  // held exclusively
    // A failed guarded open leaves the handle at zero.
    EXPECT_EQ(h, 0);
    holder.Finish();

    FileHandle g = 0;
    ASSERT_EQ(OsOpenGuarded(g, path_), 0);
    // The guarded open itself locked the byte at kGuardOffset, and a handle cannot lock its own
    // bytes twice.
    EXPECT_EQ(OsLockRegion(g, false, kGuardOffset, 1), 33);  // already locked through g
    EXPECT_EQ(OsUnlockGuarded(g), 0);
    EXPECT_EQ(OsLockRegion(g, false, kGuardOffset, 1), 0);
    // The guard byte must be free again, or the relock below would fail with 33.
    EXPECT_EQ(OsLockRegion(g, true, kGuardOffset, 1), 0);
    EXPECT_EQ(OsRelockGuarded(g), 0);
    // Relocking does not nest: with the guard already held it is refused.
    EXPECT_EQ(OsRelockGuarded(g), 33);
    EXPECT_EQ(OsCloseGuarded(g), 0);
    EXPECT_EQ(g, 0);
    FileHandle none = 0;
    EXPECT_EQ(OsRelockGuarded(none), 6);
    EXPECT_EQ(OsUnlockGuarded(none), 6);
}

TEST_F(Locks, GuardedFileInSingleUserModeTakesNoLock) {
    ResetCore();
    StartupEnvironment();  // no TASK
    FileHandle g = 0, none = 0;
    ASSERT_EQ(OsOpenGuarded(g, path_), 0);
    // The lock succeeds only because the guarded open left the guard byte alone in this mode.
    EXPECT_EQ(OsLockRegion(g, false, kGuardOffset, 1), 0);  // was free
    // Without multi-user mode a relock succeeds even for handle zero, which gives 6 in the test
    // above.
    EXPECT_EQ(OsRelockGuarded(none), 0);
    EXPECT_EQ(OsUnlockGuarded(g), 0);
    // Compatibility sharing: a second open is allowed.
    FileHandle h = 0;
    EXPECT_EQ(OsOpenGuarded(h, path_), 0);
    EXPECT_EQ(OsCloseGuarded(g), 0);
    EXPECT_EQ(OsCloseGuarded(h), 0);
}

}  // namespace
}  // namespace vc::platform

namespace vc::platform {
namespace {

// Another program holding the file, as a second workstation would.
TEST_F(Locks, SecondProgramHoldsTheFileAndARange) {
    // The single quotes keep the shell from expanding $42 as a parameter. The output goes to a
    // file that the parent can poll.
    const std::string cmd =
        std::string(VATCONV_BUILD_DIR) + "/fs_hold '" + path_ + "' '$42' 1000 10 > " + P("hold.out") + " 2>&1";
    int toChild[2];
    ASSERT_EQ(pipe(toChild), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        // The pipe becomes the program's standard input, and the program holds the file until that
        // input ends.
        dup2(toChild[0], 0);
        // If the child kept its own copy of the write end, the input would never end and the wait
        // below would hang.
        close(toChild[1]);
        execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        // Reached only if execl fails; _exit leaves without running the test program's exit
        // handlers in the child.
        _exit(127);
    }
    close(toChild[0]);
    // Waits at most 500 times 10 ms, about 5 seconds. The comparison after it then shows any error
    // the program printed.
    for (int i = 0; i < 500 && ReadHostFile("hold.out").find("ready") == std::string::npos; ++i) usleep(10000);
    ASSERT_EQ(ReadHostFile("hold.out"), "open 0\nlock 0\nready\n");
    FileHandle h = 0;
    EXPECT_EQ(OsOpen(h, path_, kShareExclusive | kAccessRead, false), 32);
    ASSERT_EQ(OsOpen(h, path_, kShared, false), 0);
    EXPECT_EQ(OsLockRegion(h, false, 1005, 1), 33);
    close(toChild[1]);  // the program closes the file and ends
    int status = 0;
    // The lock is tried again only after the program has ended, so its release cannot race with
    // the attempt.
    waitpid(pid, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(OsLockRegion(h, false, 1005, 1), 0);
}

}  // namespace
}  // namespace vc::platform
