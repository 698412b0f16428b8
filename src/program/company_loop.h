// The entry point's work: the start-up once, then the company loop. The loop
// belongs to the program library rather than the core because every turn
// calls into every library above the core.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace vc::program {

// The operations one turn of the loop calls, in the loop's order. The
// program uses CompanyStepsOfProgram(); tests put their own in.
struct CompanySteps {
    std::function<bool()> selectCompany;  // SelectApplicationCompany("KVT", true)
    // Every path of the company's files fits and lies inside the
    // installation (says why not); empty: not checked.
    std::function<bool()> companyPathsUsable;
    std::function<void()> paintDesktop;
    std::function<void()> drawBanner;  // the program title
    std::function<void()> setUpFileVariables;
    std::function<bool()> loadDefinedFields;
    std::function<bool()> reserveOptionalBlocks;
    std::function<void()> loadSettings;
    std::function<void()> recoverUpgrade;  // files of an upgrade that did not end put back
    std::function<bool()> openTables;      // the tables file, shared; true for UfStatus 0
    std::function<void()> loadTableParameters;
    std::function<bool()> openApplicationFiles;  // exclusive
    std::function<bool()> askCategoryMapping;
    std::function<bool()> confirm;  // the confirmation question
    std::function<void()> updateItems;
    std::function<void()> closeApplicationFiles;
};

CompanySteps CompanyStepsOfProgram();

// Once: the default call-backs and hooks of the libraries, the console
// start-up (SYSTEM.UIO, clock, status line), the start-up switches and the
// version tag.
void ProgramStartup();
// One turn for one company; false when the operator left company selection.
// A turn whose company could not be worked on (a step before the mapping
// dialog failed: files missing, damaged, held by another workstation, an
// upgrade refused) sets ProgramState::companyNotConverted; the operator's
// Esc in the dialog or no to the confirmation does not.
bool CompanyTurn(const CompanySteps& steps);
// Turns until company selection is left; exit code 0,
// kCompanyNotConvertedExit when a turn's company could not be worked on,
// else kLoginRefusedExit when the run ended at a refused login.
int CompanyLoop(const CompanySteps& steps);
// ProgramStartup, then the loop of the program's own steps.
int ProgramBody();

// A notice's box text (code page 737, "|" between lines) as one line of
// UTF-8 for standard error: the lines joined, the underline of its first
// word left out.
std::string NoticeLine(std::string_view boxText);

}  // namespace vc::program
