/*
 * Combines bytes with a repeating exclusive-or table; a second pass from the same start restores
 * them.
 */
#include "shell/scramble.h"

#include <algorithm>

namespace vc::shell {

void ScrambleBytes(std::uint8_t* data, std::size_t n, std::size_t first) {
    for (std::size_t i = 0; i < n; ++i) data[i] ^= kScrambleTable[(first + i) % kScrambleTable.size()];
}

std::string ScrambleText(std::string_view text) {
    std::string out(text);
    ScrambleBytes(reinterpret_cast<std::uint8_t*>(out.data()), out.size());
    return out;
}

void ScrambleCountedText(std::uint8_t* record, std::size_t off, std::size_t n) {
    // A length byte above n is cut to n, so bytes past the field stay untouched.
    const std::size_t len = std::min<std::size_t>(record[off], n);
    ScrambleBytes(record + off + 1, len);
}

}  // namespace vc::shell
