/*
 * Runs the real clock thread against a recording screen device and checks what reaches the time
 * cells at column 74 of row 24. A hook supplies a fixed minute of the day, so the expected text is
 * known, while the ticks come in real time. Status line calls silence the clock and bring it back.
 * The last test has the main thread write at the same time.
 */
#include "console_fixture.h"

#include "console/clock.h"
#include "console/screen.h"
#include "console/status_line.h"

#include <chrono>
#include <thread>

namespace vc::console::test {
namespace {

using ClockTest = ConsoleTest;

TEST_F(ClockTest, WritesTheTimeOnceASecondOnlyWhileEnabled) {
    Con().hooks.minuteOfDay = [] { return 13 * 60 + 7; };
    StatusLine(kStatusClear, "", 0);
    WriteText("-----", 74, 24, -0x3A);
    ClockStart();
    ClockStart();  // already running: nothing
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // 13 * 60 + 7 = 787 minutes is shown as 13:07.
    EXPECT_EQ(dev->Text(74, 24, 5), "13:07");
    EXPECT_EQ(dev->At(74, 24).attr, 0x3A);  // written with the attribute there
    StatusLine(kStatusMessage, "message", 0);
    WriteText("xxxxx", 74, 24, 0);
    dev->TakeCounts();
    std::this_thread::sleep_for(std::chrono::milliseconds(2200));
    EXPECT_EQ(dev->Text(74, 24, 5), "xxxxx");
    // Two ticks fall due in 2.2 seconds, so zero writes means the clock is silent, not merely
    // late.
    EXPECT_EQ(dev->TakeCounts().writes, 0);
    StatusLine(kStatusClock, "", 0);
    dev->TakeCounts();
    std::this_thread::sleep_for(std::chrono::milliseconds(3300));
    const int writes = dev->TakeCounts().writes;
    // About three ticks fit into 3.3 seconds; one either way is allowed for thread scheduling.
    EXPECT_GE(writes, 2);
    EXPECT_LE(writes, 4);
    ClockStop();
    EXPECT_FALSE(ClockRunning());
    ClockStop();  // already stopped: nothing
}

TEST_F(ClockTest, MainThreadWritingWhileTheClockRunsLeavesConsistentCells) {
    Con().hooks.minuteOfDay = [] { return 23 * 60 + 59; };
    // A tick every millisecond makes the two threads meet often.
    Con().clock.intervalMs = 1;
    StatusLine(kStatusClear, "", 0);
    ClockStart();
    for (int i = 0; i < 3000; ++i) {
        const char c = static_cast<char>('a' + i % 26);
        WriteText(std::string(80, c), 0, 23, -(i % 200 + 1));
        StatusLine(kStatusFirstText, std::string(5, c), 0);
        PaintAttribute(0, 22, 80, -(i % 100 + 1));
    }
    // The clock is stopped first, so nothing changes the cells while they are compared.
    ClockStop();
    // Every run is whole: row 23 is one character in one attribute, and the
    // clock cells hold the time, never a torn mixture.
    const platform::Cell first = dev->At(0, 23);
    for (int c = 0; c < 80; ++c) EXPECT_EQ(dev->At(c, 23), first);
    EXPECT_EQ(dev->Text(74, 24, 5), "23:59");
    EXPECT_EQ(dev->Text(1, 24, 5), std::string(5, static_cast<char>(first.ch)));
}

}  // namespace
}  // namespace vc::console::test
