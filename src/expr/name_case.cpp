// Upper-casing of names in formulas.
#include <array>
#include <string>
#include <string_view>

#include "core/cp737.h"
#include "expr/formula.h"

namespace vc::expr {

namespace {

constexpr auto kSmall = "αβγδεζηθικλμνξοπρσςτυφχψωάέήίϊόύϋώ"_cp;
constexpr auto kCapital = "ΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΣΤΥΦΧΨΩΑΕΗΙΙΟΥΥΩ"_cp;
static_assert(kSmall.size == kCapital.size);

const std::array<unsigned char, 256>& UpperTable() {
    static const std::array<unsigned char, 256> table = [] {
        std::array<unsigned char, 256> t{};
        for (int i = 0; i < 256; ++i) t[i] = static_cast<unsigned char>(i);
        for (int c = 'a'; c <= 'z'; ++c) t[c] = static_cast<unsigned char>(c - 'a' + 'A');
        for (std::size_t i = 0; i < kSmall.size; ++i)
            t[static_cast<unsigned char>(kSmall.data[i])] = static_cast<unsigned char>(kCapital.data[i]);
        return t;
    }();
    return table;
}

}  // namespace

std::string UpperName(std::string_view s) {
    const auto& t = UpperTable();
    std::string out(s);
    for (char& c : out) c = static_cast<char>(t[static_cast<unsigned char>(c)]);
    return out;
}

}  // namespace vc::expr
