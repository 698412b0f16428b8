// What the file layer's error numbers mean, in the operator's words.
#pragma once

#include <cstdint>
#include <string>

namespace vc::records {

// The cause of a file error as a short text of code page 737: "ο δίσκος
// γέμισε" for 112, and so on; "σφάλμα N" for a number without words.
std::string OsErrorCause(std::uint16_t error);
// The same, "" for a number without words.
std::string OsErrorWords(std::uint16_t error);

}  // namespace vc::records
