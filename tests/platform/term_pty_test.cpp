// The terminal console on a pseudo-terminal of the test's own: what it
// writes, how it reads keys, how it leaves the terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <regex>
#include <string>
#include <thread>

#include "core/cp737.h"
#include "platform/key_codes.h"
#include "platform/terminal_console.h"
#include "platform/tty_signals.h"

namespace vc::platform {
namespace {

// A pty's buffer is finite, so a thread keeps the master side drained into out_; without it a
// console that writes much to the slave would block. The tests declare the Pty before the console,
// so the console is destroyed first and can still write its closing sequences to an open, drained
// terminal.
class Pty {
public:
    explicit Pty(int cols = 80, int rows = 25) {
        winsize ws{};
        ws.ws_col = static_cast<unsigned short>(cols);
        ws.ws_row = static_cast<unsigned short>(rows);
        // On failure no thread is started; the joinable() checks in the destructor and in
        // CloseMaster allow for that.
        if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) return;
        // The thread may start here although stop_, lock_ and out_ are declared after reader_: the
        // members are all initialised before the constructor's body runs.
        reader_ = std::thread([this] { Drain(); });
    }
    // The reader is joined before a descriptor is closed, so Drain can't poll a number that no
    // longer belongs to it. CloseMaster repeats the stop and the join, which does nothing the
    // second time.
    ~Pty() {
        stop_ = true;
        if (reader_.joinable()) reader_.join();
        if (slave_ >= 0) close(slave_);
        CloseMaster();
    }
    bool ok() const { return master_ >= 0; }
    int slave() const { return slave_; }
    void Type(const std::string& bytes) { [[maybe_unused]] auto n = write(master_, bytes.data(), bytes.size()); }
    // The new size is set on the master and seen from the slave as well. The slave is not the
    // test's controlling terminal, so the kernel sends this process no SIGWINCH; a test has to
    // raise it itself afterwards.
    void Resize(int cols, int rows) {
        winsize ws{};
        ws.ws_col = static_cast<unsigned short>(cols);
        ws.ws_row = static_cast<unsigned short>(rows);
        ioctl(master_, TIOCSWINSZ, &ws);
    }
    // Everything the terminal received so far (waits a moment for it).
    std::string Output() {
        // The sleep comes before the lock: with the lock held, Drain could not append the very
        // bytes this waits for.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        std::lock_guard<std::mutex> g(lock_);
        return out_;
    }
    // Hangs up the slave, as a terminal window does when it is closed. What was gathered in out_
    // stays readable, and a second call finds no thread to join and master_ at -1.
    void CloseMaster() {
        stop_ = true;
        if (reader_.joinable()) reader_.join();
        if (master_ >= 0) close(master_);
        master_ = -1;
    }

private:
    void Drain() {
        char buf[4096];
        while (!stop_) {
            pollfd p{master_, POLLIN, 0};
            // The 10 ms limit is what lets the loop look at stop_ on a silent terminal, so a join
            // takes about that long at most.
            if (poll(&p, 1, 10) <= 0) continue;
            const ssize_t n = read(master_, buf, sizeof buf);
            if (n <= 0) continue;
            // Held for the append alone, so Output never waits for a poll or a read.
            std::lock_guard<std::mutex> g(lock_);
            out_.append(buf, static_cast<std::size_t>(n));
        }
    }
    int master_ = -1, slave_ = -1;
    std::thread reader_;
    std::atomic<bool> stop_{false};
    std::mutex lock_;
    std::string out_;
};

// One cell per byte of the code page text. The cast matters for Greek, whose bytes lie above 0x7F
// and can be negative as a plain char.
std::vector<Cell> Cells(std::string_view cp737, std::uint8_t attr) {
    std::vector<Cell> v;
    for (char c : cp737) v.push_back({static_cast<std::uint8_t>(c), attr});
    return v;
}

// What the cells cost on a UTF-8 terminal without moves and colours: a space is one byte, a Greek
// letter two, a shade such as ▒ three.
std::size_t Utf8Bytes(const Cell* cells, int n) {
    std::size_t b = 0;
    for (int i = 0; i < n; ++i) b += Cp737CharToUtf8(cells[i].ch).size();
    return b;
}

// Holds the console to small updates by the growth of BytesWritten around each operation. The
// limits are upper bounds, so a cheaper way of moving or colouring still passes.
TEST(TermPty, WritesOnlyWhatChangedAndReportsTheBytes) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    TerminalConsole con(pty.slave(), pty.slave(), {}, DumpSink{});
    // A desktop of ▒ and a field of 20 cells.
    con.FillRect(0, 1, 79, 23, {0xB1, 0x17});
    auto field = Cells("Κωδικός είδους: 123"_cp, 0x70);
    // The text has 19 characters; this space makes the 20 cells that the calls below write.
    field.push_back({' ', 0x70});
    con.WriteCells(10, 5, field.data(), 20);

