// IF, ISALPHA, ISNUM, NEG, CASE, INSET.
#include <cmath>
#include <vector>

#include "convert/char_sets.h"
#include "convert/numbers.h"
#include "expr/functions_impl.h"

namespace vc::expr {

namespace {

// IF(condition, then [, otherwise]) takes its arguments from the last to the first, so otherwise
// is read before then, and condition comes last. With two arguments otherwise stays 0. Both
// branches are already evaluated values here; only the choice between them is left.
void FnIf(Value& r) {
    int n;
    if (!args::Count(2, 3, n)) return;
    Value otherwise = Value::Num(0), then, condition;
    if (n == 3 && !args::Any(otherwise)) return;
    if (!args::Any(then) || !args::Any(condition)) return;
    bool holds;
    // A number holds when it is not 0 and a string when it is not empty; other types end with
    // error 2.
    if (condition.type == VType::Number)
        holds = condition.number != 0;
    else if (condition.type == VType::String)
        holds = !condition.text.empty();
    else
        return (void)args::Fail(2);
    r = holds ? then : otherwise;
}

void FnIsAlpha(Value& r) {
    int n;
    Value v;
    if (args::Count(1, 1, n) && args::Any(v)) SetNumber(r, v.type == VType::String ? 1 : 0);
}

void FnIsNum(Value& r) {
    int n;
    Value v;
    if (args::Count(1, 1, n) && args::Any(v)) SetNumber(r, v.type == VType::Number ? 1 : 0);
}

void FnNeg(Value& r) {
    int n;
    double x;
    if (args::Count(1, 1, n) && args::Number(x)) SetNumber(r, x == 0 ? 1 : -1);
}

// CASE(x1, ..., xk, n): the n-th value.
void FnCase(Value& r) {
    // The argument count is read first, then the selector, then the x values from last to first.
    // For CASE(10, 20, 30, 2) the count is 4 and the selector 2; values becomes 30, 20, 10, and
    // index 3 - 2 = 1 gives 20.
    Value c;
    if (!args::Any(c)) return;
    const double count = c.type == VType::String ? 0 : c.number;
    if (!(count >= 2)) return (void)args::Fail(4);
    Value selector;
    if (!args::Any(selector)) return;
    if (selector.type != VType::Number) return (void)args::Fail(2);
    const double n = std::trunc(selector.number);
    // The range is checked before the cast to size_t, and its negated form turns away NaN as well.
    if (!(n >= 1 && n <= 32767)) return (void)args::Fail(4);
    std::vector<Value> values;  // last first
    if (!args::ForEach(count - 1, [&](const Value& v) { values.push_back(v); })) return;
    const std::size_t k = static_cast<std::size_t>(n);
    if (k > values.size()) return (void)args::Fail(4);
    r = values[values.size() - k];
}

// INSET(x, set text): whether x is a member of the set.
void FnInSet(Value& r) {
    int n;
    std::string text;
    if (!args::Count(2, 2, n) || !args::String(text)) return;
    convert::CharSet set;
    if (!convert::TextToSet(text, 0, 255, set).valid) return (void)args::Fail(8);
    Value v;
    if (!args::Any(v)) return;
    double x = v.number;
    if (v.type == VType::String) {
        const convert::ParsedNumber p = convert::ParseNumber(v.text, -1);
        if (!p.valid) return (void)args::Fail(2);
        x = p.value;
    } else if (v.type != VType::Number) {
        return (void)args::Fail(2);
    }
    // Truncation comes before the range check, so 65.9 tests member 65 and -0.5 tests member 0.
    x = std::trunc(x);
    if (!(x >= 0 && x <= 255)) return (void)args::Fail(12);
    SetNumber(r, set.Has(static_cast<std::uint8_t>(x)) ? 1 : 0);
}

}  // namespace

void AddLogicFunctions(std::vector<LibraryFunction>& list) {
    list.insert(list.end(), {{"IF", FnIf},
                             {"ISALPHA", FnIsAlpha},
                             {"ISNUM", FnIsNum},
                             {"NEG", FnNeg},
                             {"CASE", FnCase},
                             {"INSET", FnInSet}});
}

}  // namespace vc::expr
