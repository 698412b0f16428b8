// Drives the console library for the console's process tests.
//
//   con_screen [console options] fatal       console start-up in the current
//                                            directory (no SYSTEM.UIO there:
//                                            the fatal box, exit code 1)
//   con_screen [console options] show LOG    start-up, then the desktop, the
//                                            banner, a window with Greek text
//                                            and the status line; then one
//                                            line per key in LOG ("KEY word
//                                            code flag bytes") until Ctrl-]
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "console/keys.h"
#include "console/screen.h"
#include "console/startup.h"
#include "console/status_line.h"
#include "console/window.h"
#include "core/cp737.h"
#include "core/run_main.h"
#include "platform/console_device.h"
#include "platform/term_options.h"
#include "platform/terminal_console.h"

using namespace vc::console;
using vc::operator""_cp;

namespace {

void Log(const std::string& path, const std::string& line) { std::ofstream(path, std::ios::app) << line << "\n"; }

std::uint64_t BytesSoFar() {
    auto* term = dynamic_cast<vc::platform::TerminalConsole*>(&vc::platform::Console());
    return term ? term->BytesWritten() : 0;
}

int Show(const std::string& log) {
    PaintDesktop();
    DrawBanner("Μεταβολή Κατηγοριών Φ.Π.Α. Ειδών Αποθήκης"_cp);
    WindowRecord w;
    OpenWindow(20, 59, 8, 11, w);
    WindowWrite("Κωδικός είδους: ΑΒΓ-123"_cp, w, 1, 0);
    WindowWrite("Περιγραφή: ωάέήίόύώ"_cp, w, 1, 1);
    StatusLine(kStatusFirstText, "Δοκιμή"_cp, 0);
    WriteText(std::string(40, ' '), 20, 14, 2);
    Log(log, "READY");
    for (;;) {
        const Key k = ReadKeyWithMouseMode(1);
        char line[80];
        std::snprintf(line, sizeof line, "%04X %d %d", LastKeyWord(), k.code, k.control ? 1 : 0);
        // The field of the last key: one run, of which the terminal sends
        // only the cells that changed.
        const std::uint64_t before = BytesSoFar();
        std::string field = line;
        field.resize(40, ' ');
        WriteText(field, 20, 14, 2);
        const std::uint64_t bytes = BytesSoFar() - before;
        Log(log, "KEY " + std::string(line) + " " + std::to_string(bytes));
        if (k.code == 29 && k.control) return 0;
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    vc::platform::ConsoleOptions options;
    try {
        options = vc::platform::ParseConsoleOptions(args);
        vc::platform::SetConsole(vc::platform::MakeConsole(options));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "con_screen: %s\n", e.what());
        return 64;
    }
    if (args.empty()) return 64;
    const std::string mode = args[0];
    const std::string log = args.size() > 1 ? args[1] : "";
    int rc = 0;
    rc = vc::RunMain([&] {
        try {
            return RunWithFatalExit([&] {
                ConsoleOpen();
                ConsoleStartup();
                return mode == "show" ? Show(log) : 0;
            });
        } catch (const vc::platform::ScriptExhausted&) {
            return 2;
        } catch (const vc::platform::ConsoleClosed&) {
            return 3;
        }
    });
    ConsoleClose();
    vc::platform::CloseConsole();
    return rc;
}
