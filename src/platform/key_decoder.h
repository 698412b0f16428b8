// Decodes the bytes a terminal sends for keys and the mouse into input
// events of the Windows console form: xterm, tmux/screen, VT220, rxvt and
// Linux console key sequences (CSI and SS3 forms with their modifier
// parameters), Esc as the Alt prefix, control characters as Ctrl-keys,
// typed characters (UTF-8, or the bytes of a single-byte encoding) as code
// page 737 characters, SGR mouse reports, and pasted text (between the
// marks of bracketed paste) as its characters only: a line break or another
// control character in it is dropped, so that a paste never acts as Enter
// or as a key.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "platform/console_device.h"
#include "platform/key_mouse.h"
#include "platform/tty_charset.h"

namespace vc::platform {

// How long a lone Esc (or another unfinished sequence) waits for the rest.
inline constexpr int kEscWaitMs = 50;

class KeyDecoder {
public:
    // The encoding of typed characters; none is UTF-8.
    void SetCharset(std::shared_ptr<const TerminalCharset> charset) { charset_ = std::move(charset); }
    // Where the screen's top-left cell stands on the terminal, for mouse
    // reports.
    void SetOrigin(int col, int row) { mouse_.SetOrigin(col, row); }
    // Inside a paste.
    bool Pasting() const { return pasting_; }
    // Takes bytes read from the terminal at nowMs (a monotonic time); every
    // complete key or mouse report is appended to out. An unfinished
    // sequence stays pending for the next bytes.
    void Feed(std::string_view bytes, std::int64_t nowMs, std::deque<InputEvent>& out);
    // Bytes wait that may begin a longer sequence.
    bool HasPending() const { return !pending_.empty(); }
    // When the oldest pending byte arrived.
    std::int64_t PendingSinceMs() const { return pendingSince_; }
    // No more bytes came in time: the pending bytes are taken as they are
    // (a lone Esc is the Esc key, Esc and an unfinished sequence is dropped;
    // inside a paste, an unfinished end mark ends the paste).
    void FlushPending(std::int64_t nowMs, std::deque<InputEvent>& out);

private:
    enum class Step { Done, NeedMore };
    // Each decodes what starts the pending bytes; used is how many bytes it took.
    Step DecodeOne(std::int64_t nowMs, std::deque<InputEvent>& out, std::size_t& used);
    Step DecodeEscape(std::int64_t nowMs, std::deque<InputEvent>& out, std::size_t& used);
    // The CSI or SS3 sequence whose Esc is at pending_[at].
    Step DecodeSequence(std::size_t at, bool alt, std::int64_t nowMs, std::deque<InputEvent>& out, std::size_t& used);
    // The UTF-8 character at pending_[at], with Alt when alt.
    Step DecodeTyped(std::size_t at, bool alt, std::deque<InputEvent>& out, std::size_t& used);
    // What starts the pending bytes inside a paste.
    Step DecodePasted(std::deque<InputEvent>& out, std::size_t& used);

    std::shared_ptr<const TerminalCharset> charset_;
    bool pasting_ = false;
    std::string pending_;
    std::int64_t pendingSince_ = 0;
    MouseTracker mouse_;
};

}  // namespace vc::platform