    auto bytesOf = [&](auto&& op) {
        const auto before = con.BytesWritten();
        op();
        return con.BytesWritten() - before;
    };
    // The same cells again cost nothing, not even a cursor move.
    EXPECT_EQ(bytesOf([&] { con.WriteCells(10, 5, field.data(), 20); }), 0u);

    auto adjacent = field;
    // Indexes 16 to 18 are the digits 123, which become 456: one stretch of three cells.
    adjacent[16] = {'4', 0x70};
    adjacent[17] = {'5', 0x70};
    adjacent[18] = {'6', 0x70};
    const auto adjacentBytes = bytesOf([&] { con.WriteCells(10, 5, adjacent.data(), 20); });
    auto spread = adjacent;
    // Indexes 0, 9 and 19 lie far apart, so this is three stretches. It starts from adjacent,
    // which is what the screen now holds; starting from field would change the digits back as
    // well.
    spread[0] = {0x8D /* Ν */, 0x70};
    spread[9] = {'-', 0x70};
    spread[19] = {'*', 0x70};
    const auto spreadBytes = bytesOf([&] { con.WriteCells(10, 5, spread.data(), 20); });

    // A 30x10 window: saved (read back), filled, framed row, restored.
    std::vector<Cell> saved(300);
    for (int r = 0; r < 10; ++r) con.ReadCells(20, 8 + r, &saved[r * 30], 30);
    const auto fillBytes = bytesOf([&] { con.FillRect(20, 8, 49, 17, {' ', 0x70}); });
    const auto restoreBytes = bytesOf([&] {
        for (int r = 0; r < 10; ++r) con.WriteCells(20, 8 + r, &saved[r * 30], 30);
    });

    std::cout << "bytes: 20-cell run, 3 adjacent cells changed: " << adjacentBytes << "; 3 cells apart: " << spreadBytes
              << "; 30x10 fill: " << fillBytes << "; 30x10 restore of ▒: " << restoreBytes << "\n";
    RecordProperty("run3adjacent", static_cast<int>(adjacentBytes));
    RecordProperty("run3spread", static_cast<int>(spreadBytes));
    RecordProperty("window_fill", static_cast<int>(fillBytes));
    RecordProperty("window_restore", static_cast<int>(restoreBytes));
    // The cells touched and, per stretch of them, a move and a colour.
    constexpr std::size_t kPerStretch = 20;
    // 3 ASCII digits and one stretch: at most 23 bytes.
    EXPECT_LE(adjacentBytes, 3 + kPerStretch);
    // One Greek letter of two bytes and two ASCII characters make 4; with three stretches the
    // limit is 64.
    EXPECT_LE(spreadBytes, 4 + 3 * kPerStretch);
    // 300 spaces and one stretch for each of the 10 rows: at most 500 bytes.
    EXPECT_LE(fillBytes, 300 + 10 * kPerStretch);
    // The window lay wholly on the desktop, so 300 cells of ▒ take 900 bytes, and 10 stretches
    // bring the limit to 1100.
    EXPECT_LE(restoreBytes, Utf8Bytes(saved.data(), 300) + 10 * kPerStretch);
    Cell back[30];
    // Row 12 is the fifth row of the window that starts at row 8, hence saved[4 * 30].
    con.ReadCells(20, 12, back, 30);
    EXPECT_TRUE(std::equal(back, back + 30, &saved[4 * 30]));
}

