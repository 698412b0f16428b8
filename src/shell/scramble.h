// The exclusive-or scramble of the installation record and of the company
// names stored in the company files. Scrambling and unscrambling are the same
// operation.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vc::shell {

inline constexpr std::array<std::uint8_t, 11> kScrambleTable = {0x5C, 0xA3, 0x17, 0xE8, 0x3B, 0x91,
                                                                0x6D, 0xC4, 0x28, 0xF7, 0x4E};

// Byte i of the block is combined with entry (first + i) mod 11.
void ScrambleBytes(std::uint8_t* data, std::size_t n, std::size_t first = 0);

// A text scrambled from its first character on (entry 0 for character 1).
std::string ScrambleText(std::string_view text);

// The characters of the counted text at off (room for n characters), in
// place; the length byte stays as it is.
void ScrambleCountedText(std::uint8_t* record, std::size_t off, std::size_t n);

}  // namespace vc::shell
