// ./run.sh as a newcomer meets it, in tmux: each stage of the build said,
// the build's own output, the demo installation made, its key shown with
// the way back, a wait for Enter, then the login, where the key shown logs
// in; a second run shows the key again. The runs reuse the build the tests
// come from (run.sh configures it the same way and finds nothing to do), so
// they do not build the tree twice.
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "shell_support.h"

namespace vc::admin::test {
namespace {

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// What of the build's settings differs from those run.sh gives it (empty
// when nothing does).
std::string SettingsRunShWouldChange() {
    const std::string cache = Slurp(std::string(VATCONV_BUILD_DIR) + "/CMakeCache.txt");
    for (const char* line : {"CMAKE_BUILD_TYPE:STRING=Release\n", "CMAKE_CXX_FLAGS_RELEASE:STRING=-O2 -DNDEBUG\n",
                             "VATCONV_WERROR:BOOL=ON\n", "CMAKE_GENERATOR:INTERNAL=Ninja\n"})
        if (cache.find(line) == std::string::npos) return line;
    for (const char* line : {"VATCONV_SANITIZE:BOOL=ON\n", "VATCONV_FUZZ:BOOL=ON\n"})
        if (cache.find(line) != std::string::npos) return line;
    return {};
}

class RunScript : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vc_runsh_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        if (!socket_.empty()) Tmux("kill-server");
        Shell("rm -rf " + Quote(dir_));
    }
    bool Start(const std::string& lang) {
        if (!socket_.empty()) Tmux("kill-server");
        static int runs = 0;
        socket_ = "vcrunsh" + std::to_string(::getpid()) + "_" + std::to_string(++runs);
        const std::string inner = "cd " + Quote(VATCONV_SOURCE_DIR) +
                                  " && env TERM=xterm-256color LC_ALL= LANG=" + lang +
                                  " VATCONV_BUILD_DIR=" + Quote(VATCONV_BUILD_DIR) + " VATCONV_JOBS=2 ./run.sh " +
                                  Quote(Demo()) + "; echo RUNSH EXIT $?; sleep 60";
        int status = 0;
        Shell(
            "LC_ALL=C.UTF-8 tmux -L " + socket_ + " -f /dev/null new-session -d -x 100 -y 50 " + Quote(inner) + " 2>&1",
            &status);
        return status == 0;
    }
    std::string Tmux(const std::string& args) { return Shell("tmux -L " + socket_ + " " + args + " 2>/dev/null"); }
    // The whole pane with what scrolled out of it.
    std::string Pane() { return Tmux("capture-pane -p -J -S -"); }
    bool Shows(const std::string& text, int ms = 120000) {
        return WaitFor([&] { return Pane().find(text) != std::string::npos; }, ms);
    }
    std::string Demo() const { return dir_ + "/demo"; }

    std::string dir_, socket_;
};

TEST_F(RunScript, ShowsTheBuildTheKeyAndWaitsAndTheKeyLogsIn) {
    const std::string differs = SettingsRunShWouldChange();
    if (!differs.empty())
        GTEST_SKIP() << "this build is not the one run.sh makes (" << differs
                     << "): run.sh would configure it again; ./test.sh builds the one it makes";
    if (!Start("C.UTF-8")) GTEST_SKIP() << "tmux did not start";
    ASSERT_TRUE(Shows("Press Enter to start vatconv")) << Pane();
    const std::string before = Pane();
    // A line per stage, in order, and the build's own words between them.
    std::size_t at = 0;
    for (const char* stage : {"[1/4] Checking the packages", "[2/4] Configuring the build in " VATCONV_BUILD_DIR,
                              "[3/4] Building vatconv and vatconv-admin with 2 jobs (ninja)", "ninja",
                              "[4/4] A new demo installation in ", "Demo installation: "}) {
        const std::size_t next = before.find(stage, at);
        ASSERT_NE(next, std::string::npos) << stage << "\n" << before;
        at = next;
    }
    std::smatch m;
    ASSERT_TRUE(std::regex_search(before, m, std::regex("Key of operator 0: ([A-Z0-9]{6})"))) << before;
    const std::string key = m[1];
    EXPECT_EQ(Slurp(Demo() + "/DEMO-KEY.TXT"), key + "\n");
    EXPECT_NE(before.find("To come back here: " VATCONV_SOURCE_DIR "/run.sh " + Demo()), std::string::npos) << before;
    // Nothing starts before Enter.
    ::usleep(300000);
    EXPECT_EQ(Pane().find("Αναγνώριση Χρήστη"), std::string::npos);
    Tmux("send-keys Enter");
    ASSERT_TRUE(Shows("Αναγνώριση Χρήστη", 20000)) << Pane();
    Tmux("send-keys -l " + Quote(key));
    Tmux("send-keys Enter F6 1 Enter");
    EXPECT_TRUE(Shows("Συντελεστές Φ.Π.Α.", 20000)) << Pane();
    // Out of the mapping and out of the login: the program ends as it should.
    Tmux("send-keys Escape");
    ASSERT_TRUE(WaitFor([&] { return Tmux("capture-pane -p").find("Αναγνώριση Χρήστη") != std::string::npos; }))
        << Pane();
    Tmux("send-keys Escape");
    ASSERT_TRUE(Shows("RUNSH EXIT 0", 20000)) << Pane();

    // Again, in Greek: the installation is there, and so is its key.
    if (!Start("el_GR.UTF-8")) GTEST_SKIP() << "tmux did not start";
    ASSERT_TRUE(Shows("Πατήστε Enter για να ξεκινήσει το vatconv")) << Pane();
    const std::string again = Pane();
    EXPECT_NE(again.find("[4/4] Η εγκατάσταση επίδειξης υπάρχει ήδη: " + Demo()), std::string::npos) << again;
    EXPECT_NE(again.find("Κλειδί του χειριστή 0: " + key), std::string::npos) << again;
    Tmux("send-keys Enter");
    EXPECT_TRUE(Shows("Αναγνώριση Χρήστη", 20000)) << Pane();
}

}  // namespace
}  // namespace vc::admin::test
