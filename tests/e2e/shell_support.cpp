/*
 * Helpers to quote a word for the shell, run a command through popen and collect its output, and
 * poll a condition until a time limit.
 */
#include "shell_support.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace vc::admin::test {

std::string Quote(const std::string& s) {
    std::string q = "'";
    // A quote closes the string, adds an escaped quote and reopens it, so a'b becomes 'a'\''b'.
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string Shell(const std::string& cmd, int* status) {
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    // *status keeps the caller's value here.
    if (p == nullptr) return out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int rc = ::pclose(p);
    if (status) *status = rc;
    return out;
}

bool WaitFor(const std::function<bool()>& done, int ms) {
    for (int waited = 0; waited < ms; waited += 50) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // One last look after the final sleep, and the sole one when ms is 0.
    return done();
}

}  // namespace vc::admin::test
