/*
 * Holds the one ConsoleState, built at first use and swapped for a new one on reset.
 */
#include "console/state.h"

#include "console/clock.h"

namespace vc::console {

namespace {

std::unique_ptr<ConsoleState> MakeState() {
    auto s = std::make_unique<ConsoleState>();
    s->status.firstText = "Vornekastilon";
    return s;
}

std::unique_ptr<ConsoleState>& Slot() {
    static std::unique_ptr<ConsoleState> state = MakeState();
    return state;
}

}  // namespace

ConsoleState& Con() { return *Slot(); }

void ResetConsoleState() {
    // The clock stops before the state holding its thread is destroyed.
    ClockStop();
    Slot() = MakeState();
}

}  // namespace vc::console
