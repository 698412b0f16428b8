// The command line of vatconv: --help, --version and the console options.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/term_options.h"

namespace vc::program {

inline constexpr int kUsageExit = 2;

// What the command line asks for: an exit code and the text to print on
// standard output (--help, --version) or standard error (a bad option), or
// the console options to run with.
struct CommandLine {
    std::optional<int> exitNow;
    std::string out, err;
    platform::ConsoleOptions console;
};

CommandLine ParseCommandLine(std::vector<std::string> args);
std::string UsageText();

}  // namespace vc::program
