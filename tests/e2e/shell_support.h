// Small helpers of the tests that drive a program through a shell (tmux).
#pragma once

#include <functional>
#include <string>

namespace vc::admin::test {

// The text in single quotes for the shell.
std::string Quote(const std::string& s);
// Runs a shell command and gives its standard output; *status gets pclose's.
std::string Shell(const std::string& cmd, int* status = nullptr);
// Polls done every 50 ms for up to ms milliseconds.
bool WaitFor(const std::function<bool()>& done, int ms = 20000);

}  // namespace vc::admin::test
