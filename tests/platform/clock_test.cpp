/*
 * Checks the tick counter, the local date with and without an override, the parser for date texts,
 * and the auto-reset event. An override set with SetClockOverride holds for later LocalNow calls
 * until nullptr clears it, so the test that sets one also clears it and checks that the real date
 * is back. Tests that read the date call ResetPlatform first, so that they do not depend on what
 * ran before them.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "platform/platform_state.h"

namespace vc::platform {
namespace {

TEST(Clock, TickAdvancesAcrossSleep) {
    const std::uint32_t t0 = TickCount();
    SleepMs(20);
    // Unsigned subtraction gives the right span even if the counter wraps in between: from
    // 0xFFFFFFF0 to 4 is still 20.
    EXPECT_GE(TickCount() - t0, 20u);
}

TEST(Clock, FixedDateFromOverride) {
    ResetPlatform();
    LocalDateTime fixed;
    fixed.year = 1965;
    fixed.month = 3;
    fixed.day = 1;
    SetClockOverride(&fixed);
    EXPECT_EQ(LocalNow().year, 1965);
    EXPECT_EQ(LocalNow().dayOfWeek, 1);  // a Monday
    SetClockOverride(nullptr);
    const LocalDateTime now = LocalNow();
    EXPECT_GT(now.year, 2000);
    EXPECT_GE(now.month, 1);
    EXPECT_LE(now.month, 12);
}

TEST(Clock, TheEnvironmentNeverSetsTheClock) {
    ResetPlatform();
    setenv("VATCONV_CLOCK", "1965-03-01 13:45", 1);
    EXPECT_GT(LocalNow().year, 2000);
    unsetenv("VATCONV_CLOCK");
}

TEST(Clock, FixedDateTexts) {
    struct Case {
        const char* text;
        bool ok;
        int year, month, day, hour, minute, second, dayOfWeek;
    } cases[] = {
        {"2024-02-29 13:45", true, 2024, 2, 29, 13, 45, 0, 4},
        {"1965-03-01", true, 1965, 3, 1, 0, 0, 0, 1},
        {"2015-12-31 23:59:58", true, 2015, 12, 31, 23, 59, 58, 4},
        {"garbage", false},
        {"", false},
        {"2024-13-01", false},
        {"2024-02-29 13", false},
        {"2024-02-29 24:00", false},
        {"2024-02-29x", false},
        {"2024-02-29 13:45 ", false},
    };
    for (const auto& c : cases) {
        LocalDateTime t;
        // Rejected rows stop after this check; their remaining columns are just zero-filled.
        // Weekdays count from Sunday as 0, so Thursday 2024-02-29 gives 4.
        ASSERT_EQ(ParseClockSetting(c.text, t), c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_EQ(t.year, c.year) << c.text;
        EXPECT_EQ(t.month, c.month) << c.text;
        EXPECT_EQ(t.day, c.day) << c.text;
        EXPECT_EQ(t.hour, c.hour) << c.text;
        EXPECT_EQ(t.minute, c.minute) << c.text;
        EXPECT_EQ(t.second, c.second) << c.text;
        EXPECT_EQ(t.dayOfWeek, c.dayOfWeek) << c.text;
    }
}

TEST(Clock, AutoResetEventWakesOnceAndClearsItself) {
    AutoResetEvent ev;
    EXPECT_FALSE(ev.Wait(0));
    ev.Set();
    // A second Set before any Wait adds nothing: one Wait succeeds and the next times out.
    ev.Set();
    EXPECT_TRUE(ev.Wait(0));
    EXPECT_FALSE(ev.Wait(10));
    std::thread setter([&] {
        SleepMs(20);
        ev.Set();
    });
    EXPECT_TRUE(ev.Wait(-1));
    setter.join();
}

}  // namespace
}  // namespace vc::platform
