// AVG, SUM, COUNT, MAX, MIN, VAR, STD: any number of arguments; values that
// are not numbers are skipped. An empty argument list holds no values.
#include <algorithm>
#include <cmath>

#include "expr/functions_impl.h"

namespace vc::expr {

namespace {

struct Numbers {
    long n = 0;
    double sum = 0, squares = 0;
    double max = -1e15, min = 1e15;
};

// The first pop is the count; it must be a count token when `strict`.
bool Collect(bool strict, Numbers& out) {
    Value c;
    if (!args::Any(c)) return false;
    if (strict && c.type != VType::ArgCount) return args::Fail(2);
    const double count = c.type == VType::String ? 0 : c.number;
    return args::ForEach(count, [&](const Value& v) {
        if (v.type != VType::Number) return;
        ++out.n;
        out.sum += v.number;
        out.squares += v.number * v.number;
        out.max = std::max(out.max, v.number);
        out.min = std::min(out.min, v.number);
    });
}

void FnAvg(Value& r) {
    Numbers s;
    if (!Collect(true, s)) return;
    if (s.n == 0) return (void)args::Fail(4);
    SetNumber(r, s.sum / static_cast<double>(s.n));
}

void FnSum(Value& r) {
    Numbers s;
    if (Collect(true, s)) SetNumber(r, s.sum);
}

void FnCount(Value& r) {
    Numbers s;
    if (Collect(true, s)) SetNumber(r, static_cast<double>(s.n));
}

void FnMax(Value& r) {
    Numbers s;
    if (Collect(true, s)) SetNumber(r, s.max);
}

void FnMin(Value& r) {
    Numbers s;
    if (Collect(true, s)) SetNumber(r, s.min);
}

bool Variance(double& var) {
    Numbers s;
    if (!Collect(false, s)) return false;
    if (s.n < 2) return args::Fail(7);
    const double n = static_cast<double>(s.n);
    var = std::max(0.0, (s.squares - s.sum * s.sum / n) / (n - 1));
    return true;
}

void FnVar(Value& r) {
    double v;
    if (Variance(v)) SetNumber(r, v);
}

void FnStd(Value& r) {
    double v;
    if (Variance(v)) SetNumber(r, std::sqrt(v));
}

}  // namespace

void AddAggregateFunctions(std::vector<LibraryFunction>& list) {
    list.insert(list.end(), {{"AVG", FnAvg},
                             {"SUM", FnSum},
                             {"COUNT", FnCount},
                             {"MAX", FnMax},
                             {"MIN", FnMin},
                             {"VAR", FnVar},
                             {"STD", FnStd}});
}

}  // namespace vc::expr
