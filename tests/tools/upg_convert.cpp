// Opens company 1 of the base directory mapped as drive C (VATCONV_DRIVES),
// lets the upgrade chain bring its files to the system's version and then
// runs the VAT category conversion over its item file:
//
//   upg_convert KEYS OLD NEW CATEGORY
//
// KEYS is the key script of the headless console (the upgrade's questions
// and the conversion's closing message); OLD and NEW are VAT categories,
// CATEGORY the item category selected. The currency definition of the
// upgrade is taken as saved. Exit code: 0 when items were converted, 2 when
// the tables file did not open, 3 when the opening failed, 4 when no item
// changed, 5 on an exception. UPG_DUMPS names a file for the screens that
// {Dump} in KEYS writes.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "appfiles/opening.h"
#include "appfiles/params_load.h"
#include "appfiles/state.h"
#include "appfiles/table_params.h"
#include "appfiles/upgrade_frame.h"
#include "appfiles/upgrade_steps.h"
#include "console/state.h"
#include "conversion/conversion_state.h"
#include "conversion/update_pass.h"
#include "core/core_state.h"
#include "dialogs/dates.h"
#include "dialogs/state.h"
#include "platform/headless_console.h"
#include "platform/key_script.h"
#include "platform/platform_state.h"
#include "records/range.h"
#include "records/records_state.h"
#include "shell/company_data.h"
#include "shell/shell_state.h"

int main(int argc, char** argv) {
    using namespace vc;
    if (argc != 5) {
        std::fprintf(stderr, "usage: upg_convert KEYS OLD NEW CATEGORY\n");
        return 2;
    }
    try {
        ResetCore();
        platform::ResetPlatform();
        console::ResetConsoleState();
        dialogs::ResetDialogsState();
        records::ResetRecords();
        shell::ResetShell();
        appfiles::ResetAppFiles();
        platform::SetConsole(std::make_unique<platform::HeadlessConsole>(
            platform::ParseKeyScript(argv[1]),
            std::getenv("UPG_DUMPS") ? platform::DumpSink::ToFile(std::getenv("UPG_DUMPS")) : platform::DumpSink{}));
        console::Sys().SetBaseDirectory("C:\\");
        console::Sys().SetCompanyNumber(1);
        console::Sys().SetAccessLevel(-2);
        console::Sys().SetWorkDate(dialogs::PackDate(15, 3, 115));
        records::DefaultStopCallback() = [] { return false; };
        shell::OpenCompanyParameters("KVT000");
        appfiles::RegisterUpgradeSteps();
        appfiles::Upgrade().defineCurrencies = [] { return true; };
        if (!appfiles::OpenCompanyTables(records::OpenMode::kShared)) return 2;
        appfiles::LoadTableParameters();
        if (!appfiles::OpenApplicationFiles(records::OpenMode::kExclusive)) {
            appfiles::CloseApplicationFiles();
            std::fprintf(stderr, "%s\n",
                         static_cast<platform::HeadlessConsole&>(platform::Console()).ScreenText().c_str());
            return 3;
        }
        conversion::ResetConversion();
        auto& c = conversion::Conversion();
        c.oldCategory[1] = static_cast<std::uint8_t>(std::atoi(argv[2]));
        c.newCategory[1] = static_cast<std::uint8_t>(std::atoi(argv[3]));
        c.itemCategorySet.Add(static_cast<std::uint8_t>(std::atoi(argv[4])));
        conversion::UpdateItems();
        appfiles::CloseApplicationFiles();
        return c.itemsChanged ? 0 : 4;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "upg_convert: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "upg_convert: unknown exception\n");
    }
    return 5;
}
