// The fixed date of the test programs: VATCONV_CLOCK ("YYYY-MM-DD" or
// "YYYY-MM-DD HH:MM[:SS]") in the environment of a program under tests/tools
// stands in for the computer's clock. The programs users run have no such
// setting; this header is the only place that reads it.
#pragma once

#include <cstdlib>

#include "platform/clock.h"

namespace vc::test {

inline void TakeTestClock() {
    const char* v = std::getenv("VATCONV_CLOCK");
    vc::platform::LocalDateTime t;
    if (v != nullptr && vc::platform::ParseClockSetting(v, t)) vc::platform::SetClockOverride(&t);
}

}  // namespace vc::test
