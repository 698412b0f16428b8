#include "platform/key_decoder.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "core/cp737.h"
#include "platform/key_codes.h"

namespace vc::platform {

namespace {

constexpr char kEsc = 0x1B;
constexpr std::size_t kLongestSequence = 40;
constexpr std::string_view kPasteEnd = "\x1b[201~";
constexpr int kPasteStartParam = 200;

// A character of the screen's glyphs for the control range (► ◄ ↑ ↓ ...)
// has no key and is no field character: typed, it would act as a control
// key.
bool TypableChar(int cp737) { return cp737 >= 0x20 && cp737 != 0x7F; }

InputEvent AsKey(const KeyEvent& k) {
    InputEvent ev;
    ev.type = InputEvent::Type::Key;
    ev.key = k;
    return ev;
}

// The modifier parameter of xterm sequences: 1 + (1 shift, 2 alt, 4 ctrl,
// 8 meta).
std::uint32_t ModsFromParam(int p) {
    if (p < 2) return 0;
    const int bits = p - 1;
    std::uint32_t m = 0;
    if (bits & 1) m |= kShiftMods;
    if (bits & (2 | 8)) m |= kAltMods;
    if (bits & 4) m |= kCtrlMods;
    return m;
}

std::optional<NamedKey> CursorKeyOfFinal(char f) {
    switch (f) {
        case 'A':
            return NamedKey::Up;
        case 'B':
            return NamedKey::Down;
        case 'C':
            return NamedKey::Right;
        case 'D':
            return NamedKey::Left;
        case 'H':
            return NamedKey::Home;
        case 'F':
            return NamedKey::End;
        case 'P':
            return NamedKey::F1;
        case 'Q':
            return NamedKey::F2;
        case 'R':
            return NamedKey::F3;
        case 'S':
            return NamedKey::F4;
        default:
            return std::nullopt;
    }
}

NamedKey FKey(int n) { return static_cast<NamedKey>(static_cast<int>(NamedKey::F1) + n - 1); }

// The key of "CSI n ~" (VT220 editing and function keys, rxvt's shifted
// function keys as F13..F20) and the Shift it implies.
std::optional<NamedKey> TildeKey(int n, std::uint32_t& mods) {
    switch (n) {
        case 1:
        case 7:
            return NamedKey::Home;
        case 2:
            return NamedKey::Ins;
        case 3:
            return NamedKey::Del;
        case 4:
        case 8:
            return NamedKey::End;
        case 5:
            return NamedKey::PgUp;
        case 6:
            return NamedKey::PgDn;
        case 23:
            return NamedKey::F11;
        case 24:
            return NamedKey::F12;
        default:
            break;
    }
    if (n >= 11 && n <= 15) return FKey(n - 10);
    if (n >= 17 && n <= 21) return FKey(n - 11);
    constexpr int kShifted[] = {25, 26, 28, 29, 31, 32, 33, 34};  // Shift-F3 .. Shift-F10
    for (int i = 0; i < 8; ++i) {
        if (kShifted[i] == n) {
            mods |= kShiftMods;
            return FKey(i + 3);
        }
    }
    return std::nullopt;
}

// A Unicode character with modifiers, as "CSI code;mods u" and
// "CSI 27;mods;code ~" give it.
std::optional<KeyEvent> CodeWithMods(int code, std::uint32_t mods) {
    switch (code) {
        case 13:
            return NamedKeyEvent(NamedKey::Enter, mods);
        case 9:
            return NamedKeyEvent(NamedKey::Tab, mods);
        case 27:
            return NamedKeyEvent(NamedKey::Esc, mods);
        case 8:
        case 127:
            return NamedKeyEvent(NamedKey::Backspace, mods);
        default:
            break;
    }
    const int b = code > 0 ? UnicodeToCp737(static_cast<char32_t>(code)) : -1;
    if (b < 0 || (code >= 0x80 && !TypableChar(b))) return std::nullopt;
    KeyEvent k;
    if (mods & kCtrlMods) {
        auto c = CtrlCharKeyEvent(static_cast<std::uint8_t>(b));
        if (!c) return std::nullopt;
        k = *c;
    } else {
        k = CharKeyEvent(static_cast<std::uint8_t>(b));
    }
    k.controlState |= mods;
    return k;
}

struct Sequence {
    char prefix = 0;  // '<', '?', ... before the parameters, or 0
    std::vector<int> params;
    char final = 0;
    std::size_t length = 0;  // bytes from the Esc
};

int Param(const Sequence& s, std::size_t i, int dflt) {
    return i < s.params.size() && s.params[i] >= 0 ? s.params[i] : dflt;
}

// Reads parameters and the final byte of a CSI or SS3 sequence whose body
// starts at buf[start]. Gives false when the sequence is not complete yet;
// a malformed sequence gets final 0 and the length up to the bad byte.
bool ScanSequence(std::string_view buf, std::size_t start, Sequence& s) {
    std::size_t i = start;
    if (i < buf.size() && (buf[i] == '<' || buf[i] == '?' || buf[i] == '>' || buf[i] == '=')) s.prefix = buf[i++];
    int cur = -1;
    for (; i < buf.size(); ++i) {
        const char c = buf[i];
        if (c >= '0' && c <= '9') {
            cur = (cur < 0 ? 0 : cur) * 10 + (c - '0');
            if (cur > 99999) cur = 99999;
        } else if (c == ';' || c == ':') {
            s.params.push_back(cur);
            cur = -1;
        } else {
            if (cur >= 0 || !s.params.empty()) s.params.push_back(cur);
            s.length = i + 1;
            // rxvt ends its modified keys with $ (Shift), ^ (Ctrl), @ (both).
            s.final = (c >= 0x40 && c <= 0x7E) || c == '$' ? c : 0;
            return true;
        }
    }
    return false;
}

// The event of a complete CSI sequence, if it means a key or the mouse.
std::optional<InputEvent> CsiEvent(const Sequence& s, MouseTracker& mouse, std::int64_t nowMs) {
    if (s.prefix == '<') {
        if ((s.final != 'M' && s.final != 'm') || s.params.size() < 3) return std::nullopt;
        auto m = mouse.Report(Param(s, 0, 0), Param(s, 1, 1), Param(s, 2, 1), s.final == 'M', nowMs);
        if (!m) return std::nullopt;
        InputEvent ev;
        ev.type = InputEvent::Type::Mouse;
        ev.mouse = *m;
        return ev;
    }
    if (s.prefix != 0) return std::nullopt;
    std::uint32_t mods = ModsFromParam(Param(s, 1, 1));
    if (auto k = CursorKeyOfFinal(s.final)) return AsKey(NamedKeyEvent(*k, mods));
    switch (s.final) {
        case 'Z':
            return AsKey(NamedKeyEvent(NamedKey::Tab, mods | kShiftMods));
        case 'a':
            return AsKey(NamedKeyEvent(NamedKey::Up, kShiftMods));  // rxvt Shift-arrows
        case 'b':
            return AsKey(NamedKeyEvent(NamedKey::Down, kShiftMods));
        case 'c':
            return AsKey(NamedKeyEvent(NamedKey::Right, kShiftMods));
        case 'd':
            return AsKey(NamedKeyEvent(NamedKey::Left, kShiftMods));
        case 'u':
            if (auto k = CodeWithMods(Param(s, 0, 0), mods)) return AsKey(*k);
            return std::nullopt;
        case '~':
        case '$':
        case '^':
        case '@': {
            const int n = Param(s, 0, 0);
            if (n == 27 && s.final == '~') {
                if (auto k = CodeWithMods(Param(s, 2, 0), mods)) return AsKey(*k);
                return std::nullopt;
            }
            if (s.final == '$') mods |= kShiftMods;
            if (s.final == '^') mods |= kCtrlMods;
            if (s.final == '@') mods |= kCtrlMods | kShiftMods;
            if (auto k = TildeKey(n, mods)) return AsKey(NamedKeyEvent(*k, mods));
            return std::nullopt;
        }
        default:
            return std::nullopt;
    }
}

// The event of a complete SS3 sequence (cursor keys, F1-F4 and the keypad
// in application mode; rxvt's Ctrl-arrows).
std::optional<InputEvent> Ss3Event(const Sequence& s) {
    const std::uint32_t mods = s.params.empty() ? 0 : ModsFromParam(s.params.back());
    if (auto k = CursorKeyOfFinal(s.final)) return AsKey(NamedKeyEvent(*k, mods));
    switch (s.final) {
        case 'a':
            return AsKey(NamedKeyEvent(NamedKey::Up, kCtrlMods));
        case 'b':
            return AsKey(NamedKeyEvent(NamedKey::Down, kCtrlMods));
        case 'c':
            return AsKey(NamedKeyEvent(NamedKey::Right, kCtrlMods));
        case 'd':
            return AsKey(NamedKeyEvent(NamedKey::Left, kCtrlMods));
        case 'M':
            return AsKey(NamedKeyEvent(NamedKey::Enter, mods));
        default:
            break;
    }
    constexpr std::string_view kPad = "*+,-./0123456789";  // SS3 j .. y
    if (s.final >= 'j' && s.final <= 'y') return AsKey(CharKeyEvent(static_cast<std::uint8_t>(kPad[s.final - 'j'])));
    return std::nullopt;
}

enum class Utf8 { Char, NeedMore, Bad };

// One UTF-8 character at buf[start]: its bytes (used), or NeedMore when the
// bytes so far are the valid start of one, or Bad (one byte used).
Utf8 TakeUtf8(std::string_view buf, std::size_t start, char32_t& u, std::size_t& used) {
    const auto lead = static_cast<unsigned char>(buf[start]);
    const std::size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    const std::size_t have = buf.size() - start;
    bool prefix = lead >= 0xC2 && lead <= 0xF4 && have < need;
    for (std::size_t k = 1; prefix && k < have; ++k)
        prefix = (static_cast<unsigned char>(buf[start + k]) & 0xC0) == 0x80;
    if (prefix) return Utf8::NeedMore;
    std::size_t i = start;
    u = DecodeUtf8(buf, i);
    used = i - start;
    return u == 0xFFFFFFFF ? Utf8::Bad : Utf8::Char;
}

void AddAlt(InputEvent& ev) {
    if (ev.type == InputEvent::Type::Key) ev.key.controlState |= kAltMods;
}

}  // namespace

KeyDecoder::Step KeyDecoder::DecodeOne(std::int64_t nowMs, std::deque<InputEvent>& out, std::size_t& used) {
    if (pasting_) return DecodePasted(out, used);
    const std::string_view buf = pending_;
    const auto b0 = static_cast<unsigned char>(buf[0]);
    if (b0 == kEsc) return DecodeEscape(nowMs, out, used);
    if (b0 < 0x80) {
        used = 1;
        out.push_back(AsKey(CharKeyEvent(b0)));
        return Step::Done;
    }
    return DecodeTyped(0, false, out, used);
}

KeyDecoder::Step KeyDecoder::DecodeTyped(std::size_t at, bool alt, std::deque<InputEvent>& out, std::size_t& used) {
    int b = -1;
    if (charset_ && !charset_->utf8()) {
        used = at + 1;
        b = charset_->In(static_cast<std::uint8_t>(pending_[at]));
    } else {
        char32_t u = 0;
        std::size_t n = 0;
        const Utf8 r = TakeUtf8(pending_, at, u, n);
        if (r == Utf8::NeedMore) return Step::NeedMore;
        used = at + n;
        b = r == Utf8::Char ? UnicodeToCp737(u) : -1;
    }
    if (b < 0 || !TypableChar(b)) return Step::Done;  // no code page 737 character: dropped
    const auto c = static_cast<std::uint8_t>(b);
    out.push_back(AsKey(alt ? AltCharKeyEvent(c) : CharKeyEvent(c)));
    return Step::Done;
}

KeyDecoder::Step KeyDecoder::DecodePasted(std::deque<InputEvent>& out, std::size_t& used) {
    const std::string_view buf = pending_;
    const auto b0 = static_cast<unsigned char>(buf[0]);
    if (b0 == kEsc) {
        const std::size_t n = std::min(buf.size(), kPasteEnd.size());
        if (buf.substr(0, n) != kPasteEnd.substr(0, n)) {
            used = 1;  // an Esc in the text
            return Step::Done;
        }
        if (n < kPasteEnd.size()) return Step::NeedMore;
        used = kPasteEnd.size();
        pasting_ = false;
        return Step::Done;
    }
    if (b0 < 0x80) {
        used = 1;
        if (TypableChar(b0)) out.push_back(AsKey(CharKeyEvent(b0)));
        return Step::Done;
    }
    return DecodeTyped(0, false, out, used);
}

KeyDecoder::Step KeyDecoder::DecodeEscape(std::int64_t nowMs, std::deque<InputEvent>& out, std::size_t& used) {
    const std::string_view buf = pending_;
    if (buf.size() < 2) return Step::NeedMore;
    if (buf[1] == kEsc) {
        // Esc Esc [ ... and Esc Esc O ...: the sequence with Alt (rxvt);
        // otherwise the first Esc is the key.
        if (buf.size() < 3) return Step::NeedMore;
        if (buf[2] == '[' || buf[2] == 'O') return DecodeSequence(1, true, nowMs, out, used);
        used = 1;
        out.push_back(AsKey(NamedKeyEvent(NamedKey::Esc)));
        return Step::Done;
    }
    if (buf[1] == '[' || buf[1] == 'O') return DecodeSequence(0, false, nowMs, out, used);
    // Esc and a character: the character with Alt.
    const auto b1 = static_cast<unsigned char>(buf[1]);
    if (b1 < 0x80) {
        used = 2;
        out.push_back(AsKey(AltCharKeyEvent(b1)));
        return Step::Done;
    }
    return DecodeTyped(1, true, out, used);
}

KeyDecoder::Step KeyDecoder::DecodeSequence(std::size_t at, bool alt, std::int64_t nowMs, std::deque<InputEvent>& out,
                                            std::size_t& used) {
    const std::string_view buf = pending_;
    const char intro = buf[at + 1];
    if (buf.size() < at + 3) return Step::NeedMore;
    std::optional<InputEvent> ev;
    if (intro == '[' && buf[at + 2] == '[') {  // Linux console F1-F5: Esc [ [ A .. E
        if (buf.size() < at + 4) return Step::NeedMore;
        const char f = buf[at + 3];
        used = at + 4;
        if (f >= 'A' && f <= 'E') ev = AsKey(NamedKeyEvent(FKey(f - 'A' + 1)));
    } else {
        Sequence s;
        if (!ScanSequence(buf, at + 2, s)) {
            if (buf.size() - at <= kLongestSequence) return Step::NeedMore;
            used = buf.size();  // a sequence that never ends: given up
            return Step::Done;
        }
        used = s.length;
        if (intro == '[' && s.final == '~' && s.prefix == 0 && Param(s, 0, 0) == kPasteStartParam) {
            pasting_ = true;
            return Step::Done;
        }
        if (s.final != 0) ev = intro == '[' ? CsiEvent(s, mouse_, nowMs) : Ss3Event(s);
    }
    if (ev) {
        if (alt) AddAlt(*ev);
        out.push_back(*ev);
    }
    return Step::Done;
}

void KeyDecoder::Feed(std::string_view bytes, std::int64_t nowMs, std::deque<InputEvent>& out) {
    if (bytes.empty()) return;
    if (pending_.empty()) pendingSince_ = nowMs;
    pending_.append(bytes);
    while (!pending_.empty()) {
        std::size_t used = 0;
        if (DecodeOne(nowMs, out, used) == Step::NeedMore) return;
        pending_.erase(0, used);
        pendingSince_ = nowMs;
    }
}

void KeyDecoder::FlushPending(std::int64_t nowMs, std::deque<InputEvent>& out) {
    while (!pending_.empty()) {
        if (pasting_) {
            std::size_t used = 0;
            if (DecodePasted(out, used) == Step::Done) {
                pending_.erase(0, used);
                continue;
            }
            // The end mark never came whole: the paste is over all the same,
            // so that the keys after it act again.
            pasting_ = false;
            pending_.clear();
            break;
        }
        std::size_t used = 0;
        if (DecodeOne(nowMs, out, used) == Step::Done) {
            pending_.erase(0, used);
            continue;
        }
        if (pending_[0] != kEsc) {  // an unfinished UTF-8 character
            pending_.erase(0, 1);
            continue;
        }
        if (pending_.size() == 1 || pending_[1] == kEsc) {
            out.push_back(AsKey(NamedKeyEvent(NamedKey::Esc)));
            pending_.erase(0, 1);
        } else if (pending_.size() == 2 && (pending_[1] == '[' || pending_[1] == 'O')) {  // Alt-[, Alt-O
            out.push_back(AsKey(AltCharKeyEvent(static_cast<std::uint8_t>(pending_[1]))));
            pending_.clear();
        } else {
            pending_.clear();  // an unfinished sequence or character that never ended
        }
    }
}

}  // namespace vc::platform
