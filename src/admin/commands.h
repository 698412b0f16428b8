// The command line of vatconv-admin: each command, its usage and its
// options.
#pragma once

#include <string>
#include <vector>

namespace vc::admin {

// Runs the command of the arguments (without the program name) and gives
// its exit code: 0 on success, 1 with a message on standard error.
int RunCommand(const std::vector<std::string>& args);

// The general usage text.
std::string Usage();

}  // namespace vc::admin
