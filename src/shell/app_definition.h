// The application definition file <code>.APL of the system directory and
// the application code parameter.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vc::shell {

// "KVT" or "KVT,NAME": the application code (at most 8 characters) and the
// name of the installation record file (the code when there is no comma).
struct AppParameter {
    std::string code;
    std::string installationName;
};
AppParameter SplitAppParameter(std::string_view parameter);

// Reads the next number of a line: skips to the first run of "0"-"9", ",",
// "-" and ".", converts it and removes it from the line. 0 when the line
// holds no such run or the run is no number.
long ReadNumber(std::string& line);

struct AppDefinition {
    std::string title;                  // line 1, blanks trimmed
    std::string definitionName;         // line 3, at most 15 characters
    bool multiCompany = false;          // line 4 starts with 1
    int fileListLines = 0;              // line 4, second number, when multi-company
    std::vector<std::string> fileList;  // lines 5 on (company creation only)
};

// The definition from the file's lines; nothing when there are fewer than 4.
std::optional<AppDefinition> ParseAppDefinition(const std::vector<std::string>& lines);

// The text of a definition file, lines ended by CR LF.
std::string FormatAppDefinition(const AppDefinition& def, std::string_view line2 = {});
// Writes that text to a path (suite form). 0 or an error number.
int WriteAppDefinitionFile(std::string_view path, const AppDefinition& def);

}  // namespace vc::shell
