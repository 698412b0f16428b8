// The terminal console in a real terminal emulator: tmux runs the probe
// tool on a private server; keys go in with send-keys, the screen comes back
// with capture-pane.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/cp737.h"
#include "platform/terminal_output.h"

namespace vc::platform {
namespace {

// Makes one shell word of any text: it's becomes 'it'\''s', where the quote is closed, an escaped
// one added, and the quoting opened again.
std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

// Runs cmd through the shell and returns its standard output; pclose waits for the end, so the
// command has finished on return. The status is the raw wait status, of which the caller here only
// tests whether it is 0.
std::string Run(const std::string& cmd, int* status = nullptr) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) return out;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int rc = pclose(p);
    if (status) *status = rc;
    return out;
}

// A file that does not exist yet reads as empty, which the waiting below relies on: the probe's
// log appears some time after the start.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The newline at the end of the text adds no empty line, so the size is the number of lines
// written.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> v;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) v.push_back(line);
    return v;
}

// Asks every 20 ms and once more after the time is up. Only the sleeps are counted, so with a slow
// condition, such as one that runs tmux, the real wait is longer than ms.
bool WaitFor(const std::function<bool()>& done, int ms = 10000) {
    for (int waited = 0; waited < ms; waited += 20) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

// One cell of a captured pane: its character and SGR colours.
struct PaneCell {
    std::string ch;
    // 39 and 49 are the SGR codes for the terminal's default colours.
    int fg = 39, bg = 49;
};

// Brings the indexed form to the same numbers as the direct one, for n from 0 to 15: colour 12 as
// a foreground gives 90 + 4 = 94.
int IndexedColour(int n, int base, int brightBase) { return n < 8 ? base + n : brightBase + (n - 8); }

// Splits lines captured with -e into cells. The colours carry on from one
// line to the next, as tmux writes them.
std::vector<std::vector<PaneCell>> ParsePane(const std::string& text) {
    std::vector<std::vector<PaneCell>> rows;
    int fg = 39, bg = 49;
    for (const std::string& line : Lines(text)) {
        std::vector<PaneCell> row;
        std::size_t i = 0;
        while (i < line.size()) {
            if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
                // Takes the sequence to be an SGR one, ending in m. For ESC[0;97;44m the part
                // between is 0;97;44, which sets foreground 97 and background 44 for the cells
                // that follow.
                const std::size_t end = line.find('m', i);
                std::vector<int> ps;
                std::stringstream body(line.substr(i + 2, end - i - 2));
                std::string p;
                while (std::getline(body, p, ';')) ps.push_back(p.empty() ? 0 : std::stoi(p));
                // ESC[m has no parameters and means a reset, the same as 0.
                if (ps.empty()) ps.push_back(0);
                // Parameters are applied from left to right, so a 0 clears only what came before
                // it. Those that are not colours, such as bold, are passed over.
                for (std::size_t k = 0; k < ps.size(); ++k) {
                    const int v = ps[k];
                    if (v == 0)
                        fg = 39, bg = 49;
                    else if ((v >= 30 && v <= 37) || (v >= 90 && v <= 97) || v == 39)
                        fg = v;
                    else if ((v >= 40 && v <= 47) || (v >= 100 && v <= 107) || v == 49)
                        bg = v;
                    else if ((v == 38 || v == 48) && k + 2 < ps.size() && ps[k + 1] == 5) {
                        if (v == 38)
                            fg = IndexedColour(ps[k + 2], 30, 90);
                        else
                            bg = IndexedColour(ps[k + 2], 40, 100);
                        // The 5 and the index belong to this colour; read as parameters of their
                        // own they could change a colour again.
                        k += 2;
                    }
                }
                i = end + 1;
                continue;
            }
            std::size_t next = i;
            // Moves next past one character, so a cell holds all the bytes of its character and
            // the index in the row is the column.
            DecodeUtf8(line, next);
            row.push_back({line.substr(i, next - i), fg, bg});
            i = next;
        }
        rows.push_back(row);
    }
    return rows;
}