TEST(TermPty, ColoursCharactersAndCursorInTheOutput) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    {
        // The console lives in this inner scope so that its destructor has written the restore
        // sequence before the checks further down.
        TerminalConsole con(pty.slave(), pty.slave(), {}, DumpSink{});
        // The opening sequences are cut off by their length, so the searches see only what the
        // calls below wrote.
        const std::string before = pty.Output();
        const Cell cells[] = {{0x80 /* Α */, 0x1F}, {0xB0 /* ░ */, 0x4E}, {0xDA /* ┌ */, 0xF0}};
        con.WriteCells(0, 0, cells, 3);
        con.SetCursorShape(50, true);
        con.SetCursorShape(25, false);
        const std::string out = pty.Output().substr(before.size());
        // PC blue on ANSI 4, red on ANSI 1, intensity as 90-97 and 100-107.
        EXPECT_NE(out.find("97;44mΑ"), std::string::npos) << out;
        EXPECT_NE(out.find("93;41m░"), std::string::npos) << out;
        EXPECT_NE(out.find("30;107m┌"), std::string::npos) << out;
        // Size 50 becomes a blinking block and 25 a blinking underline; the shape is sent for a
        // hidden cursor too.
        EXPECT_NE(out.find("\x1b[1 q\x1b[?25h"), std::string::npos);
        EXPECT_NE(out.find("\x1b[3 q\x1b[?25l"), std::string::npos);
    }
    const std::string all = pty.Output();
    // Alternate screen, mouse on, pasted text marked.
    EXPECT_EQ(all.find("\x1b[?1049h\x1b[?7l\x1b[?1003h\x1b[?1006h\x1b[?2004h"), 0u);
    EXPECT_TRUE(all.ends_with(kTerminalRestoreSequence));
    termios t{};
    // The slave is still open in the Pty, so its settings can be read after the console is gone.
    // These three flags would be off if raw mode had been left behind.
    ASSERT_EQ(tcgetattr(pty.slave(), &t), 0);
    EXPECT_TRUE(t.c_lflag & ICANON);
    EXPECT_TRUE(t.c_lflag & ECHO);
    EXPECT_TRUE(t.c_lflag & ISIG);
}

// Asked again and again, as a pass asks after every record, the device
// still notices a key typed between two questions, and a lone Esc once its
// wait for the rest of a sequence is over.
TEST(TermPty, RepeatedPendingQuestionsNoticeKeysTypedInBetween) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    TerminalConsole con(pty.slave(), pty.slave(), {}, DumpSink{});
    // Polls without sleeping, since the point is many questions in a row; the 5 seconds only bound
    // a failure.
    const auto askUntilPending = [&con] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < until)
            if (con.PendingEvents() > 0) return true;
        return false;
    };
    struct Case {
        const char* typed;
        int virtualKey;
    } cases[] = {{"q", 'Q'}, {"\x1b[A", kVkUp}, {"\x1b", kVkEscape}};
    for (const Case& c : cases) {
        // A long run of empty answers comes first, so a device that went on repeating an old
        // "nothing" would fail the next step.
        for (int i = 0; i < 1000; ++i) ASSERT_EQ(con.PendingEvents(), 0);
        pty.Type(c.typed);
        ASSERT_TRUE(askUntilPending()) << c.typed;
        InputEvent ev;
        ASSERT_TRUE(con.ReadEvent(ev, 0));
        EXPECT_EQ(ev.key.virtualKey, c.virtualKey) << c.typed;
        EXPECT_EQ(con.PendingEvents(), 0);
    }
}

TEST(TermPty, KeysFromTheTerminalAndTheLoneEsc) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    TerminalConsole con(pty.slave(), pty.slave(), {}, DumpSink{});
    InputEvent ev;
    EXPECT_FALSE(con.ReadEvent(ev, 0));
    // Three events in one write: F1 with modifier parameter 2, which is Shift; a Greek letter in
    // UTF-8; and a right button press at column 4, row 3, counted from 1.
    pty.Type("\x1b[1;2Pα\x1b[<2;4;3M");
    ASSERT_TRUE(con.ReadEvent(ev, 1000));
    EXPECT_EQ(ev.key.virtualKey, kVkF1);
    // The modifiers are those of the event just handed out, though the two behind it are already
    // decoded and waiting.
    EXPECT_EQ(con.ModifierState(), kShiftPressed);
    EXPECT_EQ(con.PendingEvents(), 2);
    ASSERT_TRUE(con.ReadEvent(ev, 1000));
    EXPECT_EQ(ev.key.ch, 0x98);
    ASSERT_TRUE(con.ReadEvent(ev, 1000));
    ASSERT_EQ(ev.type, InputEvent::Type::Mouse);
    EXPECT_EQ(ev.mouse.buttons, kRightButton);
    EXPECT_EQ(ev.mouse.col, 3);
    EXPECT_EQ(ev.mouse.row, 2);

    pty.Type("\x1b");
    ASSERT_TRUE(con.ReadEvent(ev, 2000));  // given once nothing followed it
    EXPECT_EQ(ev.key.virtualKey, kVkEscape);
    EXPECT_EQ(con.ModifierState(), 0u);
    // Esc and q arriving together are one key with Alt, not Esc followed by q.
    pty.Type("\x1bq");
    ASSERT_TRUE(con.ReadEvent(ev, 2000));
    EXPECT_EQ(ev.key.virtualKey, 'Q');
    EXPECT_EQ(con.ModifierState(), kLeftAltPressed);
}

