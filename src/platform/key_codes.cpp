/*
 * Builds the event a keyboard would give for a character or a named key. A character goes from its
 * code page 737 byte to a key place (virtual key, scan code, Shift), through the ASCII tables or,
 * from 0x80 up, through Unicode and the Greek layout; a named key is looked up in kNamed.
 * CharKeyEvent is the base: the Alt and Ctrl variants take its event and change the modifiers and,
 * for Ctrl, the character. The functions keep no state between calls.
 */
#include "platform/key_codes.h"

#include <array>
#include <cctype>
#include <string>

#include "core/cp737.h"

namespace vc::platform {

namespace {

struct KeyPlace {
    std::uint16_t vk = 0;
    std::uint8_t scan = 0;
    bool shift = false;
};

// Set 1 make codes of the letter keys A..Z.
constexpr std::array<std::uint8_t, 26> kLetterScan = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};

// upper must be A to Z, since it indexes the scan table unchecked; callers convert lower case
// first.
KeyPlace LetterKey(char upper, bool shift) {
    return {static_cast<std::uint16_t>(upper), kLetterScan[upper - 'A'], shift};
}

KeyPlace DigitKey(char d) {
    // The 0 key comes after 9 in the row, so it does not fit the formula: '1' gives 0x02, '9'
    // gives 0x0A and '0' gives 0x0B.
    const auto scan = static_cast<std::uint8_t>(d == '0' ? 0x0B : 0x02 + (d - '1'));
    return {static_cast<std::uint16_t>(d), scan, false};
}

// Punctuation of the US layout: unshifted and shifted character of each key.
struct PunctKey {
    char plain, shifted;
    std::uint16_t vk;
    std::uint8_t scan;
};
constexpr PunctKey kPunctKeys[] = {
    {'`', '~', kVkOem3, 0x29},      {'-', '_', kVkOemMinus, 0x0C}, {'=', '+', kVkOemPlus, 0x0D},
    {'[', '{', kVkOem4, 0x1A},      {']', '}', kVkOem6, 0x1B},     {'\\', '|', kVkOem5, 0x2B},
    {';', ':', kVkOem1, 0x27},      {'\'', '"', kVkOem7, 0x28},    {',', '<', kVkOemComma, 0x33},
    {'.', '>', kVkOemPeriod, 0x34}, {'/', '?', kVkOem2, 0x35},
};
constexpr std::string_view kShiftedDigits = ")!@#$%^&*(";  // Shift-0 .. Shift-9

std::optional<KeyPlace> AsciiKey(char c) {
    if (c >= 'a' && c <= 'z') return LetterKey(static_cast<char>(c - 32), false);
    if (c >= 'A' && c <= 'Z') return LetterKey(c, true);
    if (c >= '0' && c <= '9') return DigitKey(c);
    if (c == ' ') return KeyPlace{kVkSpace, 0x39, false};
    // The position in the string is the digit: '%' is at 5, so it becomes the 5 key (scan 0x06)
    // with Shift.
    const auto d = kShiftedDigits.find(c);
    if (d != std::string_view::npos) {
        KeyPlace k = DigitKey(static_cast<char>('0' + d));
        k.shift = true;
        return k;
    }
    for (const auto& p : kPunctKeys) {
        if (c == p.plain) return KeyPlace{p.vk, p.scan, false};
        if (c == p.shifted) return KeyPlace{p.vk, p.scan, true};
    }
    return std::nullopt;
}

// The Latin key of the Greek layout that gives a Greek letter (accented and
// diaeresis forms on the key of their base letter).
std::optional<KeyPlace> GreekKey(char32_t u) {
    // α..ω (U+03B1..U+03C9), ς included.
    constexpr std::string_view kLower = "abgdezhuiklmnjoprwstyfxcv";
    struct Accented {
        char32_t u;
        char key;
    };
    // These code points lie outside both ranges tested below, so the table never overrides a
    // letter found there. The case of key carries the Shift state.
    constexpr Accented kAccented[] = {
        {0x3AC, 'a'}, {0x3AD, 'e'}, {0x3AE, 'h'}, {0x3AF, 'i'}, {0x3CA, 'i'}, {0x3CB, 'y'},
        {0x3CC, 'o'}, {0x3CD, 'y'}, {0x3CE, 'v'}, {0x386, 'A'}, {0x388, 'E'}, {0x389, 'H'},
        {0x38A, 'I'}, {0x38C, 'O'}, {0x38E, 'Y'}, {0x38F, 'V'}, {0x3AA, 'I'}, {0x3AB, 'Y'},
    };
    char key = 0;
    // The letters run in Unicode order, so the offset picks the key: σ (U+03C3) is at 18, giving
    // 's'. The capitals run in step with the small letters, but U+03A2, opposite ς, is unassigned
    // and is left out.
    if (u >= 0x3B1 && u <= 0x3C9)
        key = kLower[u - 0x3B1];
    else if (u >= 0x391 && u <= 0x3A9 && u != 0x3A2)
        key = static_cast<char>(std::toupper(static_cast<unsigned char>(kLower[u - 0x391])));
    for (const auto& a : kAccented)
        if (a.u == u) key = a.key;
    if (key == 0) return std::nullopt;
    const bool upper = key >= 'A' && key <= 'Z';
    return LetterKey(upper ? key : static_cast<char>(key - 32), upper);
}

KeyEvent MakeKey(std::uint16_t vk, std::uint8_t scan, std::uint8_t ch, std::uint32_t mods) {
    KeyEvent k;
    k.virtualKey = vk;
    k.scanCode = scan;
    k.ch = ch;
    k.controlState = mods;
    return k;
}

struct NamedInfo {
    NamedKey key;
    const char* name;
    std::uint16_t vk;
    std::uint8_t scan;
    bool enhanced;
};
// The enhanced flag marks the cursor block, whose scan codes are also those of numeric keypad
// keys; the flag is what tells them apart. The scan codes of F11 and F12 do not go on from F10's,
// so a code cannot be computed from the key's number.
constexpr NamedInfo kNamed[] = {
    {NamedKey::Enter, "Enter", kVkReturn, 0x1C, false}, {NamedKey::Esc, "Esc", kVkEscape, 0x01, false},
    {NamedKey::Tab, "Tab", kVkTab, 0x0F, false},        {NamedKey::Backspace, "BS", kVkBack, 0x0E, false},
    {NamedKey::Space, "Space", kVkSpace, 0x39, false},  {NamedKey::Up, "Up", kVkUp, 0x48, true},
    {NamedKey::Down, "Down", kVkDown, 0x50, true},      {NamedKey::Left, "Left", kVkLeft, 0x4B, true},
    {NamedKey::Right, "Right", kVkRight, 0x4D, true},   {NamedKey::Home, "Home", kVkHome, 0x47, true},
    {NamedKey::End, "End", kVkEnd, 0x4F, true},         {NamedKey::PgUp, "PgUp", kVkPrior, 0x49, true},
    {NamedKey::PgDn, "PgDn", kVkNext, 0x51, true},      {NamedKey::Ins, "Ins", kVkInsert, 0x52, true},
    {NamedKey::Del, "Del", kVkDelete, 0x53, true},      {NamedKey::F1, "F1", kVkF1 + 0, 0x3B, false},
    {NamedKey::F2, "F2", kVkF1 + 1, 0x3C, false},       {NamedKey::F3, "F3", kVkF1 + 2, 0x3D, false},
    {NamedKey::F4, "F4", kVkF1 + 3, 0x3E, false},       {NamedKey::F5, "F5", kVkF1 + 4, 0x3F, false},
    {NamedKey::F6, "F6", kVkF1 + 5, 0x40, false},       {NamedKey::F7, "F7", kVkF1 + 6, 0x41, false},
    {NamedKey::F8, "F8", kVkF1 + 7, 0x42, false},       {NamedKey::F9, "F9", kVkF1 + 8, 0x43, false},
    {NamedKey::F10, "F10", kVkF1 + 9, 0x44, false},     {NamedKey::F11, "F11", kVkF1 + 10, 0x57, false},
    {NamedKey::F12, "F12", kVkF1 + 11, 0x58, false},
};

bool SameNameCaseBlind(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

KeyEvent NamedKeyEvent(NamedKey key, std::uint32_t mods) {
    for (const auto& n : kNamed) {
        if (n.key != key) continue;
        std::uint8_t ch = 0;
        const bool ctrl = (mods & (kLeftCtrlPressed | kRightCtrlPressed)) != 0;
        switch (key) {
            case NamedKey::Enter:
                ch = ctrl ? 10 : 13;
                break;
            case NamedKey::Esc:
                ch = 27;
                break;
            case NamedKey::Tab:
                ch = ctrl ? 0 : 9;
                break;
            case NamedKey::Backspace:
                ch = ctrl ? 127 : 8;
                break;
            case NamedKey::Space:
                ch = 32;
                break;
            default:
                break;
        }
        return MakeKey(n.vk, n.scan, ch, n.enhanced ? mods | kEnhancedKey : mods);
    }
    // A key added to NamedKey without a row in kNamed ends here, with a default event.
    return {};
}

KeyEvent CharKeyEvent(std::uint8_t c) {
    // These bytes must be sorted out before the rule for c < 27, which would turn 8, 9 and 13 into
    // Ctrl-H, Ctrl-I and Ctrl-M.
    switch (c) {
        case 8:
        case 127:
            return NamedKeyEvent(NamedKey::Backspace);
        case 9:
            return NamedKeyEvent(NamedKey::Tab);
        case 13:
            return NamedKeyEvent(NamedKey::Enter);
        case 27:
            return NamedKeyEvent(NamedKey::Esc);
        case 0:
            return MakeKey(kVkSpace, 0x39, 0, kCtrlMods);  // Ctrl-Space, Ctrl-@
        case 28:
            return MakeKey(kVkOem5, 0x2B, 28, kCtrlMods);
        case 29:
            return MakeKey(kVkOem6, 0x1B, 29, kCtrlMods);
        case 30:
            return MakeKey('6', 0x07, 30, kCtrlMods);
        case 31:
            return MakeKey(kVkOemMinus, 0x0C, 31, kCtrlMods);
        default:
            break;
    }
    if (c < 27) {
        // Byte 3 gives 'A' + 2, the C key with scan 0x2E; the event keeps 3 as its character.
        const KeyPlace k = LetterKey(static_cast<char>('A' + c - 1), false);
        return MakeKey(k.vk, k.scan, c, kCtrlMods);
    }
    std::optional<KeyPlace> place;
    if (c < 0x80)
        place = AsciiKey(static_cast<char>(c));
    else
        place = GreekKey(kCp737ToUnicode[c]);
    // The byte is kept although no key gives it. CtrlCharKeyEvent recognises this key code and
    // returns nothing.
    if (!place) return MakeKey(kVkPacket, 0, c, 0);
    return MakeKey(place->vk, place->scan, c, place->shift ? kShiftMods : 0);
}

KeyEvent AltCharKeyEvent(std::uint8_t c) {
    KeyEvent k = CharKeyEvent(c);
    // Added to the bits already there, so 'A' gives Shift with Alt and byte 3 gives Ctrl with Alt.
    k.controlState |= kAltMods;
    return k;
}

std::optional<KeyEvent> CtrlCharKeyEvent(std::uint8_t c) {
    KeyEvent k = CharKeyEvent(c);
    if (k.virtualKey == kVkPacket) return std::nullopt;
    if (k.controlState & kCtrlMods) return k;  // already a control character
    // The test is on the key, not the character, so 'a', 'A' and the byte of a Greek α all count
    // as the A key and end with character 1.
    const bool letter = k.virtualKey >= 'A' && k.virtualKey <= 'Z';
    // Ctrl-letters are the same in both cases; other keys keep their Shift.
    k.controlState = letter ? kCtrlMods : (k.controlState & kShiftMods) | kCtrlMods;
    // Both characters of a key give the same code: '6' and '^' give 30, but the event for '^'
    // keeps its Shift.
    if (letter)
        k.ch = static_cast<std::uint8_t>(k.virtualKey - 0x40);
    else if (k.virtualKey == kVkOem4)
        k.ch = 27;
    else if (k.virtualKey == kVkOem5)
        k.ch = 28;
    else if (k.virtualKey == kVkOem6)
        k.ch = 29;
    else if (k.virtualKey == '6')
        k.ch = 30;
    else if (k.virtualKey == kVkOemMinus)
        k.ch = 31;
    else if (k.virtualKey == kVkSpace)
        k.ch = 32;
    else
        k.ch = 0;
    return k;
}

std::optional<NamedKey> NamedKeyFromName(std::string_view name) {
    for (const auto& n : kNamed)
        if (SameNameCaseBlind(name, n.name)) return n.key;
    // The table holds the short names "BS" and "Esc"; the long forms are matched here.
    if (SameNameCaseBlind(name, "Backspace")) return NamedKey::Backspace;
    if (SameNameCaseBlind(name, "Escape")) return NamedKey::Esc;
    return std::nullopt;
}

}  // namespace vc::platform
