/*
 * Turns console events into 16-bit key words, and those into the key codes that screens read.
 * Events come from the device or from the waiting queue, which KeyPressed fills when it looks
 * ahead; ConsoleReader takes them until one makes a word and leaves that in lastKeyWord. ReadKey
 * prefers pushed words to the reader, handles the access level keys and folds the word into a code
 * and a control flag. The state lies in Con() and is shared with the mouse code, which also writes
 * lastKeyWord.
 */
#include "console/keys.h"

#include "platform/key_codes.h"

#include "console/screen.h"
#include "console/state.h"
#include "console/status_line.h"
#include "core/environment.h"

namespace vc::console {

using platform::InputEvent;
using platform::KeyEvent;

namespace {

constexpr std::uint32_t kAltBits = platform::kLeftAltPressed | platform::kRightAltPressed;
constexpr std::uint32_t kCtrlBits = platform::kLeftCtrlPressed | platform::kRightCtrlPressed;
constexpr std::uint16_t kAltF1 = 0x6800;
constexpr std::uint16_t kAltF2 = 0x6900;

// The next console event: those already looked at first.
InputEvent NextEvent() {
    auto& waiting = Con().keys.waiting;
    InputEvent ev;
    // Events that KeyPressed took from the device are older than those still in it, so they go
    // first to keep the typing order.
    if (!waiting.empty()) {
        ev = waiting.front();
        waiting.pop_front();
        return ev;
    }
    while (!Dev().ReadEvent(ev, -1)) {
    }
    return ev;
}

void RawRead() {
    // A reader set here replaces the console; like ConsoleReader it must leave its word in
    // lastKeyWord, where ReadKey looks for it.
    auto& reader = Con().keys.rawReader;
    if (reader)
        reader();
    else
        ConsoleReader();
}

// Alt-F2 and Alt-F1 at a service level.
void AccessLevelKeys(std::uint16_t keyWord) {
    SystemRecord& s = Sys();
    if (s.AccessLevel() >= 0 || (keyWord != kAltF1 && keyWord != kAltF2)) return;
    if (keyWord == kAltF2) {
        s.SetAccessLevel(0);
    } else if (s.AccessLevel() != -1) {
        // From a level below -1, Alt-F1 goes to -1 without a question. At -1 it asks for a text
        // and sets the level when the check gives 0 or less; without a check hook the result is 1
        // and the level stays.
        s.SetAccessLevel(-1);
    } else {
        const ConsoleHooks& h = Con().hooks;
        const std::string text = h.askAccessKey ? h.askAccessKey() : std::string();
        const int level = h.checkAccessCode ? h.checkAccessCode(text) : 1;
        if (level <= 0) s.SetAccessLevel(static_cast<std::int16_t>(level));
    }
    StatusLine(0, "", 0);
}

bool IsModifierKey(std::uint16_t vk) { return vk == 16 || vk == 17 || vk == 18; }

}  // namespace

std::optional<std::uint16_t> KeyWordOfEvent(const KeyEvent& ev) {
    if (!ev.keyDown) return std::nullopt;
    // A character that no key of the layout gives (° ± · ÷ ² √ and the other
    // symbols of code page 737) comes without a key position: it is typed
    // as itself, with scan code 0, as a pushed character is.
    if (ev.virtualKey == platform::kVkPacket) {
        if (ev.ch < 32 || ev.ch == 127 || (ev.controlState & (kAltBits | kCtrlBits))) return std::nullopt;
        return TranslateTyped(ev.ch);
    }
    // Must follow the packet case, whose events have no scan code and would be dropped here.
    if (ev.scanCode == 0) return std::nullopt;
    const VirtualKeyEntry* e = FindVirtualKey(ev.virtualKey);
    if (e == nullptr) return std::nullopt;
    std::uint16_t v;
    // Alt is tested before Ctrl, so with both down the Alt column counts. Letters come before
    // Shift because the event's own character already has the right case.
    if (ev.controlState & kAltBits)
        v = e->alt;
    else if (ev.controlState & kCtrlBits)
        v = e->ctrl;
    else if (ev.virtualKey >= 'A' && ev.virtualKey <= 'Z')
        v = ev.ch;
    else if (ev.controlState & platform::kShiftPressed)
        v = e->shift;
    else
        v = e->normal;
    if (v == kNoKey) return std::nullopt;
    if ((v == ';' || v == ':') && ev.ch == 0) return std::nullopt;  // a dead accent key
    if (v == 0) v = ev.ch;
    if (v == 0) return std::nullopt;
    // A character keeps its scan code above it: scan 0x1E with "a" gives 0x1E61. An extended entry
    // such as 0x148 gives 0x4800, with character 0.
    if (v < 256)
        return static_cast<std::uint16_t>(((ev.scanCode & 0xFF) << 8) | TranslateTyped(static_cast<std::uint8_t>(v)));
    return static_cast<std::uint16_t>((v & 0xFF) << 8);
}

Key FoldKeyWord(std::uint16_t keyWord) {
    const std::uint8_t ch = keyWord & 0xFF;
    const std::uint8_t scan = keyWord >> 8;
    Key k{ch, ch < 32 || ch == 127};
    // Looks up the character or, if that is 0, the scan code: 0x1C0D searches for 13, 0x4800 for
    // 0x48. The first match in the scan table gives the code at the same index of the code table;
    // without a match the value itself stays. A pushed control code has scan code 0 and passes
    // unchanged.
    if (k.control && scan != 0) {
        const std::uint8_t v = ch != 0 ? ch : scan;
        k.code = v;
        const SystemRecord& s = Sys();
        for (std::size_t i = 0; i < sysoff::kKeyTableSize; ++i) {
            if (s.Byte(sysoff::kScanTable + i) == v) {
                k.code = s.Byte(sysoff::kCodeTable + i);
                break;
            }
        }
    }
    return k;
}

std::uint16_t LastKeyWord() { return Con().keys.lastKeyWord; }

void ConsoleReader() {
    // Cleared first, so that 0 stands for the keyboard unless a mouse event sets another action.
    Con().mouse.action = 0;
    for (;;) {
        const InputEvent ev = NextEvent();
        if (ev.type == InputEvent::Type::Key) {
            if (auto kw = KeyWordOfEvent(ev.key)) {
                Con().keys.lastKeyWord = *kw;
                return;
            }
        } else if (ev.type == InputEvent::Type::Mouse) {
            if (HandleMouseEvent(ev.mouse)) return;
        }
    }
}

Key ReadKey() {
    for (;;) {
        ConsoleState& st = Con();
        KeyboardState& k = st.keys;
        if (k.pushedCount > 0) {
            // Pushed words form a stack: the last one pushed is read first.
            k.lastKeyWord = k.pushed[k.pushedCount--];
            st.mouse.action = 0;
        } else {
            RawRead();
        }
        const std::uint16_t keyWord = k.lastKeyWord;
        if (st.status.redrawAtNextKey) {
            st.status.redrawAtNextKey = false;
            StatusLine(0, "", 0);
        }
        AccessLevelKeys(keyWord);
        // The barcode prefix is swallowed and the next key read in its place.
        if ((keyWord & 0xFF) == vc::BarcodePrefix()) continue;
        return FoldKeyWord(keyWord);
    }
}

Key ReadKeyWithMouseMode(std::uint8_t mode) {
    MouseState& m = Con().mouse;
    const std::uint8_t saved = m.mode;
    m.mode = mode;
    // The destructor puts the old mode back even when ReadKey is left by an exception.
    struct Restore {
        MouseState& m;
        std::uint8_t v;
        ~Restore() { m.mode = v; }
    } restore{m, saved};
    return ReadKey();
}

bool KeyPressed() {
    auto& waiting = Con().keys.waiting;
    while (Dev().PendingEvents() > 0) {
        InputEvent ev;
        if (!Dev().ReadEvent(ev, 0)) break;
        waiting.push_back(ev);
    }
    for (const InputEvent& ev : waiting) {
        if (ev.type != InputEvent::Type::Key || IsModifierKey(ev.key.virtualKey)) continue;
        // Only a key that the reader will take counts, so that reading it
        // never waits.
        const auto kw = KeyWordOfEvent(ev.key);
        if (kw && (*kw & 0xFF) != vc::BarcodePrefix()) return true;
    }
    // No waiting event gives a key, so all are dropped, mouse events included.
    waiting.clear();
    return false;
}

std::optional<std::uint16_t> PeekKey() {
    if (auto pushed = PeekPushedKey()) return pushed;
    if (!KeyPressed()) return std::nullopt;
    for (const InputEvent& ev : Con().keys.waiting) {
        if (ev.type != InputEvent::Type::Key || IsModifierKey(ev.key.virtualKey)) continue;
        const auto kw = KeyWordOfEvent(ev.key);
        if (kw && (*kw & 0xFF) != vc::BarcodePrefix()) return kw;
    }
    return std::nullopt;
}

FlushResult FlushKeys() {
    Con().keys.pushedCount = 0;
    FlushResult r;
    while (KeyPressed()) {
        EnterRawRead();
        const Key k = ReadKey();
        LeaveRawRead();
        r.any = true;
        r.lastCode = k.code;
    }
    return r;
}

void PushKey(std::uint16_t keyWord) {
    KeyboardState& k = Con().keys;
    if (keyWord == 0) {
        k.pushedCount = 0;
        return;
    }
    // Slots 1 to 40 are used. A push onto 40 words starts again at slot 1, and the older words are
    // no longer read.
    k.pushedCount = k.pushedCount >= 40 ? 1 : k.pushedCount + 1;
    k.pushed[k.pushedCount] = keyWord;
}

void PushKeyCode(std::uint8_t code) { PushKey(code); }

std::optional<std::uint16_t> PeekPushedKey() {
    const KeyboardState& k = Con().keys;
    if (k.pushedCount == 0) return std::nullopt;
    return k.pushed[k.pushedCount];
}

std::uint32_t ShiftState() {
    const std::uint32_t m = Dev().ModifierState();
    std::uint32_t r = 0;
    if (m & kAltBits) r |= 8;
    if (m & kCtrlBits) r |= 4;
    if (m & platform::kScrollLockOn) r |= 16;
    return r;
}

bool IsAltKey(std::uint16_t keyWord) {
    // A character in the low byte rules the word out: 0x1000 counts by its scan code 16, 0x1071
    // does not.
    if ((keyWord & 0xFF) != 0) return false;
    const int s = keyWord >> 8;
    return (s >= 16 && s <= 25) || (s >= 30 && s <= 38) || (s >= 44 && s <= 50) || (s >= 120 && s <= 131);
}

void EnterRawRead() {
    ++Con().rawReadDepth;
    ShowIndicator();
}

void LeaveRawRead() {
    int& d = Con().rawReadDepth;
    // ResetIndicators may have zeroed the depth in between; a negative depth would keep the
    // indicator lit.
    if (d > 0) --d;
    ShowIndicator();
}

// Consumes every waiting key, and the last one alone decides: Esc followed by another key is no
// break.
bool BreakCheck() {
    const FlushResult r = FlushKeys();
    if (r.any && r.lastCode == 27) {
        ResetIndicators();
        return true;
    }
    return false;
}

// Copies 256 entries, so the caller's table need not outlive the call. For characters from 128 up,
// TranslateTyped uses the first half and TranslateEcho the second: 200 reads entry 72 when typed
// and entry 200 when echoed.
void SetCharTranslation(const std::uint8_t* table256) {
    std::array<std::uint8_t, 256> t;
    std::copy(table256, table256 + 256, t.begin());
    Con().keys.translation = t;
}

void ClearCharTranslation() { Con().keys.translation.reset(); }

std::uint8_t TranslateTyped(std::uint8_t c) {
    const auto& t = Con().keys.translation;
    return (c < 128 || !t) ? c : (*t)[c - 128];
}

std::uint8_t TranslateEcho(std::uint8_t c) {
    const auto& t = Con().keys.translation;
    return (c < 128 || !t) ? c : (*t)[c];
}

}  // namespace vc::console
