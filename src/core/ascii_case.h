// Case-blind handling of the ASCII letters only: names of files, labels and
// keys compare alike in either case, other bytes (Greek included) as they are.
#pragma once

#include <cstddef>
#include <string_view>

namespace vc {

constexpr char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

constexpr bool SameAsciiCaseBlind(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
    return true;
}

}  // namespace vc
