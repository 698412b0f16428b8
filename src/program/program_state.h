// The program-wide values of the entry point and the company loop. One
// instance; tests start from ResetProgram().
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vc::program {

inline constexpr std::string_view kApplicationCode = "KVT";
inline constexpr std::string_view kVersionTag = "(V.9.75)";

struct ProgramState {
    std::string programVersion;       // ProgramVersion, set at start-up
    bool stepOk = false;              // StepOk of the current company
    std::int32_t companyHeapMark = 0; // CompanyHeapMark
    bool taxBookRules = false;        // TaxBookRules
    bool taxBookOptions = false;      // TaxBookOptions
};

ProgramState& Program();
void ResetProgram();

}  // namespace vc::program
