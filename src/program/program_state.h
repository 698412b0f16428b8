// The program-wide values of the entry point and the company loop. One
// instance; tests start from ResetProgram().
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vc::program {

inline constexpr std::string_view kApplicationCode = "KVT";
inline constexpr std::string_view kVersionTag = "(V.9.75)";

// Exit code of a run in which a company chosen could not be worked on, so
// that a script can tell that the conversion it asked for did not happen.
inline constexpr int kCompanyNotConvertedExit = 3;
// Exit code of a run that ended at a refused login (the key wrong three
// times, or the computer's date unusable where it is not asked): nobody
// logged in, nothing after it was done.
inline constexpr int kLoginRefusedExit = 4;

struct ProgramState {
    std::string programVersion;        // ProgramVersion, set at start-up
    bool stepOk = false;               // StepOk of the current company
    bool companyNotConverted = false;  // a turn's company could not be worked on
    std::int32_t companyHeapMark = 0;  // CompanyHeapMark
    bool taxBookRules = false;         // TaxBookRules
    bool taxBookOptions = false;       // TaxBookOptions
};

ProgramState& Program();
void ResetProgram();

}  // namespace vc::program
