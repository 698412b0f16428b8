// vatconv: the VAT category conversion of the warehouse items.
#include <cstdio>
#include <string>
#include <vector>

#include "console/message_box.h"
#include "console/state.h"
#include "core/run_main.h"
#include "platform/console_device.h"
#include "platform/host_locale.h"
#include "platform/term_options.h"
#include "platform/tty_dump_sink.h"
#include "program/command_line.h"
#include "program/company_loop.h"

int main(int argc, char** argv) {
    const vc::program::CommandLine line =
        vc::program::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (line.exitNow) {
        std::fputs(vc::platform::LocaleText(line.out).c_str(), stdout);
        std::fputs(vc::platform::LocaleText(line.err).c_str(), stderr);
        return *line.exitNow;
    }
    const int code = vc::RunMain([&] {
        try {
            vc::platform::OpenConsole(line.console);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "vatconv: %s\n", vc::platform::LocaleText(e.what()).c_str());
            return vc::program::kUsageExit;
        }
        vc::console::Con().scriptedKeys = !line.console.keysPath.empty();
        try {
            return vc::program::ProgramBody();
        } catch (const vc::console::FatalErrorExit& e) {
            return e.ExitCode();
        } catch (const vc::platform::ScriptExhausted&) {
            return 2;
        } catch (const vc::platform::ConsoleClosed&) {
            return 1;
        }
    });
    // Notices that did not wait for a script's keys, said once the terminal
    // is back, one line each.
    for (const std::string& notice : vc::console::Con().passedNotices)
        std::fprintf(stderr, "vatconv: %s\n", vc::platform::LocaleText(vc::program::NoticeLine(notice)).c_str());
    // Screens that could not be written are a failure of the run, said once
    // the terminal is back.
    if (const std::string& lost = vc::platform::DumpSink::Failure(); !lost.empty()) {
        std::fprintf(stderr, "vatconv: %s\n", vc::platform::LocaleText(lost).c_str());
        if (code == 0) return vc::program::kUsageExit;
    }
    return code;
}
