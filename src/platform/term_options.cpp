#include "platform/term_options.h"

#include <unistd.h>

#include "core/run_main.h"

#include "platform/terminal_console.h"
#include "platform/tty_dump_sink.h"

namespace vc::platform {

namespace {

// "--name FILE" or "--name=FILE" at args[i]; erases what it takes.
bool TakeValue(std::vector<std::string>& args, std::size_t i, std::string_view name, std::string& value) {
    const std::string& a = args[i];
    if (a == name) {
        if (i + 1 >= args.size() || args[i + 1].empty())
            throw OptionError("η επιλογή " + std::string(name) + " θέλει όνομα αρχείου");
        value = args[i + 1];
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
        return true;
    }
    if (a.size() > name.size() && a.compare(0, name.size(), name) == 0 && a[name.size()] == '=') {
        value = a.substr(name.size() + 1);
        if (value.empty()) throw OptionError("η επιλογή " + std::string(name) + " θέλει όνομα αρχείου");
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
    }
    return false;
}

}  // namespace

ConsoleOptions ParseConsoleOptions(std::vector<std::string>& args) {
    ConsoleOptions o;
    std::size_t i = 0;
    while (i < args.size()) {
        if (args[i] == "--headless") {
            o.headless = true;
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
        } else if (!TakeValue(args, i, "--keys", o.keysPath) && !TakeValue(args, i, "--dump-screen", o.dumpPath)) {
            ++i;
        }
    }
    return o;
}

std::unique_ptr<ConsoleDevice> MakeTerminalConsole(std::vector<ScriptItem> script, const std::string& dumpPath) {
    DumpSink dumps = dumpPath.empty() ? DumpSink{} : DumpSink::ToFile(dumpPath);
    return std::make_unique<TerminalConsole>(STDIN_FILENO, STDOUT_FILENO, std::move(script), std::move(dumps));
}

std::unique_ptr<ConsoleDevice> MakeHeadlessConsole(std::vector<ScriptItem> script, const std::string& dumpPath) {
    DumpSink dumps = dumpPath.empty() ? DumpSink::ToStdout() : DumpSink::ToFile(dumpPath);
    return std::make_unique<HeadlessConsole>(std::move(script), std::move(dumps));
}

std::unique_ptr<ConsoleDevice> MakeConsole(const ConsoleOptions& options) {
    std::vector<ScriptItem> script;
    if (!options.keysPath.empty()) script = LoadKeyScript(options.keysPath);
    if (options.headless) return MakeHeadlessConsole(std::move(script), options.dumpPath);
    return MakeTerminalConsole(std::move(script), options.dumpPath);
}

void OpenConsole(const ConsoleOptions& options) {
    SetConsole(MakeConsole(options));
    AddExitHook([] { CloseConsole(); });
}

HeadlessConsole& InstallHeadlessConsole(std::string_view scriptText) {
    auto device = std::make_unique<HeadlessConsole>(ParseKeyScript(scriptText), DumpSink{});
    HeadlessConsole& ref = *device;
    SetConsole(std::move(device));
    return ref;
}

}  // namespace vc::platform
