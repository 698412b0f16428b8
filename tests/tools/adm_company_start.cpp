// The program's company loop over an installation, as far as the mapping
// dialog: console, shell start-up, then for each company chosen at the
// login the company's steps up to the opening of its files in the exclusive
// mode, until the operator leaves the login. For tests of
// installations made by vatconv-admin while vatconv's own main is not
// complete.
//
//   adm_company_start --headless --keys FILE [--dump-screen FILE]
//
// Prints "opened", the VAT rates 1 to 9 and the warehouse count for each
// company whose steps all worked. Exit code 0 when the login is left after
// that; 3 when a step failed (its message is on the screen); 1 after a
// fatal stop; 2 when the key script ran out.
#include <cstdio>
#include <string>
#include <vector>

#include "appfiles/opening.h"
#include "appfiles/params_load.h"
#include "appfiles/state.h"
#include "appfiles/table_params.h"
#include "console/message_box.h"
#include "console/startup.h"
#include "core/run_error.h"
#include "core/run_main.h"
#include "platform/console_device.h"
#include "platform/term_options.h"
#include "records/userfields_files.h"
#include "shell/registry.h"
#include "shell/shell_startup.h"

namespace {

bool CompanySteps() {
    using namespace vc::appfiles;
    SetUpFileVariables();
    if (!vc::records::LoadDefinedFields() || !ReserveOptionalBlocks()) return false;
    LoadSettings();
    if (!OpenCompanyTables(vc::records::OpenMode::kShared)) return false;
    LoadTableParameters();
    if (!OpenApplicationFiles(vc::records::OpenMode::kExclusive)) return false;
    std::printf("opened");
    for (int c = 1; c <= 9; ++c) std::printf(" %g", Params().vatRate[static_cast<std::size_t>(c)]);
    std::printf(" warehouses %d\n", Params().warehouseCount);
    CloseApplicationFiles();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    vc::platform::ConsoleOptions options;
    try {
        options = vc::platform::ParseConsoleOptions(args);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "adm_company_start: %s\n", e.what());
        return 2;
    }
    return vc::RunMain([&]() -> int {
        vc::platform::OpenConsole(options);
        try {
            // The field files keep their default hooks only after a reset.
            vc::records::ResetUserFields();
            vc::shell::ShellStartup();
            vc::console::ConsoleOpen();
            vc::console::ConsoleStartup();
            vc::AddExitHook([] { vc::console::ConsoleClose(); });
            bool allOpened = true;
            while (vc::shell::SelectApplicationCompany("KVT", true)) allOpened = CompanySteps() && allOpened;
            return allOpened ? 0 : 3;
        } catch (const vc::console::FatalErrorExit& e) {
            return e.ExitCode();
        } catch (const vc::platform::ScriptExhausted&) {
            return 2;
        }
    });
}
