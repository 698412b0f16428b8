/*
 * Shows a fixed-size cell screen on a terminal through escape sequences and turns the bytes the
 * terminal sends into key and mouse events. Drawing calls change image_ under lock_ and send the
 * changed span through ShowChange and FinishOutput to WriteAll. Input goes from Pump through
 * decoder_ into queue_, which ReadEvent and PendingEvents serve once the key script has no keys
 * left. Signals wake the polls through the wake_ pipe, and HandleSignals acts on them in the
 * reading calls. CheckSize, ShowChange, FinishOutput and WriteAll expect the caller to hold lock_.
 */
#include "platform/terminal_console.h"

#include "platform/host_locale.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <thread>

#include "core/cp737.h"
#include "platform/key_codes.h"
#include "platform/tty_signals.h"

namespace vc::platform {

namespace {

// Alternate screen, no wrapping at the right edge, mouse reports of every
// button and motion in the SGR form, pasted text marked, colours reset,
// screen cleared.
std::string EnterSequence(const TerminalCaps& caps) {
    // The alternate screen comes first, so that the clear at the end wipes it and leaves the
    // shell's main screen as it was.
    std::string s = "\x1b[?1049h\x1b[?7l";
    if (caps.mouse) s += "\x1b[?1003h\x1b[?1006h";
    if (caps.bracketedPaste) s += "\x1b[?2004h";
    return s + "\x1b[0m\x1b[2J";
}

std::string CursorShapeSequence(int size, bool visible) {
    std::string s = size >= 50 ? "\x1b[1 q" : "\x1b[3 q";  // blinking block or underline
    s += visible ? "\x1b[?25h" : "\x1b[?25l";
    return s;
}

std::string SmallTerminalNotice(int cols, int rows, const TerminalCharset& charset) {
    std::string text = "Μικρό παράθυρο ("_cp.str() + std::to_string(cols) + "x" + std::to_string(rows) + ").\r\n";
    text += "Χρειάζονται 80 στήλες\r\n"_cp.view();
    text += "και 25 γραμμές."_cp.view();
    std::string s = "\x1b[0m\x1b[2J\x1b[H";
    for (char c : text) {
        const auto b = static_cast<std::uint8_t>(c);
        // Control bytes pass unchanged, so the \r\n pairs reach the terminal; with output
        // processing off, \n alone would not go back to the first column.
        s += b < 0x20 ? std::string(1, c) : charset.Out(b);
    }
    return s;
}

}  // namespace

// A null charset means UTF-8. renderer_ is built from caps_ and charset_, so both must be declared
// before it in the class.
TerminalConsole::TerminalConsole(int inFd, int outFd, std::vector<ScriptItem> script, DumpSink dumps, TerminalCaps caps,
                                 std::shared_ptr<const TerminalCharset> charset)
    : in_(inFd),
      out_(outFd),
      caps_(std::move(caps)),
      charset_(charset ? std::move(charset) : std::make_shared<const TerminalCharset>(TerminalCharset::Utf8())),
      renderer_(RenderStyle{caps_.colours, charset_, caps_.enterAcs, caps_.leaveAcs}),
      dumps_(std::move(dumps)) {
    decoder_.SetCharset(charset_);
    if (!isatty(in_) || !isatty(out_))
        throw std::runtime_error(Words("δεν υπάρχει τερματικό (για εκτέλεση χωρίς τερματικό: --headless)",
                                       "there is no terminal (to run without one: --headless)"));
    // saved_ must be read before raw mode is entered: raw mode is derived from it and the terminal
    // is put back with it.
    if (tcgetattr(in_, &saved_) != 0)
        throw std::runtime_error(
            Words("δεν διαβάζονται οι ρυθμίσεις του τερματικού", "the terminal's settings cannot be read"));
    // Non-blocking, so the loops that drain the pipe end when it is empty instead of hanging.
    if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error(Words("δεν δημιουργείται σωλήνας", "a pipe cannot be made"));
    if (!script.empty()) script_.emplace(std::move(script), NowMs());
    // Last, after the checks that throw: the destructor does not run for a constructor that threw,
    // so nothing would put the terminal back.
    EnterRawMode();
}

TerminalConsole::~TerminalConsole() {
    // The screen at exit is dumped first. The signal handling, which was given wake_[1], is then
    // disarmed by LeaveRawMode before the pipe is closed.
    WriteDump();
    LeaveRawMode();
    close(wake_[0]);
    close(wake_[1]);
}

void TerminalConsole::WriteDump() {
    if (!dumps_.active()) return;
    std::string text;
    {
        // Only the text is made under the lock; the write follows outside it, so a slow file does
        // not hold up drawing.
        std::lock_guard<std::mutex> g(lock_);
        text = image_.DumpText();
    }
    dumps_.Write(text);
}

std::int64_t TerminalConsole::NowMs() const {
    using namespace std::chrono;
    // The steady clock does not jump when the system time is set, so deadlines and script pauses
    // keep their length.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void TerminalConsole::EnterRawMode() {
    ApplyRawMode();
    ArmTerminalSignals(in_, out_, saved_, wake_[1]);
    raw_ = true;
}

void TerminalConsole::ApplyRawMode() {
    // Starts from saved_ and not from the current settings, so the repeat after a stop gives the
    // same mode whatever the shell has set meanwhile.
    termios raw = saved_;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    // Without ICANON bytes arrive before Enter is pressed, and without ISIG Ctrl+C arrives as a
    // byte instead of raising a signal.
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(in_, TCSANOW, &raw);
    std::lock_guard<std::mutex> g(lock_);
    std::string out = EnterSequence(caps_);
    out += CursorShapeSequence(cursorSize_, cursorVisible_);
    WriteAll(out);
    // The screen has just been cleared, so what the renderer remembers of it no longer holds; the
    // forced CheckSize then paints everything or shows the notice.
    renderer_.Forget();
    tooSmall_ = false;
    CheckSize(true);
}

void TerminalConsole::LeaveRawMode() {
    // Makes a second call do nothing.
    if (!raw_) return;
    raw_ = false;
    RestoreTerminalNow();
    DisarmTerminalSignals();
}

void TerminalConsole::WriteAll(const std::string& bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    // Counted before writing, so the total includes bytes that are dropped when the terminal goes
    // away.
    bytesWritten_ += left;
    while (left > 0) {
        const ssize_t n = write(out_, p, left);
        if (n < 0 && errno == EINTR) continue;
        // A full terminal buffer is waited for in steps of at most 100 ms, and the rest is tried
        // again from p.
        if (n < 0 && errno == EAGAIN) {
            pollfd pfd{out_, POLLOUT, 0};
            poll(&pfd, 1, 100);
            continue;
        }
        if (n <= 0) return;  // the terminal is gone; the reader will tell
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

void TerminalConsole::CheckSize(bool redraw) {
    winsize ws{};
    // An unknown size counts as large enough, with the screen at the top left corner.
    const bool known = ioctl(out_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0;
    const bool small = known && (ws.ws_col < kScreenCols || ws.ws_row < kScreenRows);
    if (small) {
        // The notice already stands; a further resize that is still too small repeats it only when
        // redraw asks.
        if (tooSmall_ && !redraw) return;
        tooSmall_ = true;
        WriteAll(SmallTerminalNotice(ws.ws_col, ws.ws_row, *charset_));
        renderer_.Forget();
        return;
    }
    // The screen in the middle of a larger terminal.
    const int col = known ? (ws.ws_col - kScreenCols) / 2 : 0;
    // On a terminal of 100x30 an 80x25 screen gets column (100 - 80) / 2 = 10 and row (30 - 25) /
    // 2 = 2.
    const int row = known ? (ws.ws_row - kScreenRows) / 2 : 0;
    const bool moved = col != renderer_.OriginCol() || row != renderer_.OriginRow();
    if (!tooSmall_ && !redraw && !moved) return;
    tooSmall_ = false;
    renderer_.SetOrigin(col, row);
    // The decoder needs the same origin as the renderer, or mouse positions would not match the
    // cells shown.
    decoder_.SetOrigin(col, row);
    std::string out;
    renderer_.Redraw(image_, out);
    FinishOutput(out);
}

void TerminalConsole::FinishOutput(std::string& out) {
    renderer_.Finish(out);
    if (out.empty()) return;
    // Drawing leaves the terminal's cursor after the last cell written, so a visible cursor is put
    // back in its place.
    if (cursorVisible_) renderer_.MoveTo(cursorCol_, cursorRow_, out);
    WriteAll(out);
}

void TerminalConsole::ShowChange(const ScreenImage& before, const ScreenImage::Span& span) {
    // Under the notice nothing is drawn, but image_ has already changed, so the Redraw in
    // CheckSize shows it later.
    if (tooSmall_ || span.empty()) return;
    std::string out;
    // Both ends of the span belong to it: left 10 and right 12 make 3 cells.
    const int width = span.right - span.left + 1;
    for (int r = span.top; r <= span.bottom; ++r)
        renderer_.Row(span.left, r, before.Row(r) + span.left, image_.Row(r) + span.left, width, false, out);
    FinishOutput(out);
}

void TerminalConsole::WriteCells(int col, int row, const Cell* cells, int n) {
    std::lock_guard<std::mutex> g(lock_);
    // The copy is needed because image_ changes in place. The call inside the argument runs before
    // ShowChange starts, which therefore sees the old cells in before and the new ones in image_.
    const ScreenImage before = image_;
    ShowChange(before, image_.WriteCells(col, row, cells, n));
}

void TerminalConsole::ReadCells(int col, int row, Cell* out, int n) const {
    std::lock_guard<std::mutex> g(lock_);
    image_.ReadCells(col, row, out, n);
}

void TerminalConsole::FillRect(int left, int top, int right, int bottom, Cell fill) {
    std::lock_guard<std::mutex> g(lock_);
    const ScreenImage before = image_;
    ShowChange(before, image_.FillRect(left, top, right, bottom, fill));
}

void TerminalConsole::ScrollRect(int left, int top, int right, int bottom, int lines, Cell fill) {
    std::lock_guard<std::mutex> g(lock_);
    const ScreenImage before = image_;
    // The terminal is not asked to scroll; the moved cells are sent like any other change.
    ShowChange(before, image_.ScrollRect(left, top, right, bottom, lines, fill));
}

void TerminalConsole::SetCursorPos(int col, int row) {
    std::lock_guard<std::mutex> g(lock_);
    cursorCol_ = std::clamp(col, 0, kScreenCols - 1);
    cursorRow_ = std::clamp(row, 0, kScreenRows - 1);
    // The position is kept even when it isn't sent. SetCursorShape sends it when the cursor is
    // shown, and FinishOutput after a redraw.
    if (!cursorVisible_ || tooSmall_) return;
    std::string out;
    renderer_.MoveTo(cursorCol_, cursorRow_, out);
    WriteAll(out);
}

void TerminalConsole::GetCursorPos(int& col, int& row) const {
    std::lock_guard<std::mutex> g(lock_);
    col = cursorCol_;
    row = cursorRow_;
}

void TerminalConsole::SetCursorShape(int size, bool visible) {
    std::lock_guard<std::mutex> g(lock_);
    cursorSize_ = size;
    cursorVisible_ = visible;
    std::string out;
    if (visible && !tooSmall_) renderer_.MoveTo(cursorCol_, cursorRow_, out);
    out += CursorShapeSequence(size, visible);
    WriteAll(out);
}

// The first argument is not used, since the bell has no pitch. The lock is let go before the
// sleep, so other threads can draw meanwhile, and the sleep is cut to 5 seconds.
void TerminalConsole::Tone(int, int lengthMs) {
    {
        std::lock_guard<std::mutex> g(lock_);
        WriteAll("\a");
    }
    if (lengthMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(std::min(lengthMs, 5000)));
}

std::uint64_t TerminalConsole::BytesWritten() const {
    std::lock_guard<std::mutex> g(lock_);
    return bytesWritten_;
}

// The modifiers of the last event ReadEvent gave out, not the keys held down now.
std::uint32_t TerminalConsole::ModifierState() const { return lastModifiers_; }

// Must be called without lock_: ApplyRawMode and the redraw branch take it themselves, and a
// std::mutex cannot be locked twice by one thread.
void TerminalConsole::HandleSignals() {
    if (ClosingSignal() != 0) closed_ = true;
    if (TakeContinueRequest() && raw_) {
        // Back from a stop: the shell may have put the terminal back to cooked
        // mode and the main screen.
        ApplyRawMode();
    }
    if (TakeRedrawRequest()) {
        std::lock_guard<std::mutex> g(lock_);
        CheckSize(true);
    }
}

void TerminalConsole::ThrowIfClosed() {
    if (closed_) throw ConsoleClosed();
}

// Gives false when the time ran out or poll failed, true when something was handled. True does not
// promise an event, so callers look at queue_ and closed_ again. A waitMs of -1 waits without
// limit.
bool TerminalConsole::Pump(int waitMs) {
    pollfd fds[2] = {{in_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    const int r = poll(fds, 2, waitMs);
    if (r <= 0) return false;
    if (fds[1].revents & POLLIN) {
        char drain[64];
        // Drained before the signals are handled, so that one arriving during the handling leaves
        // a new byte and wakes the next poll.
        while (read(wake_[0], drain, sizeof drain) > 0) {
        }
        HandleSignals();
    }
    // A hang-up or error is read too, so that it shows as end of file or a failed read and sets
    // closed_.
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
        char buf[4096];
        const ssize_t n = read(in_, buf, sizeof buf);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
            closed_ = true;  // end of file or the line hung up
            return true;
        }
        if (n > 0) decoder_.Feed(std::string_view(buf, static_cast<std::size_t>(n)), NowMs(), queue_);
    }
    return true;
}

void TerminalConsole::WaitForScript(std::int64_t untilMs) {
    for (;;) {
        const std::int64_t left = untilMs - NowMs();
        if (left <= 0) return;
        // Only the wake pipe is watched: keys typed at the keyboard stay unread in the terminal
        // until the script is done.
        pollfd pfd{wake_[0], POLLIN, 0};
        if (poll(&pfd, 1, static_cast<int>(left)) > 0) {
            char drain[64];
            while (read(wake_[0], drain, sizeof drain) > 0) {
            }
            HandleSignals();
            ThrowIfClosed();
        }
    }
}

bool TerminalConsole::TakeScriptKey(InputEvent& ev, int timeoutMs, bool& timedOut) {
    timedOut = false;
    const std::int64_t due = script_->DueMs();
    const std::int64_t now = NowMs();
    if (due >= 0 && now < due) {
        // With the key due at 1500, now 1000 and a timeout of 200, the wait ends at 1200 and times
        // out; with 600 or no limit it lasts until 1500 and the key is taken.
        if (timeoutMs >= 0 && now + timeoutMs < due) {
            WaitForScript(now + timeoutMs);
            timedOut = true;
            return false;
        }
        WaitForScript(due);
    }
    ev = InputEvent{};
    ev.type = InputEvent::Type::Key;
    // The time is asked again after the wait, because the next pause counts from this reading.
    ev.key = script_->Take(NowMs());
    return true;
}

bool TerminalConsole::WaitWhileSmall(std::int64_t untilMs) {
    while (tooSmall_) {
        const std::int64_t now = NowMs();
        if (untilMs >= 0 && now >= untilMs) return false;
        // A resize wakes Pump, whose HandleSignals runs CheckSize, and that clears tooSmall_ once
        // the window is large enough.
        Pump(untilMs < 0 ? -1 : static_cast<int>(untilMs - now));
        ThrowIfClosed();
    }
    return true;
}

bool TerminalConsole::ReadEvent(InputEvent& ev, int timeoutMs) {
    HandleSignals();
    ThrowIfClosed();
    // Keys typed under the notice wait for the screen: the operator does
    // not see what they would act on.
    if (!WaitWhileSmall(timeoutMs < 0 ? -1 : NowMs() + timeoutMs)) return false;
    if (script_) {
        // Dumps come before the key, so they show the screen as the earlier keys left it. They are
        // asked for even with no key left, which covers a {Dump} at the end of the script.
        for (int n = script_->TakeDumpsDue(); n > 0; --n) WriteDump();
        if (!script_->Exhausted()) {
            bool timedOut = false;
            if (!TakeScriptKey(ev, timeoutMs, timedOut)) return false;
            lastModifiers_ = ev.key.controlState & kModifierMask;
            return true;
        }
    }
    const std::int64_t deadline = timeoutMs < 0 ? -1 : NowMs() + timeoutMs;
    for (bool first = true;; first = false) {
        if (tooSmall_ && !WaitWhileSmall(deadline)) return false;
        if (!queue_.empty()) {
            ev = queue_.front();
            queue_.pop_front();
            const auto state = ev.type == InputEvent::Type::Key ? ev.key.controlState : ev.mouse.controlState;
            lastModifiers_ = state & kModifierMask;
            return true;
        }
        const std::int64_t now = NowMs();
        std::int64_t escLeft = -1;
        if (decoder_.HasPending()) {
            // An Esc byte may be the key or the start of a sequence, so it is held for kEscWaitMs
            // from its arrival and then flushed into queue_ as it stands.
            escLeft = decoder_.PendingSinceMs() + kEscWaitMs - now;
            if (escLeft <= 0) {
                decoder_.FlushPending(now, queue_);
                continue;
            }
        }
        // Without first, a timeout of 0 would return before the terminal had been looked at.
        if (!first && deadline >= 0 && now >= deadline) return false;
        std::int64_t wait = deadline < 0 ? -1 : std::max<std::int64_t>(deadline - now, 0);
        // With 500 ms to the deadline and 30 ms left for the Esc, the wait is 30 ms, and the next
        // round flushes it.
        if (escLeft > 0) wait = wait < 0 ? escLeft : std::min(wait, escLeft);
        Pump(static_cast<int>(wait));
        ThrowIfClosed();
    }
}

int TerminalConsole::PendingEvents() {
    HandleSignals();
    ThrowIfClosed();
    if (tooSmall_) {
        while (Pump(0)) ThrowIfClosed();
        // Keys decoded under the notice stay in queue_ but are not reported until the screen is
        // back.
        if (tooSmall_) return 0;
    }
    // While script keys are left the keyboard is not counted. A key without a pause gives 0, as it
    // comes only when ReadEvent waits for it; a key after a pause gives 1 once its time has come.
    if (script_ && !script_->Exhausted()) return script_->DueMs() >= 0 && script_->TypedAhead(NowMs()) ? 1 : 0;
    // Events already decoded answer at once. The terminal itself is looked
    // at no more often than every kPendingPollMs (and always while an Esc
    // waits for the rest of a sequence), so that a pass asking after every
    // record does not make a system call for each; a key is still noticed
    // within that time.
    if (!queue_.empty()) return static_cast<int>(queue_.size());
    const std::int64_t now = NowMs();
    if (now - lastPendingPollMs_ >= kPendingPollMs || decoder_.HasPending()) {
        lastPendingPollMs_ = now;
        while (Pump(0)) ThrowIfClosed();
        ThrowIfClosed();
    }
    // The same Esc rule as in ReadEvent, so a lone Esc is counted here without a read having to
    // wait for it.
    if (decoder_.HasPending() && NowMs() - decoder_.PendingSinceMs() >= kEscWaitMs)
        decoder_.FlushPending(NowMs(), queue_);
    return static_cast<int>(queue_.size());
}

}  // namespace vc::platform
