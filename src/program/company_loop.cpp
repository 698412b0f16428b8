/*
 * Runs the program from start-up to exit code: ProgramBody calls ProgramStartup once, then
 * CompanyLoop repeats CompanyTurn until no company is selected. CompanyTurn holds the order of the
 * work and the rules for failure, while CompanyStepsOfProgram supplies the real calls behind it.
 * The two meet in the state that Program() returns: stepOk is worked out anew in each turn, but
 * companyNotConverted is only ever set here, never cleared, and decides the exit code after the
 * last turn.
 */
#include "program/company_loop.h"

#include "accessories/calculator.h"
#include "appfiles/app_hooks.h"
#include "appfiles/catalogue.h"
#include "appfiles/guarded.h"
#include "appfiles/opening.h"
#include "appfiles/params_load.h"
#include "appfiles/state.h"
#include "appfiles/table_params.h"
#include "appfiles/upgrade_backup.h"
#include "appfiles/upgrade_steps.h"
#include "console/keys.h"
#include "console/message_box.h"
#include "console/screen.h"
#include "console/startup.h"
#include "console/state.h"
#include "conversion/mapping_dialog.h"
#include "conversion/update_pass.h"
#include "core/cp737.h"
#include "core/heap.h"
#include "dialogs/fields.h"
#include "dialogs/state.h"
#include "expr/functions.h"
#include "program/program_state.h"
#include "records/range.h"
#include "records/userfields_files.h"
#include "shell/registry.h"
#include "shell/shell_startup.h"
#include "shell/shell_state.h"