// Stops at the end of a short row, so a missing cell shows as a shorter text in the failure and
// not as a read past the row.
std::string CellText(const std::vector<PaneCell>& row, int col, int n) {
    std::string s;
    for (int c = col; c < col + n && c < static_cast<int>(row.size()); ++c) s += row[c].ch;
    return s;
}

// One tmux server with one session, and a directory for the probe's log and the files beside it.
// The server is found by its socket name, so every command has to go through Cmd or name the same
// socket.
class Tmux {
public:
    Tmux() {
        // The process id keeps test programs running side by side apart, the counter the objects
        // within one program.
        static int counter = 0;
        socket_ = "vcterm" + std::to_string(getpid()) + "_" + std::to_string(++counter);
        dir_ = ::testing::TempDir() + "/" + socket_;
        Run("mkdir -p " + Quote(dir_));
        log_ = dir_ + "/log";
    }
    ~Tmux() {
        // The server goes first, since the probe under it may still be writing into the directory.
        Tmux::Cmd("kill-server");
        Run("rm -rf " + Quote(dir_));
    }
    const std::string& log() const { return log_; }

    // Starts the probe in mode; false when tmux can't start. After the probe
    // ends, the terminal's settings are written to log.stty and the pane stays.
    bool Start(const std::string& mode) {
        const std::string probe = std::string(VATCONV_BUILD_DIR) + "/term_probe";
        // ulimit keeps the runs that end by SIGQUIT or SIGABRT from leaving core files. The parts
        // are joined by semicolons so that stty runs however the probe ended, and the sleep holds
        // the pane open for the checks after it.
        const std::string inner = "ulimit -c 0; " + Quote(probe) + " " + mode + " " + Quote(log_) + "; stty -a > " +
                                  Quote(log_ + ".stty") + "; sleep 60";
        int status = 0;
        // The empty configuration file keeps the user's own settings out. The inner command is
        // quoted once more as a whole, because this shell takes off one layer of quotes before
        // tmux hands the rest to another.
        Run("LC_ALL=C.UTF-8 tmux -L " + socket_ + " -f /dev/null new-session -d -x 80 -y 25 " + Quote(inner) + " 2>&1",
            &status);
        return status == 0;
    }
    // Looks for the word anywhere in the log, not just in its last line.
    bool Logged(const std::string& word, int ms = 30000) {
        return WaitFor([&] { return ReadFile(log_).find(word) != std::string::npos; }, ms);
    }
    // Error messages are dropped, so a command that fails shows up as an empty string.
    std::string Cmd(const std::string& args) { return Run("tmux -L " + socket_ + " " + args + " 2>/dev/null"); }
    // -N keeps the spaces at the end of the lines; without it the rows would come out shorter than
    // 80 cells.
    std::string Capture(bool colours) { return Cmd(std::string("capture-pane -p -N") + (colours ? " -e" : "")); }
    // Four digits, 1 for on: alternate screen, cursor, mouse with any motion, SGR mouse reports.
    // The newline is cut off so that the result compares directly.
    std::string Flags() {
        std::string f = Cmd("display -p '#{alternate_on}#{cursor_flag}#{mouse_any_flag}#{mouse_sgr_flag}'");
        while (!f.empty() && f.back() == '\n') f.pop_back();
        return f;
    }
    std::vector<std::string> LogLines() { return Lines(ReadFile(log_)); }
    // The probe logs READY and its process id on one line. Wait for READY before calling this;
    // until then the answer is -1.
    int ProbePid() {
        for (const auto& l : LogLines())
            if (l.rfind("READY ", 0) == 0) return std::stoi(l.substr(6));
        return -1;
    }

private:
    std::string socket_, dir_, log_;
};

