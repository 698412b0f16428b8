// Clock services: local date and time, a millisecond tick, sleep, and the
// auto-reset event the clock thread waits on.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string_view>

namespace vc::platform {

struct LocalDateTime {
    int year = 1900, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    int dayOfWeek = 0;  // 0 = Sunday
};

// The computer's local date and time, or the fixed date SetClockOverride
// put in its place. The programs never take a fixed date from their
// environment: the event log's dates and the working date would otherwise
// be whatever the person who starts the program says. Only the test
// programs built beside them do (tests/tools).
LocalDateTime LocalNow();
void SetClockOverride(const LocalDateTime* fixed);  // null: the real clock
// A fixed date written "YYYY-MM-DD" or "YYYY-MM-DD HH:MM[:SS]"; false for
// anything else.
bool ParseClockSetting(std::string_view text, LocalDateTime& out);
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
