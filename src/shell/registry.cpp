/*
 * Takes the application from its parameter to a logged-in operator with a company chosen.
 * SelectApplicationCompany drives it: OpenRegistry fills the shell state from the definition and
 * installation files, then login and company choice repeat until both succeed or the login fails.
 * Later steps lean on that state: Login shows the title and matches keys against the installation
 * record, and ParameterPathOf builds its paths from definitionName. The marker of an interrupted
 * run is looked for before a new one is written.
 */
#include "shell/registry.h"

#include <algorithm>
#include <cstdio>

#include "console/file_spec.h"
#include "console/keys.h"
#include "console/message_box.h"
#include "console/screen.h"
#include "console/state.h"
#include "console/status_line.h"
#include "core/cp737.h"
#include "core/environment.h"
#include "core/run_error.h"
#include "dialogs/dates.h"
#include "dialogs/text_pad.h"
#include "platform/files.h"
#include "shell/app_definition.h"
#include "shell/company_data.h"
#include "shell/event_log.h"
#include "shell/installation_file.h"
#include "shell/login.h"
#include "shell/login_forms.h"
#include "shell/operator_messages.h"
#include "shell/service_keys.h"
#include "shell/shell_files.h"
#include "shell/shell_settings.h"
#include "shell/shell_state.h"
#include "shell/workstation_marker.h"

