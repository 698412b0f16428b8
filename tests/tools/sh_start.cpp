// The shell's start as the suite's programs run it: the console, the
// shell's start-up, then company selection until the operator leaves the
// login. Console options as the program takes them (--headless, --keys,
// --dump-screen). Exit code 0 when the login is left, 1 after a fatal stop,
// 2 when the key script runs out. As a test program it takes the fixed
// date of VATCONV_CLOCK (tools/test_clock.h).
#include <cstdio>
#include <string>
#include <vector>

#include "console/message_box.h"
#include "console/startup.h"
#include "core/run_main.h"
#include "platform/console_device.h"
#include "platform/term_options.h"
#include "shell/registry.h"
#include "shell/shell_startup.h"
#include "tools/test_clock.h"

int main(int argc, char** argv) {
    vc::test::TakeTestClock();
    std::vector<std::string> args(argv + 1, argv + argc);
    vc::platform::ConsoleOptions options;
    try {
        options = vc::platform::ParseConsoleOptions(args);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sh_start: %s\n", e.what());
        return 2;
    }
    return vc::RunMain([&]() -> int {
        vc::platform::SetConsole(vc::platform::MakeConsole(options));
        vc::AddExitHook([] { vc::platform::CloseConsole(); });
        try {
            vc::shell::ShellStartup();
            vc::console::ConsoleOpen();
            vc::console::ConsoleStartup();
            vc::AddExitHook([] { vc::console::ConsoleClose(); });
            while (vc::shell::SelectApplicationCompany("KVT", true)) {
            }
            return 0;
        } catch (const vc::console::FatalErrorExit& e) {
            return e.ExitCode();
        } catch (const vc::platform::ScriptExhausted&) {
            return 2;
        }
    });
}
