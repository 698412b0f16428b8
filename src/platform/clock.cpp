/*
 * Supplies local time, a tick, sleeping and an auto-reset event. A fixed date held in the shared
 * platform state takes precedence over the system clock in LocalNow, while the tick and the waits
 * keep running on real time. Text for such a date goes through ParseClockSetting, and its result
 * can be handed to SetClockOverride.
 */
#include "platform/clock.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>

#include "platform/platform_state.h"

namespace vc::platform {

namespace {
// Day of the week (0 = Sunday) of a Gregorian date.
int DayOfWeek(int y, int m, int d) {
    static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count as months of the year before, so that a leap day falls at the end
    // of the counted year.
    if (m < 3) y -= 1;
    return (y + y / 4 - y / 100 + y / 400 + t[(m - 1) % 12] + d) % 7;
}

}  // namespace

bool ParseClockSetting(std::string_view text, LocalDateTime& out) {
    const std::string v(text);
    LocalDateTime t;
    int used = 0;
    // Each %n notes how far a complete form reached and is not counted in n. Comparing used with
    // the length then rejects trailing text: "2024-01-02x" leaves used at 10 of 11.
    int n = std::sscanf(v.c_str(), "%4d-%2d-%2d%n %2d:%2d%n:%2d%n", &t.year, &t.month, &t.day, &used, &t.hour,
                        &t.minute, &used, &t.second, &used);
    if (n < 3 || static_cast<std::size_t>(used) != v.size()) return false;
    if (n == 4) return false;
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour > 23 || t.minute > 59 || t.second > 59 ||
        t.hour < 0 || t.minute < 0 || t.second < 0)
        return false;
    t.dayOfWeek = DayOfWeek(t.year, t.month, t.day);
    out = t;
    return true;
}

LocalDateTime LocalNow() {
    if (Platform().clockOverride) return *Platform().clockOverride;
    LocalDateTime t;
    const auto now = std::chrono::system_clock::now();
    const std::time_t secs = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&secs, &tm);
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    t.second = tm.tm_sec;
    t.millisecond =
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    t.dayOfWeek = tm.tm_wday;
    return t;
}

void SetClockOverride(const LocalDateTime* fixed) {
    if (fixed) {
        // The weekday is worked out again from the date, so the caller's dayOfWeek is ignored.
        LocalDateTime t = *fixed;
        t.dayOfWeek = DayOfWeek(t.year, t.month, t.day);
        Platform().clockOverride = t;
    } else {
        Platform().clockOverride.reset();
    }
}

std::uint32_t TickCount() {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    // The cast keeps the low 32 bits, so the tick wraps after about 49.7 days.
    return static_cast<std::uint32_t>(ms);
}

void SleepMs(std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void AutoResetEvent::Set() {
    {
        std::lock_guard<std::mutex> lock(m_);
        set_ = true;
    }
    cv_.notify_one();
}

bool AutoResetEvent::Wait(int timeoutMs) {
    std::unique_lock<std::mutex> lock(m_);
    if (timeoutMs < 0) {
        // The predicate catches a Set made before the wait and ignores spurious wake-ups.
        cv_.wait(lock, [this] { return set_; });
    } else if (!cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return set_; })) {
        return false;
    }
    // Cleared under the lock, so one waiter takes the signal; several Sets before a Wait count as
    // one.
    set_ = false;
    return true;
}

}  // namespace vc::platform
