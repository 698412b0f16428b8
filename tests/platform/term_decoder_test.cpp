#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "platform/key_codes.h"
#include "platform/key_decoder.h"
#include "platform/tty_charset.h"

namespace vc::platform {
namespace {

std::vector<InputEvent> DecodeAll(const std::string& bytes) {
    KeyDecoder d;
    std::deque<InputEvent> out;
    d.Feed(bytes, 0, out);
    d.FlushPending(100, out);
    return {out.begin(), out.end()};
}

constexpr std::uint32_t S = kShiftPressed, C = kLeftCtrlPressed, A = kLeftAltPressed;

struct KeyCase {
    const char* what;
    std::string bytes;
    std::uint16_t vk;
    std::uint16_t scan;
    std::uint8_t ch;
    std::uint32_t mods;
};

TEST(TermDecoder, KeySequencesOfTheCommonTerminals) {
    const KeyCase cases[] = {
        // xterm
        {"F1 SS3", "\x1bOP", 0x70, 0x3B, 0, 0},
        {"F4 SS3", "\x1bOS", 0x73, 0x3E, 0, 0},
        {"F5", "\x1b[15~", 0x74, 0x3F, 0, 0},
        {"F10", "\x1b[21~", 0x79, 0x44, 0, 0},
        {"F12", "\x1b[24~", 0x7B, 0x58, 0, 0},
        {"Shift-F1", "\x1b[1;2P", 0x70, 0x3B, 0, S},
        {"Ctrl-F5", "\x1b[15;5~", 0x74, 0x3F, 0, C},
        {"Alt-F2", "\x1b[1;3Q", 0x71, 0x3C, 0, A},
        {"Ctrl-Shift-F11", "\x1b[23;6~", 0x7A, 0x57, 0, C | S},
        {"Up CSI", "\x1b[A", 0x26, 0x48, 0, 0},
        {"Down SS3", "\x1bOB", 0x28, 0x50, 0, 0},
        {"Ctrl-Left", "\x1b[1;5D", 0x25, 0x4B, 0, C},
        {"Alt-Right", "\x1b[1;3C", 0x27, 0x4D, 0, A},
        {"Home CSI H", "\x1b[H", 0x24, 0x47, 0, 0},
        {"End SS3 F", "\x1bOF", 0x23, 0x4F, 0, 0},
        {"PgUp", "\x1b[5~", 0x21, 0x49, 0, 0},
        {"PgDn", "\x1b[6~", 0x22, 0x51, 0, 0},
        {"Ins", "\x1b[2~", 0x2D, 0x52, 0, 0},
        {"Del", "\x1b[3~", 0x2E, 0x53, 0, 0},
        {"Ctrl-Del", "\x1b[3;5~", 0x2E, 0x53, 0, C},
        {"Shift-Tab", "\x1b[Z", 0x09, 0x0F, 9, S},
        {"Ctrl-a modifyOtherKeys", "\x1b[27;5;97~", 0x41, 0x1E, 1, C},
        {"Ctrl-a CSI u", "\x1b[97;5u", 0x41, 0x1E, 1, C},
        // tmux / screen and VT220
        {"Home VT220", "\x1b[1~", 0x24, 0x47, 0, 0},
        {"End VT220", "\x1b[4~", 0x23, 0x4F, 0, 0},
        {"F1 VT220", "\x1b[11~", 0x70, 0x3B, 0, 0},
        {"F11", "\x1b[23~", 0x7A, 0x57, 0, 0},
        {"F1 with SS3 modifier", "\x1bO5P", 0x70, 0x3B, 0, C},
        // rxvt
        {"Home rxvt", "\x1b[7~", 0x24, 0x47, 0, 0},
        {"End rxvt", "\x1b[8~", 0x23, 0x4F, 0, 0},
        {"Shift-Ins rxvt", "\x1b[2$", 0x2D, 0x52, 0, S},
        {"Ctrl-PgUp rxvt", "\x1b[5^", 0x21, 0x49, 0, C},
        {"Shift-F3 rxvt", "\x1b[25~", 0x72, 0x3D, 0, S},
        {"Shift-F10 rxvt", "\x1b[34~", 0x79, 0x44, 0, S},
        {"Shift-Up rxvt", "\x1b[a", 0x26, 0x48, 0, S},
        {"Ctrl-Left rxvt", "\x1bOd", 0x25, 0x4B, 0, C},
        {"Alt-Up rxvt", "\x1b\x1b[A", 0x26, 0x48, 0, A},
        // Linux console
        {"F1 Linux", "\x1b[[A", 0x70, 0x3B, 0, 0},
        {"F5 Linux", "\x1b[[E", 0x74, 0x3F, 0, 0},
        // control characters and Alt as the Esc prefix
        {"Ctrl-A", "\x01", 0x41, 0x1E, 1, C},
        {"Ctrl-Z", "\x1a", 0x5A, 0x2C, 26, C},
        {"Ctrl-]", "\x1d", 0xDD, 0x1B, 29, C},
        {"Ctrl-Space", std::string("\0", 1), 0x20, 0x39, 0, C},
        {"Backspace 7F", "\x7f", 0x08, 0x0E, 8, 0},
        {"Backspace 08", "\x08", 0x08, 0x0E, 8, 0},
        {"Tab", "\t", 0x09, 0x0F, 9, 0},
        {"Enter", "\r", 0x0D, 0x1C, 13, 0},
        {"Alt-x", "\x1bx", 0x58, 0x2D, 'x', A},
        {"Alt-Backspace", "\x1b\x7f", 0x08, 0x0E, 8, A},
        {"Alt-Ctrl-A", "\x1b\x01", 0x41, 0x1E, 1, A | C},
        {"lone Esc", "\x1b", 0x1B, 0x01, 27, 0},
        // typed characters
        {"a", "a", 0x41, 0x1E, 'a', 0},
        {"Q", "Q", 0x51, 0x10, 'Q', S},
        {"digit 7", "7", 0x37, 0x08, '7', 0},
        {"!", "!", 0x31, 0x02, '!', S},
        {"/", "/", 0xBF, 0x35, '/', 0},
        {"space", " ", 0x20, 0x39, ' ', 0},
        {"Greek alpha", "α", 0x41, 0x1E, 0x98, 0},
        {"Greek final sigma", "ς", 0x57, 0x11, 0xAA, 0},
        {"Greek capital omega", "Ω", 0x56, 0x2F, 0x97, S},
        {"Greek alpha with tonos", "ά", 0x41, 0x1E, 0xE1, 0},
        {"Greek theta", "θ", 0x55, 0x16, 0x9F, 0},
        {"Alt-Greek pi", "\x1bπ", 0x50, 0x19, 0xA7, A},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto evs = DecodeAll(c.bytes);
        ASSERT_EQ(evs.size(), 1u);
        ASSERT_EQ(evs[0].type, InputEvent::Type::Key);
        const KeyEvent& k = evs[0].key;
        EXPECT_TRUE(k.keyDown);
        EXPECT_EQ(k.virtualKey, c.vk);
        EXPECT_EQ(k.scanCode, c.scan);
        EXPECT_EQ(k.ch, c.ch);
        EXPECT_EQ(k.controlState & kModifierMask, c.mods);
    }
}

TEST(TermDecoder, CursorKeysAreEnhancedAndFunctionKeysAreNot) {
    EXPECT_TRUE(DecodeAll("\x1b[A")[0].key.controlState & kEnhancedKey);
    EXPECT_TRUE(DecodeAll("\x1b[3~")[0].key.controlState & kEnhancedKey);
    EXPECT_FALSE(DecodeAll("\x1bOP")[0].key.controlState & kEnhancedKey);
    EXPECT_FALSE(DecodeAll("a")[0].key.controlState & kEnhancedKey);
}

TEST(TermDecoder, DropsWhatMakesNoKey) {
    // A character outside code page 737, a malformed UTF-8 byte, a sequence
    // no key sends: nothing, and what follows still decodes.
    // The screen's glyphs of the control range (→ ► ↑) have no key either:
    // typed, they would act as End, F9 or Up.
    const std::string dropped[] = {"€", "\xff", "\x1b[99~", "\x1b[?1;2c", "\x1b[<0;1M", "→", "►", "↑", "\x1b[8594u"};
    for (const std::string& bytes : dropped) {
        const auto evs = DecodeAll(bytes + "z");
        ASSERT_EQ(evs.size(), 1u) << bytes;
        EXPECT_EQ(evs[0].key.ch, 'z');
    }
    // A sequence that never ends is given up instead of swallowing every key.
    KeyDecoder d;
    std::deque<InputEvent> out;
    d.Feed("\x1b[" + std::string(60, '1'), 0, out);
    EXPECT_FALSE(d.HasPending());
    d.Feed("z", 0, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].key.ch, 'z');
}

TEST(TermDecoder, LoneEscWaitsForTheTimeoutButEscWithAKeyIsAlt) {
    KeyDecoder d;
    std::deque<InputEvent> out;
    d.Feed("\x1b", 0, out);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(d.HasPending());
    d.Feed("x", 10, out);  // came before the timeout: Alt-x
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].key.virtualKey, 'X');
    EXPECT_EQ(out[0].key.controlState & kModifierMask, kLeftAltPressed);

    out.clear();
    d.Feed("\x1b", 100, out);
    d.FlushPending(150, out);  // timed out: Esc, then x on its own
    d.Feed("x", 160, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].key.virtualKey, kVkEscape);
    EXPECT_EQ(out[1].key.controlState & kModifierMask, 0u);

    out.clear();
    d.Feed("\x1b\x1b", 200, out);  // Esc pressed twice
    d.FlushPending(250, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].key.virtualKey, kVkEscape);
}

