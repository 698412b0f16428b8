// vatconv in a real terminal: tmux on a private server runs the program in
// an installation made by vatconv-admin; the operator's keys go in with
// send-keys and the screen comes back with capture-pane.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <thread>

#include "conv_support.h"
#include "shell_support.h"

namespace vc::admin::test {
namespace {

class TerminalRun : public ConvRun {
protected:
    void TearDown() override {
        if (!socket_.empty()) Tmux("kill-server");
        ConvRun::TearDown();
    }
    // Starts the program in tmux with the settings env ("TERM=vt100 ...");
    // with raw set, every byte the program writes is kept in File("raw").
    bool Start(const std::string& env = "", bool raw = false) {
        static int runs = 0;
        socket_ = "vcprog" + std::to_string(::getpid()) + "_" + std::to_string(++runs);
        // The pause lets pipe-pane be in place before the program writes.
        const std::string inner = std::string(raw ? "sleep 0.5; " : "") + "cd " + Quote(Dir()) + " && TASK=5 " + env +
                                  " " + Quote(VATCONV_BIN) + "; echo EXIT $? > " + Quote(File("exit")) + "; sleep 60";
        int status = 0;
        std::string cmd =
            "LC_ALL=C.UTF-8 tmux -L " + socket_ + " -f /dev/null new-session -d -x 80 -y 25 " + Quote(inner);
        if (raw) cmd += " \\; pipe-pane -o " + Quote("cat >> " + Quote(File("raw")));
        Shell(cmd + " 2>&1", &status);
        return status == 0;
    }
    void Stop() {
        Tmux("kill-server");
        socket_.clear();
    }
    std::string Tmux(const std::string& args) { return Shell("tmux -L " + socket_ + " " + args + " 2>/dev/null"); }
    std::string Screen() { return Tmux("capture-pane -p -N"); }
    std::string ScreenWithColours() { return Tmux("capture-pane -p -N -e"); }
    // The bytes the program wrote, read as ISO-8859-7.
    std::string RawAsGreek() { return Shell("iconv -f ISO-8859-7 -t UTF-8 " + Quote(File("raw")) + " 2>/dev/null"); }
    bool Shows(const std::string& text) {
        return WaitFor([&] { return Screen().find(text) != std::string::npos; });
    }
    std::string ExitLine() {
        std::ifstream in(File("exit"));
        std::string line;
        std::getline(in, line);
        return line;
    }
    std::string socket_;
};

TEST_F(TerminalRun, LoginCompanyMappingAndConfirmationConvertTheItems) {
    MakeItems("A100,one,1,7\nA101,two,2,3\nA102,three,1,7\n");
    if (!Start()) GTEST_SKIP() << "tmux did not start";
    ASSERT_TRUE(Shows("Κλειδί Χρήστη")) << Screen();
    Tmux("send-keys -l " + Quote("ΚΛΕΙΔΙ"));
    Tmux("send-keys Enter F6 1 Enter");
    ASSERT_TRUE(Shows("Συντελεστές Φ.Π.Α.")) << Screen();
    Tmux("send-keys 7 Enter 9 Enter Enter Enter Enter Enter");
    ASSERT_TRUE(Shows("Μετατροπή Κατηγοριών Φ.Π.Α. Ειδών Αποθήκης (N/O)")) << Screen();
    EXPECT_NE(Screen().find("Νέος    :  9  24.00"), std::string::npos) << Screen();
    Tmux("send-keys N Enter");
    ASSERT_TRUE(Shows("Η εργασία ολοκληρώθηκε επιτυχώς")) << Screen();
    Tmux("send-keys Enter");
    ASSERT_TRUE(Shows("Κλειδί Χρήστη")) << Screen();
    Tmux("send-keys Escape");
    ASSERT_TRUE(WaitFor([&] { return !ExitLine().empty(); })) << Screen();
    EXPECT_EQ(ExitLine(), "EXIT 0");
    EXPECT_EQ(Vats(), (std::vector<std::string>{"9", "3", "9"}));
}

// The login screen on terminals of every kind: its colours as the terminal
// has them, or a clear message and exit code 2 where no screen can be
// shown.
TEST_F(TerminalRun, LoginScreenOnTerminalsOfEveryKind) {
    MakeItems("A100,one,1,7\n");
    const std::regex anyColour("\x1b\\[(3[0-7]|4[0-7]|9[0-7]|10[0-7])m");
    const std::regex brightColour("\x1b\\[(9[0-7]|10[0-7])m");
    struct Case {
        const char* term;
        const char* fieldMark;  // how the bright "[" of the key field is shown
        bool colours, bright;
    } cases[] = {
        {"xterm-256color", "\x1b[97m\x1b[40m[", true, true},
        {"xterm", "\x1b[1m\x1b[37m\x1b[40m[", true, false},     // 8 colours: bold for the bright half
        {"vt100", "\x1b[0;1m\x1b[39m\x1b[49m[", false, false},  // monochrome: bold, and reverse below
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term);
        if (!Start(std::string("TERM=") + c.term)) GTEST_SKIP() << "tmux did not start";
        ASSERT_TRUE(Shows("Κλειδί Χρήστη")) << Screen();
        const std::string pane = ScreenWithColours();
        EXPECT_NE(pane.find(c.fieldMark), std::string::npos) << pane;
        EXPECT_EQ(std::regex_search(pane, anyColour), c.colours);
        EXPECT_EQ(std::regex_search(pane, brightColour), c.bright);
        if (!c.colours) {
            EXPECT_NE(pane.find("\x1b[7m"), std::string::npos);  // the reverse of windows
        }
        Stop();
    }
    for (const char* env : {"TERM=dumb", "-u TERM"}) {
        SCOPED_TRACE(env);
        std::remove(File("exit").c_str());
        if (!Start(std::string("env ") + env)) GTEST_SKIP() << "tmux did not start";
        ASSERT_TRUE(WaitFor([&] { return !ExitLine().empty(); })) << Screen();
        EXPECT_EQ(ExitLine(), "EXIT 2");
        const std::string screen = Screen();
        EXPECT_NE(screen.find("vatconv: "), std::string::npos) << screen;
        EXPECT_NE(screen.find("TERM"), std::string::npos) << screen;
        EXPECT_EQ(ScreenWithColours().find("\x1b["), std::string::npos);  // no escape sequences came out
        Stop();
    }
}

// A terminal in ISO-8859-7: the program writes Greek in that encoding and
// takes the key typed in it.
TEST_F(TerminalRun, GreekInTheLocalesOwnEncoding) {
    MakeItems("A100,one,1,7\n");
    const std::string locales = File("locales");
    int status = 0;
    const std::string why = Shell("mkdir -p " + Quote(locales) + " && localedef -i el_GR -f ISO-8859-7 " +
                                      Quote(locales + "/el_GR.ISO-8859-7") + " 2>&1",
                                  &status);
    if (status != 0) GTEST_SKIP() << "localedef could not make el_GR.ISO-8859-7: " << why;
    if (!Start("LOCPATH=" + Quote(locales) + " LC_ALL=el_GR.ISO-8859-7 TERM=xterm", true))
        GTEST_SKIP() << "tmux did not start";
    ASSERT_TRUE(WaitFor([&] { return RawAsGreek().find("Κλειδί Χρήστη") != std::string::npos; })) << RawAsGreek();
    EXPECT_EQ(Shell("grep -c " + Quote("Κλειδί") + " " + Quote(File("raw"))), "0\n");  // not as UTF-8
    Tmux("send-keys -H ca cb c5 c9 c4 c9 0d");  // ΚΛΕΙΔΙ and Enter in ISO-8859-7
    EXPECT_TRUE(WaitFor([&] { return RawAsGreek().find("Προσπέλαση Χρήστη : 0") != std::string::npos; }))
        << RawAsGreek().substr(RawAsGreek().size() > 2000 ? RawAsGreek().size() - 2000 : 0);
}

// Pasted text with a line break types its characters and does not act as
// Enter: the key field holds the whole key, and the login waits for Enter.
TEST_F(TerminalRun, PastedTextWithALineBreakTypesItsCharacters) {
    MakeItems("A100,one,1,7\n");
    if (!Start("TERM=xterm-256color")) GTEST_SKIP() << "tmux did not start";
    ASSERT_TRUE(Shows("Κλειδί Χρήστη")) << Screen();
    Tmux("set-buffer -b key " + Quote("ΚΛΕΙ\nΔΙ"));
    Tmux("paste-buffer -p -b key");
    ASSERT_TRUE(Shows("[XXXXXX_]")) << Screen();
    EXPECT_NE(Screen().find("Κλειδί Χρήστη"), std::string::npos);
    Tmux("send-keys Enter F6 1 Enter");
    EXPECT_TRUE(Shows("Συντελεστές Φ.Π.Α.")) << Screen();
}

// The wheel scrolls the list of companies: two notches down and one up
// choose the second company.
TEST_F(TerminalRun, WheelMovesThroughTheCompanyList) {
    MakeItems("A100,one,1,7\n");
    for (const char* n : {"2", "3"}) ASSERT_EQ(RunAdmin({"company", Dir(), n}).rc, 0);
    if (!Start("TERM=xterm-256color")) GTEST_SKIP() << "tmux did not start";
    ASSERT_TRUE(Shows("Κλειδί Χρήστη")) << Screen();
    Tmux("send-keys -l " + Quote("ΚΛΕΙΔΙ"));
    Tmux("send-keys Enter F6 F7");
    ASSERT_TRUE(Shows("Διαθέσιμες Εταιρίες")) << Screen();
    const std::string down = "-H 1b 5b 3c 36 35 3b 31 35 3b 39 4d", up = "-H 1b 5b 3c 36 34 3b 31 35 3b 39 4d";
    for (const std::string& notch : {down, down, up}) Tmux("send-keys " + notch);
    Tmux("send-keys Enter");
    EXPECT_TRUE(Shows("Ετ:002")) << Screen();
}

}  // namespace
}  // namespace vc::admin::test
