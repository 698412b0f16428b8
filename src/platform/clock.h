// Clock services: local date and time, a millisecond tick, sleep, and the
// auto-reset event the clock thread waits on.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace vc::platform {

struct LocalDateTime {
    int year = 1900, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    int dayOfWeek = 0;  // 0 = Sunday
};

// The computer's local date and time. The setting VATCONV_CLOCK
// ("YYYY-MM-DD" or "YYYY-MM-DD HH:MM[:SS]") or SetClockOverride puts a
// fixed date in its place, for tests and demonstrations.
LocalDateTime LocalNow();
void SetClockOverride(const LocalDateTime* fixed);  // null: the real clock
// Milliseconds since an arbitrary start, wrapping at 32 bits.
std::uint32_t TickCount();
void SleepMs(std::uint32_t ms);

// Set wakes one waiter (or the next Wait) and clears itself.
class AutoResetEvent {
public:
    void Set();
    // True when set within timeoutMs (negative: wait for ever).
    bool Wait(int timeoutMs);

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool set_ = false;
};

}  // namespace vc::platform
