// Shared by the files of the function library: the argument protocol and
// the lists of routines each file contributes.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "expr/expr_state.h"
#include "expr/formula.h"
#include "expr/value.h"

namespace vc::expr {

struct LibraryFunction {
    const char* name;
    FunctionRoutine routine;
};

std::vector<LibraryFunction> LibraryFunctions();
void AddAggregateFunctions(std::vector<LibraryFunction>& list);
void AddLogicFunctions(std::vector<LibraryFunction>& list);
void AddStringFunctions(std::vector<LibraryFunction>& list);
void AddDateFunctions(std::vector<LibraryFunction>& list);
void AddMathFunctions(std::vector<LibraryFunction>& list);

void FnMemory(Value& result);

// Argument protocol. Arguments are popped last first, after their count.
// Every Take... gives false once it has set the error number.
namespace args {

inline bool Fail(int code) {
    SetError(code);
    return false;
}

// The argument count, which must lie in lo..hi (else error 7).
inline bool Count(int lo, int hi, int& n) {
    Value c;
    if (!PopValue(c)) return false;
    if (!(c.number >= lo && c.number <= hi)) return Fail(7);
    n = static_cast<int>(c.number);
    return true;
}

inline bool Any(Value& v) { return PopValue(v); }

inline bool Number(double& x) {
    Value v;
    if (!PopValue(v)) return false;
    if (v.type != VType::Number) return Fail(2);
    x = v.number;
    return true;
}

// A number truncated toward zero whose absolute value is at most limit
// (else error 12).
inline bool Whole(double& x, double limit) {
    if (!Number(x)) return false;
    x = std::trunc(x);
    if (!(std::fabs(x) <= limit)) return Fail(12);
    return true;
}

// A whole number used as a switch: true when not 0.
inline bool Flag(bool& b) {
    double x;
    if (!Number(x)) return false;
    b = std::trunc(x) != 0;
    return true;
}

inline bool String(std::string& s) {
    Value v;
    if (!PopValue(v)) return false;
    if (v.type != VType::String) return Fail(2);
    s = std::move(v.text);
    return true;
}

// Pops the values of a list of `count` arguments, last first, and gives each
// to `each`; an argument that is itself a count brings the values under it
// into the list.
template <class F>
bool ForEach(double count, F&& each) {
    double remaining = count >= 0 ? std::trunc(count) : 0;
    while (remaining >= 1) {
        Value v;
        if (!PopValue(v)) return false;
        remaining -= 1;
        if (v.type == VType::ArgCount)
            remaining += v.number >= 0 ? std::trunc(v.number) : 0;
        else
            each(v);
    }
    return true;
}

}  // namespace args

inline void SetNumber(Value& r, double x) {
    r.type = VType::Number;
    r.number = x;
    r.text.clear();
}
inline void SetString(Value& r, std::string_view s) {
    r.type = VType::String;
    r.number = 0;
    r.text = std::string(s.substr(0, kMaxValueText));
}

}  // namespace vc::expr
