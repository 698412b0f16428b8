// Formulas of any text: compiling and evaluating them must not crash, leak
// or hang. The first byte picks the decimal separator.
#include <cstddef>
#include <cstdint>
#include <string>

#include "console/state.h"
#include "expr/expr_state.h"
#include "expr/formula.h"
#include "expr/functions.h"

namespace {

using namespace vc::expr;

// Knows A (a number), S (a string), D (a packed date) and every "[" call,
// which takes its arguments off the stack.
bool Resolve(Value& token) {
    if (token.type == VType::BracketCall) {
        Value count, v;
        if (!PopValue(count)) return true;
        for (double i = 0; i < count.number && i < 300; ++i)
            if (!PopValue(v)) return true;
        token = Value::Num(count.number);
        return true;
    }
    if (token.text == "A")
        token = Value::Num(12.5);
    else if (token.text == "S")
        token = Value::Str("ABC");
    else if (token.text == "D") {
        token.type = VType::Date;
        token.number = 58991;  // 15 March 2015, packed
    } else
        return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        ResetExprState();
        RegisterLibrary();
        SetAmountCurrency(true, false);
        return true;
    }();
    (void)ready;
    if (size == 0) return 0;
    vc::console::Sys().SetByte(vc::console::sysoff::kDecimalSep, (data[0] & 1) ? ',' : '.');
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    Formula formula;
    if (CompileFormula(text, 0, formula) == 0) {
        double result;
        EvaluateFormula(formula, 2, result, Resolve);
        EvaluateFormula(formula, 0, result, Resolve);
    }
    FreeFormula(formula);
    return 0;
}
