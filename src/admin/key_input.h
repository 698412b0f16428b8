// Keys given to the tool: never on the command line if it can be helped,
// because every user of the machine sees a command line in the list of
// processes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vc::admin {

// The key (UTF-8) of a --key option for the command named:
// - "--key -": the first line of standard input;
// - no --key, standard input a terminal: asked there without echo, and
//   asked again to catch a slip when confirm is set;
// - "--key KEY": taken, with a warning on standard error that other users
//   can see it.
// No --key without a terminal is an error that names both ways.
std::string KeyFromOption(const std::optional<std::string>& option, std::string_view command, bool confirm = true);

}  // namespace vc::admin
