// Value records of the expression language: the tokens of a compiled formula
// and the entries of the evaluation stack.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vc::expr {

// The type byte of a value record.
enum class VType : std::uint8_t {
    OpLogical = 0,     // ^ &
    OpCompare = 1,     // \ = < > ! $
    OpArithmetic = 2,  // + - * /
    OpUnary = 3,       // % ~ unary minus (and the grouping characters on the compiler's stack)
    Number = 4,
    String = 5,
    Date = 6,  // packed date; only as a resolver's answer
    Name = 7,
    Call = 8,          // function call written with "("
    Marker = 9,        // first token of a list that starts with a function call
    ArgCount = 10,     // argument count of the call that follows
    BracketCall = 11,  // call written with "[", resolved by the caller
    Error = 12,
};

inline constexpr std::size_t kMaxValueText = 39;  // strings and names

struct Value {
    VType type = VType::Number;
    double number = 0;          // number, packed date, argument count, error number
    char op = 0;                // operator character (types 0 to 3)
    std::uint8_t priority = 0;  // operator priority (types 0 to 3)
    std::string text;           // string, name or call name, at most 39 characters
    // Five bytes a caller may attach to a name token (the field a formula of
    // an accumulator refers to); the language itself never reads them.
    std::array<std::uint8_t, 5> field{};

    static Value Num(double x) {
        Value v;
        v.number = x;
        return v;
    }
    static Value Str(std::string_view s) {
        Value v;
        v.type = VType::String;
        v.text = std::string(s.substr(0, kMaxValueText));
        return v;
    }
    bool IsOperator() const { return static_cast<std::uint8_t>(type) <= 3; }
};

// A compiled formula: its tokens in evaluation (postfix) order.
struct Formula {
    std::vector<Value> tokens;
    bool empty() const { return tokens.empty(); }
};

}  // namespace vc::expr
