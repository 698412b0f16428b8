#include "admin/session.h"

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <system_error>

#include "appfiles/state.h"
#include "console/startup.h"
#include "console/state.h"
#include "core/cp737.h"
#include "dialogs/dates.h"
#include "dialogs/state.h"
#include "platform/clock.h"
#include "platform/file_systems.h"
#include "platform/headless_console.h"
#include "platform/host_path.h"
#include "platform/key_script.h"
#include "records/records_state.h"
#include "records/userfields_files.h"
#include "shell/shell_state.h"

namespace vc::admin {

namespace fs = std::filesystem;

namespace {

void FreshState() {
    platform::SetConsole(std::make_unique<platform::HeadlessConsole>(platform::ParseKeyScript(""), platform::DumpSink{}));
    console::ResetConsoleState();
    dialogs::ResetDialogsState();
    records::ResetRecords();
    records::ResetUserFields();
    shell::ResetShell();
    appfiles::ResetAppFiles();
    shell::Shell().appCode = std::string(kAppCode);
    shell::Shell().installationName = std::string(kAppCode);
    shell::Shell().definitionName = std::string(kDefinitionName);
    shell::Shell().multiCompany = true;
}

}  // namespace

void EnterInstallation(const std::string& dir, bool create) {
    std::error_code ec;
    if (create) fs::create_directories(dir, ec);
    if (!fs::is_directory(dir, ec)) throw AdminError("ο κατάλογος " + dir + " δεν υπάρχει");
    const std::string absolute = fs::absolute(dir, ec).lexically_normal().string();
    if (absolute.size() > kMaxInstallationPath)
        throw AdminError("ο κατάλογος " + absolute + " είναι πολύ μακρύς (έως " +
                         std::to_string(kMaxInstallationPath) + " χαρακτήρες, ώστε να χωρούν οι διαδρομές των αρχείων)");
    if (::chdir(dir.c_str()) != 0) throw AdminError("δεν μπορώ να μπω στον κατάλογο " + dir);
    FreshState();
    if (create) return;
    if (fs::exists("SYSTEM.UIO") && !console::LoadSystemRecord() && !platform::LastShareProblem().empty())
        throw AdminError(Utf8(platform::LastShareProblem()));
    if (!fs::exists("SYSTEM.UIO") || !console::LoadSystemRecord())
        throw AdminError("δεν υπάρχει εγκατάσταση στον κατάλογο " + dir + " (λείπει το SYSTEM.UIO· τρέξτε init)");
    console::Sys().SetCompanyNumber(0);
    console::Sys().SetAccessLevel(0);
    if (console::Sys().WorkDate() == 0) console::Sys().SetWorkDate(Today());
}

void SelectCompany(int company) { console::Sys().SetCompanyNumber(static_cast<std::int16_t>(company)); }

std::uint16_t Today() {
    const platform::LocalDateTime now = platform::LocalNow();
    return dialogs::PackDate(now.day, now.month, now.year - 1900);
}

std::string HostPathOf(std::string_view suitePath) { return platform::ResolveHostPath(suitePath).path; }

void MakeDirectory(std::string_view suitePath) {
    std::string p(suitePath);
    for (char& c : p)
        if (c == '\\') c = '/';
    std::error_code ec;
    fs::create_directories(p, ec);
    if (ec) throw AdminError("δεν μπορώ να δημιουργήσω τον κατάλογο " + p + ": " + ec.message());
}

std::string Utf8(std::string_view cp737) { return Cp737ToUtf8(cp737); }

std::string ScreenLines() {
    const auto& con = static_cast<const platform::HeadlessConsole&>(platform::Console());
    const std::string text = con.ScreenText();
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        while (!line.empty() && line.back() == ' ') line.pop_back();
        if (line.empty() || line == "----") continue;
        out += "  " + line + "\n";
    }
    return out;
}

}  // namespace vc::admin
