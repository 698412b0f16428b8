/*
 * Stands in for a terminal: drawing calls go to a screen image in memory, and input comes first
 * from queued events, then from a key script timed by the given clock. ReadEvent drives the input
 * side: it writes the dumps that are due, picks the event and keeps its modifier bits for
 * ModifierState. One mutex guards the image, the cursor and the tones. The script, the queue and
 * the last modifiers are used without it, so input calls belong on one thread.
 */
#include "platform/headless_console.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/key_codes.h"

namespace vc::platform {

DeviceClock DeviceClock::Real() {
    DeviceClock c;
    c.nowMs = [] {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    };
    c.sleepMs = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    return c;
}

// script_ takes its start time from the parameter clock, which the last initializer moves from.
// Members are initialised in the order of their declaration, so script_ must stay declared before
// clock_.
HeadlessConsole::HeadlessConsole(std::vector<ScriptItem> script, DumpSink dumps, DeviceClock clock)
    : script_(std::move(script), clock.nowMs()), dumps_(std::move(dumps)), clock_(std::move(clock)) {}

HeadlessConsole::~HeadlessConsole() {
    if (dumps_.active()) dumps_.Write(ScreenText());
}

void HeadlessConsole::WriteCells(int col, int row, const Cell* cells, int n) {
    std::lock_guard<std::mutex> g(lock_);
    image_.WriteCells(col, row, cells, n);
}

void HeadlessConsole::ReadCells(int col, int row, Cell* out, int n) const {
    std::lock_guard<std::mutex> g(lock_);
    image_.ReadCells(col, row, out, n);
}

void HeadlessConsole::FillRect(int left, int top, int right, int bottom, Cell fill) {
    std::lock_guard<std::mutex> g(lock_);
    image_.FillRect(left, top, right, bottom, fill);
}

void HeadlessConsole::ScrollRect(int left, int top, int right, int bottom, int lines, Cell fill) {
    std::lock_guard<std::mutex> g(lock_);
    image_.ScrollRect(left, top, right, bottom, lines, fill);
}

void HeadlessConsole::SetCursorPos(int col, int row) {
    std::lock_guard<std::mutex> g(lock_);
    cursorCol_ = std::clamp(col, 0, kScreenCols - 1);
    cursorRow_ = std::clamp(row, 0, kScreenRows - 1);
}

void HeadlessConsole::GetCursorPos(int& col, int& row) const {
    std::lock_guard<std::mutex> g(lock_);
    col = cursorCol_;
    row = cursorRow_;
}

void HeadlessConsole::SetCursorShape(int size, bool visible) {
    std::lock_guard<std::mutex> g(lock_);
    cursorSize_ = size;
    cursorVisible_ = visible;
}

int HeadlessConsole::CursorSize() const {
    std::lock_guard<std::mutex> g(lock_);
    return cursorSize_;
}

bool HeadlessConsole::CursorVisible() const {
    std::lock_guard<std::mutex> g(lock_);
    return cursorVisible_;
}

void HeadlessConsole::WriteDumpsDue() {
    // ScreenText takes lock_, which is not recursive, so this must not be called with the lock
    // held. The count is taken once, and each dump due gives one write even when the screen has
    // not changed.
    for (int n = script_.TakeDumpsDue(); n > 0; --n) dumps_.Write(ScreenText());
}

bool HeadlessConsole::ReadEvent(InputEvent& ev, int timeoutMs) {
    WriteDumpsDue();
    if (!queued_.empty()) {
        ev = queued_.front();
        queued_.pop_front();
    } else {
        if (script_.Exhausted()) {
            if (timeoutMs == 0) return false;  // a look, not a wait
            throw ScriptExhausted();
        }
        const std::int64_t due = script_.DueMs();
        const std::int64_t now = clock_.nowMs();
        if (due > now) {
            // A negative timeout waits as long as the key needs. With the key due at 500 and now
            // at 200, a timeout of 100 sleeps 100 and returns false, while one of 300 just reaches
            // the due time and takes the key.
            if (timeoutMs >= 0 && now + timeoutMs < due) {
                if (timeoutMs > 0) clock_.sleepMs(timeoutMs);
                return false;
            }
            clock_.sleepMs(static_cast<int>(due - now));
        }
        ev = InputEvent{};
        ev.type = InputEvent::Type::Key;
        ev.key = script_.Take(clock_.nowMs());
    }
    const auto state = ev.type == InputEvent::Type::Mouse ? ev.mouse.controlState : ev.key.controlState;
    // Keeps the Shift, Ctrl and Alt bits only, so the enhanced flag of a cursor key does not show
    // up as a modifier.
    lastModifiers_ = state & kModifierMask;
    return true;
}

int HeadlessConsole::PendingEvents() {
    // The clock is read only while a paused key is on its way, so that a
    // pass that asks after every record costs no clock read otherwise.
    const bool typedAhead = script_.DueMs() >= 0 && script_.TypedAhead(clock_.nowMs());
    return static_cast<int>(queued_.size()) + (typedAhead ? 1 : 0);
}

std::uint32_t HeadlessConsole::ModifierState() const { return lastModifiers_; }

void HeadlessConsole::Tone(int frequencyHz, int lengthMs) {
    std::lock_guard<std::mutex> g(lock_);
    tones_.push_back({frequencyHz, lengthMs});
}

void HeadlessConsole::QueueEvent(const InputEvent& ev) { queued_.push_back(ev); }

std::vector<ToneRecord> HeadlessConsole::Tones() const {
    std::lock_guard<std::mutex> g(lock_);
    return tones_;
}

std::string HeadlessConsole::ScreenText() const {
    std::lock_guard<std::mutex> g(lock_);
    return image_.DumpText();
}

}  // namespace vc::platform
