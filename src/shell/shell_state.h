// The shell's program-wide values: the application and its registry, the
// installation settings, the operator names, the current company data and
// parameter record. One instance; tests start from ResetShell().
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "shell/installation.h"
#include "shell/service_keys.h"

namespace vc::shell {

inline constexpr std::size_t kCompanyRecordSize = 512;
using CompanyRecord = std::array<std::uint8_t, kCompanyRecordSize>;

struct ShellState {
    // Set by the entry point at start-up: the version tag the shell shows and
    // records, and whether the tax-records rules apply (the company data file
    // is then kept up to date).
    std::string programVersion = "(V.9.75)";
    bool taxBookRules = true;

    // The application, from the code parameter and its definition file.
    std::string appCode;           // at most 8 characters
    std::string installationName;  // name of the installation record file
    std::string appTitle;
    std::string definitionName;  // line 3: the parameter file is @<name>.PGF
    bool multiCompany = false;
    int fileListLines = 0;

    // The installation record as read at the registry opening.
    InstallationRecord installation;
    bool installationOk = false;
    std::array<std::string, kOperatorCount> operatorNames;
    std::uint16_t appOptions = 0;

    // Login.
    bool loggedIn = false;  // an operator logged in during this run
    // This run's workstation marker, held open while the run is in a
    // company, so that another run at the same workstation sees it is live.
    std::int32_t markerHeld = 0;
    // The last login was refused: the key wrong at every attempt, or the
    // computer's date unusable where it is not asked (not the operator's Esc).
    bool loginRefused = false;
    std::uint16_t loginTime = 0;

    // Company choice.
    bool companyChanged = false;
    int lastCompany = -1;
    bool interruptedRunChecked = false;

    // The current company data and the current parameter record.
    CompanyRecord companyData{};
    CompanyRecord parameters{};

    // The company's workstation information file, open while the company is
    // in use, and its byte 0.
    std::int32_t workstationInfo = 0;
    std::uint8_t workstationSetting = 1;

    // The key translation table SYSTEM.TAB, when there is one.
    std::vector<std::uint8_t> characterTable;

    // How the shell's texts name the company.
    std::string nounGenitive, nounNominative, nounPlural, nounWithArticle;

    // The service keys of the administrator's file (hashes), and why the
    // file was refused when it was.
    ServiceKeySets serviceKeys;
    std::string serviceKeyRefusal;
    bool serviceKeysRead = false;
    bool serviceKeyRefusalShown = false;
};

ShellState& Shell();
void ResetShell();

}  // namespace vc::shell
