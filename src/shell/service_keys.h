// The maker's service keys. They are no part of the program: they come from
// the setting VATCONV_SERVICE_KEYS, and without it there are none.
//
// The setting holds the keys themselves, or (when it starts with "/" or ".")
// the name of a file that holds them. Either way the text is two sets of up
// to three keys: the keys of a set are separated by ",", the sets by ";" or a
// line break. Blanks around a key are dropped; an empty key is no key.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace vc::shell {

// Each key in capitals, scrambled, as the login compares it.
using ServiceKeySets = std::array<std::array<std::string, 3>, 2>;

// The keys of a setting's text (UTF-8). Keys with a character outside code
// page 737 are dropped.
ServiceKeySets ParseServiceKeys(std::string_view text);

// The keys of the setting, read once per run (ResetShell reads them again).
const ServiceKeySets& ServiceKeys();

}  // namespace vc::shell
