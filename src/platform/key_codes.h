// Keys in the form the Windows console gives them: virtual-key codes, the PC
// keyboard scan codes (set 1 make codes), and the key events for a typed
// character or a named key. Shared by the terminal's input decoder and the
// key scripts, so that both produce exactly the same events.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/console_device.h"

namespace vc::platform {

// Virtual-key codes.
enum VirtualKey : std::uint16_t {
    kVkBack = 0x08,
    kVkTab = 0x09,
    kVkClear = 0x0C,
    kVkReturn = 0x0D,
    kVkEscape = 0x1B,
    kVkSpace = 0x20,
    kVkPrior = 0x21,  // PgUp
    kVkNext = 0x22,   // PgDn
    kVkEnd = 0x23,
    kVkHome = 0x24,
    kVkLeft = 0x25,
    kVkUp = 0x26,
    kVkRight = 0x27,
    kVkDown = 0x28,
    kVkInsert = 0x2D,
    kVkDelete = 0x2E,
    kVk0 = 0x30,  // digits 0x30..0x39, letters 0x41..0x5A
    kVkA = 0x41,
    kVkNumpad0 = 0x60,
    kVkMultiply = 0x6A,
    kVkAdd = 0x6B,
    kVkSubtract = 0x6D,
    kVkDecimal = 0x6E,
    kVkDivide = 0x6F,
    kVkF1 = 0x70,         // F1..F12 0x70..0x7B
    kVkOem1 = 0xBA,       // ; :
    kVkOemPlus = 0xBB,    // = +
    kVkOemComma = 0xBC,   // , <
    kVkOemMinus = 0xBD,   // - _
    kVkOemPeriod = 0xBE,  // . >
    kVkOem2 = 0xBF,       // / ?
    kVkOem3 = 0xC0,       // ` ~
    kVkOem4 = 0xDB,       // [ {
    kVkOem5 = 0xDC,       // \ |
    kVkOem6 = 0xDD,       // ] }
    kVkOem7 = 0xDE,       // ' "
    kVkPacket = 0xE7,     // a character that no key of the layout gives
};

// The keys that have names (key scripts, escape sequences).
enum class NamedKey {
    Enter,
    Esc,
    Tab,
    Backspace,
    Space,
    Up,
    Down,
    Left,
    Right,
    Home,
    End,
    PgUp,
    PgDn,
    Ins,
    Del,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
};

inline constexpr std::uint32_t kShiftMods = kShiftPressed;
inline constexpr std::uint32_t kCtrlMods = kLeftCtrlPressed;
inline constexpr std::uint32_t kAltMods = kLeftAltPressed;
inline constexpr std::uint32_t kModifierMask =
    kShiftPressed | kLeftCtrlPressed | kRightCtrlPressed | kLeftAltPressed | kRightAltPressed;

// The key-down event of a named key with the modifiers (ControlKeyState
// bits). The character is the one the Windows console gives: Enter 13,
// Esc 27, Tab 9 (0 with Ctrl or Alt... as the console does), Backspace 8,
// Space 32; cursor and function keys have none.
KeyEvent NamedKeyEvent(NamedKey key, std::uint32_t mods = 0);

// The key-down event that types a code page 737 character on a US keyboard
// with a Greek layout: letters, digits and punctuation on their keys (Shift
// set where the character needs it), control characters 1-31 as Ctrl-keys
// (8 Backspace, 9 Tab, 13 Enter, 27 Esc), 127 Backspace. Greek letters come
// on the Latin key of the Greek layout with their code page 737 byte as the
// character. Symbols with no key come as kVkPacket with scan code 0.
KeyEvent CharKeyEvent(std::uint8_t cp737);

// The key event of a character with Alt held (the terminal's Esc prefix) or
// Ctrl held (key scripts' C-x).
KeyEvent AltCharKeyEvent(std::uint8_t cp737);
std::optional<KeyEvent> CtrlCharKeyEvent(std::uint8_t cp737);

// The named key of a name as key scripts write it ("Enter", "PgUp", "F11",
// "BS"), case-blind.
std::optional<NamedKey> NamedKeyFromName(std::string_view name);

}  // namespace vc::platform
