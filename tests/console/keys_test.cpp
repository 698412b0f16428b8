/*
 * Checks how console input events become key words and internal codes, and how pushing, peeking,
 * flushing and break checking treat pending keys. The decoding tests queue events on the fake
 * device, call ReadKey and compare its Key or the word kept by LastKeyWord. Console, core and
 * system state is set and inspected directly through Con, Core and Sys. Since the fake device
 * throws when a blocking read finds no event, events that are expected to be skipped must be
 * followed by one that gives a key.
 */
#include "console_fixture.h"

#include "console/keys.h"
#include "console/screen.h"
#include "core/core_state.h"
#include "core/cp737.h"

namespace vc::console::test {
namespace {

using platform::kLeftAltPressed;
using platform::kLeftCtrlPressed;
using platform::kRightAltPressed;
using platform::kShiftPressed;

using KeysTest = ConsoleTest;

// One raw key event with the key word and Key expected from it. For a plain character the word is
// the scan code in the high byte and the character in the low byte: 0x1E and 'a' give 0x1E61. The
// high byte is not always the event's scan code, as F11 with scan 0x57 gives 0x8500.
struct KeyCase {
    const char* name;
    std::uint16_t vk, scan;
    std::uint8_t ch;
    std::uint32_t state;
    std::uint16_t keyWord;
    std::uint8_t code;
    // Needed beside the code, because codes overlap: F8 gives 66 with this flag set, and 66 is
    // also the character 'B'.
    bool control;
};

// Key event -> key word -> internal code and flag, with the default tables.
const KeyCase kKeyCases[] = {
    {"Home", 36, 0x47, 0, 0, 0x4700, 30, true},
    {"End", 35, 0x4F, 0, 0, 0x4F00, 26, true},
    {"PgUp", 33, 0x49, 0, 0, 0x4900, 14, true},
    {"PgDn", 34, 0x51, 0, 0, 0x5100, 2, true},
    {"Up", 38, 0x48, 0, 0, 0x4800, 11, true},
    {"Down", 40, 0x50, 0, 0, 0x5000, 22, true},
    {"Right", 39, 0x4D, 0, 0, 0x4D00, 12, true},
    {"Left", 37, 0x4B, 0, 0, 0x4B00, 8, true},
    {"Ins", 45, 0x52, 0, 0, 0x5200, 9, true},
    {"Del", 46, 0x53, 0, 0, 0x5300, 4, true},
    {"F1", 112, 0x3B, 0, 0, 0x3B00, 23, true},
    {"F2", 113, 0x3C, 0, 0, 0x3C00, 7, true},
    {"F3", 114, 0x3D, 0, 0, 0x3D00, 61, true},
    {"F4", 115, 0x3E, 0, 0, 0x3E00, 62, true},
    {"F5", 116, 0x3F, 0, 0, 0x3F00, 5, true},
    {"F6", 117, 0x40, 0, 0, 0x4000, 24, true},
    {"F7", 118, 0x41, 0, 0, 0x4100, 19, true},
    {"F8", 119, 0x42, 0, 0, 0x4200, 66, true},
    {"F9", 120, 0x43, 0, 0, 0x4300, 16, true},
    {"F10", 121, 0x44, 0, 0, 0x4400, 3, true},
    {"F11", 122, 0x57, 0, 0, 0x8500, 133, true},
    {"F12", 123, 0x58, 0, 0, 0x8600, 134, true},
    {"Backspace", 8, 0x0E, 8, 0, 0x0E08, 127, true},
    {"Ctrl-H", 72, 0x23, 8, kLeftCtrlPressed, 0x2308, 127, true},
    {"Enter", 13, 0x1C, 13, 0, 0x1C0D, 13, true},
    {"Ctrl-Enter", 13, 0x1C, 10, kLeftCtrlPressed, 0x1C0A, 10, true},
    {"Esc", 27, 0x01, 27, 0, 0x011B, 27, true},
    {"Tab", 9, 0x0F, 9, 0, 0x0F09, 9, true},
    {"Shift-Tab", 9, 0x0F, 0, kShiftPressed, 0x0F00, 15, true},
    {"Ctrl-Space", 32, 0x39, 0, kLeftCtrlPressed, 0x0300, 3, true},
    {"Shift-F1", 112, 0x3B, 0, kShiftPressed, 0x5400, 84, true},
    {"Ctrl-F1", 112, 0x3B, 0, kLeftCtrlPressed, 0x5E00, 94, true},
    {"Alt-F1", 112, 0x3B, 0, kLeftAltPressed, 0x6800, 104, true},
    {"Alt-F2", 113, 0x3C, 0, kRightAltPressed, 0x6900, 105, true},
    {"Ctrl-Left", 37, 0x4B, 0, kLeftCtrlPressed, 0x7300, 115, true},
    {"Ctrl-Right", 39, 0x4D, 0, kLeftCtrlPressed, 0x7400, 116, true},
    {"Alt-X", 88, 0x2D, 'x', kLeftAltPressed, 0x2D00, 0x2D, true},
    {"Ctrl-A", 65, 0x1E, 1, kLeftCtrlPressed, 0x1E01, 1, true},
    {"Ctrl-D", 68, 0x20, 4, kLeftCtrlPressed, 0x2004, 4, true},
    {"letter a", 65, 0x1E, 'a', 0, 0x1E61, 'a', false},
    {"letter A", 65, 0x1E, 'A', kShiftPressed, 0x1E41, 'A', false},
    {"Greek alpha", 65, 0x1E, 0x98, 0, 0x1E98, 0x98, false},
    {"Greek Omega", 86, 0x2F, 0x97, kShiftPressed, 0x2F97, 0x97, false},
    {"Shift-1", 49, 0x02, '!', kShiftPressed, 0x0221, '!', false},
    {"digit 7", 55, 0x08, '7', 0, 0x0837, '7', false},
    {"pad 5 with Shift", 101, 0x4C, 0, kShiftPressed, 0x4C00, 0x4C, true},
    {"pad *", 106, 0x37, '*', 0, 0x372A, '*', false},
    {"Space", 32, 0x39, ' ', 0, 0x3920, ' ', false},
    {"Alt-Backspace", 8, 0x0E, 0, kLeftAltPressed, 0x0E00, 14, true},
    // Symbols that no key gives come without a key position and are typed
    // as themselves.
    {"degree sign", 0xE7, 0, 0xF8, 0, 0x00F8, 0xF8, false},
    {"plus-minus", 0xE7, 0, 0xF1, 0, 0x00F1, 0xF1, false},
    {"division sign", 0xE7, 0, 0xF6, 0, 0x00F6, 0xF6, false},
    {"light shade", 0xE7, 0, 0xB0, kShiftPressed, 0x00B0, 0xB0, false},
};

TEST_F(KeysTest, KeyEventsFoldToTheirInternalCodes) {
    for (const auto& c : kKeyCases) {
        dev->Queue(KeyDown(c.vk, c.scan, c.ch, c.state));
        const Key k = ReadKey();
        // The word is checked as well as the Key, since different words can fold to one code:
        // Backspace 0x0E08 and Ctrl-H 0x2308 both give 127.
        EXPECT_EQ(LastKeyWord(), c.keyWord) << c.name;
        EXPECT_EQ(k, (Key{c.code, c.control})) << c.name << " code " << int(k.code);
    }
}

TEST_F(KeysTest, TheVirtualKeyTableHasEveryEntry) {
    EXPECT_EQ(VirtualKeyCount(), 92);
    const VirtualKeyEntry* e = FindVirtualKey(110);  // numeric pad decimal point
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->ctrl, 0x153);
    // Two kinds of absence are told apart: key 91 has an entry whose Alt word is kNoKey, while key
    // 20 has no entry and the lookup gives null.
    EXPECT_EQ(FindVirtualKey(91)->alt, kNoKey);
    EXPECT_EQ(FindVirtualKey(20), nullptr);
}

// A single ReadKey call must pass over the ten events queued before F2, each of which fails to
// make a key for its own reason.
TEST_F(KeysTest, EventsThatMakeNoKeyAreSkipped) {
    dev->Queue(KeyDown(49, 0x02, 0, kLeftCtrlPressed));   // Ctrl-1: no key
    dev->Queue(KeyDown(91, 0x5B, 0, 0));                  // Windows key
    dev->Queue(KeyDown(186, 0x27, 0, 0));                 // accent key waiting for its letter
    dev->Queue(KeyDown(20, 0x3A, 0, 0));                  // not in the table
    dev->Queue(KeyDown(65, 0, 'a', 0));                   // no scan code
    dev->Queue(KeyDown(0xE7, 0, 0xF8, kLeftAltPressed));  // a symbol with Alt
    dev->Queue(KeyDown(0xE7, 0, 0x10, 0));                // a control character as a symbol
    platform::InputEvent up = KeyDown(65, 0x1E, 'a', 0);
    up.key.keyDown = false;
    dev->Queue(up);
    dev->Queue(KeyDown(65, 0x1E, 0, 0));                 // letter without a character
    dev->Queue(KeyDown(71, 0x22, 7, kLeftCtrlPressed));  // Ctrl-G, the barcode prefix
    dev->Queue(KeyDown(113, 0x3C, 0, 0));                // F2
    EXPECT_EQ(ReadKey(), (Key{7, true}));
    // The code alone would not prove that F2 was read, because Ctrl-G also folds to code 7 with
    // the flag set. Its word would be 0x2207, so this comparison decides it.
    EXPECT_EQ(LastKeyWord(), 0x3C00);
    EXPECT_EQ(dev->PendingEvents(), 0);
}

TEST_F(KeysTest, BarcodePrefixFromTheEnvironment) {
    // The prefix is matched against the event's character: with 2 here, Ctrl-B (character 2) is
    // dropped and Ctrl-G (character 7) comes through, the reverse of the default.
    vc::Core().barcodePrefix = 2;
    dev->Queue(KeyDown(66, 0x30, 2, kLeftCtrlPressed));  // Ctrl-B discarded
    dev->Queue(KeyDown(71, 0x22, 7, kLeftCtrlPressed));  // Ctrl-G now seen
    EXPECT_EQ(ReadKey(), (Key{7, true}));
    EXPECT_EQ(LastKeyWord(), 0x2207);
}

TEST_F(KeysTest, PushedKeysComeBackLastFirstAndWrapAtForty) {
    // No device event is queued in this test, so the keys read here can come just from the pushed
    // ones.
    PushKey(0x1E41);  // A
    PushKey(0x3042);  // B
    EXPECT_EQ(PeekPushedKey(), std::optional<std::uint16_t>(0x3042));
    EXPECT_EQ(ReadKey().code, 'B');
    EXPECT_EQ(ReadKey().code, 'A');
    EXPECT_FALSE(PeekPushedKey());

    PushKeyCode(22);
    EXPECT_EQ(ReadKey(), (Key{22, true}));  // not folded: the code as pushed
    PushKeyCode(13);
    EXPECT_EQ(ReadKey(), (Key{13, true}));

    // The 41st push finds forty keys held and starts over: the count is 1 and the one key left to
    // peek is 0x100 + 41 = 0x129.
    for (int i = 1; i <= 41; ++i) PushKey(static_cast<std::uint16_t>(0x100 + i));
    EXPECT_EQ(Con().keys.pushedCount, 1);
    EXPECT_EQ(PeekPushedKey(), std::optional<std::uint16_t>(0x100 + 41));
    PushKey(0x1E41);
    // After a push of 0 nothing can be peeked, although two keys were held before it.
    PushKey(0);
    EXPECT_FALSE(PeekPushedKey());
}

TEST_F(KeysTest, CharacterTranslationOfTypedAndEchoedCharacters) {
    std::uint8_t table[256];
    // The reversed table makes each result reveal the index used: table[0x18] is 0xE7 and
    // table[0x98] is 0x67.
    for (int i = 0; i < 256; ++i) table[i] = static_cast<std::uint8_t>(255 - i);
    SetCharTranslation(table);
    EXPECT_EQ(TranslateTyped(0x41), 0x41);
    // A typed 0x98 is looked up at 0x98 - 0x80 = 0x18, while the echo below uses the full value as
    // its index. The typed 0x41 above is not translated.
    EXPECT_EQ(TranslateTyped(0x98), table[0x18]);
    EXPECT_EQ(TranslateEcho(0x98), table[0x98]);
    dev->Queue(KeyDown(65, 0x1E, 0x98, 0));
    ReadKey();
    // Translation takes place before the word is stored and leaves the scan code alone, giving
    // 0x1EE7.
    EXPECT_EQ(LastKeyWord(), 0x1E00 | table[0x18]);
    ClearCharTranslation();
    EXPECT_EQ(TranslateTyped(0x98), 0x98);
}

TEST_F(KeysTest, KeyPressedKeepsKeysAndDropsEverythingElse) {
    dev->Queue(MouseAt(5, 5, 0, platform::kMouseMoved));
    dev->Queue(KeyDown(16, 0x2A, 0, kShiftPressed));  // Shift alone
    EXPECT_FALSE(KeyPressed());
    EXPECT_EQ(dev->PendingEvents(), 0);
    // The dropped events must not turn up in the waiting list instead, where a later ReadKey would
    // meet them.
    EXPECT_TRUE(Con().keys.waiting.empty());

    dev->Queue(MouseAt(5, 6, 0, platform::kMouseMoved));
    dev->Queue(KeyDown(65, 0x1E, 'a', 0));
    EXPECT_TRUE(KeyPressed());
    EXPECT_TRUE(KeyPressed());  // still there
    EXPECT_EQ(ReadKey().code, 'a');
}

TEST_F(KeysTest, FlushKeysEmptiesPushedAndTypedAheadKeys) {
    PushKey(0x1E41);
    dev->Queue(KeyDown(65, 0x1E, 'a', 0));
    dev->Queue(KeyDown(27, 0x01, 27, 0));
    // One call clears both sources, the pushed key and the two typed ones; lastCode then holds the
    // last typed key, Esc.
    const FlushResult r = FlushKeys();
    EXPECT_TRUE(r.any);
    EXPECT_EQ(r.lastCode, 27);
    EXPECT_FALSE(PeekPushedKey());
    EXPECT_FALSE(FlushKeys().any);
    // A depth left above 0 would keep the raw-read indicator on the screen.
    EXPECT_EQ(Con().rawReadDepth, 0);
}

TEST_F(KeysTest, BreakCheckAnswersEscAsTheLastKey) {
    // With no input the check must answer at once; a blocking read would throw NoMoreInput here.
    EXPECT_FALSE(BreakCheck());
    dev->Queue(KeyDown(65, 0x1E, 'a', 0));
    EXPECT_FALSE(BreakCheck());
    Con().macroMode = 2;
    dev->Queue(KeyDown(65, 0x1E, 'a', 0));
    dev->Queue(KeyDown(27, 0x01, 27, 0));
    // The 'a' typed before Esc does not matter, since the last key decides; 'a' alone gave false
    // above.
    EXPECT_TRUE(BreakCheck());
    EXPECT_EQ(Con().macroMode, 0);  // indicators reset
    // A lone barcode prefix typed ahead is dropped without waiting.
    dev->Queue(KeyDown(71, 0x22, 7, kLeftCtrlPressed));
    // The prefix makes no key, so a check that read on for the next one would throw on the empty
    // queue.
    EXPECT_FALSE(BreakCheck());
}

// Alt-F1 raises the level from -2 to -1 without a question. At -1 it asks for a key and has it
// checked: a negative answer becomes the new level, a positive one changes nothing. Alt-F2 leaves
// a negative level for 0 but has no effect at level 5.
TEST_F(KeysTest, AccessLevelKeysAtServiceLevels) {
    std::vector<std::string> asked;
    Con().hooks.askAccessKey = [&] {
        asked.push_back("asked");
        return std::string("KEY");
    };
    int answer = 1;
    // The lambda captures answer by reference, so assigning -3 later changes what the same hook
    // returns.
    Con().hooks.checkAccessCode = [&](std::string_view text) {
        EXPECT_EQ(text, "KEY");
        return answer;
    };
    const auto altF1 = KeyDown(112, 0x3B, 0, kLeftAltPressed);
    const auto altF2 = KeyDown(113, 0x3C, 0, kLeftAltPressed);
    EXPECT_EQ(Sys().AccessLevel(), -2);
    dev->Queue(altF1);
    EXPECT_EQ(ReadKey().code, 104);  // the key itself still comes back
    EXPECT_EQ(Sys().AccessLevel(), -1);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(dev->Text(56, 24, 8), "Στ:00/-1"_cp.str());  // status line redrawn
    dev->Queue(altF1);
    ReadKey();
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(Sys().AccessLevel(), -1);  // positive answer: no match
    answer = -3;
    dev->Queue(altF1);
    ReadKey();
    EXPECT_EQ(Sys().AccessLevel(), -3);
    dev->Queue(altF2);
    ReadKey();
    EXPECT_EQ(Sys().AccessLevel(), 0);
    dev->Queue(altF2);  // not at a service level: nothing changes
    // Set after the event is queued but before it is read, as the key takes effect when ReadKey
    // fetches it.
    Sys().SetAccessLevel(5);
    ReadKey();
    EXPECT_EQ(Sys().AccessLevel(), 5);
}

TEST_F(KeysTest, ShiftStateAndAltKeys) {
    dev->modifiers = kLeftAltPressed | platform::kScrollLockOn | kShiftPressed;
    // Three flags are set but two bits come back, so one of the flags has no bit in the result.
    EXPECT_EQ(ShiftState(), 8u | 16u);
    dev->modifiers = platform::kRightCtrlPressed;
    EXPECT_EQ(ShiftState(), 4u);
    for (std::uint16_t kw : {0x1000, 0x1900, 0x1E00, 0x2600, 0x2C00, 0x3200, 0x7800, 0x8300})
        EXPECT_TRUE(IsAltKey(kw)) << kw;
    // These words sit just outside the accepted ranges: 0x1900 is an Alt key and 0x1A00 is not,
    // 0x7800 is and 0x7700 is not. The word 0x1E61 shares its high byte with the accepted 0x1E00
    // but carries a character in the low byte.
    for (std::uint16_t kw : {0x0F00, 0x1A00, 0x2700, 0x3300, 0x7700, 0x8400, 0x1E61}) EXPECT_FALSE(IsAltKey(kw)) << kw;
}

TEST_F(KeysTest, RawReadDepthShowsOnTheIndicator) {
    EnterRawRead();
    EXPECT_EQ(dev->At(79, 24).ch, 0x8F);
    LeaveRawRead();
    // This second leave has no matching enter; the depth must stop at 0 rather than go negative.
    LeaveRawRead();
    EXPECT_EQ(Con().rawReadDepth, 0);
    EXPECT_EQ(dev->At(79, 24).ch, ' ');
}

}  // namespace
}  // namespace vc::console::test
