/*
 * Checks the small parameter files that sit beside the data files, and the wait for a lock on a
 * guarded file. Each reader is tried with a missing file and with prepared content, since a
 * missing file may mean failure, zeros or the creation of a default file, depending on the reader.
 * The last fixture switches to multi-user sharing and lets a forked process hold the lock while
 * the test waits for it.
 */
#include "appfiles/param_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app_fixture.h"
#include "appfiles/state.h"
#include "console/state.h"

namespace vc::appfiles {
namespace {

class ParamFilesTest : public test::AppFixture {};

TEST_F(ParamFilesTest, RemindersPerOperator) {
    struct Case {
        int level;
        std::string suffix;
    };
    // Levels of zero and below share the .0 file; a positive level has its own suffix.
    const Case cases[] = {{-2, ".0"}, {0, ".0"}, {3, ".3"}};
    for (const Case& c : cases) {
        console::Sys().SetAccessLevel(static_cast<std::int16_t>(c.level));
        EXPECT_EQ(ReminderPath(), Path("@RMNDPRM") + c.suffix);
    }
    std::string data(kReminderSize, '\0');
    data[7616] = 42;
    WriteHostFile("@RMNDPRM.3", data);
    std::array<std::uint8_t, kReminderSize> buf{};
    EXPECT_TRUE(ReadReminderParameters(buf, false));
    EXPECT_EQ(buf[7616], 42);
    console::Sys().SetAccessLevel(0);
    EXPECT_FALSE(ReadReminderParameters(buf, false));
    // A file of 100 bytes is shorter than the full reminder block and is refused just like a
    // missing one.
    WriteHostFile("@RMNDPRM.0", std::string(100, 'x'));
    EXPECT_FALSE(ReadReminderParameters(buf, false));
}

TEST_F(ParamFilesTest, SpecialRegimeBlocks) {
    std::string data(100, '\0');
    // Bytes run from 1 to 100, so byte i of block b must be 32 * b + i + 1; the last byte of the
    // third block is 96. The remaining four bytes are not part of any block.
    for (int i = 0; i < 100; ++i) data[i] = static_cast<char>(i + 1);
    WriteHostFile("@VT39.PRM", data);
    const auto blocks = ReadVt39Blocks();
    for (int b = 0; b < 3; ++b)
        for (int i = 0; i < 32; ++i) EXPECT_EQ(blocks[b][i], 32 * b + i + 1);
    EXPECT_EQ(ReadHostFile("@VT39.PRM"), data);

    std::filesystem::remove(HostPath("@VT39.PRM"));
    const auto zero = ReadVt39Blocks();
    for (const auto& b : zero)
        for (auto x : b) EXPECT_EQ(x, 0);
    // Reading without the file returns zeros and also leaves a zero-filled file of 2048 bytes
    // behind.
    EXPECT_EQ(ReadHostFile("@VT39.PRM"), std::string(2048, '\0'));
}

TEST_F(ParamFilesTest, SmallFilesAndLinkParameters) {
    EXPECT_EQ(ReadGgpsSettings(), (std::array<std::uint8_t, 2>{0, 0}));
    WriteHostFile("@FFGGPS.INI", std::string("\x05\x07") + std::string(30, '\0'));
    EXPECT_EQ(ReadGgpsSettings(), (std::array<std::uint8_t, 2>{5, 7}));

    EXPECT_FALSE(StetExists());
    // An empty file is enough, so only its existence counts.
    WriteHostFile("@STET.INI", "");
    EXPECT_TRUE(StetExists());

    EXPECT_TRUE(LoadRemarksFormat());  // no file: empty blocks
    std::string fmt(512, 'a');
    // The blocks are 140 bytes long: offset 139 ends the first and offset 140 begins the second.
    fmt.replace(140, 140, std::string(140, 'b'));
    WriteHostFile("@EIDPRM.FMT", fmt);
    EXPECT_TRUE(LoadRemarksFormat());
    EXPECT_EQ(Settings().remarksFormat[0][139], 'a');
    EXPECT_EQ(Settings().remarksFormat[1][0], 'b');

    platform::FileHandle h = 0;
    std::array<std::uint8_t, kLinkRecordSize> rec{};
    // Filling with 0xFF shows that the zeros of record 0 really come from the call.
    rec.fill(0xFF);
    EXPECT_TRUE(ReadLinkParameters(h, rec.data(), 0, true));
    EXPECT_EQ(rec, (std::array<std::uint8_t, kLinkRecordSize>{}));
    EXPECT_EQ(h, 0);
    const std::string file = ReadHostFile("@FFANAL1.PRM");
    // The file created on first use has 100 records of 128 bytes. Byte 4 is 1 in records 1 and 99
    // but 0 in record 0.
    ASSERT_EQ(file.size(), 12800u);
    EXPECT_EQ(file[128 + 4], 1);
    EXPECT_EQ(file[99 * 128 + 4], 1);
    EXPECT_EQ(file[4], 0);
    EXPECT_TRUE(ReadLinkParameters(h, rec.data(), 5, true));
    EXPECT_EQ(rec[4], 1);
}

}  // namespace
}  // namespace vc::appfiles

#include <sys/wait.h>
#include <unistd.h>

#include "appfiles/guarded.h"
#include "core/core_state.h"
#include "core/cp737.h"

namespace vc::appfiles {
namespace {

// Another workstation holds the in-use lock of a guarded file for a while.
class GuardedTest : public test::AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        Core().multiUser = true;
        Core().sharedOpenMode = platform::kShareDenyNone;
        Core().exclusiveOpenMode = platform::kShareExclusive;
        WriteHostFile("@GUARD.PRM", std::string(64, 'g'));
    }
    // Returns once the child reports that it has the lock, so the caller can start waiting without
    // a race. The lock lasts about ms milliseconds and goes when the child exits; the caller must
    // reap the returned process.
    pid_t HoldLock(int ms) {
        int ready[2];
        EXPECT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        if (child == 0) {
            platform::FileHandle h = 0;
            platform::OsOpen(h, Path("@GUARD.PRM"), platform::kShareDenyNone + platform::kAccessReadWrite, false);
            const char c = platform::OsRelockGuarded(h) == 0 ? 'y' : 'n';
            (void)!write(ready[1], &c, 1);
            usleep(static_cast<useconds_t>(ms) * 1000);
            _exit(0);
        }
        char c = 0;
        EXPECT_EQ(read(ready[0], &c, 1), 1);
        EXPECT_EQ(c, 'y');
        return child;
    }
};

TEST_F(GuardedTest, TheWaitEndsWhenTheLockComesFreeOrWithEsc) {
    platform::FileHandle h = 0;
    ASSERT_EQ(platform::OsOpen(h, Path("@GUARD.PRM"), platform::kShareDenyNone + platform::kAccessReadWrite, false), 0);
    pid_t child = HoldLock(300);
    EXPECT_TRUE(WaitGuardedLock(h));
    waitpid(child, nullptr, 0);
    platform::OsUnlockGuarded(h);

    child = HoldLock(5000);
    // The pause lets the wait begin before Esc arrives, and the five-second hold keeps the lock
    // from coming free first.
    Keys("{Pause 200}{Esc}");
    EXPECT_FALSE(WaitGuardedLock(h));
    // Ends the child now instead of sitting out the rest of its hold.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    platform::OsClose(h);
    platform::FileHandle none = 0;
    // A zero handle has no open file behind it, and the call returns false.
    EXPECT_FALSE(WaitGuardedLock(none));
}

}  // namespace
}  // namespace vc::appfiles
