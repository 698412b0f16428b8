/*
 * Runs the screen clock on its own thread, which wakes at each interval and draws only while
 * enabled. Starting and stopping share one ClockState: the stop request is a flag under its mutex
 * plus a notification, and the thread is then joined.
 */
#include "console/clock.h"

#include "console/screen.h"
#include "console/state.h"
#include "console/status_line.h"

#include <chrono>

namespace vc::console {

namespace {

void ClockLoop(ClockState* c) {
    for (;;) {
        std::unique_lock lock(c->mutex);
        const bool stop =
            c->event.wait_for(lock, std::chrono::milliseconds(c->intervalMs), [c] { return c->signalled; });
        if (stop) {
            c->signalled = false;  // auto-reset
            break;
        }
        // The lock is released before drawing, so a stop request needn't wait for the screen
        // output.
        lock.unlock();
        if (c->enabled.load()) DrawClock();
    }
    c->running.store(false);
}

void StopThread(ClockState& c) {
    if (c.running.load()) {
        {
            std::lock_guard lock(c.mutex);
            c.signalled = true;
        }
        c.event.notify_one();
    }
    // A thread that has already left its loop still needs joining; destroying or replacing a
    // joinable std::thread ends the program.
    if (c.thread.joinable()) c.thread.join();
}

}  // namespace

void DrawClock() {
    const std::string t = ClockText(CurrentMinute());
    const std::uint8_t attr = ReadAttribute(74, kStatusRow);
    platform::Cell cells[5];
    for (int i = 0; i < 5; ++i) cells[i] = platform::Cell{static_cast<std::uint8_t>(t[i]), attr};
    Dev().WriteCells(74, kStatusRow, cells, 5);
}

void ClockStart() {
    ClockState& c = Con().clock;
    if (c.running.load()) return;
    if (c.thread.joinable()) c.thread.join();
    c.signalled = false;
    c.running.store(true);
    c.thread = std::thread(ClockLoop, &c);
}

ClockState::~ClockState() { StopThread(*this); }

void ClockStop() { StopThread(Con().clock); }

bool ClockRunning() { return Con().clock.running.load(); }
void ClockEnable(bool on) { Con().clock.enabled.store(on); }
bool ClockEnabled() { return Con().clock.enabled.load(); }

}  // namespace vc::console
