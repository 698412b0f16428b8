// The workstation environment: who this workstation is and how it shares
// files, read once at start-up from TASK, VORNDATE and BARCODEP, and the
// small environment services the rest of the program uses.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vc {

// The variable's value, at most 255 characters; absent gives "".
std::string GetEnvText(std::string_view name);
// The value as a whole number; -1 when absent, empty or not a number.
std::int32_t GetEnvNumber(std::string_view name);
// The text-to-integer rule GetEnvNumber uses: leading blanks, an optional
// sign, decimal digits or "$" and hexadecimal digits, nothing after them.
// Gives false when the text is not a whole number of 32 bits.
bool ParseWholeNumber(std::string_view text, std::int32_t& value);

// Program-wide workstation values (held in CoreState, see core_state.h).
std::int16_t WorkstationNumber();
bool MultiUser();
std::int16_t DateChangeRule();
std::uint8_t BarcodePrefix();
std::uint16_t SharedOpenMode();
std::uint16_t ExclusiveOpenMode();
std::uint8_t DefaultFileMode();

// Reads BARCODEP, TASK and VORNDATE and sets the values above. TASK above
// 99 stops the program with run-time error 240.
void StartupEnvironment();
// The installation record's forced single-user mode: MultiUser false and
// the workstation number and both sharing modes 0; the default file mode
// keeps its value.
void ForceSingleUser();

// A list of texts, one per line.
using TStringList = std::vector<std::string>;

// The environment list: one NAME=value entry per line.
class TEnvironment : public TStringList {
public:
    // Filled with the current process environment, in the system's order.
    TEnvironment();
    // Every line followed by a NUL, and one more NUL at the end.
    std::string Block() const;
};

struct PathParts {
    std::string dir;   // with its trailing separator ("" when none)
    std::string name;  // without extension
    std::string ext;   // with its dot ("" when none)
};
// Splits at the last "\", "/" or ":" and at the last dot of the name.
PathParts SplitPath(std::string_view path);

}  // namespace vc
