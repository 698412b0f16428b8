// How the suite's paths reach the host: "\" becomes "/", a drive prefix
// "X:" is replaced by the directory the setting VATCONV_DRIVES gives for X
// (e.g. "C=/srv/c;D=/mnt/share"), and each component is found case-blind
// when the exact name is missing. New names are kept as given.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vc::platform {

struct HostPath {
    std::uint16_t error = 0;  // 0, 3 (a directory on the way is missing), 206 (too long)
    std::string path;         // the host path
    bool exists = false;      // the whole path names an existing entry
};

HostPath ResolveHostPath(std::string_view suitePath);
// The host directory of a drive letter; "" when the letter is not mapped.
std::string DriveDirectory(char letter);
// DOS pattern match, case-blind on A-Z: "*" any run, "?" one character;
// "*.*" matches every name.
bool MatchDosPattern(std::string_view pattern, std::string_view name);
// Equal without regard to the case of A-Z.
bool SameNameCaseBlind(std::string_view a, std::string_view b);

}  // namespace vc::platform