TEST(TermDecoder, SequencesAndCharactersSplitAcrossReads) {
    KeyDecoder d;
    std::deque<InputEvent> out;
    const std::string bytes =
        "\x1b[1;5A"
        "\xce\xb2"
        "\x1b[<0;3;4M";
    for (char c : bytes) d.Feed(std::string(1, c), 0, out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].key.virtualKey, kVkUp);
    EXPECT_EQ(out[0].key.controlState & kModifierMask, kLeftCtrlPressed);
    EXPECT_EQ(out[1].key.ch, 0x99);  // β
    EXPECT_EQ(out[2].type, InputEvent::Type::Mouse);
    EXPECT_FALSE(d.HasPending());
}

// Symbols of code page 737 that no key of the layout gives (° ± · ÷ ² √
// and the rest) come as typed characters without a key position.
TEST(TermDecoder, SymbolsWithoutAKeyComeAsTheirCharacters) {
    const auto evs = DecodeAll("°±·÷²√≥");
    const std::uint8_t expected[] = {0xF8, 0xF1, 0xFA, 0xF6, 0xFD, 0xFB, 0xF2};
    ASSERT_EQ(evs.size(), std::size(expected));
    for (std::size_t i = 0; i < evs.size(); ++i) {
        EXPECT_EQ(evs[i].key.ch, expected[i]);
        EXPECT_EQ(evs[i].key.virtualKey, kVkPacket);
        EXPECT_EQ(evs[i].key.controlState & kModifierMask, 0u);
    }
}

