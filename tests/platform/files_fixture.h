// A scratch directory per test, and child processes that work on the same
// files as the test.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>
#include <functional>
#include <string>

#include "core/core_state.h"
#include "core/environment.h"
#include "platform/files.h"
#include "platform/platform_state.h"

namespace vc::platform::testing {

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* v : {"TASK", "VATCONV_DRIVES"}) unsetenv(v);
        ResetCore();
        ResetPlatform();
        char tmpl[] = "/tmp/vc_files_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        ResetPlatform();
        ResetCore();
        for (const char* v : {"TASK", "VATCONV_DRIVES"}) unsetenv(v);
        const std::string cmd = "rm -rf '" + dir_ + "'";
        if (std::system(cmd.c_str()) != 0) ADD_FAILURE() << "cannot remove " << dir_;
    }

    // The host path of a name in the scratch directory.
    std::string P(const std::string& name) const { return dir_ + "/" + name; }

    static void MultiUserMode(const char* task = "1") {
        setenv("TASK", task, 1);
        ResetCore();
        StartupEnvironment();
    }

    void WriteHostFile(const std::string& name, const std::string& content) const {
        const int fd = ::open(P(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
        ::close(fd);
    }
    std::string ReadHostFile(const std::string& name) const {
        std::string out;
        const int fd = ::open(P(name).c_str(), O_RDONLY);
        if (fd < 0) return "<missing>";
        char buf[4096];
        ssize_t n;
        while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
        ::close(fd);
        return out;
    }
    bool HostExists(const std::string& name) const {
        struct stat st;
        return ::stat(P(name).c_str(), &st) == 0;
    }

    std::string dir_;
};

// Runs fn in a child process and gives its result (0 to 255).
inline int InChild(const std::function<int()>& fn) {
    const pid_t pid = fork();
    if (pid == 0) _exit(fn() & 0xFF);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A child process that runs setup, reports its result, holds on until told
// to go on, then runs the rest (e.g. unlock or close) and ends.
class Holder {
public:
    Holder(const std::function<int()>& setup, const std::function<void()>& rest = {}) {
        int up[2], down[2];
        if (pipe(up) != 0 || pipe(down) != 0) std::abort();
        pid_ = fork();
        if (pid_ == 0) {
            close(up[0]);
            close(down[1]);
            const char r = static_cast<char>(setup());
            if (write(up[1], &r, 1) != 1) _exit(99);
            char go;
            if (read(down[0], &go, 1) == 1 && rest) {
                rest();
                if (write(up[1], &r, 1) != 1) _exit(99);
                if (read(down[0], &go, 1) != 1) _exit(0);
            }
            _exit(0);
        }
        close(up[1]);
        close(down[0]);
        up_ = up[0];
        down_ = down[1];
        char r = 0;
        result_ = read(up_, &r, 1) == 1 ? static_cast<unsigned char>(r) : -1;
    }
    ~Holder() { Finish(); }
    int result() const { return result_; }
    // Lets the child run its rest and waits until it has.
    void Step() {
        char go = 1, r;
        if (write(down_, &go, 1) != 1 || read(up_, &r, 1) != 1) ADD_FAILURE() << "holder lost";
    }
    void Finish() {
        if (pid_ <= 0) return;
        close(down_);
        close(up_);
        int status;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int up_ = -1, down_ = -1;
    int result_ = -1;
};

}  // namespace vc::platform::testing