namespace vc::program {

namespace {

constexpr auto kProgramTitle = "Μεταβολή Κατηγοριών Φ.Π.Α. Ειδών Αποθήκης - 2015 (V.9.75)"_cp;
constexpr auto kConfirmQuestion = "Μετατροπή Κατηγοριών Φ.Π.Α. Ειδών Αποθήκης"_cp;

// The call-backs the lower libraries leave to the program, and the version
// upgrade steps of the application files.
void InstallHooks() {
    console::Con().hooks.registerFunctions = [] { expr::RegisterLibrary(); };
    accessories::InstallCalculator();
    appfiles::InstallAppFilesHooks();  // field-file hooks and the version steps
}

}  // namespace

// Binds each step to its library call. The lambdas capture nothing and look up shared state such
// as Files() and Conversion() when they run, so the steps can be built before a company is chosen.
CompanySteps CompanyStepsOfProgram() {
    CompanySteps s;
    s.selectCompany = [] { return shell::SelectApplicationCompany(kApplicationCode, true); };
    s.companyPathsUsable = [] {
        // An empty text means no fault; otherwise the operator sees the reason here, and the turn
        // only learns that the paths failed.
        const std::string fault = appfiles::CompanyPathsFault();
        if (fault.empty()) return true;
        console::MessageBox(fault);
        return false;
    };
    s.paintDesktop = [] { console::PaintDesktop(); };
    s.drawBanner = [] { console::DrawBanner(kProgramTitle); };
    s.setUpFileVariables = [] { appfiles::SetUpFileVariables(); };
    s.loadDefinedFields = [] { return records::LoadDefinedFields(); };
    s.reserveOptionalBlocks = [] { return appfiles::ReserveOptionalBlocks(); };
    s.loadSettings = [] { appfiles::LoadSettings(); };
    s.recoverUpgrade = [] { appfiles::RecoverInterruptedUpgrade(); };
    s.openTables = [] { return appfiles::OpenCompanyTables(records::OpenMode::kShared); };
    s.loadTableParameters = [] { appfiles::LoadTableParameters(); };
    s.openApplicationFiles = [] { return appfiles::OpenApplicationFiles(records::OpenMode::kExclusive); };
    s.askCategoryMapping = [] { return conversion::AskMappingWithPreview(); };
    s.confirm = [] { return dialogs::Confirm(kConfirmQuestion); };
    s.updateItems = [] {
        conversion::ConversionState& mapping = conversion::Conversion();
        conversion::UpdateItems(mapping, appfiles::Files().items);
        // A conversion its journal kept from happening is no success.
        if (mapping.journalFailed) Program().companyNotConverted = true;
    };
    s.closeApplicationFiles = [] { appfiles::CloseApplicationFiles(); };
    return s;
}

void ProgramStartup() {
    shell::ShellStartup();
    InstallHooks();
    console::ConsoleOpen();
    console::ConsoleStartup();
    // An installation whose files would get paths longer than they can be
    // held in is not used: cut, a path could name another file.
    if (const std::string fault = appfiles::InstallationPathsFault(); !fault.empty()) {
        console::MessageBox(fault);
        // Leaves before the callback and the program state below are set, so the company loop is
        // never reached.
        throw console::FatalErrorExit(fault);
    }
    records::DefaultStopCallback() = [] { return console::BreakCheck(); };
    auto& p = Program();
    p.taxBookRules = true;
    p.taxBookOptions = true;
    shell::Shell().taxBookRules = p.taxBookRules;
    p.programVersion = std::string(kVersionTag);
    shell::Shell().programVersion = p.programVersion;
}

// Runs the steps as a chain in which stepOk lets the next one go on. A failed step does not end
// the loop: the turn still closes the files, releases the heap and returns true, so that another
// company can be chosen. Only leaving the selection returns false.
bool CompanyTurn(const CompanySteps& steps) {
    if (!steps.selectCompany()) return false;
    auto& p = Program();
    steps.paintDesktop();
    steps.drawBanner();
    // Pairs with ReleaseHeap at the end of the turn, so what a company takes from this heap does
    // not pile up over the turns. An early return between the two would skip the release.
    MarkHeap(p.companyHeapMark);
    const bool pathsOk = !steps.companyPathsUsable || steps.companyPathsUsable();
    auto& definedFieldsOk = records::UserFields().definedFieldsOk;
    // Reset for each company, since the flag is shared state and may still be false from the one
    // before; with unusable paths the load is skipped and it stays true.
    definedFieldsOk = true;
    steps.setUpFileVariables();
    if (pathsOk) definedFieldsOk = steps.loadDefinedFields();
    // The && chain stops at the first false, so the optional blocks are not reserved for a company
    // that has already failed.
    p.stepOk = pathsOk && definedFieldsOk && steps.reserveOptionalBlocks();
    if (p.stepOk) {
        steps.loadSettings();
        // An interrupted upgrade is put right before the tables and application files are opened,
        // so that they are opened in their recovered form.
        steps.recoverUpgrade();
        p.stepOk = steps.openTables();
    }
    if (p.stepOk) steps.loadTableParameters();
    if (p.stepOk) p.stepOk = steps.openApplicationFiles();
    // Must stay ahead of the mapping dialog: stepOk also turns false when the operator leaves the
    // dialog, and that is not a failure of the company.
    if (!p.stepOk) p.companyNotConverted = true;
    if (p.stepOk) p.stepOk = steps.askCategoryMapping();
    if (p.stepOk) {
        auto& ds = dialogs::Dialogs();
        // Holds for the confirmation and the update alone, and is switched off again before the
        // next turn's input.
        ds.escEndsInput = true;
        if (steps.confirm()) steps.updateItems();
        ds.escEndsInput = false;
    }
    steps.closeApplicationFiles();
    ReleaseHeap(p.companyHeapMark);
    return true;
}

// One failed company is enough for its exit code, even if later turns succeed.
int CompanyLoop(const CompanySteps& steps) {
    while (CompanyTurn(steps)) {
    }
    // A company that could not be worked on is told first: the keys a
    // script meant for it may have gone on into a login and failed it.
    if (Program().companyNotConverted) return kCompanyNotConvertedExit;
    return shell::Shell().loginRefused ? kLoginRefusedExit : 0;
}

// Cuts the text at each bar, strips every piece and joins those that are not empty with one space.
// For example "Note|────|  Some text " gives "Note", nothing and "Some text", and so the line
// "Note Some text".
std::string NoticeLine(std::string_view boxText) {
    std::string line;
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = boxText.find('|', start);
        std::string part = Cp737ToUtf8(boxText.substr(start, bar == std::string_view::npos ? bar : bar - start));
        // In UTF-8 this character takes several bytes, so the loop erases by the string's size and
        // not by one.
        const std::string rule = "─";
        while (part.rfind(rule, 0) == 0) part.erase(0, rule.size());
        const std::size_t b = part.find_first_not_of(' ');
        // A piece of blanks alone gives npos, which substr would answer with an exception, so it
        // becomes an empty string instead.
        part = b == std::string::npos ? std::string() : part.substr(b);
        while (!part.empty() && part.back() == ' ') part.pop_back();
        if (!part.empty()) {
            if (!line.empty()) line += ' ';
            line += part;
        }
        // Tested after the piece is added, so the text behind the last bar, or a text with no bar
        // at all, is kept too.
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    return line;
}

int ProgramBody() {
    ProgramStartup();
    return CompanyLoop(CompanyStepsOfProgram());
}

}  // namespace vc::program