// Pasted text (between the marks of bracketed paste) types its characters
// only: its line breaks, tabs and Esc are no keys, and the keys after the
// paste act again.
TEST(TermDecoder, PastedTextTypesOnlyItsCharacters) {
    const std::string bytes = "\x1b[200~A1\r\n\tβ2\x1b°\x1b[201~\r";
    for (bool split : {false, true}) {
        SCOPED_TRACE(split ? "a byte at a time" : "at once");
        KeyDecoder d;
        std::deque<InputEvent> out;
        if (split)
            for (char c : bytes) d.Feed(std::string(1, c), 0, out);
        else
            d.Feed(bytes, 0, out);
        std::string typed;
        for (const auto& ev : out) typed += static_cast<char>(ev.key.ch);
        EXPECT_EQ(typed,
                  "A1\x99"
                  "2\xF8\r");
        EXPECT_EQ(out.back().key.virtualKey, kVkReturn);
        EXPECT_FALSE(d.Pasting());
    }
    // An end mark that never comes whole still ends the paste.
    KeyDecoder d;
    std::deque<InputEvent> out;
    d.Feed("\x1b[200~x\x1b[20", 0, out);
    EXPECT_TRUE(d.Pasting());
    d.FlushPending(100, out);
    EXPECT_FALSE(d.Pasting());
    d.Feed("\r", 200, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1].key.virtualKey, kVkReturn);
}

