/*
 * Takes the console options out of the command line and builds the console device they describe.
 * ParseConsoleOptions fills a ConsoleOptions, and OpenConsole passes it to MakeConsole, which
 * reads the key script and then makes either the headless or the terminal console. Problems are
 * thrown as exceptions with a Greek and an English text, before the device is installed, so a
 * failed start leaves no console set and no exit hook added.
 */
#include "platform/term_options.h"

#include <unistd.h>
#include <cstdlib>

#include "core/run_main.h"

#include "platform/host_locale.h"
#include "platform/terminal_console.h"
#include "platform/tty_caps.h"
#include "platform/tty_charset.h"
#include "platform/tty_dump_sink.h"

namespace vc::platform {

namespace {

// "--name FILE" or "--name=FILE" at args[i]; erases what it takes.
bool TakeValue(std::vector<std::string>& args, std::size_t i, std::string_view name, std::string& value) {
    // a refers into args, so the value is copied out before the erase and a is not read after it.
    const std::string& a = args[i];
    if (a == name) {
        // The next argument is taken as the file name whatever it begins with; only a missing or
        // empty one is refused.
        if (i + 1 >= args.size() || args[i + 1].empty())
            throw OptionError(Words("η επιλογή ", "the option ") + std::string(name) +
                              Words(" θέλει όνομα αρχείου", " needs a file name"));
        value = args[i + 1];
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
        return true;
    }
    // The '=' must follow the name directly, so a longer option that merely starts with the name
    // is left alone. "--keys=a.txt" gives "a.txt", while "--keys=" passes this test and is refused
    // as empty.
    if (a.size() > name.size() && a.compare(0, name.size(), name) == 0 && a[name.size()] == '=') {
        value = a.substr(name.size() + 1);
        if (value.empty())
            throw OptionError(Words("η επιλογή ", "the option ") + std::string(name) +
                              Words(" θέλει όνομα αρχείου", " needs a file name"));
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
    }
    return false;
}

}  // namespace

ConsoleOptions ParseConsoleOptions(std::vector<std::string>& args) {
    ConsoleOptions o;
    std::size_t i = 0;
    // i moves on only when nothing was taken, because an erase brings the next argument to the
    // same index. When an option is repeated, the last value stays.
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
    // Asked before TERM is looked at, so a run with redirected input or output is told about
    // --headless and not about its TERM setting.
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
        throw std::runtime_error(Words("δεν υπάρχει τερματικό (για εκτέλεση χωρίς τερματικό: --headless)",
                                       "there is no terminal (to run without one: --headless)"));
    // getenv gives null for an unset variable, and a std::string must not be made from null.
    const char* termSetting = std::getenv("TERM");
    const std::string term = termSetting ? termSetting : "";
    TerminalProblem problem = TerminalProblem::None;
    const auto caps = QueryTerminalCaps(term, problem);
    // Each problem case throws. caps is dereferenced below without a test, so None has to mean
    // that caps holds a value.
    switch (problem) {
        case TerminalProblem::None:
            break;
        case TerminalProblem::NoTermSetting:
            throw std::runtime_error(
                Words("η ρύθμιση TERM δεν έχει τιμή· χρειάζεται τερματικό οθόνης (π.χ. TERM=xterm) "
                      "ή --headless",
                      "TERM is not set; a screen terminal is needed (e.g. TERM=xterm), or "
                      "--headless"));
        case TerminalProblem::UnknownTerm:
            throw std::runtime_error(Words("το τερματικό TERM=" + term +
                                               " δεν είναι γνωστό στο terminfo (δώστε π.χ. "
                                               "TERM=xterm ή εγκαταστήστε το ncurses-term)",
                                           "the terminal TERM=" + term +
                                               " is not known to terminfo (set e.g. "
                                               "TERM=xterm or install ncurses-term)"));
        case TerminalProblem::CannotPlaceCursor:
            throw std::runtime_error(
                Words("το τερματικό TERM=" + term +
                          " δεν δείχνει οθόνες (δεν μετακινεί τον "
                          "δρομέα)· χρειάζεται τερματικό οθόνης (π.χ. TERM=xterm) ή --headless",
                      "the terminal TERM=" + term +
                          " cannot show screens (it cannot move the "
                          "cursor); a screen terminal is needed (e.g. TERM=xterm), or --headless"));
    }
    const std::string codeset = LocaleCodeset();
    auto charset = TerminalCharset::ForCodeset(codeset, caps->acsPairs);
    if (!charset)
        throw std::runtime_error(Words("η κωδικοποίηση " + codeset +
                                           " της τοπικής ρύθμισης (LANG, LC_ALL) δεν είναι "
                                           "γνωστή στο iconv",
                                       "the encoding " + codeset +
                                           " of the locale (LANG, LC_ALL) is not known to "
                                           "iconv"));
    // The sink is made before the console, so a failure here comes while the terminal is still in
    // its normal mode.
    DumpSink dumps = dumpPath.empty() ? DumpSink{} : DumpSink::ToFile(dumpPath);
    return std::make_unique<TerminalConsole>(STDIN_FILENO, STDOUT_FILENO, std::move(script), std::move(dumps), *caps,
                                             std::make_shared<const TerminalCharset>(std::move(*charset)));
}

std::unique_ptr<ConsoleDevice> MakeHeadlessConsole(std::vector<ScriptItem> script, const std::string& dumpPath) {
    DumpSink dumps = dumpPath.empty() ? DumpSink::ToStdout() : DumpSink::ToFile(dumpPath);
    return std::make_unique<HeadlessConsole>(std::move(script), std::move(dumps));
}

std::unique_ptr<ConsoleDevice> MakeConsole(const ConsoleOptions& options) {
    std::vector<ScriptItem> script;
    // The script is read before a device is made, so a script that can't be read stops the start
    // with the terminal and the dump file untouched.
    if (!options.keysPath.empty()) script = LoadKeyScript(options.keysPath);
    if (options.headless) return MakeHeadlessConsole(std::move(script), options.dumpPath);
    return MakeTerminalConsole(std::move(script), options.dumpPath);
}

void OpenConsole(const ConsoleOptions& options) {
    SetConsole(MakeConsole(options));
    // Added only once the console is set; if MakeConsole throws, there is nothing to close.
    AddExitHook([] { CloseConsole(); });
}

HeadlessConsole& InstallHeadlessConsole(std::string_view scriptText) {
    auto device = std::make_unique<HeadlessConsole>(ParseKeyScript(scriptText), DumpSink{});
    // The reference is taken before the move empties device. Only the pointer changes hands; the
    // console itself stays at its address.
    HeadlessConsole& ref = *device;
    SetConsole(std::move(device));
    return ref;
}

}  // namespace vc::platform
