// The console device without a terminal: the screen image in memory, keys
// from a key script (and events that tests queue), screen dumps as text,
// tones recorded.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/console_device.h"
#include "platform/key_script.h"
#include "platform/tty_dump_sink.h"
#include "platform/tty_screen_image.h"

namespace vc::platform {

struct ToneRecord {
    int frequencyHz = 0;
    int lengthMs = 0;
    bool operator==(const ToneRecord&) const = default;
};

// The time the headless console runs on; tests give a clock of their own.
struct DeviceClock {
    std::function<std::int64_t()> nowMs;
    std::function<void(int)> sleepMs;
    static DeviceClock Real();
};

class HeadlessConsole : public ConsoleDevice {
public:
    HeadlessConsole(std::vector<ScriptItem> script, DumpSink dumps, DeviceClock clock = DeviceClock::Real());
    // Writes the screen at exit to the dump sink.
    ~HeadlessConsole() override;

    void WriteCells(int col, int row, const Cell* cells, int n) override;
    void ReadCells(int col, int row, Cell* out, int n) const override;
    void FillRect(int left, int top, int right, int bottom, Cell fill) override;
    void ScrollRect(int left, int top, int right, int bottom, int lines, Cell fill) override;
    void SetCursorPos(int col, int row) override;
    void GetCursorPos(int& col, int& row) const override;
    void SetCursorShape(int size, bool visible) override;
    // Dumps asked for before the next key are written first. The next key
    // comes from the queued events, else from the script; when the script
    // has no key left, a wait (timeoutMs not 0) throws ScriptExhausted.
    bool ReadEvent(InputEvent& ev, int timeoutMs) override;
    // Queued events, and the script's next key once a pause has made it
    // type-ahead.
    int PendingEvents() override;
    std::uint32_t ModifierState() const override;
    // Recorded, never waited for.
    void Tone(int frequencyHz, int lengthMs) override;

    // For tests: an event that is waiting as type-ahead before the script's
    // keys (mouse events, say).
    void QueueEvent(const InputEvent& ev);
    std::vector<ToneRecord> Tones() const;
    // The screen as a dump shows it.
    std::string ScreenText() const;
    int CursorSize() const;
    bool CursorVisible() const;

private:
    void WriteDumpsDue();

    mutable std::mutex lock_;
    ScreenImage image_;
    int cursorCol_ = 0, cursorRow_ = 0;
    int cursorSize_ = 25;
    bool cursorVisible_ = true;
    std::vector<ToneRecord> tones_;

    KeyScriptPlayer script_;
    std::deque<InputEvent> queued_;
    DumpSink dumps_;
    DeviceClock clock_;
    std::uint32_t lastModifiers_ = 0;
};

}  // namespace vc::platform
