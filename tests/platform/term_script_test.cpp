/*
 * Checks how a key script is parsed, how a console without a terminal plays it, and how command
 * line options lead to a console. ParseKeyScript turns text into items; HeadlessConsole hands its
 * keys out through ReadEvent, carries out pauses by a clock that a test can replace, and writes
 * dumps through its DumpSink. One more dump is written when the console is destroyed, so the test
 * that reads the dump file at the end closes the console in an inner scope first. Screen contents
 * are checked through ReadCells, ScreenText or the dump file.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/cp737.h"
#include "platform/headless_console.h"
#include "platform/key_codes.h"
#include "platform/key_script.h"
#include "platform/term_options.h"

namespace vc::platform {
namespace {

// The messages are in the locale's words: these tests read the Greek.
[[maybe_unused]] const bool kGreek = [] { return ::setenv("LC_ALL", "el_GR.UTF-8", 1) == 0; }();

// Flags that combine with |: {C-S-F1} is expected with C | S.
constexpr std::uint32_t S = kShiftPressed, C = kLeftCtrlPressed, A = kLeftAltPressed;

struct Expected {
    std::uint16_t vk;
    std::uint8_t ch;
    std::uint32_t mods;
};

// Dumps and pauses are left out, and the state is masked, so bits other than the modifiers can't
// upset a comparison.
std::vector<Expected> KeysOf(const std::vector<ScriptItem>& items) {
    std::vector<Expected> out;
    for (const auto& it : items)
        if (it.kind == ScriptItem::Kind::Key)
            out.push_back({it.key.virtualKey, it.key.ch, it.key.controlState & kModifierMask});
    return out;
}

// EXPECT_EQ on two vectors of Expected needs this.
bool operator==(const Expected& a, const Expected& b) { return a.vk == b.vk && a.ch == b.ch && a.mods == b.mods; }

// GoogleTest finds this by the argument's namespace, so it must stay in the one of Expected. The
// character is printed as a number, since many are control codes or Greek bytes.
void PrintTo(const Expected& e, std::ostream* os) {
    *os << "{vk " << e.vk << " ch " << int(e.ch) << " mods " << e.mods << "}";
}

TEST(TermScript, ParsesCharactersAndNamedKeys) {
    struct Case {
        const char* script;
        std::vector<Expected> keys;
    };
    // Each key is its virtual key, its code page character and its modifiers. A letter's key is
    // the upper case letter, so B is {'B', 'B', S}; with Ctrl the character is the letter's place
    // in the alphabet, so C-Z gives 26, without Shift despite the capital. Greek letters take the
    // key they sit on: Ω is V. Line breaks in a script give no key, {{ gives one brace, and a }
    // outside a name stands for itself.
    const Case cases[] = {
        {"aB1", {{'A', 'a', 0}, {'B', 'B', S}, {'1', '1', 0}}},
        {"x\ny\r\nz", {{'X', 'x', 0}, {'Y', 'y', 0}, {'Z', 'z', 0}}},
        {"{Enter}{Esc}{Tab}{BS}{Space}", {{0x0D, 13, 0}, {0x1B, 27, 0}, {0x09, 9, 0}, {0x08, 8, 0}, {0x20, 32, 0}}},
        {"{Up}{Down}{Left}{Right}", {{0x26, 0, 0}, {0x28, 0, 0}, {0x25, 0, 0}, {0x27, 0, 0}}},
        {"{Home}{End}{PgUp}{PgDn}{Ins}{Del}",
         {{0x24, 0, 0}, {0x23, 0, 0}, {0x21, 0, 0}, {0x22, 0, 0}, {0x2D, 0, 0}, {0x2E, 0, 0}}},
        {"{F1}{F10}{F12}", {{0x70, 0, 0}, {0x79, 0, 0}, {0x7B, 0, 0}}},
        {"{S-Tab}{A-F1}{C-F5}{S-F2}", {{0x09, 9, S}, {0x70, 0, A}, {0x74, 0, C}, {0x71, 0, S}}},
        {"{C-a}{C-Z}{A-x}{C-S-F1}", {{'A', 1, C}, {'Z', 26, C}, {'X', 'x', A}, {0x70, 0, C | S}}},
        {"{S-a}{A-1}", {{'A', 'A', S}, {'1', '1', A}}},
        {"{{}{{x}", {{0xDB, '{', S}, {0xDD, '}', S}, {0xDB, '{', S}, {'X', 'x', 0}, {0xDD, '}', S}}},
        {"αΩ{A-π}", {{'A', 0x98, 0}, {'V', 0x97, S}, {'P', 0xA7, A}}},
        {"{enter}{PGDN}", {{0x0D, 13, 0}, {0x22, 0, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(KeysOf(ParseKeyScript(c.script)), c.keys);
    }
}

TEST(TermScript, DumpAndPauseItemsStayInTheirPlace) {
    // Five items: a, the dump, a pause, b and a pause of 0, which is kept as an item and not
    // dropped.
    const auto items = ParseKeyScript("a{Dump}{Pause 250}b{pause 0}");
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[1].kind, ScriptItem::Kind::Dump);
    EXPECT_EQ(items[2].kind, ScriptItem::Kind::Pause);
    EXPECT_EQ(items[2].pauseMs, 250);
    EXPECT_EQ(items[4].pauseMs, 0);
}

TEST(TermScript, BadScriptsNameTheLineAndColumn) {
    struct Case {
        const char* script;
        int line, column;
    };
    // Columns count characters from 1, not bytes: in the script with αβ the brace is at column 3
    // though four bytes precede it. A bad or unclosed name is reported at its opening brace, a
    // character outside the code page or a broken byte at its own place.
    const Case cases[] = {
        {"{Foo}", 1, 1},     {"ab\n  {Enter", 2, 3}, {"αβ{Ent\ner}", 1, 3}, {"x€", 1, 2},
        {"{Pause x}", 1, 1}, {"{Pause}", 1, 1},      {"ab{}", 1, 3},        {"{C-€}", 1, 1},
        {"{C-}", 1, 1},      {"{Enter}{X-a}", 1, 8}, {"a\xff", 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        try {
            ParseKeyScript(c.script);
            // Reached only when the parser accepted the script.
            ADD_FAILURE() << "no error";
        } catch (const KeyScriptError& e) {
            EXPECT_EQ(e.line(), c.line);
            EXPECT_EQ(e.column(), c.column);
            // Greek words, so this relies on the locale set at the top.
            const std::string where = "γραμμή " + std::to_string(c.line) + ", στήλη " + std::to_string(c.column);
            EXPECT_NE(std::string(e.what()).find(where), std::string::npos) << e.what();
        }
    }
}

// A clock that moves only when the console sleeps or the test says so.
struct FakeTime {
    std::int64_t now = 1000;
    DeviceClock Clock() {
        // Both functions hold a pointer to this object, so it must outlive the console; the tests
        // declare it first. Sleeping just moves now forward, so a pause of any length takes no
        // real time.
        return {[this] { return now; }, [this](int ms) { now += ms; }};
    }
};

std::string TempPath(const char* name) { return ::testing::TempDir() + "/" + name + std::to_string(getpid()); }

// A missing file reads as an empty string, the same as an empty one.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Passes positions outside the screen on unchanged, so that clipping is left to the console.
void Put(ConsoleDevice& c, int col, int row, std::string_view cp737) {
    std::vector<Cell> cells;
    for (char ch : cp737) cells.push_back({static_cast<std::uint8_t>(ch), 0x07});
    c.WriteCells(col, row, cells.data(), static_cast<int>(cells.size()));
}

std::string DumpLine(const std::string& dump, int row) {
    std::istringstream in(dump);
    std::string line;
    for (int r = 0; r <= row; ++r) std::getline(in, line);
    return line;
}

TEST(TermHeadless, DumpShowsTheScreenWhenTheProgramNextWaits) {
    const std::string path = TempPath("dumps");
    std::remove(path.c_str());
    {
        HeadlessConsole con(ParseKeyScript("a{Dump}b"), DumpSink::ToFile(path));
        InputEvent ev;
        Put(con, 0, 0, "one");
        ASSERT_TRUE(con.ReadEvent(ev, -1));
        EXPECT_EQ(ev.key.ch, 'a');
        Put(con, 0, 0, "two");  // drawn after the key: the dump must show it
        // Handing out a must not have made the dump yet, or it would show "one".
        EXPECT_EQ(ReadFile(path), "");
        // This read reaches {Dump} first, writes the screen with "two", and then gives b.
        ASSERT_TRUE(con.ReadEvent(ev, -1));
        EXPECT_EQ(ev.key.ch, 'b');
        Put(con, 0, 0, "end");
        // With no keys left an endless wait could not end, so the console throws instead.
        EXPECT_THROW(con.ReadEvent(ev, -1), ScriptExhausted);
    }
    const std::string dumps = ReadFile(path);
    // Fills the three letters up to the 80 columns of a row.
    const std::string blank(77, ' ');
    ASSERT_EQ(dumps.size(), 2 * (25 * 81 + 5));  // the dump of {Dump} and the screen at exit
    EXPECT_EQ(DumpLine(dumps, 0), "two" + blank);
    EXPECT_EQ(DumpLine(dumps, 25), "----");
    EXPECT_EQ(DumpLine(dumps, 26), "end" + blank);
    std::remove(path.c_str());
}

TEST(TermHeadless, DumpTextIsUtf8OfTheCodePage) {
    HeadlessConsole con({}, DumpSink{});
    Put(con, 0, 0, "Πίνακας ▒░┌─┐"_cp);
    // Six letters from column 75 would need column 80; the last one, Ζ, is dropped and does not
    // wrap.
    Put(con, 75, 24, "ΑΒΓΔΕΖ"_cp);  // cut at the edge
    const std::string text = con.ScreenText();
    EXPECT_EQ(DumpLine(text, 0), "Πίνακας ▒░┌─┐" + std::string(67, ' '));
    EXPECT_EQ(DumpLine(text, 24), std::string(75, ' ') + "ΑΒΓΔΕ");
}

TEST(TermHeadless, PausedKeyArrivesAsTypeAheadAndTheNextWaitsForARead) {
    FakeTime t;
    HeadlessConsole con(ParseKeyScript("a{Pause 100}bc"), DumpSink{}, t.Clock());
    InputEvent ev;
    EXPECT_EQ(con.PendingEvents(), 0);  // scripted keys are not type-ahead
    ASSERT_TRUE(con.ReadEvent(ev, -1));
    EXPECT_EQ(ev.key.ch, 'a');
    // The clock is at 1099, one millisecond before b is due.
    t.now += 99;
    EXPECT_EQ(con.PendingEvents(), 0);
    t.now += 1;
    EXPECT_EQ(con.PendingEvents(), 1);  // 100 ms after a was read
    ASSERT_TRUE(con.ReadEvent(ev, 0));
    EXPECT_EQ(ev.key.ch, 'b');
    EXPECT_EQ(con.PendingEvents(), 0);
    t.now += 5000;
    EXPECT_EQ(con.PendingEvents(), 0);  // c comes only when the program waits
    // Unlike b, c has no pause before it: time alone never makes it pending, but any read fetches
    // it, even one with no timeout.
    ASSERT_TRUE(con.ReadEvent(ev, 0));
    EXPECT_EQ(ev.key.ch, 'c');
}

TEST(TermHeadless, WaitingForAPausedKeyHonoursTheTimeout) {
    FakeTime t;
    HeadlessConsole con(ParseKeyScript("{Pause 300}x"), DumpSink{}, t.Clock());
    InputEvent ev;
    // The key is due at 1300, and the read gives up at 1100. The time spent here counts towards
    // the pause, so the next read sleeps only the remaining 200 ms.
    EXPECT_FALSE(con.ReadEvent(ev, 100));
    EXPECT_EQ(t.now, 1100);
    ASSERT_TRUE(con.ReadEvent(ev, -1));  // sleeps until the key is due
    EXPECT_EQ(t.now, 1300);
    EXPECT_EQ(ev.key.ch, 'x');
}

TEST(TermHeadless, ExhaustedScriptEndsTheWait) {
    HeadlessConsole con({}, DumpSink{});
    InputEvent ev;
    EXPECT_EQ(con.PendingEvents(), 0);
    EXPECT_FALSE(con.ReadEvent(ev, 0));  // a look for a key is not a wait
    EXPECT_THROW(con.ReadEvent(ev, -1), ScriptExhausted);
    // A limited wait throws at once too, rather than returning false as it would for a key that is
    // still to come.
    EXPECT_THROW(con.ReadEvent(ev, 500), ScriptExhausted);
}

TEST(TermHeadless, QueuedEventsComeFirstAndModifiersFollowTheLastEvent) {
    HeadlessConsole con(ParseKeyScript("{A-F1}"), DumpSink{});
    InputEvent click;
    click.type = InputEvent::Type::Mouse;
    click.mouse.buttons = kLeftButton;
    click.mouse.controlState = kLeftCtrlPressed;
    con.QueueEvent(click);
    // Only the queued click is counted; the script's key is not.
    EXPECT_EQ(con.PendingEvents(), 1);
    InputEvent ev;
    ASSERT_TRUE(con.ReadEvent(ev, -1));
    EXPECT_EQ(ev.type, InputEvent::Type::Mouse);
    EXPECT_EQ(con.ModifierState(), kLeftCtrlPressed);
    ASSERT_TRUE(con.ReadEvent(ev, -1));
    EXPECT_EQ(ev.key.virtualKey, kVkF1);
    EXPECT_EQ(con.ModifierState(), kLeftAltPressed);
}

TEST(TermHeadless, TonesAndCursorAreRecorded) {
    HeadlessConsole con({}, DumpSink{});
    con.Tone(600, 200);
    con.Tone(900, 400);
    EXPECT_EQ(con.Tones(), (std::vector<ToneRecord>{{600, 200}, {900, 400}}));
    con.SetCursorShape(50, false);
    // A position outside the screen is moved to the nearest edge, here to (79, 0).
    con.SetCursorPos(120, -3);
    int col = 0, row = 0;
    con.GetCursorPos(col, row);
    EXPECT_EQ(col, 79);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(con.CursorSize(), 50);
    EXPECT_FALSE(con.CursorVisible());
}

TEST(TermHeadless, CellsAreClippedFilledAndScrolled) {
    HeadlessConsole con({}, DumpSink{});
    // Only A fits, in the last column; the rest must not run on into row 4.
    Put(con, 79, 3, "ABCDEFGHIJ");
    // x and y fall left of the screen, so z lands in column 0.
    Put(con, -2, 4, "xyz");
    Put(con, 0, 25, "gone");
    Cell c[2];
    con.ReadCells(78, 3, c, 2);
    EXPECT_EQ(c[0].ch, ' ');
    EXPECT_EQ(c[1].ch, 'A');
    con.ReadCells(0, 4, c, 1);
    EXPECT_EQ(c[0].ch, 'z');

    // Rows 10 to 14 get the digits 0 to 4, so the string read back shows where each row went.
    for (int r = 10; r < 15; ++r) Put(con, 0, r, std::string(1, static_cast<char>('0' + r - 10)));
    con.ScrollRect(0, 10, 0, 14, 2, {'.', 0x70});  // up: rows 12..14 to 10..12
    std::string col0;
    for (int r = 10; r < 15; ++r) {
        con.ReadCells(0, r, c, 1);
        col0 += static_cast<char>(c[0].ch);
    }
    EXPECT_EQ(col0, "234..");
    con.ScrollRect(0, 10, 0, 14, -1, {'-', 0x07});  // down by one
    col0.clear();
    for (int r = 10; r < 15; ++r) {
        con.ReadCells(0, r, c, 1);
        col0 += static_cast<char>(c[0].ch);
    }
    // The fill enters at the top and the last of the two dots is pushed out at the bottom.
    EXPECT_EQ(col0, "-234.");

    // The corners are inclusive and cut to the screen, so this fills (78, 23) to (79, 24) and
    // leaves column 77 alone.
    con.FillRect(78, 23, 90, 40, {'#', 0x1F});
    con.ReadCells(77, 24, c, 2);
    EXPECT_EQ(c[0], (Cell{' ', 0x07}));
    EXPECT_EQ(c[1], (Cell{'#', 0x1F}));
}

TEST(TermOptions, ConsoleOptionsAreTakenOutOfTheArguments) {
    std::vector<std::string> args = {"--headless", "x", "--keys", "k.txt", "--dump-screen=d.txt", "--version"};
    const ConsoleOptions o = ParseConsoleOptions(args);
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.keysPath, "k.txt");
    EXPECT_EQ(o.dumpPath, "d.txt");
    // The options and their values are gone; the rest keeps its order for the program's own
    // parsing.
    EXPECT_EQ(args, (std::vector<std::string>{"x", "--version"}));
    // A copy is taken because the parser changes the vector it is given. A value that is missing
    // and one that is empty are both errors.
    for (auto bad : {std::vector<std::string>{"--keys"}, std::vector<std::string>{"--dump-screen="}})
        EXPECT_THROW(ParseConsoleOptions(bad), OptionError);
}

TEST(TermOptions, MakeConsoleReportsAMissingScript) {
    ConsoleOptions o;
    o.headless = true;
    o.keysPath = TempPath("no-such-script");
    // The script is read while the console is made, so the error comes before any screen or key is
    // used.
    EXPECT_THROW(MakeConsole(o), KeyScriptError);
}

}  // namespace
}  // namespace vc::platform
