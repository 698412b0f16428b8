// The rules of Greek and Latin letters in code page 737 texts: the capital
// of a letter, and the letters of Yes/No answers. Written with _cp literals,
// so that each rule reads as the letters it is about.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "core/cp737.h"

namespace vc {

// The small Greek letters and their capitals, letter by letter: the accent
// and the diaeresis are dropped, and the final sigma becomes Σ. The accented
// capitals (Ά ... Ώ, Ϊ, Ϋ) have no small letter here and stay as they are.
inline constexpr auto kGreekSmall = "αβγδεζηθικλμνξοπρσςτυφχψωάέήίϊόύϋώ"_cp;
inline constexpr auto kGreekCapital = "ΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΣΤΥΦΧΨΩΑΕΗΙΙΟΥΥΩ"_cp;
static_assert(kGreekSmall.size == kGreekCapital.size);

namespace detail {
constexpr std::array<unsigned char, 256> UpperTable() {
    std::array<unsigned char, 256> t{};
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<unsigned char>(i);
    for (int c = 'a'; c <= 'z'; ++c) t[static_cast<std::size_t>(c)] = static_cast<unsigned char>(c - 'a' + 'A');
    for (std::size_t i = 0; i < kGreekSmall.size; ++i)
        t[static_cast<unsigned char>(kGreekSmall.data[i])] = static_cast<unsigned char>(kGreekCapital.data[i]);
    return t;
}
inline constexpr std::array<unsigned char, 256> kUpperTable = UpperTable();
}  // namespace detail

// The capital of a byte: a to z become A to Z, the small Greek letters their
// capitals as above; every other byte is itself.
constexpr char UpperCp737(char c) { return static_cast<char>(detail::kUpperTable[static_cast<unsigned char>(c)]); }
inline std::string UpperCp737(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = UpperCp737(c);
    return out;
}

// The letters a Yes/No answer accepts, and those of them that mean yes:
// Greek Ν or Latin N, in either case, is yes; Ο or O is no.
inline constexpr auto kYesNoLetters = "ΝνΟοNnOo"_cp;
inline constexpr auto kYesLetters = "ΝνNn"_cp;
// The letters a yes and a no are stored as.
inline constexpr char kYesLetter = "Ν"_cp.data[0];
inline constexpr char kNoLetter = "Ο"_cp.data[0];

constexpr bool IsYesLetter(char c) { return kYesLetters.view().find(c) != std::string_view::npos; }
constexpr bool IsYesNoLetter(char c) { return kYesNoLetters.view().find(c) != std::string_view::npos; }

}  // namespace vc
