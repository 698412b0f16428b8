// Keyboard and mouse input: console events become 16-bit key words (scan
// code high, character low), and key words become the internal key code and
// control flag that screens read, with the cursor and function keys folded
// onto control codes by the two key tables of the system record.
#pragma once

#include "platform/console_device.h"

#include <cstdint>
#include <optional>

namespace vc::console {

// One entry of the virtual-key table: key words for no modifier, Shift,
// Ctrl and Alt. 0xFFFF gives no key; 0x100 and above is an extended key
// whose scan code is the low byte; below is a character.
struct VirtualKeyEntry {
    std::uint16_t vk;
    std::uint16_t normal, shift, ctrl, alt;
};
inline constexpr std::uint16_t kNoKey = 0xFFFF;
const VirtualKeyEntry* FindVirtualKey(std::uint16_t vk);
int VirtualKeyCount();

// The key that screens read.
struct Key {
    std::uint8_t code = 0;
    bool control = false;
    bool operator==(const Key&) const = default;
};

// The internal code and flag of a key word, with the key tables of the
// system record.
Key FoldKeyWord(std::uint16_t keyWord);
// The key word of a console key event, or nothing when it makes no key.
std::optional<std::uint16_t> KeyWordOfEvent(const platform::KeyEvent& ev);

std::uint16_t LastKeyWord();
Key ReadKey();
Key ReadKeyWithMouseMode(std::uint8_t mode);
bool KeyPressed();
// The key word the next read gives (a pushed key first, then the first key
// typed ahead), without taking it; none when no key waits.
std::optional<std::uint16_t> PeekKey();
struct FlushResult {
    bool any = false;
    std::uint8_t lastCode = 0;
};
FlushResult FlushKeys();
void PushKey(std::uint16_t keyWord);
void PushKeyCode(std::uint8_t code);
std::optional<std::uint16_t> PeekPushedKey();
std::uint32_t ShiftState();
bool IsAltKey(std::uint16_t keyWord);
void EnterRawRead();
void LeaveRawRead();
// The console reader, the default raw reader: one key word into LastKeyWord.
void ConsoleReader();
// The break check of long passes: true when the operator pressed Esc.
bool BreakCheck();

// Character translation of SYSTEM.TAB (absent when not loaded).
void SetCharTranslation(const std::uint8_t* table256);
void ClearCharTranslation();
std::uint8_t TranslateTyped(std::uint8_t c);
std::uint8_t TranslateEcho(std::uint8_t c);

// Mouse. MouseAction: 0 the keyboard, 1 a left click, 2 a right click, 4 a
// middle click, 8 mouse movement, kWheelAction a notch of the wheel.
inline constexpr std::uint8_t kWheelAction = 16;
std::int16_t MouseCol();
std::int16_t MouseRow();
std::uint8_t MouseAction();
// One mouse event; true when it made a key (then in LastKeyWord).
bool HandleMouseEvent(const platform::MouseEvent& ev);
bool ShowKeyPad();

}  // namespace vc::console