// A terminal in a single-byte encoding sends one byte per character.
TEST(TermDecoder, TypedBytesOfTheTerminalsEncoding) {
    struct Case {
        const char* codeset;
        std::string bytes;
        std::vector<std::uint8_t> chars;
        std::uint32_t mods;
    } cases[] = {
        {"ISO-8859-7", "\xC1\xE1\xF9\xDC\xB0", {0x80, 0x98, 0xE0, 0xE1, 0xF8}, 0},
        {"ISO-8859-7", "\x1b\xF0", {0xA7}, kLeftAltPressed},
        {"CP737", "\x80\x98\xF8", {0x80, 0x98, 0xF8}, 0},
        {"ISO-8859-7", "\xA4", {}, 0},  // the euro sign: no code page 737 character
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codeset + (" " + c.bytes));
        const auto charset = TerminalCharset::ForCodeset(c.codeset);
        ASSERT_TRUE(charset);
        KeyDecoder d;
        d.SetCharset(std::make_shared<const TerminalCharset>(*charset));
        std::deque<InputEvent> out;
        d.Feed(c.bytes, 0, out);
        d.FlushPending(100, out);
        ASSERT_EQ(out.size(), c.chars.size());
        for (std::size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i].key.ch, c.chars[i]);
            EXPECT_EQ(out[i].key.controlState & kAltMods, c.mods);
        }
    }
}

struct MouseStep {
    std::int64_t atMs;
    const char* bytes;
    int col, row;
    std::uint32_t buttons, flags, mods;
};

TEST(TermDecoder, SgrMouseReportsBecomeWindowsMouseEvents) {
    const MouseStep steps[] = {
        {0, "\x1b[<0;11;6M", 10, 5, kLeftButton, 0, 0},              // left press
        {40, "\x1b[<32;12;6M", 11, 5, kLeftButton, kMouseMoved, 0},  // drag
        {60, "\x1b[<0;12;6m", 11, 5, 0, 0, 0},                       // release
        {300, "\x1b[<0;12;6M", 11, 5, kLeftButton, 0, 0},            // press, other cell
        {350, "\x1b[<0;12;6m", 11, 5, 0, 0, 0},
        {500, "\x1b[<0;12;6M", 11, 5, kLeftButton, kDoubleClick, 0},  // again within 500 ms
        {520, "\x1b[<0;12;6m", 11, 5, 0, 0, 0},
        {2000, "\x1b[<0;12;6M", 11, 5, kLeftButton, 0, 0},                 // too late for a double
        {2010, "\x1b[<2;12;6M", 11, 5, kLeftButton | kRightButton, 0, 0},  // both held
        {2050, "\x1b[<2;12;6m", 11, 5, kLeftButton, 0, 0},
        {2060, "\x1b[<0;12;6m", 11, 5, 0, 0, 0},
        {2100, "\x1b[<35;80;25M", 79, 24, 0, kMouseMoved, 0},  // motion, no button
        {2200, "\x1b[<1;1;1M", 0, 0, kMiddleButton, 0, 0},
        {2210, "\x1b[<1;1;1m", 0, 0, 0, 0, 0},
        {2300, "\x1b[<64;5;5M", 4, 4, kWheelUp, kMouseWheeled, 0},
        {2310, "\x1b[<65;5;5M", 4, 4, kWheelDown, kMouseWheeled, 0},
        {2400, "\x1b[<16;2;2M", 1, 1, kLeftButton, 0, kLeftCtrlPressed},  // Ctrl-click
        {2410, "\x1b[<20;2;2m", 1, 1, 0, 0, kLeftCtrlPressed | kShiftPressed},
        {2500, "\x1b[<0;200;90m", 79, 24, 0, 0, 0},  // a release beyond the screen
    };
    KeyDecoder d;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.bytes + 1);
        std::deque<InputEvent> out;
        d.Feed(s.bytes, s.atMs, out);
        ASSERT_EQ(out.size(), 1u);
        ASSERT_EQ(out[0].type, InputEvent::Type::Mouse);
        EXPECT_EQ(out[0].mouse.col, s.col);
        EXPECT_EQ(out[0].mouse.row, s.row);
        EXPECT_EQ(out[0].mouse.buttons, s.buttons);
        EXPECT_EQ(out[0].mouse.flags, s.flags);
        EXPECT_EQ(out[0].mouse.controlState, s.mods);
    }
}

