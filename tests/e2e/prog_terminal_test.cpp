// vatconv in a real terminal: tmux on a private server runs the program in
// an installation made by vatconv-admin; the operator's keys go in with
// send-keys and the screen comes back with capture-pane.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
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
    bool Start() {
        socket_ = "vcprog" + std::to_string(::getpid());
        const std::string inner = "cd " + Quote(Dir()) + " && TASK=5 " + Quote(VATCONV_BIN) + "; echo EXIT $? > " +
                                  Quote(File("exit")) + "; sleep 60";
        int status = 0;
        Shell("LC_ALL=C.UTF-8 tmux -L " + socket_ + " -f /dev/null new-session -d -x 80 -y 25 " + Quote(inner) +
                  " 2>&1",
              &status);
        return status == 0;
    }
    std::string Tmux(const std::string& args) { return Shell("tmux -L " + socket_ + " " + args + " 2>/dev/null"); }
    std::string Screen() { return Tmux("capture-pane -p -N"); }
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

}  // namespace
}  // namespace vc::admin::test
