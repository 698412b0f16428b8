// Helpers of the expression tests: a fresh program with the function
// library, the decimal separator, and compile-and-evaluate in one call.
#pragma once

#include <string>
#include <string_view>

#include "console/state.h"
#include "convert/dates.h"
#include "core/cp737.h"
#include "expr/expr_state.h"
#include "expr/formula.h"
#include "expr/functions.h"

namespace vc::expr::test {

inline void FreshProgram() {
    console::ResetConsoleState();
    ResetExprState();
    RegisterLibrary();
}

inline void SetDecimalSeparator(char c) {
    console::Sys().SetByte(console::sysoff::kDecimalSep, static_cast<std::uint8_t>(c));
    console::Sys().SetByte(console::sysoff::kThousandsSep, c == ',' ? '.' : ',');
}

struct Outcome {
    int compileError = 0;
    int evalError = 0;
    double value = 0;
};

inline Outcome Run(std::string_view text, const Resolver& resolver = {}, int decimals = 8) {
    Outcome o;
    Formula f;
    o.compileError = CompileFormula(text, 0, f);
    if (o.compileError == 0) o.evalError = EvaluateFormula(f, decimals, o.value, resolver);
    return o;
}

// The string a formula gives: the formula is passed to a "[" call that the
// resolver answers by taking the value off the stack.
inline std::string StringOf(std::string_view text, int* error = nullptr) {
    std::string caught;
    Resolver keep = [&](Value& v) {
        if (v.text != "KEEP") return false;
        Value count, s;
        if (!PopValue(count) || !PopValue(s)) return true;
        caught = s.type == VType::String ? s.text : "<not a string>";
        v = Value::Num(0);
        return true;
    };
    const Outcome o = Run("KEEP[" + std::string(text) + "]", keep);
    if (error) *error = o.compileError ? 100 + o.compileError : o.evalError;
    return caught;
}

}  // namespace vc::expr::test
