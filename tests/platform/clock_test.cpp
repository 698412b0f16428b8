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
    EXPECT_GE(TickCount() - t0, 20u);
}

TEST(Clock, FixedDateFromOverrideAndSetting) {
    ResetPlatform();
    LocalDateTime fixed;
    fixed.year = 1965;
    fixed.month = 3;
    fixed.day = 1;
    SetClockOverride(&fixed);
    EXPECT_EQ(LocalNow().year, 1965);
    EXPECT_EQ(LocalNow().dayOfWeek, 1);  // a Monday
    SetClockOverride(nullptr);

    setenv("VATCONV_CLOCK", "2024-02-29 13:45", 1);
    const LocalDateTime t = LocalNow();
    EXPECT_EQ(t.year, 2024);
    EXPECT_EQ(t.month, 2);
    EXPECT_EQ(t.day, 29);
    EXPECT_EQ(t.hour, 13);
    EXPECT_EQ(t.minute, 45);
    EXPECT_EQ(t.dayOfWeek, 4);  // a Thursday
    setenv("VATCONV_CLOCK", "garbage", 1);
    EXPECT_GT(LocalNow().year, 2000);  // an unreadable setting is ignored
    unsetenv("VATCONV_CLOCK");
    const LocalDateTime now = LocalNow();
    EXPECT_GE(now.month, 1);
    EXPECT_LE(now.month, 12);
}

TEST(Clock, AutoResetEventWakesOnceAndClearsItself) {
    AutoResetEvent ev;
    EXPECT_FALSE(ev.Wait(0));
    ev.Set();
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