// A macro because GTEST_SKIP and ASSERT_TRUE return from the function they stand in, and that has
// to be the test. No tmux skips the test; a tmux that starts but whose probe never logs the word
// fails it.
#define START_OR_SKIP(tmux, mode, ready)                               \
    do {                                                               \
        if (!(tmux).Start(mode)) GTEST_SKIP() << "tmux did not start"; \
        ASSERT_TRUE((tmux).Logged(ready));                             \
    } while (0)

TEST(TermTmux, DrawsCodePageCharactersInTheirCellsAndColours) {
    Tmux t;
    START_OR_SKIP(t, "keys", "READY");
    EXPECT_EQ(t.Flags(), "1111");  // alternate screen, cursor shown, mouse with motion, SGR reports
    const auto pane = ParsePane(t.Capture(true));
    ASSERT_EQ(pane.size(), 25u);
    EXPECT_EQ(CellText(pane[0], 0, 26), "Μεταβολή Κατηγοριών Φ.Π.Α.");
    EXPECT_EQ(CellText(pane[2], 2, 8), "┌──────┐");
    EXPECT_EQ(CellText(pane[3], 2, 8), "│ΑΒΓαβγ│");
    EXPECT_EQ(CellText(pane[4], 2, 8), "└──────┘");
    EXPECT_EQ(CellText(pane[3], 20, 6), "▒▒▒░░░");
    EXPECT_EQ(CellText(pane[3], 40, 3), "ώΆς");
    struct Colour {
        int col, row;
        std::uint8_t attr;
    };
    // The expected numbers come from the console's own colour functions, so this checks that a
    // cell arrives with the attribute it was given, for letters, frames and shades alike.
    for (const Colour& c : {Colour{0, 0, 0x70}, Colour{25, 0, 0x70}, Colour{2, 2, 0x1F}, Colour{5, 3, 0x1E},
                            Colour{9, 4, 0x4F}, Colour{22, 3, 0x17}, Colour{41, 3, 0xF0}, Colour{60, 3, 0x07}}) {
        SCOPED_TRACE(std::to_string(c.col) + "," + std::to_string(c.row));
        EXPECT_EQ(pane[c.row][c.col].fg, AnsiForeground(c.attr));
        EXPECT_EQ(pane[c.row][c.col].bg, AnsiBackground(c.attr));
    }
    EXPECT_EQ(t.Cmd("display -p '#{cursor_x},#{cursor_y}'"), "5,3\n");

    // Too small: the notice; large enough again: the same screen.
    const std::string before = t.Capture(true);
    t.Cmd("resize-window -x 60 -y 20");
    // The probe redraws in its own time after the resize, so the pane is asked again until it
    // starts with the notice.
    EXPECT_TRUE(WaitFor([&] { return t.Capture(false).rfind("Μικρό παράθυρο (60x20).", 0) == 0; }));
    t.Cmd("resize-window -x 80 -y 25");
    EXPECT_TRUE(WaitFor([&] { return t.Capture(true) == before; }));
}

