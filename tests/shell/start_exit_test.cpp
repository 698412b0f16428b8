// The ways the shell's start stops the program: a missing installation
// record, a definition file that is missing or too short, missing login
// forms. Each shows its message, ends with exit code 1 and leaves the
// terminal as it found it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "console/system_record.h"
#include "platform/tty_signals.h"
#include "shell/sh_fixture.h"

namespace vc::shell {
namespace {

// The macro must be a string literal, since it is joined to the tool's name at compile time.
constexpr const char* kTool = VATCONV_BUILD_DIR "/sh_start";

class StartExitTest : public test::ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        BuildInstallation();
        // The tool runs as a separate process and sees nothing of the fixture's state in memory.
        // The same directories are therefore written to a SYSTEM.UIO in the root, where the tool
        // is started.
        console::SystemRecord sys = console::SystemRecord::BuiltIn();
        sys.SetSystemDirectory(root + "\\SYS\\");
        sys.SetBaseDirectory(root + "\\DATA\\");
        sys.SetFormsDirectory(root + "\\FORMS\\");
        WriteHostFile(root + "/SYSTEM.UIO", sys.bytes.data(), sys.bytes.size());
    }

    // Runs the tool headless in the installation; its exit code.
    int RunHeadless(std::string_view keys) {
        WriteHostText(root + "/keys.txt", keys);
        const pid_t pid = ::fork();
        if (pid == 0) {
            // The child leaves by _exit, so it does not run the test program's exit handlers or
            // flush its copied buffers. Codes 99 (no directory) and 98 (tool not started) cannot
            // be mistaken for the expected 0 or 1.
            if (::chdir(root.c_str()) != 0) ::_exit(99);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::execl(kTool, kTool, "--headless", "--keys", "keys.txt", "--dump-screen", "dumps.txt", nullptr);
            ::_exit(98);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A tool ended by a signal gives -1, which no test expects.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string DumpText() const {
        const auto b = ReadHostFile(root + "/dumps.txt");
        return std::string(b.begin(), b.end());
    }
};

TEST_F(StartExitTest, EachFaultShowsItsMessageAndEndsWithExitCodeOne) {
    // The file of the installation that is removed, or given this text.
    struct Case {
        const char* file;
        const char* text;
        const char* message;
    } cases[] = {
        {"SYS/KVT.SYS", nullptr, "ΠΡΟΣΟΧΗ : Το Αρχείο Εγκατάστασης KVT.SYS δεν ανοίγει : 2."},
        {"SYS/KVT.APL", nullptr, "System file error : 1"},
        {"SYS/KVT.APL", "T\r\n\r\nKVT000\r\n", "System file error : 2"},
        {"FORMS/FLSTART.FRM", nullptr, "Το αρχείο Φορμών"},
    };
    for (const auto& c : cases) {
        SetUp();
        const std::string path = root + "/" + c.file;
        if (c.text)
            WriteHostText(path, c.text);
        else
            std::remove(path.c_str());
        const std::string name = std::string(c.file) + (c.text ? " short" : " missing");
        // The dump catches the message while its box is open, and Enter closes the box so that the
        // tool can end.
        EXPECT_EQ(RunHeadless("{Dump}{Enter}"), 1) << name;
        EXPECT_NE(DumpText().find(c.message), std::string::npos) << name << "\n" << DumpText();
        TearDown();
    }
}

TEST_F(StartExitTest, LeavingTheLoginEndsWithExitCodeZero) {
    // The first run leaves after a company was chosen, the second straight from the login; neither
    // counts as a fault.
    EXPECT_EQ(RunHeadless("MAIN{Enter}{Enter}{Enter}{Esc}"), 0);
    EXPECT_EQ(RunHeadless("{Esc}"), 0);
}

TEST_F(StartExitTest, TerminalIsRestoredAfterAFatalStop) {
    std::remove((root + "/FORMS/FLSTART.FRM").c_str());
    int master = -1;
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 25;
    // The child gets the pseudo-terminal as its standard input, output and error, and the parent
    // reads and types at the master end.
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &ws);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (::chdir(root.c_str()) != 0) ::_exit(99);
        ::setenv("TERM", "xterm-256color", 1);  // the pseudo-terminal's kind, whatever the test's own is
        ::execl(kTool, kTool, nullptr);
        ::_exit(98);
    }
    std::string out;
    bool typed = false;
    auto lastTyped = std::chrono::steady_clock::now();
    int status = 0;
    const auto start = std::chrono::steady_clock::now();
    // The limit of 20 seconds keeps a tool that hangs from holding up the test run.
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
        pollfd p{master, POLLIN, 0};
        // The short wait lets the loop go on to typing and to the exit check when there is no
        // output. Output is read throughout, because a full terminal buffer would block the tool.
        if (::poll(&p, 1, 20) > 0) {
            char buf[4096];
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n > 0) out.append(buf, static_cast<std::size_t>(n));
        }
        // The box flushes keys typed ahead, so Enter is typed until it ends.
        const auto now = std::chrono::steady_clock::now();
        // Nothing is typed until the message naming the form has arrived, and then at most one
        // Enter in about 300 ms.
        if (out.find("FLSTART") != std::string::npos && now - lastTyped > std::chrono::milliseconds(300)) {
            if (::write(master, "\r", 1) == 1) typed = true;
            lastTyped = now;
        }
        if (::waitpid(pid, &status, WNOHANG) == pid) break;
    }
    // The tool's last output, with the restore sequence in it, may still be waiting after its
    // exit. Reading stops after 20 ms of silence, at an error or end, or after 10 rounds.
    for (int i = 0; i < 10; ++i) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) break;
        char buf[4096];
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(master);
    ASSERT_TRUE(typed) << out;
    if (!WIFEXITED(status)) ::kill(pid, SIGKILL);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << out.substr(out.size() > 600 ? out.size() - 600 : 0);
    // The last restore sequence is compared with the first mention of the form: the terminal must
    // be restored after the message was shown, not just at some earlier moment.
    const auto restore = out.rfind(platform::kTerminalRestoreSequence);
    ASSERT_NE(restore, std::string::npos);
    EXPECT_GT(restore, out.find("FLSTART"));
}

}  // namespace
}  // namespace vc::shell
