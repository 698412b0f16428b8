// The console options of the program's command line and the making of the
// console device they ask for.
//
//   --headless          no terminal: the in-memory console; keys only from --keys
//   --keys FILE         keys typed from a key script first, then the keyboard
//   --dump-screen FILE  screens of {Dump} and the screen at exit appended to
//                       FILE (with --headless and no FILE: standard output)
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console_device.h"
#include "platform/headless_console.h"
#include "platform/key_script.h"

namespace vc::platform {

struct ConsoleOptions {
    bool headless = false;
    std::string keysPath;  // empty: no script
    std::string dumpPath;  // empty: no file
};

// A console option without its file name.
class OptionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Takes the console options (also written --keys=FILE) out of args and
// leaves every other argument in its place.
ConsoleOptions ParseConsoleOptions(std::vector<std::string>& args);

// The device the options ask for: reads the key script (KeyScriptError),
// opens the dump file (std::runtime_error), takes over the terminal
// (std::runtime_error when there is none).
std::unique_ptr<ConsoleDevice> MakeConsole(const ConsoleOptions& options);

// MakeConsole, made the program's console, with an exit hook (core's
// AddExitHook) that closes it: the screen at exit is dumped and the
// terminal restored on every way out of RunMain.
void OpenConsole(const ConsoleOptions& options);

// The terminal on standard input and output; dumps appended to dumpPath
// (none when empty).
std::unique_ptr<ConsoleDevice> MakeTerminalConsole(std::vector<ScriptItem> script, const std::string& dumpPath);
// The headless console; dumps appended to dumpPath, or standard output when
// it is empty.
std::unique_ptr<ConsoleDevice> MakeHeadlessConsole(std::vector<ScriptItem> script, const std::string& dumpPath);

// For tests: a headless console with the keys of scriptText (a key script)
// and no dumps, made the program's console; the reference stays valid until
// the console is replaced or closed.
HeadlessConsole& InstallHeadlessConsole(std::string_view scriptText);

}  // namespace vc::platform
