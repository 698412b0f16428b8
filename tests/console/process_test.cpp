// The console in real processes: the fatal start-up on the headless
// console, and the screen and keys through a real terminal in tmux.
#include "console/system_record.h"
#include "core/cp737.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace vc::console::test {
namespace {

namespace fs = std::filesystem;

// Has to be an absolute path, because the tests start the program from inside temporary
// directories.
const std::string kTool = std::string(VATCONV_BUILD_DIR) + "/con_screen";

// A file that does not exist reads as an empty string, which lets the wait loops poll for it
// before the program has created it.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Runs a shell command; its exit status.
int Shell(const std::string& cmd) {
    const int st = std::system(cmd.c_str());
    // If the shell did not exit normally the result is -1, a value no exit status can have, as
    // those run from 0 to 255.
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// The command's exit status is dropped, so a command that fails shows up to callers just as
// missing text.
std::string Capture(const std::string& cmd) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// The screen lines of a dump or a captured pane, each as code page 737
// (one byte per column).
std::vector<std::string> ScreenLines(const std::string& utf8) {
    std::vector<std::string> lines;
    std::istringstream in(utf8);
    std::string line;
    while (std::getline(in, line)) {
        auto cp = Utf8ToCp737(line);
        // A line that cannot be converted is kept with a marker instead of being dropped, so the
        // lines after it keep their row numbers and the failure message shows the text.
        std::string l = cp ? *cp : "<not code page 737: " + line + ">";
        if (l.size() < 80) l.resize(80, ' ');  // a captured pane drops trailing blanks
        lines.push_back(l);
    }
    return lines;
}

// The text at a column of a screen line.
std::string At(const std::string& line, int col, const std::string& text) {
    // Gives the expected text itself on a match and otherwise the rest of the line, so a failed
    // comparison prints what stood there. The column must lie within the line or substr throws;
    // lines from ScreenLines have at least 80 bytes.
    return line.substr(static_cast<std::size_t>(col), text.size()) == text ? text
                                                                           : line.substr(static_cast<std::size_t>(col));
}
// Being a macro, it reports a failure at the line of the calling test.
#define EXPECT_AT(line, col, text) EXPECT_EQ(At(line, col, text), std::string(text))

// A directory that lives as long as this object. The process id and test name keep parallel runs
// apart. It can be built just while a test is running, since current_test_info() is null at other
// times.
class TempDir {
public:
    TempDir() {
        path_ = fs::temp_directory_path() / ("vc_con_" + std::to_string(getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Leftovers under the same name must go, because an old rc or keys.log would satisfy the
        // wait loops before the program had written anything.
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempDir() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

TEST(ConsoleProcess, MissingSystemRecordShowsTheFatalBoxAndEndsWithOne) {
    TempDir dir;
    // The dump comes before Enter, so it is taken while the box is still waiting for the key.
    std::ofstream(dir.path() / "keys.txt") << "{Dump}{Enter}";
    const int rc = Shell("cd '" + dir.path().string() + "' && '" + kTool +
                         "' --headless --keys keys.txt --dump-screen dump.txt fatal");
    EXPECT_EQ(rc, 1);
    const auto lines = ScreenLines(Slurp(dir.path() / "dump.txt"));
    // Stops the test here if lines are missing, as the checks below index up to lines[25].
    ASSERT_GE(lines.size(), 26u);
    // The corners stand at columns 8 and 71, with 62 line characters filling columns 9 to 70.
    EXPECT_AT(lines[10], 8, "┌"_cp.str() + std::string(62, '\xC4') + "┐"_cp.str());
    EXPECT_AT(lines[11], 8, "│ ΠΡΟΣΟΧΗ : Το Αρχείο SYSTEM.UIO δεν υπάρχει. "_cp.str());
    EXPECT_AT(lines[12], 10, "───────   Σημείο/Τύπος (Fatal) σφάλματος : 0."_cp.str());
    EXPECT_AT(lines[13], 10, "          Παρακαλούμε να επικοινωνήσετε με την Vornekastilon │"_cp.str());
    EXPECT_AT(lines[14], 8, "└"_cp.str() + std::string(62, '\xC4') + "┘"_cp.str());
    EXPECT_AT(lines[24], 31, "(\x11─┘ για Συνέχεια)"_cp.str());
    EXPECT_EQ(lines[25].substr(0, 5), "---- ");
}

// A program in a tmux server of the test's own, on a private socket.
class Tmux {
public:
    // The process id separates parallel runs, and the running count separates servers started
    // within one process.
    Tmux() : socket_("vc_con_" + std::to_string(getpid()) + "_" + std::to_string(++count_)) {}
    // Ends the server together with a program still running in it, also when an ASSERT leaves the
    // test early.
    ~Tmux() { Run("kill-server"); }
    int Run(const std::string& args) {
        // The empty configuration file keeps the user's own tmux settings from affecting the test.
        return Shell("tmux -u -L " + socket_ + " -f /dev/null " + args + " >/dev/null 2>&1");
    }
    std::string Out(const std::string& args) {
        return Capture("tmux -u -L " + socket_ + " -f /dev/null " + args + " 2>/dev/null");
    }
    // Starts the command in a detached 80 by 25 session and keeps the pane after the program ends,
    // so its last state can still be queried. The command sits inside double quotes and must not
    // contain any itself. The dollar sign is escaped so that the inner shell expands it after the
    // program ends; otherwise the outer shell would insert its own earlier status.
    bool Start(const fs::path& dir, const std::string& command) {
        // The shell around the program writes its exit code to the file rc.
        return Run("new-session -d -x 80 -y 25 -s t -c '" + dir.string() + "' \"env LANG=C.UTF-8 " + command +
                   "; echo \\$? > rc\"") == 0 &&
               Run("set-option -t t remain-on-exit on") == 0;
    }
    std::vector<std::string> Pane() { return ScreenLines(Out("capture-pane -p -t t")); }

private:
    static inline int count_ = 0;
    std::string socket_;
};

// The exit code the program in tmux ended with ("" if it did not end).
std::string WaitExitCode(const fs::path& dir) {
    // Polls 250 times with 20 ms pauses, so it gives up after about five seconds.
    for (int i = 0; i < 250; ++i) {
        std::string rc = Slurp(dir / "rc");
        // The final newline shows that echo has finished; an absent, empty or half-written file is
        // read again. "0" and a newline give "0".
        if (!rc.empty() && rc.back() == '\n') return rc.substr(0, rc.size() - 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return "";
}

// Waits until the file has at least n lines; its lines.
std::vector<std::string> WaitLines(const fs::path& p, std::size_t n) {
    std::vector<std::string> lines;
    // Gives up after 300 polls, some six seconds, and then returns whatever lines there are, so
    // callers have to check the size.
    for (int i = 0; i < 300; ++i) {
        // The whole file is read again on each pass, so lines kept from the last pass would be
        // counted twice.
        lines.clear();
        std::istringstream in(Slurp(p));
        std::string l;
        while (std::getline(in, l)) lines.push_back(l);
        if (lines.size() >= n) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return lines;
}

// Gives each test the program already running in a terminal of its own, logging the keys it reads.
// Where tmux is missing, SetUp skips and the test body does not run.
class ConsoleTerminal : public ::testing::Test {
protected:
    void SetUp() override {
        if (Shell("command -v tmux >/dev/null") != 0) GTEST_SKIP() << "tmux is not installed";
        const auto rec = SystemRecord::BuiltIn();
        // The record must be in the working directory before the program starts, or it would end
        // with the fatal box. The stream is a temporary, so the file is closed by the end of this
        // statement.
        std::ofstream(dir_.path() / "SYSTEM.UIO", std::ios::binary)
            .write(reinterpret_cast<const char*>(rec.bytes.data()), kSystemRecordSize);
        log_ = dir_.path() / "keys.log";
        ASSERT_TRUE(tmux_.Start(dir_.path(), "'" + kTool + "' show '" + log_.string() + "'"));
        // READY takes the first line of the log, so the first key appears on the second; the tests
        // below count from there.
        ASSERT_EQ(WaitLines(log_, 1), std::vector<std::string>{"READY"});
        // Leaves the terminal time to finish drawing before a test captures the pane.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }

    // The order of these members matters: they are destroyed in reverse, so the tmux server ends
    // before the directory it works in is removed.
    TempDir dir_;
    Tmux tmux_;
    fs::path log_;
};

TEST_F(ConsoleTerminal, ScreenShowsGreekBoxDrawingAndShades) {
    const auto pane = tmux_.Pane();
    ASSERT_GE(pane.size(), 25u);
    EXPECT_EQ(pane[0], std::string(80, ' '));
    EXPECT_EQ(pane[1], std::string(80, '\xB1'));  // ▒ desktop
    EXPECT_AT(pane[3], 4, "▒┌"_cp.str() + std::string(68, '\xC4') + "┐▒"_cp.str());
    // The title centred: (78 - 41) div 2 = 18 holds the blank before it.
    EXPECT_AT(pane[4], 5, "│"_cp.str() + std::string(13, ' ') + "Μεταβολή Κατηγοριών Φ.Π.Α. Ειδών Αποθήκης "_cp.str());
    EXPECT_AT(pane[5], 5, "├"_cp.str() + std::string(68, '\xC4') + "┤"_cp.str());
    EXPECT_AT(pane[7], 19, "┌"_cp.str() + std::string(40, '\xC4') + "┐"_cp.str());
    EXPECT_AT(pane[8], 19, "│ Κωδικός είδους: ΑΒΓ-123 "_cp.str());
    EXPECT_AT(pane[9], 21, "Περιγραφή: ωάέήίόύώ"_cp.str());
    EXPECT_AT(pane[12], 19, "└"_cp.str() + std::string(40, '\xC4') + "┘"_cp.str());
    EXPECT_AT(pane[24], 0, " Δοκιμή"_cp.str() + std::string(25, ' ') + "│"_cp.str());
    EXPECT_AT(pane[24], 48, "│Ετ:000│Στ:00/-2│"_cp.str());
    // Just the colon is compared, because the digits at 74, 75 and after it change with the time.
    EXPECT_EQ(pane[24][76], ':');  // the clock hh:nn at 74
}

struct TermKey {
    const char* send;    // tmux send-keys arguments
    const char* logged;  // key word, code, flag
};

TEST_F(ConsoleTerminal, KeysComeBackAsKeyWordsAndCodes) {
    const TermKey keys[] = {
        {"F1", "3B00 23 1"},      {"F2", "3C00 7 1"},        {"F3", "3D00 61 1"},    {"F4", "3E00 62 1"},
        {"F5", "3F00 5 1"},       {"F6", "4000 24 1"},       {"F7", "4100 19 1"},    {"F8", "4200 66 1"},
        {"F9", "4300 16 1"},      {"F10", "4400 3 1"},       {"F11", "8500 133 1"},  {"F12", "8600 134 1"},
        {"S-F1", "5400 84 1"},    {"C-F1", "5E00 94 1"},     {"S-F5", "5800 88 1"},  {"C-F12", "8A00 138 1"},
        {"M-F2", "6900 105 1"},   {"M-F10", "7100 113 1"},   {"Up", "4800 11 1"},    {"Down", "5000 22 1"},
        {"Left", "4B00 8 1"},     {"Right", "4D00 12 1"},    {"Home", "4700 30 1"},  {"End", "4F00 26 1"},
        {"PPage", "4900 14 1"},   {"NPage", "5100 2 1"},     {"IC", "5200 9 1"},     {"DC", "5300 4 1"},
        {"C-Left", "7300 115 1"}, {"C-Right", "7400 116 1"}, {"Tab", "0F09 9 1"},    {"BTab", "0F00 15 1"},
        {"BSpace", "0E08 127 1"}, {"Escape", "011B 27 1"},   {"Enter", "1C0D 13 1"}, {"M-x", "2D00 45 1"},
        {"M-a", "1E00 30 1"},     {"C-a", "1E01 1 1"},       {"C-d", "2004 4 1"},    {"C-e", "1205 5 1"},
        {"-l a", "1E61 97 0"},    {"-l Z", "2C5A 90 0"},     {"-l 7", "0837 55 0"},  {"-l α", "1E98 152 0"},
        {"-l Ω", "2F97 151 0"},   {"-l ς", "11AA 170 0"},    {"-l ώ", "2FE9 233 0"},
    };
    // Starts at 1 for the READY line; each key then adds one.
    std::size_t n = 1;
    std::vector<std::string> bytes;
    for (const auto& k : keys) {
        ASSERT_EQ(tmux_.Run(std::string("send-keys -t t ") + k.send), 0) << k.send;
        // Each key's line is awaited before the next key is sent. This ties a missing line to its
        // key and keeps Escape from merging with the following bytes into an Alt key or a
        // sequence.
        const auto lines = WaitLines(log_, ++n);
        ASSERT_EQ(lines.size(), n) << "no key logged for " << k.send;
        const std::string& l = lines.back();
        // Cuts off the first four characters and the last blank-separated field, leaving the word,
        // code and flag, such as "1E61 97 0".
        EXPECT_EQ(l.substr(4, l.rfind(' ') - 4), k.logged) << k.send;
        bytes.push_back(l.substr(l.rfind(' ') + 1));
    }
    // The last field of each line is printed for information; no check depends on it.
    std::cout << "terminal bytes per key-field redraw:";
    for (const auto& b : bytes) std::cout << ' ' << b;
    std::cout << "\n";
}

TEST_F(ConsoleTerminal, ClickOnAFrameCornerIsPgUp) {
    // The window's top-right corner ┐ stands at (60, 7): SGR reports count
    // from 1.
    ASSERT_EQ(tmux_.Pane()[7][60], '\xBF');
    // The bytes are sent in hex so that tmux passes them on raw. The final M (4d) marks the press
    // and m (6d) the release; column 61, row 8 in the report is cell (60, 7).
    tmux_.Run("send-keys -t t -H 1b 5b 3c 30 3b 36 31 3b 38 4d");  // ESC [<0;61;8M
    tmux_.Run("send-keys -t t -H 1b 5b 3c 30 3b 36 31 3b 38 6d");  // ESC [<0;61;8m
    auto lines = WaitLines(log_, 2);
    // The release adds no line of its own: the two lines are READY and the key from the press.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].substr(4, 9), "4900 14 1");
    // A click on the window's text is Enter.
    tmux_.Run("send-keys -t t -H 1b 5b 3c 30 3b 33 30 3b 31 30 4d");  // ESC [<0;30;10M
    // Column 30, row 10 is cell (29, 9), on the text that starts at column 21 of that row.
    tmux_.Run("send-keys -t t -H 1b 5b 3c 30 3b 33 30 3b 31 30 6d");
    lines = WaitLines(log_, 3);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2].substr(4, 9), "1C0D 13 1");
    // Ctrl-] ends the program; the terminal is left as it was.
    tmux_.Run("send-keys -t t C-]");
    EXPECT_EQ(WaitExitCode(dir_.path()), "0");
    // The pane outlives the program, so tmux can still be asked; 0 means the alternate screen was
    // left.
    EXPECT_EQ(tmux_.Out("display -p -t t '#{alternate_on}'"), "0\n");
}

// Does not use the fixture above, because that writes the system record whose absence is tested
// here.
TEST(ConsoleTerminalFatal, MissingSystemRecordOnATerminalEndsWithOneAndRestoresIt) {
    if (Shell("command -v tmux >/dev/null") != 0) GTEST_SKIP() << "tmux is not installed";
    TempDir dir;
    Tmux tmux;
    ASSERT_TRUE(tmux.Start(dir.path(), "'" + kTool + "' fatal"));
    std::vector<std::string> pane;
    for (int i = 0; i < 200; ++i) {
        pane = tmux.Pane();
        // The box, then its tones, then the wait on the status line (keys
        // typed before that are flushed as type-ahead).
        if (pane.size() > 24 && pane[24].find("Συνέχεια"_cp.str()) != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The loop may have run out with a short capture, so the size is checked before the rows are
    // indexed.
    ASSERT_GT(pane.size(), 12u);
    EXPECT_AT(pane[11], 8, "│ ΠΡΟΣΟΧΗ : Το Αρχείο SYSTEM.UIO δεν υπάρχει. "_cp.str());
    EXPECT_AT(pane[12], 10, "───────"_cp.str());
    // Lets the program get from drawing the prompt to waiting for the key. An Enter that came too
    // early could be flushed, and WaitExitCode would then time out with an empty string.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    tmux.Run("send-keys -t t Enter");
    EXPECT_EQ(WaitExitCode(dir.path()), "1");
    EXPECT_EQ(tmux.Out("display -p -t t '#{alternate_on}'"), "0\n");
}

}  // namespace
}  // namespace vc::console::test
