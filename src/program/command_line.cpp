#include "program/command_line.h"

#include "program/program_state.h"

namespace vc::program {

std::string UsageText() {
    return "usage: vatconv [--headless] [--keys FILE] [--dump-screen FILE]\n"
           "       vatconv --help | --version\n"
           "\n"
           "  --headless          no terminal: the in-memory console; keys only from --keys\n"
           "  --keys FILE         keys typed from a key script, then from the keyboard; with\n"
           "                      --headless the program ends with exit code 2 when the\n"
           "                      script runs out while it waits for a key\n"
           "  --dump-screen FILE  screens of {Dump} and the screen at exit appended to FILE\n"
           "                      (with --headless and no FILE: standard output)\n"
           "\n"
           "Run it in the installation directory, where SYSTEM.UIO lies.\n"
           "\n"
           "Exit codes: 0 the login was left; 1 a fatal error; 2 a bad command line, key\n"
           "script or dump file; 3 a company chosen could not be worked on (its files\n"
           "missing, damaged or in use elsewhere), so it was not converted; others: a\n"
           "run-time error.\n";
}

CommandLine ParseCommandLine(std::vector<std::string> args) {
    CommandLine c;
    for (const auto& a : args) {
        if (a == "--help") {
            c.out = UsageText();
            c.exitNow = 0;
            return c;
        }
        if (a == "--version") {
            c.out = "vatconv " + std::string(kVersionTag) + "\n";
            c.exitNow = 0;
            return c;
        }
    }
    try {
        c.console = platform::ParseConsoleOptions(args);
    } catch (const std::exception& e) {
        c.err = "vatconv: " + std::string(e.what()) + "\n" + UsageText();
        c.exitNow = kUsageExit;
        return c;
    }
    if (!args.empty()) {
        c.err = "vatconv: unknown option " + args.front() + "\n" + UsageText();
        c.exitNow = kUsageExit;
    }
    return c;
}

}  // namespace vc::program
