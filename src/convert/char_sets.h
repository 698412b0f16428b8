// Sets of byte values: 256 bits, 32 bytes, bit (v mod 8) of byte (v div 8)
// for the value v, as the records store them. The same form names the
// characters a field accepts and sets of small numbers.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace vc::convert {

struct CharSet {
    std::array<std::uint8_t, 32> bits{};

    CharSet() = default;
    CharSet(std::initializer_list<std::uint8_t> members) {
        for (auto m : members) Add(m);
    }
    static CharSet Range(int lo, int hi) {
        CharSet s;
        s.AddRange(lo, hi);
        return s;
    }

    bool Has(std::uint8_t v) const { return (bits[v >> 3] >> (v & 7)) & 1; }
    void Add(std::uint8_t v) { bits[v >> 3] = static_cast<std::uint8_t>(bits[v >> 3] | (1u << (v & 7))); }
    void Remove(std::uint8_t v) { bits[v >> 3] = static_cast<std::uint8_t>(bits[v >> 3] & ~(1u << (v & 7))); }
    void AddRange(int lo, int hi) {
        for (int v = lo; v <= hi; ++v)
            if (v >= 0 && v <= 255) Add(static_cast<std::uint8_t>(v));
    }
    void Clear() { bits.fill(0); }
    bool Empty() const;
    int Count() const;
    CharSet operator|(const CharSet& o) const;
    bool operator==(const CharSet&) const = default;
};

// 32 to 255 except 127.
const CharSet& PrintableChars();
// "0" to "9".
const CharSet& DigitChars();
// Blank, "-", digits, and the decimal separator when decimals are asked.
CharSet NumberChars(bool withDecimals);
// "-" to "9": "-", ".", "/" and the digits.
const CharSet& DateChars();
// Digits and ":".
const CharSet& TimeChars();
// ",", "-" and digits.
const CharSet& SetFieldChars();
// N, O, n, o and the Greek Ν, Ο, ν, ο.
const CharSet& YesNoChars();

// The members in order, runs written a-b, separated by ","; with
// asCharacters each number is the character of that code.
std::string SetToText(const CharSet& set, bool asCharacters);
struct SetParse {
    bool valid = false;
    int count = 0;  // members added, a member given twice counting twice
};
// Pieces a or a-b separated by ",", each within lowest..highest. The first
// bad piece makes the text invalid (count 0; members added before it stay).
SetParse TextToSet(std::string_view text, int lowest, int highest, CharSet& set);

}  // namespace vc::convert
