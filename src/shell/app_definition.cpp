#include "shell/app_definition.h"

#include <cstdlib>
#include <limits>

#include "dialogs/text_pad.h"
#include "shell/shell_files.h"

namespace vc::shell {

namespace {
constexpr std::size_t kMaxLine = 255;
constexpr std::string_view kNumberChars = "0123456789,-.";
}  // namespace

AppParameter SplitAppParameter(std::string_view parameter) {
    parameter = parameter.substr(0, 80);
    AppParameter p;
    const auto comma = parameter.find(',');
    p.code = std::string(parameter.substr(0, comma).substr(0, 8));
    // Without a comma the name is the code after its cut to 8 characters.
    p.installationName = comma == std::string_view::npos ? p.code : std::string(parameter.substr(comma + 1));
    return p;
}

long ReadNumber(std::string& line) {
    const auto b = line.find_first_of(kNumberChars);
    if (b == std::string::npos) {
        line.clear();
        return 0;
    }
    auto e = line.find_first_not_of(kNumberChars, b);
    if (e == std::string::npos) e = line.size();
    std::string run = line.substr(b, e - b);
    // Everything up to the end of the run goes, even when the run proves to be no number, so the
    // next call moves on.
    line.erase(0, e);
    for (char& c : run)
        if (c == ',') c = '.';
    char* end = nullptr;
    const double v = std::strtod(run.c_str(), &end);
    // The whole run must convert: "1-2" gives 0, while "3,7" becomes 3.7 and gives 3.
    if (end != run.c_str() + run.size()) return 0;
    // A number beyond the range of long is a bad number like any other.
    if (!(v > static_cast<double>(std::numeric_limits<long>::min()) &&
          v < static_cast<double>(std::numeric_limits<long>::max())))
        return 0;
    return static_cast<long>(v);
}

std::optional<AppDefinition> ParseAppDefinition(const std::vector<std::string>& lines) {
    if (lines.size() < 4) return std::nullopt;
    AppDefinition d;
    d.title = dialogs::Trim(lines[0].substr(0, kMaxLine));
    d.definitionName = dialogs::Trim(lines[2].substr(0, kMaxLine)).substr(0, 15);
    std::string numbers = lines[3].substr(0, kMaxLine);
    d.multiCompany = ReadNumber(numbers) == 1;
    if (d.multiCompany) d.fileListLines = static_cast<int>(ReadNumber(numbers));
    for (std::size_t i = 4; i < lines.size(); ++i) d.fileList.push_back(lines[i].substr(0, kMaxLine));
    return d;
}

std::string FormatAppDefinition(const AppDefinition& def, std::string_view line2) {
    std::string out = def.title + "\r\n" + std::string(line2) + "\r\n" + def.definitionName + "\r\n";
    // The count comes from the list itself, not from fileListLines.
    if (def.multiCompany)
        out += "1 " + std::to_string(def.fileList.size());
    else
        out += "0";
    out += "\r\n";
    for (const auto& l : def.fileList) out += l + "\r\n";
    return out;
}

int WriteAppDefinitionFile(std::string_view path, const AppDefinition& def) {
    const std::string text = FormatAppDefinition(def);
    return WriteWholeFile(path, text.data(), text.size());
}

}  // namespace vc::shell