TEST(TermPty, ScriptKeysComeBeforeTheKeyboard) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    TerminalConsole con(pty.slave(), pty.slave(), ParseKeyScript("a{F2}"), DumpSink{});
    // Typed before the first read, yet it comes out last. The third read also shows that a script
    // run dry hands over to the keyboard here.
    pty.Type("z");
    InputEvent ev;
    std::string got;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(con.ReadEvent(ev, 2000));
        // F2 has no character, so it is shown as '#'.
        got += ev.key.ch ? static_cast<char>(ev.key.ch) : '#';
    }
    EXPECT_EQ(got, "a#z");
}

TEST(TermPty, DumpsOfTheScriptAndTheScreenAtExitGoToTheDumpFile) {
    const std::string path = ::testing::TempDir() + "/termdump" + std::to_string(getpid());
    std::remove(path.c_str());
    // Gives -1 for a missing file, so the 0 expected below means that the file exists and is still
    // empty.
    auto fileSize = [&] {
        FILE* f = std::fopen(path.c_str(), "rb");
        if (f == nullptr) return -1L;
        std::fseek(f, 0, SEEK_END);
        const long n = std::ftell(f);
        std::fclose(f);
        return n;
    };
    // 25 rows of 80 characters and a newline, then a separator line of 5 bytes: 2030. This holds
    // because the screen is blank and a space is one byte.
    constexpr long kDump = 25 * 81 + 5;
    {
        Pty pty;
        ASSERT_TRUE(pty.ok());
        TerminalConsole con(pty.slave(), pty.slave(), ParseKeyScript("a{Dump}b"), DumpSink::ToFile(path));
        InputEvent ev;
        ASSERT_TRUE(con.ReadEvent(ev, 1000));
        EXPECT_EQ(fileSize(), 0);
        // The dump stands between a and b in the script and is written on the way to b.
        ASSERT_TRUE(con.ReadEvent(ev, 1000));
        EXPECT_EQ(fileSize(), kDump);
    }
    EXPECT_EQ(fileSize(), 2 * kDump);
    std::remove(path.c_str());
}

TEST(TermPty, ClosedTerminalEndsTheReading) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    TerminalConsole con(pty.slave(), pty.slave(), {}, DumpSink{});
    pty.CloseMaster();
    InputEvent ev;
    EXPECT_THROW(con.ReadEvent(ev, 2000), ConsoleClosed);
    EXPECT_THROW(con.PendingEvents(), ConsoleClosed);  // and keeps saying so
}

TEST(TermPty, SmallTerminalGetsANoticeAndTheScreenBackWhenLargeEnough) {
    Pty pty(60, 20);
    ASSERT_TRUE(pty.ok());
    TerminalConsole con(pty.slave(), pty.slave(), {}, DumpSink{});
    EXPECT_NE(pty.Output().find("Μικρό παράθυρο (60x20)"), std::string::npos);
    const auto cells = Cells("ΕΤΑΙΡΕΙΑ"_cp, 0x70);
    const auto before = con.BytesWritten();
    // Column 70 of row 24 is outside the 60x20 terminal but inside the 80x25 screen.
    con.WriteCells(70, 24, cells.data(), 8);
    EXPECT_EQ(con.BytesWritten(), before);  // kept in the image, not drawn
    pty.Resize(100, 30);
    // The order matters: the new size must be in place before the signal tells the console to look
    // at it.
    raise(SIGWINCH);
    InputEvent ev;
    // A resize is no event for the caller, so the read returns false, but it is during this call
    // that the screen is drawn again.
    EXPECT_FALSE(con.ReadEvent(ev, 50));
    const std::string out = pty.Output();
    EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
    EXPECT_NE(out.find("ΕΤΑΙΡΕΙΑ"), std::string::npos);
}