namespace vc::shell {

namespace {
// Must not return: OpenRegistry uses the parsed definition right after its check.
[[noreturn]] void SystemFileError(int n) {
    console::MessageBox("System file error : " + std::to_string(n));
    EndProgram(1);
}

void TakeInstallation() {
    auto& s = Shell();
    s.installationOk = ReadInstallationRecord(s.installation);
    // With a failed check sum the operator names, options and single-user setting are left as they
    // were, and installationOk records the failure.
    if (!s.installationOk) return;
    for (int n = 0; n < kOperatorCount; ++n)
        s.operatorNames[n] = s.installation.NamesFilled() ? std::string(s.installation.OperatorName(n)) : "";
    s.appOptions = s.installation.AppOptions();
    if (MultiUser() && s.installation.ForcesSingleUser()) ForceSingleUser();
}

void OpenRegistry(std::string_view parameter, LoginScreens& screens) {
    auto& s = Shell();
    const AppParameter p = SplitAppParameter(parameter);
    s.appCode = p.code;
    s.installationName = p.installationName;
    console::Sys().SetApplicationCode(s.appCode);
    // Without both login windows no key can be asked for, so the program ends before the desktop
    // is painted.
    if (!screens.Open()) EndProgram(1);
    console::PaintDesktop();
    console::WriteText(std::string(kMakerName) + "...", 1, 0, console::Sys().Byte(console::sysoff::kTitleRowColour));
    const std::string path = SystemFile(s.appCode + ".APL");
    std::vector<std::string> lines;
    if (!ReadTextLines(path, lines)) SystemFileError(1);
    TakeInstallation();
    ReportServiceKeyRefusal();
    const auto def = ParseAppDefinition(lines);
    if (!def) SystemFileError(2);
    s.appTitle = def->title;
    s.definitionName = def->definitionName;
    s.multiCompany = def->multiCompany;
    s.fileListLines = def->fileListLines;
    console::Con().applicationTitle = s.appTitle;
}

void ReportInterruptedRun(LoginScreens& screens) {
    auto& s = Shell();
    if (s.interruptedRunChecked) return;
    // Set before the marker is looked for, so the check is made once per run even when it finds
    // nothing.
    s.interruptedRunChecked = true;
    WorkstationMarker m;
    if (MarkersSwitchedOff() || !TakeOwnMarker(m)) return;
    auto bytes = EncodeMarker(m);
    console::ErrorSound();
    console::ErrorSound();
    // The encoded marker serves as the form's record. A window that can't be loaded costs only the
    // display; the event is still logged.
    if (ui::LoadedForm* form = screens.file->Load(kLoginForm, kInterruptedItem)) {
        ui::ShowForm(form, bytes);
        // A script's keys are for the login it was written for.
        if (!console::Con().scriptedKeys) console::StatusLine(console::kStatusWait, "", 0);
    }
    // A scripted run doesn't wait at the window, so the same facts are kept as a notice.
    if (console::Con().scriptedKeys)
        console::Con().passedNotices.push_back(
            "ΠΡΟΣΟΧΗ : Η προηγούμενη εκτέλεση δεν τερματίστηκε κανονικά|───────   "_cp.str() +
            dialogs::DateToText(m.date, false) + " " + dialogs::TimeToText(m.time) + ", εταιρία "_cp.str() +
            std::to_string(m.company) + ", σταθμός "_cp.str() + std::to_string(m.workstation) + ", χρήστης "_cp.str() +
            std::to_string(m.accessLevel) + ".");
    LogEvent("ΑΠΟΤΟΜΗ ΔΙΑΚΟΠΗ ΠΡΟΓΡ. ΤΗΝ: "_cp.str() + dialogs::DateToText(m.date, false) + "-" +
                 dialogs::TimeToText(m.time) + " ΕΤΑΙΡΙΑ: "_cp.str() + std::to_string(m.company),
             9999, 43);
}

std::string ParameterPathOf(int company) { return CompanyDirectory(company) + Shell().definitionName + ".PGF"; }

void AcceptCompany() {
    auto& s = Shell();
    const int company = console::Sys().CompanyNumber();
    // Compared before lastCompany is overwritten; the other way round companyChanged would always
    // be false.
    s.companyChanged = company != s.lastCompany;
    s.lastCompany = company;
    ReadCompanyData();
    console::StatusLine(console::kStatusClear, "", 0);
    const std::string warning = CompanyWarning(s.companyData);
    // Only a warning marked with a leading '#' gets a box here, and the mark is cut off the text.
    if (!warning.empty() && warning[0] == '#')
        console::MessageBox("ΠΡΟΣΟΧΗ : "_cp.str() + warning.substr(1) + ".|───────"_cp.str());
}

bool ChooseCompanyStep() {
    auto& sys = console::Sys();
    if (!Shell().multiCompany) {
        // An application without several companies works under number 0 and asks nothing.
        sys.SetCompanyNumber(0);
    } else {
        // Raises 0 to 1 so that the prompt has a company to start from.
        if (sys.CompanyNumber() < 1) sys.SetCompanyNumber(1);
        // The hints of the login (the working date's F6) end with it.
        console::StatusLine(console::kStatusClear, "", 0);
        if (!ChooseCompany()) return false;
    }
    AcceptCompany();
    return true;
}

// Skips the five characters of a number such as "007. ", so that companies sort by name.
// CompanyLines trims trailing blanks, which can leave just the four characters "007."; the min
// keeps substr from throwing there.
std::string CollatedKey(const std::string& line) {
    std::string key = dialogs::PadRight(line.substr(std::min<std::size_t>(5, line.size())), ' ', 80);
    console::CollateText(key);
    return key;
}
}  // namespace

std::string_view StartRefusedText() {
    // The literal's bytes live in an object of its own; a view of a
    // temporary would outlive it.
    static constexpr auto kText = "Η Εφαρμογή δεν ξεκίνησε"_cp;
    return kText;
}

bool SelectApplicationCompany(std::string_view appParameter, bool /*skipMenu*/) {
    LoginScreens screens;
    OpenRegistry(appParameter, screens);
    LogEvent("Login Εφαρμογής"_cp, 9999, 40);
    ReportInterruptedRun(screens);
    // Leaving the company prompt goes back to the login, where another operator can enter; a
    // failed login ends the start.
    for (;;) {
        if (!Login(screens)) {
            DeleteMarker();
            LogEvent(StartRefusedText(), 9999, 42);
            return false;
        }
        if (ChooseCompanyStep()) break;
    }
    ShowOperatorMessages();
    // A collating table that keeps 'A' as 'A' is logged as the standard one.
    const bool standard = console::Sys().Collation('A') == 'A';
    LogEvent("Ξεκίνημα Εφαρμογής - Collate Seq. : "_cp.str() + (standard ? "Standard Set" : "Optional Set"), 9999, 41);
    // Has to come after ReportInterruptedRun, which looks for the marker of the previous run.
    WriteMarker();
    return true;
}

bool ChooseCompany() {
    auto& s = Shell();
    auto& sys = console::Sys();
    const std::string prompt =
        "Α/Α "_cp.str() + s.nounGenitive + " (Esc για Εξοδο)"_cp.str() + " (F7 για Ανεύρεση)"_cp.str() + " : ";
    const auto clearPrompt = [&sys] {
        console::FillBox(sys.Byte(console::sysoff::kDesktopChar), 0, 79, 22, 22,
                         sys.Byte(console::sysoff::kDesktopColour));
    };
    for (;;) {
        const ui::NumberInput in = ui::AskNumber(prompt, 3, 22, 3, 999, sys.CompanyNumber());
        clearPrompt();
        if (in.key == ui::kEsc) return false;
        int company = in.value;
        // F7 and 0 both open the list; a 0 back from it means that no company was picked and ends
        // the choice.
        if (in.key == ui::kF7 || company == 0) {
            company = ListCompanies();
            if (company == 0) return false;
        }
        // Stored before the check, so a number without a parameter file is what the next prompt
        // starts from.
        sys.SetCompanyNumber(static_cast<std::int16_t>(company));
        if (platform::OsExists(ParameterPathOf(company))) return true;
        console::MessageBox(s.nounWithArticle + " δεν υπάρχει"_cp.str());
    }
}

std::vector<ui::ListLine> CompanyLines() {
    auto& s = Shell();
    std::vector<int> numbers;
    platform::OsWalkFiles(WithSeparator(console::Sys().BaseDirectory()) + "*.*", 0, true,
                          [&](std::string_view, std::string_view name, std::int32_t, bool isDir) {
                              // Company directories are those named with exactly three digits:
                              // "012" becomes 12, while "12" is passed over.
                              if (isDir && name.size() == 3 &&
                                  std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
                                  numbers.push_back(std::stoi(std::string(name)));
                              return true;
                          });
    std::vector<ui::ListLine> lines;
    for (int n : numbers) {
        CompanyRecord params{}, data{};
        if (!ReadParameterFile(ParameterPathOf(n), params)) continue;
        // The result isn't tested: `data` starts as zeros, so a company whose data file can't be
        // read is still listed by its parameters.
        ReadCompanyDataFile(CompanyDirectory(n) + "CMPEXTRA.DAT", data);
        std::string name = ParameterCompanyName(params);
        if (name.empty()) name = CompanyName(data);
        if (name.empty()) name = s.nounNominative;
        char num[8];
        std::snprintf(num, sizeof num, "%03d. ", n);
        std::string line = num + dialogs::PadRight(name, ' ', 31) + " " +
                           dialogs::PadRight(CompanyTaxNumber(data), ' ', company::kTaxNumberLength) + " " +
                           dialogs::PadRight(CompanyTaxOffice(data), ' ', company::kTaxOfficeLength);
        line.erase(line.find_last_not_of(' ') + 1);
        lines.push_back({line, n});
    }
    std::stable_sort(lines.begin(), lines.end(), [](const ui::ListLine& a, const ui::ListLine& b) {
        return CollatedKey(a.text) < CollatedKey(b.text);
    });
    return lines;
}

int ListCompanies() {
    auto& s = Shell();
    const auto lines = CompanyLines();
    // With nothing to list the company number is reset to 0, and the 0 returned makes
    // ChooseCompany give up.
    if (lines.empty()) {
        console::Sys().SetCompanyNumber(0);
        console::StatusLine(console::kStatusWait, "Δεν υπάρχουν "_cp.str() + s.nounPlural, 0);
        return 0;
    }
    return ui::PickLine("Διαθέσιμες "_cp.str() + s.nounPlural, lines, 10, 4, 21, console::Sys().CompanyNumber());
}

}  // namespace vc::shell