// The screen stands in the middle of a larger terminal: reports count from
// its top-left cell; presses, motion and the wheel beside it are not
// reported, a release is (at the nearest cell), so no button stays held.
TEST(TermDecoder, MouseReportsCountFromTheScreensPlaceOnTheTerminal) {
    KeyDecoder d;
    d.SetOrigin(10, 2);
    struct Step {
        const char* bytes;
        int events, col, row;
        std::uint32_t buttons;
    } steps[] = {
        {"\x1b[<0;11;3M", 1, 0, 0, kLeftButton},
        {"\x1b[<0;11;3m", 1, 0, 0, 0},
        {"\x1b[<0;90;27M", 1, 79, 24, kLeftButton},
        {"\x1b[<0;91;27m", 1, 79, 24, 0},
        {"\x1b[<0;5;3M", 0, 0, 0, 0},
        {"\x1b[<32;5;3M", 0, 0, 0, 0},
        {"\x1b[<64;11;28M", 0, 0, 0, 0},
        {"\x1b[<0;5;3m", 1, 0, 0, 0},
    };
    std::int64_t at = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.bytes + 1);
        std::deque<InputEvent> out;
        d.Feed(s.bytes, at += 1000, out);
        ASSERT_EQ(static_cast<int>(out.size()), s.events);
        if (s.events == 0) continue;
        EXPECT_EQ(out[0].mouse.col, s.col);
        EXPECT_EQ(out[0].mouse.row, s.row);
        EXPECT_EQ(out[0].mouse.buttons, s.buttons);
    }
}

}  // namespace
}  // namespace vc::platform

namespace vc::platform {
namespace {

// The keyboard reader takes a key event only when it has a scan code and a
// virtual key of its table; every key a terminal or a script can give must
// pass that.
TEST(TermKeyCodes, EveryTypedCharacterAndNamedKeyIsATableKeyWithAScanCode) {
    std::vector<std::uint16_t> table = {8,  9,  13,  27,  32,  33,  34,  35,  36,  37,  38,  39,  40,
                                        45, 46, 186, 187, 188, 189, 190, 191, 192, 219, 220, 221, 222};
    for (int v = 48; v <= 57; ++v) table.push_back(static_cast<std::uint16_t>(v));
    for (int v = 65; v <= 90; ++v) table.push_back(static_cast<std::uint16_t>(v));
    for (int v = 112; v <= 123; ++v) table.push_back(static_cast<std::uint16_t>(v));
    auto check = [&](const KeyEvent& k, int what) {
        EXPECT_NE(k.scanCode, 0) << what;
        EXPECT_NE(std::find(table.begin(), table.end(), k.virtualKey), table.end()) << what;
    };
    for (int c = 0; c < 0x80; ++c) check(CharKeyEvent(static_cast<std::uint8_t>(c)), c);
    for (int c = 0x80; c <= 0xAF; ++c) check(CharKeyEvent(static_cast<std::uint8_t>(c)), c);
    for (int c = 0xE0; c <= 0xF0; ++c) check(CharKeyEvent(static_cast<std::uint8_t>(c)), c);
    check(CharKeyEvent(0xF4), 0xF4);
    check(CharKeyEvent(0xF5), 0xF5);
    for (int n = 0; n <= static_cast<int>(NamedKey::F12); ++n)
        for (std::uint32_t mods : {0u, S, C, A, S | C}) check(NamedKeyEvent(static_cast<NamedKey>(n), mods), 1000 + n);
    // Box drawing and other symbols have no key: they come as characters
    // without a key position, which the reader takes as typed characters.
    EXPECT_EQ(CharKeyEvent(0xB1).virtualKey, kVkPacket);
}

}  // namespace
}  // namespace vc::platform