TEST(TermTmux, KeysAndMouseArriveDecoded) {
    Tmux t;
    START_OR_SKIP(t, "keys", "READY");
    struct Case {
        std::string send;   // send-keys arguments
        std::string event;  // the probe's line: vk scan char modifiers
    };
    // The event line is the kind, K or M, and then hexadecimal fields for a key: S-F1 gives key
    // 70, scan code 3B, no character, Shift. -l sends text as it is and -H bytes by value; the
    // semicolon goes as 3b because tmux would take a bare one as a command separator. The first
    // mouse report is ESC[<0;11;6M, which counts from 1 and so gives (10, 5). The order of the
    // mouse rows matters: the last one, a plain motion, still shows the button pressed in the row
    // before it.
    const Case cases[] = {
        {"F1", "K 70 3B 00 -"},
        {"F2", "K 71 3C 00 -"},
        {"F3", "K 72 3D 00 -"},
        {"F4", "K 73 3E 00 -"},
        {"F5", "K 74 3F 00 -"},
        {"F6", "K 75 40 00 -"},
        {"F7", "K 76 41 00 -"},
        {"F8", "K 77 42 00 -"},
        {"F9", "K 78 43 00 -"},
        {"F10", "K 79 44 00 -"},
        {"F11", "K 7A 57 00 -"},
        {"F12", "K 7B 58 00 -"},
        {"S-F1", "K 70 3B 00 S"},
        {"C-F2", "K 71 3C 00 C"},
        {"M-F1", "K 70 3B 00 A"},
        {"S-F10", "K 79 44 00 S"},
        {"C-F12", "K 7B 58 00 C"},
        {"M-F7", "K 76 41 00 A"},
        {"Up", "K 26 48 00 -"},
        {"Down", "K 28 50 00 -"},
        {"Left", "K 25 4B 00 -"},
        {"Right", "K 27 4D 00 -"},
        {"C-Right", "K 27 4D 00 C"},
        {"S-Up", "K 26 48 00 S"},
        {"Home", "K 24 47 00 -"},
        {"End", "K 23 4F 00 -"},
        {"PPage", "K 21 49 00 -"},
        {"NPage", "K 22 51 00 -"},
        {"IC", "K 2D 52 00 -"},
        {"DC", "K 2E 53 00 -"},
        {"C-PPage", "K 21 49 00 C"},
        {"Tab", "K 09 0F 09 -"},
        {"BTab", "K 09 0F 09 S"},
        {"BSpace", "K 08 0E 08 -"},
        {"Enter", "K 0D 1C 0D -"},
        {"Escape", "K 1B 01 1B -"},
        {"M-x", "K 58 2D 78 A"},
        {"M-1", "K 31 02 31 A"},
        {"C-a", "K 41 1E 01 C"},
        {"C-e", "K 45 12 05 C"},
        {"C-z", "K 5A 2C 1A C"},
        {"C-c", "K 43 2E 03 C"},
        {"-l 'α'", "K 41 1E 98 -"},
        {"-l 'Ω'", "K 56 2F 97 S"},
        {"-l 'ή'", "K 48 23 E3 -"},
        {"-H 3b", "K BA 27 3B -"},
        {"-l 'A'", "K 41 1E 41 S"},
        // SGR mouse reports: left press and release at (10, 5), right press.
        {"-H 1b 5b 3c 30 3b 31 31 3b 36 4d", "M 10 5 01 00 -"},
        {"-H 1b 5b 3c 30 3b 31 31 3b 36 6d", "M 10 5 00 00 -"},
        {"-H 1b 5b 3c 32 3b 38 30 3b 32 35 4d", "M 79 24 02 00 -"},
        {"-H 1b 5b 3c 33 35 3b 32 3b 33 4d", "M 1 2 02 01 -"},
    };
    std::size_t seen = 1;  // READY
    for (const Case& c : cases) {
        SCOPED_TRACE(c.send);
        t.Cmd("send-keys " + c.send);
        // Sends the next key only after this one was logged. Otherwise an Esc could join the key
        // behind it into one with Alt.
        ASSERT_TRUE(WaitFor([&] { return t.LogLines().size() > seen; }, 5000)) << "no event";
        const auto lines = t.LogLines();
        EXPECT_EQ(lines[seen], c.event);
        // Continues from the real end of the log, so a case that logs an extra line doesn't shift
        // the cases after it.
        seen = lines.size();
    }
    // The last event is shown on the screen as well.
    EXPECT_EQ(Lines(t.Capture(false))[20].substr(0, 13), "M 1 2 02 01 -");
}

