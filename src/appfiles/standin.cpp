/*
 * Reads one field of an 84-byte table record through a four-byte descriptor: type, offset, length,
 * decimals. Offsets count from record byte 4.
 */
#include "appfiles/standin.h"

#include <cmath>

#include "dialogs/numbers.h"

namespace vc::appfiles::standin {

double TabNumber(const std::uint8_t* rec, const std::uint8_t* d) {
    const std::size_t o = 4 + d[1], n = d[2];
    // A field that would pass the record's end reads as 0: offset 78 with length 4 would end at
    // 86.
    if (o + n > 84) return 0;
    const std::string t(reinterpret_cast<const char*>(rec + o), n);
    if (d[0] == 2) {
        const auto c = static_cast<unsigned char>(t.empty() ? 0 : t.back());
        return (c == 0x8C || c == 0xA4 || c == 'N' || c == 'n') ? 1 : 0;
    }
    const std::size_t a = t.find_first_not_of(' '), b = t.find_last_not_of(' ');
    if (a == std::string::npos) return 0;
    const dialogs::ParsedNumber v = dialogs::ParseNumber(t.substr(a, b - a + 1), d[3]);
    if (!v.valid) return 0;
    // Type 0 drops the fraction towards zero: -12.7 gives -12.
    return d[0] == 0 ? std::trunc(v.value) : v.value;
}

std::string TabText(const std::uint8_t* rec, const std::uint8_t* d) {
    const std::size_t o = 4 + d[1], n = d[2];
    if (o + n > 84) return {};
    return std::string(reinterpret_cast<const char*>(rec + o), n);
}

}  // namespace vc::appfiles::standin
