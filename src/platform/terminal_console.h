// The console device on a real terminal: raw mode, the alternate screen, an
// 80x25 screen image that is what the terminal shows (centred on a larger
// terminal), code page 737 shown in the terminal's encoding in the colours
// it has, SGR mouse with motion, bracketed paste, keys decoded from the
// terminal's sequences. Keys of a key script come first, then the keyboard.
// While the terminal is too small for the screen, a notice stands there
// instead and keys typed meanwhile wait until the screen is back.
#pragma once

#include <termios.h>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/console_device.h"
#include "platform/key_decoder.h"
#include "platform/key_script.h"
#include "platform/terminal_output.h"
#include "platform/tty_caps.h"
#include "platform/tty_charset.h"
#include "platform/tty_dump_sink.h"
#include "platform/tty_screen_image.h"

namespace vc::platform {

class TerminalConsole : public ConsoleDevice {
public:
    // Takes over the terminal on inFd/outFd (both must be terminals:
    // std::runtime_error otherwise), which can do what caps says and uses
    // the encoding charset (none: UTF-8). The script's keys come first.
    TerminalConsole(int inFd, int outFd, std::vector<ScriptItem> script, DumpSink dumps, TerminalCaps caps = {},
                    std::shared_ptr<const TerminalCharset> charset = nullptr);
    // Writes the screen at exit to the dump sink and restores the terminal.
    ~TerminalConsole() override;
    TerminalConsole(const TerminalConsole&) = delete;
    TerminalConsole& operator=(const TerminalConsole&) = delete;

    void WriteCells(int col, int row, const Cell* cells, int n) override;
    void ReadCells(int col, int row, Cell* out, int n) const override;
    void FillRect(int left, int top, int right, int bottom, Cell fill) override;
    void ScrollRect(int left, int top, int right, int bottom, int lines, Cell fill) override;
    void SetCursorPos(int col, int row) override;
    void GetCursorPos(int& col, int& row) const override;
    void SetCursorShape(int size, bool visible) override;
    bool ReadEvent(InputEvent& ev, int timeoutMs) override;
    int PendingEvents() override;
    std::uint32_t ModifierState() const override;
    void Tone(int frequencyHz, int lengthMs) override;

    // Bytes written to the terminal so far (for measurements).
    std::uint64_t BytesWritten() const;

private:
    void EnterRawMode();
    // Raw mode, the alternate screen and the modes, the whole screen drawn.
    void ApplyRawMode();
    void LeaveRawMode();
    // Under the lock: brings the terminal to the image (only changes), then
    // the cursor back, and writes it all with one write.
    void ShowChange(const ScreenImage& before, const ScreenImage::Span& span);
    void FinishOutput(std::string& out);
    void WriteAll(const std::string& bytes);
    // Under the lock: the notice while the terminal is smaller than the
    // screen, the whole screen again once it is large enough (or on redraw).
    void CheckSize(bool redraw);
    void HandleSignals();
    // The screen as it stands to the dump sink.
    void WriteDump();
    void ThrowIfClosed();
    bool TakeScriptKey(InputEvent& ev, int timeoutMs, bool& timedOut);
    // Reads what the terminal has sent within waitMs (-1: blocks) into the
    // event queue; false on timeout.
    bool Pump(int waitMs);
    void WaitForScript(std::int64_t untilMs);
    // While the notice stands: reads what the terminal sends (kept for
    // later) and waits for the size to do; false when untilMs (-1: never)
    // came first.
    bool WaitWhileSmall(std::int64_t untilMs);
    std::int64_t NowMs() const;

    // How often PendingEvents looks at the terminal when nothing is queued.
    static constexpr std::int64_t kPendingPollMs = 2;
    std::int64_t lastPendingPollMs_ = -kPendingPollMs;

    int in_, out_;
    TerminalCaps caps_;
    std::shared_ptr<const TerminalCharset> charset_;
    int wake_[2] = {-1, -1};
    termios saved_{};
    bool raw_ = false;

    mutable std::mutex lock_;
    ScreenImage image_;
    TerminalRenderer renderer_;
    int cursorCol_ = 0, cursorRow_ = 0;
    int cursorSize_ = 25;
    bool cursorVisible_ = true;
    bool tooSmall_ = false;
    std::uint64_t bytesWritten_ = 0;

    KeyDecoder decoder_;
    std::deque<InputEvent> queue_;
    std::optional<KeyScriptPlayer> script_;
    DumpSink dumps_;
    bool closed_ = false;
    std::uint32_t lastModifiers_ = 0;
};

}  // namespace vc::platform
