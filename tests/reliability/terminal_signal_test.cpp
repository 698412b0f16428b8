// vatconv in a real terminal (tmux on a private server), stopped with
// SIGTERM or SIGHUP in the middle of each dialog: the terminal is left as it
// was (the same stty settings, the alternate screen left, the cursor shown)
// and the shell after it works.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <thread>

#include "e2e/conv_support.h"
#include "e2e/shell_support.h"
#include "rel_support.h"

namespace vc::reliability {
namespace {

using admin::test::ConvRun;

using admin::test::Quote;
using admin::test::Shell;
using admin::test::WaitFor;

// One step of the keys to a dialog: tmux send-keys arguments and what the
// screen shows once the program has taken them (keys typed ahead of a
// prompt may be flushed, so each step waits for its screen).
struct Step {
    std::string keys;
    const char* shows;
};

struct Stop {
    const char* dialog;
    std::vector<Step> steps;  // the last one shows the dialog waiting
};

const Step kKey{"-l " + Quote("ΚΛΕΙΔΙ"), ""};  // the key field shows no letters
const Step kLogin{"Enter F6 1 Enter", "Συντελεστές Φ.Π.Α."};
const Stop kStops[] = {
    {"login", {{"", "Κλειδί Χρήστη"}}},
    {"company", {kKey, {"Enter F6", "Εταιρία"}}},
    {"mapping", {kKey, kLogin}},
    {"confirmation", {kKey, kLogin, {"7 Enter", "17.00"}, {"9 Enter", "24.00"}, {"Enter Enter Enter Enter", "(N/O)"}}},
};

class TerminalSignals : public ConvRun {
protected:
    void TearDown() override {
        if (!socket_.empty()) Tmux("kill-server");
        ConvRun::TearDown();
    }
    // The program in a fresh tmux server; the shell around it records the
    // stty settings before and after and the exit status.
    bool Start(int round) {
        if (!socket_.empty()) Tmux("kill-server");
        socket_ = "vcrel" + std::to_string(::getpid()) + "_" + std::to_string(round);
        for (const char* f : {"pid", "before", "after", "exit"}) std::remove(File(f).c_str());
        const std::string inner = "cd " + Quote(Dir()) + "; stty -g > " + Quote(File("before")) +
                                  "; TASK=5 sh -c 'echo $$ > " + File("pid") + "; exec " + VATCONV_BIN +
                                  "'; echo EXIT $? > " + Quote(File("exit")) + "; stty -g > " + Quote(File("after")) +
                                  "; echo SHELL-OK; sleep 60";
        int status = 0;
        Shell(
            "LC_ALL=C.UTF-8 tmux -L " + socket_ + " -f /dev/null new-session -d -x 80 -y 25 " + Quote(inner) + " 2>&1",
            &status);
        return status == 0;
    }
    std::string Tmux(const std::string& args) { return Shell("tmux -L " + socket_ + " " + args + " 2>/dev/null"); }
    std::string Screen() { return Tmux("capture-pane -p -N"); }
    bool Shows(const std::string& text) {
        return WaitFor([&] { return Screen().find(text) != std::string::npos; });
    }
    std::string Line(const std::string& name) {
        std::ifstream in(File(name));
        std::string line;
        std::getline(in, line);
        return line;
    }
    std::string socket_;
};

TEST_F(TerminalSignals, TermAndHangupInEveryDialogLeaveTheTerminalUsable) {
    MakeItems("A100,one,1,7\nA101,two,2,3\n");
    ASSERT_FALSE(HasFatalFailure());
    int round = 0;
    for (const Stop& stop : kStops) {
        for (int sig : {SIGTERM, SIGHUP}) {
            SCOPED_TRACE(std::string(stop.dialog) + (sig == SIGTERM ? ", SIGTERM" : ", SIGHUP"));
            if (!Start(++round)) GTEST_SKIP() << "tmux did not start";
            // A program stopped inside a company leaves its workstation's mark:
            // the next one first tells that the previous run did not end normally.
            ASSERT_TRUE(WaitFor([&] {
                const std::string s = Screen();
                return s.find("Κλειδί Χρήστη") != std::string::npos || s.find("κανονικά") != std::string::npos;
            })) << Screen();
            if (Screen().find("κανονικά") != std::string::npos) {
                Tmux("send-keys Enter");
                ASSERT_TRUE(Shows("Κλειδί Χρήστη")) << Screen();
            }
            for (const Step& step : stop.steps) {
                if (!step.keys.empty()) Tmux("send-keys " + step.keys);
                if (*step.shows)
                    ASSERT_TRUE(Shows(step.shows)) << Screen();
                else
                    std::this_thread::sleep_for(std::chrono::milliseconds(300));
            }
            const int pid = std::atoi(Line("pid").c_str());
            ASSERT_GT(pid, 0);
            ASSERT_EQ(::kill(pid, sig), 0);
            ASSERT_TRUE(WaitFor([&] { return Screen().find("SHELL-OK") != std::string::npos; })) << Screen();
            EXPECT_NE(Line("exit"), "EXIT 0") << "a stopped program reported success";
            EXPECT_EQ(Line("after"), Line("before")) << "the terminal settings were not put back";
            EXPECT_EQ(Tmux("display -p '#{alternate_on}'"), "0\n") << "still on the alternate screen";
            EXPECT_EQ(Tmux("display -p '#{cursor_flag}'"), "1\n") << "the cursor was left hidden";
            EXPECT_EQ(Tmux("display -p '#{mouse_any_flag}#{mouse_sgr_flag}'"), "00\n") << "mouse reporting left on";
        }
    }
}

}  // namespace
}  // namespace vc::reliability