TEST(TermTmux, SecondThreadWritingLeavesImageAndPaneIdentical) {
    Tmux t;
    START_OR_SKIP(t, "stress", "DONE");
    // The probe leaves the console's own picture of the screen beside its log: the characters in
    // one file, the attributes in the other. Both are read after DONE.
    const auto imageText = Lines(ReadFile(t.log() + ".txt"));
    const auto imageAttr = Lines(ReadFile(t.log() + ".attr"));
    ASSERT_EQ(imageText.size(), 25u);
    ASSERT_EQ(imageAttr.size(), 25u);
    // The terminal may still be drawing what was written last.
    WaitFor([&] { return Lines(t.Capture(false)) == imageText; }, 5000);
    EXPECT_EQ(Lines(t.Capture(false)), imageText);
    const auto pane = ParsePane(t.Capture(true));
    ASSERT_EQ(pane.size(), 25u);
    int wrong = 0;
    for (int r = 0; r < 25; ++r) {
        // Must hold before the loop below indexes the row by column.
        ASSERT_EQ(pane[r].size(), 80u);
        for (int c = 0; c < 80; ++c) {
            // Two hexadecimal digits per cell: column 3 is at characters 6 and 7, and 1F there is
            // attribute 0x1F.
            const auto attr = static_cast<std::uint8_t>(std::stoi(imageAttr[r].substr(c * 2, 2), nullptr, 16));
            if (pane[r][c].fg != AnsiForeground(attr) || pane[r][c].bg != AnsiBackground(attr)) {
                ++wrong;
                ADD_FAILURE() << c << "," << r << " attr " << int(attr) << " pane " << pane[r][c].fg << "/"
                              << pane[r][c].bg << " '" << pane[r][c].ch << "'";
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(TermTmux, TerminalIsRestoredOnEveryWayOut) {
    struct Case {
        const char* what;
        const char* mode;
        int signal;            // sent to the probe, 0 for none
        const char* keys;      // sent to the probe
        const char* lastLine;  // what the probe's last line starts with
    };
    // An END line carries the probe's result. For SIGQUIT and SIGABRT the last line is still
    // READY: the probe died before logging an end, and the terminal must be restored even so.
    const Case cases[] = {
        {"normal end", "keys", 0, "C-]", "END 0"},      {"exception unwinding to main", "throw", 0, "x", "END 4"},
        {"SIGTERM", "keys", SIGTERM, nullptr, "END 3"}, {"SIGHUP", "keys", SIGHUP, nullptr, "END 3"},
        {"SIGQUIT", "keys", SIGQUIT, nullptr, "READY"}, {"SIGABRT", "keys", SIGABRT, nullptr, "READY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new server for each case, so the flags of one ending can't be taken for those of the
        // next.
        Tmux t;
        START_OR_SKIP(t, c.mode, "READY");
        ASSERT_EQ(t.Flags(), "1111");
        // START_OR_SKIP has waited for READY, so the process id is there. This order must stay:
        // kill with -1 addresses every process the user may signal.
        if (c.signal != 0) kill(t.ProbePid(), c.signal);
        if (c.keys != nullptr) t.Cmd(std::string("send-keys ") + c.keys);
        // stty runs after the probe has ended, so a file with content means that the restoring is
        // over and can be checked.
        ASSERT_TRUE(WaitFor([&] { return !ReadFile(t.log() + ".stty").empty(); }));
        EXPECT_EQ(t.LogLines().back().rfind(c.lastLine, 0), 0u) << t.LogLines().back();
        EXPECT_EQ(t.Flags(), "0100");  // main screen, cursor shown, mouse off
        std::istringstream stty(ReadFile(t.log() + ".stty"));
        // Whole words are compared because stty writes a flag that is off with a minus: a plain
        // search for icanon would also succeed on -icanon.
        std::vector<std::string> words{std::istream_iterator<std::string>(stty), {}};
        for (const char* flag : {"icanon", "echo", "isig", "icrnl", "opost"})
            EXPECT_NE(std::find(words.begin(), words.end(), flag), words.end()) << flag;
    }
}

}  // namespace
}  // namespace vc::platform
