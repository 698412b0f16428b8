/*
 * Supports tests that run programs as children and feed them damaged files. The sanitizer exit
 * code goes into the environment, so it reaches only children started after that call; a wait then
 * turns the raw status into a ChildEnd, whose description tells a timeout, a signal, a sanitizer
 * report and an ordinary exit apart. The remaining functions work on bytes and text: they damage
 * file contents repeatably, put dumps into key scripts, pick out the last dumped screen, and read,
 * write or copy files.
 */
#include "rel_support.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "e2e/screens_support.h"

namespace vc::reliability {

namespace fs = std::filesystem;

namespace {
void AddOption(const char* var, const std::string& option) {
    const char* old = std::getenv(var);
    // Appended after a colon because the sanitizers let a later setting override an earlier one,
    // while the caller's other options stay in force.
    std::string value = old && *old ? std::string(old) + ":" + option : option;
    ::setenv(var, value.c_str(), 1);
}
}  // namespace

void SetSanitizerExitCode() {
    // Without this guard each further call would lengthen both variables again.
    static bool done = false;
    if (done) return;
    done = true;
    AddOption("ASAN_OPTIONS", "exitcode=" + std::to_string(kSanitizerExit));
    AddOption("UBSAN_OPTIONS", "exitcode=" + std::to_string(kSanitizerExit));
}

std::string ChildEnd::Describe() const {
    // Tested first, since code is still -1 for a child that was killed at the deadline.
    if (!finished) return "still running at the deadline";
    if (signalled) return "killed by signal " + std::to_string(code);
    if (code == kSanitizerExit) return "sanitizer report (exit " + std::to_string(code) + ")";
    return "exit " + std::to_string(code);
}

ChildEnd WaitWithin(int pid, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    ChildEnd end;
    int status = 0;
    for (;;) {
        // Polled before the deadline is looked at, so a child that has already ended counts as
        // finished even with a wait of 0 seconds.
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) break;
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            admin::test::KeepScreensOf(pid);
            return end;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    admin::test::KeepScreensOf(pid);
    end.finished = true;
    end.signalled = WIFSIGNALED(status);
    end.code = end.signalled ? WTERMSIG(status) : WEXITSTATUS(status);
    return end;
}

const char* DamageName(Damage d) {
    switch (d) {
        case Damage::Empty:
            return "empty";
        case Damage::OneByte:
            return "one byte";
        case Damage::Half:
            return "half";
        case Damage::LastByteCut:
            return "last byte cut";
        case Damage::OverLong:
            return "over-long";
        case Damage::Zeros:
            return "zero-filled";
        case Damage::Random:
            return "random";
        case Damage::RandomHead:
            return "random head";
    }
    return "?";
}

std::string Damaged(const std::string& bytes, Damage d, std::uint32_t seed) {
    std::mt19937 rng(seed);
    auto randomBytes = [&](std::size_t n) {
        std::string s(n, '\0');
        for (char& c : s) c = static_cast<char>(rng() & 0xFF);
        return s;
    };
    switch (d) {
        case Damage::Empty:
            return {};
        case Damage::OneByte:
            return bytes.substr(0, 1);
        case Damage::Half:
            return bytes.substr(0, bytes.size() / 2);
        case Damage::LastByteCut:
            return bytes.empty() ? bytes : bytes.substr(0, bytes.size() - 1);
        case Damage::OverLong:
            // The constant makes even an empty file grow: 1000 bytes become 1000 + 500 + 777 =
            // 2277.
            return bytes + randomBytes(bytes.size() / 2 + 777);
        case Damage::Zeros:
            return std::string(bytes.size(), '\0');
        case Damage::Random:
            return randomBytes(bytes.size());
        case Damage::RandomHead: {
            std::string s = bytes;
            const std::string head = randomBytes(std::min<std::size_t>(s.size(), 96));
            // Replaces as many bytes as it inserts, so the size stays; a file of 96 bytes or fewer
            // becomes wholly random.
            s.replace(0, head.size(), head);
            return s;
        }
    }
    return bytes;
}

std::string WithDumps(const std::string& keys) {
    std::string out;
    for (std::size_t i = 0; i < keys.size();) {
        std::size_t n = 1;
        if (keys[i] == '{')
            n = keys.find('}', i) - i + 1;
        else
            while (i + n < keys.size() && (static_cast<unsigned char>(keys[i + n]) & 0xC0) == 0x80) ++n;
        out += "{Dump}" + keys.substr(i, n);
        i += n;
    }
    return out;
}

std::string LastScreen(const std::string& screens) {
    const std::size_t end = screens.rfind("----");
    if (end == std::string::npos || end == 0) return screens;
    const std::size_t prev = screens.rfind("----", end - 1);
    // Skips the four dashes and their newline: "A\n----\nB\n----\n" gives "B\n". With a single
    // marker the screen starts at 0.
    const std::size_t start = prev == std::string::npos ? 0 : prev + 5;
    return screens.substr(start, end - start);
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    // A file that cannot be opened reads as an empty string.
    ss << in.rdbuf();
    return ss.str();
}

void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void CopyTree(const std::string& from, const std::string& to) {
    std::error_code ec;
    // Removed first, as the copy throws on files that already exist; the error code keeps a
    // missing tree from throwing.
    fs::remove_all(to, ec);
    fs::copy(from, to, fs::copy_options::recursive);
}

}  // namespace vc::reliability