// A monochrome terminal in ISO-8859-7 without mouse reports: no mouse or
// paste modes asked for, no colours, Greek in its own bytes, frames in the
// terminal's line drawing set.
TEST(TermPty, WhatTheTerminalCanDoDecidesWhatIsWritten) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    TerminalCaps caps;
    caps.colours = ColourDepth::None;
    caps.mouse = false;
    caps.bracketedPaste = false;
    // Pairs of a standard line drawing letter and the terminal's own: l, the upper left corner, is
    // sent as q here, and k as x.
    caps.acsPairs = "lqkx";
    caps.enterAcs = "\x0e";
    caps.leaveAcs = "\x0f";
    auto charset = TerminalCharset::ForCodeset("ISO-8859-7", caps.acsPairs);
    ASSERT_TRUE(charset);
    {
        TerminalConsole con(pty.slave(), pty.slave(), {}, DumpSink{}, caps,
                            std::make_shared<const TerminalCharset>(*charset));
        const std::string before = pty.Output();
        const Cell cells[] = {{0x80 /* Α */, 0x70}, {0xDA /* ┌ */, 0x70}, {0x98 /* α */, 0x0F}};
        con.WriteCells(0, 0, cells, 3);
        const std::string out = pty.Output().substr(before.size());
        // 0x70 becomes reverse video and 0x0F bold. Α is C1 and α is E1 in ISO-8859-7; the corner
        // is a q between the two shift codes and needs no new attribute after Α.
        EXPECT_NE(out.find("\x1b[0;7m\xC1\x0eq\x0f\x1b[0;1m\xE1"), std::string::npos) << ::testing::PrintToString(out);
    }
    const std::string all = pty.Output();
    EXPECT_EQ(all.find("\x1b[?1049h\x1b[?7l\x1b[0m"), 0u) << ::testing::PrintToString(all.substr(0, 60));
    EXPECT_EQ(all.find("[?1003h"), std::string::npos);
    EXPECT_EQ(all.find("[?2004h"), std::string::npos);
    // No colour at all.
    EXPECT_FALSE(std::regex_search(all, std::regex("\x1b\\[([0-9]+;)*(3[0-7]|4[0-7]|9[0-7]|10[0-7])(;[0-9]+)*m")));
}

// On a larger terminal the screen stands in the middle, and the mouse
// counts from its corner.
TEST(TermPty, ScreenIsCentredOnALargerTerminal) {
    Pty pty(100, 31);
    ASSERT_TRUE(pty.ok());
    TerminalConsole con(pty.slave(), pty.slave(), {}, DumpSink{});
    const auto cells = Cells("ΕΤΑΙΡΕΙΑ"_cp, 0x70);
    con.WriteCells(0, 0, cells.data(), 8);
    con.SetCursorPos(79, 24);
    const std::string out = pty.Output();
    // The margins are (100 - 80) / 2 = 10 columns and (31 - 25) / 2 = 3 rows, so cell (0, 0) is at
    // row 4, column 11, counted from 1.
    EXPECT_NE(out.find("\x1b[4;11H"), std::string::npos);
    EXPECT_NE(out.find("ΕΤΑΙΡΕΙΑ"), std::string::npos);
    EXPECT_TRUE(out.ends_with("\x1b[28;90H")) << ::testing::PrintToString(out.substr(out.size() - 20));
    // A press on the first cell, a press at column 5, which is in the left margin, and a release
    // on the last cell, (79, 24).
    pty.Type("\x1b[<0;11;4M\x1b[<0;5;4M\x1b[<0;90;28m");
    InputEvent ev;
    ASSERT_TRUE(con.ReadEvent(ev, 1000));
    EXPECT_EQ(ev.mouse.col, 0);
    EXPECT_EQ(ev.mouse.row, 0);
    ASSERT_TRUE(con.ReadEvent(ev, 1000));  // the press beside the screen was not reported
    EXPECT_EQ(ev.mouse.col, 79);
    EXPECT_EQ(ev.mouse.row, 24);
    EXPECT_EQ(ev.mouse.buttons, 0u);
}

// Keys typed while the notice stands are not given under it: they wait and
// come, in order, once the screen is back.
TEST(TermPty, KeysTypedUnderTheSmallTerminalNoticeWaitForTheScreen) {
    Pty pty(60, 20);
    ASSERT_TRUE(pty.ok());
    TerminalConsole con(pty.slave(), pty.slave(), {}, DumpSink{});
    pty.Type("a\r");
    InputEvent ev;
    EXPECT_FALSE(con.ReadEvent(ev, 300));
    // The held keys are not counted either, so a program that polls before reading doesn't learn
    // of them early.
    EXPECT_EQ(con.PendingEvents(), 0);
    pty.Resize(80, 25);
    raise(SIGWINCH);
    ASSERT_TRUE(con.ReadEvent(ev, 2000));
    EXPECT_EQ(ev.key.ch, 'a');
    ASSERT_TRUE(con.ReadEvent(ev, 2000));
    EXPECT_EQ(ev.key.virtualKey, kVkReturn);
}

}  // namespace
}  // namespace vc::platform
