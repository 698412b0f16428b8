// Mathematics, annuities. Every argument must be a number.
#include <cmath>

#include "expr/functions_impl.h"

namespace vc::expr {

namespace {

// A routine of one number; `valid` tells whether x is in its domain.
template <double (*F)(double), bool (*Valid)(double)>
void Unary(Value& r) {
    int n;
    double x;
    if (!args::Count(1, 1, n) || !args::Number(x)) return;
    // The domain test runs before F, so an argument outside it ends with error 4 and F is not
    // called. The comparisons in the tests are false for NaN, except CosineNotZero, where NaN != 0
    // holds.
    if (!Valid(x)) return (void)args::Fail(4);
    SetNumber(r, F(x));
}

bool Always(double) { return true; }
bool NotNegative(double x) { return x >= 0; }
bool Positive(double x) { return x > 0; }
bool WithinOne(double x) { return std::fabs(x) <= 1; }
bool CosineNotZero(double x) { return std::cos(x) != 0; }

double Sqrt(double x) { return std::sqrt(x); }
double Ln(double x) { return std::log(x); }
double Log10(double x) { return std::log10(x); }
double Exp(double x) { return std::exp(x); }
double Sin(double x) { return std::sin(x); }
double Cos(double x) { return std::cos(x); }
// Divides by the cosine, so it relies on being paired with CosineNotZero in the table below.
double Tan(double x) { return std::sin(x) / std::cos(x); }
double Asin(double x) { return std::asin(x); }
double Acos(double x) { return std::acos(x); }
double Atan(double x) { return std::atan(x); }
double Abs(double x) { return std::fabs(x); }
double SignOf(double x) { return x < 0 ? -1 : (x > 0 ? 1 : 0); }
// The integer part, minus 1 for every negative x (INT(-2) is -3).
double IntOf(double x) { return x >= 0 ? std::trunc(x) : std::trunc(x) - 1; }

void FnPi(Value& r) {
    int n;
    if (args::Count(0, 0, n)) SetNumber(r, 3.141592653589793);
}

// ROUND, TRUNC, CEIL (x [, n]): trunc(x * 10^n + b) / 10^n, b away from 0.
template <int Tenths>
void Rounding(Value& r) {
    // The optional n is the last argument and so is read before x; without it places stays 0 and
    // the scale is 1.
    int n;
    if (!args::Count(1, 2, n)) return;
    double places = 0, x;
    if (n == 2 && !args::Number(places)) return;
    if (!args::Number(x)) return;
    // Tenths is b in ten-thousandths: 5001 gives 0.5001, 9000 gives 0.9 and 0 plain truncation.
    // ROUND(2.345, 2) computes trunc(234.5 + 0.5001) / 100 = 2.35; the extra 0.0001 covers a
    // product that lands just below the half. CEIL(2.3) is trunc(3.2) = 3, while CEIL(2.05) is
    // trunc(2.95) = 2.
    const double b = (x >= 0 ? 1 : -1) * Tenths / 10000.0;
    const double scale = std::pow(10.0, places);
    SetNumber(r, std::trunc(x * scale + b) / scale);
}

void FnPower(Value& r) {
    int n;
    double exponent, base;
    if (!args::Count(2, 2, n) || !args::Number(exponent) || !args::Number(base)) return;
    // A zero base gives 0 for every exponent, zero and negative ones included, before pow could
    // answer 1 or infinity.
    if (base == 0) return SetNumber(r, 0);
    const bool whole = exponent == std::trunc(exponent);
    if (base < 0 && !whole) return (void)args::Fail(4);
    // The power is taken of the absolute value and the sign put back afterwards: for (-2)^3, p is
    // 8 and the odd exponent makes it -8. A negative base with a fractional exponent has already
    // ended with error 4.
    const double p = std::pow(std::fabs(base), exponent);
    const bool even = whole && std::fmod(exponent, 2.0) == 0;
    SetNumber(r, base < 0 && !even ? -p : p);
}

// MOD(a, d): the remainder of the truncated numbers, never negative.
void FnMod(Value& r) {
    int n;
    double d, a;
    if (!args::Count(2, 2, n) || !args::Number(d) || !args::Number(a)) return;
    a = std::trunc(a);
    d = std::trunc(d);
    // Tested after the truncation, so a divisor such as 0.5 counts as 0 and gives 0 too.
    if (d == 0) return SetNumber(r, 0);
    // For MOD(-7, 3) the quotient truncates to -2, the rest is -7 + 6 = -1, and adding 3 gives 2.
    // Adding the absolute value of d keeps the result from going negative for a negative divisor
    // as well.
    double rest = a - d * std::trunc(a / d);
    if (rest < 0) rest += std::fabs(d);
    SetNumber(r, rest);
}

void FnDivz(Value& r) {
    int n;
    double b, a;
    if (!args::Count(2, 2, n) || !args::Number(b) || !args::Number(a)) return;
    // A divisor within 1e-10 of zero gives 0 instead of an error or a huge quotient.
    SetNumber(r, std::fabs(b) <= 1e-10 ? 0 : a / b);
}

// (1 + rate)^periods, as e^(periods * ln(1 + rate)).
double Growth(double rate, double periods) { return std::exp(periods * std::log(1 + rate)); }

// The period count is the last argument of PV, FV and PMT, so each of them must take it before the
// rate and the amount.
bool TakePeriods(double& periods) { return args::Whole(periods, 32767); }

void FnPv(Value& r) {
    int n;
    double periods, rate, payment;
    if (!args::Count(3, 3, n) || !TakePeriods(periods) || !args::Number(rate)) return;
    if (!(rate > 0)) return (void)args::Fail(12);
    if (!args::Number(payment)) return;
    // A payment of 100 at rate 0.1 over 2 periods gives 100 * (1 - 0.8264) / 0.1, about 173.55.
    // The rate divides here, which is why 0 is refused above.
    SetNumber(r, payment * (1 - Growth(rate, -periods)) / rate);
}

void FnFv(Value& r) {
    int n;
    double periods, rate, payment;
    if (!args::Count(3, 3, n) || !TakePeriods(periods) || !args::Number(rate)) return;
    if (!(rate > 0 && rate < 1)) return (void)args::Fail(12);
    if (!args::Number(payment)) return;
    // A payment of 100 at rate 0.1 over 2 periods gives 100 * (1.21 - 1) / 0.1 = 210.
    SetNumber(r, payment * (Growth(rate, periods) - 1) / rate);
}

void FnPmt(Value& r) {
    int n;
    double periods, rate, loan;
    if (!args::Count(3, 3, n) || !TakePeriods(periods)) return;
    // Zero periods must be stopped here, because both formulas below would divide by zero.
    if (periods <= 0) return (void)args::Fail(12);
    if (!args::Number(rate)) return;
    if (!(rate >= 0)) return (void)args::Fail(12);
    if (!args::Number(loan)) return;
    // This is PV solved for the payment: a loan of 173.55 at 0.1 over 2 periods gives about 100.
    // At rate 0 that formula becomes 0 / 0, so the loan is simply split evenly.
    SetNumber(r, rate == 0 ? loan / periods : rate * loan / (1 - Growth(rate, -periods)));
}

}  // namespace

void AddMathFunctions(std::vector<LibraryFunction>& list) {
    list.insert(list.end(), {{"SQRT", Unary<Sqrt, NotNegative>},
                             {"LN", Unary<Ln, Positive>},
                             {"LOG", Unary<Log10, Positive>},
                             {"EXP", Unary<Exp, Always>},
                             {"SIN", Unary<Sin, Always>},
                             {"COS", Unary<Cos, Always>},
                             {"TAN", Unary<Tan, CosineNotZero>},
                             {"ASIN", Unary<Asin, WithinOne>},
                             {"ACOS", Unary<Acos, WithinOne>},
                             {"ATAN", Unary<Atan, Always>},
                             {"PI", FnPi},
                             {"ABS", Unary<Abs, Always>},
                             {"SIGN", Unary<SignOf, Always>},
                             {"INT", Unary<IntOf, Always>},
                             {"ROUND", Rounding<5001>},
                             {"TRUNC", Rounding<0>},
                             {"CEIL", Rounding<9000>},
                             {"POWER", FnPower},
                             {"MOD", FnMod},
                             {"DIVZ", FnDivz},
                             {"PV", FnPv},
                             {"FV", FnFv},
                             {"PMT", FnPmt}});
}

}  // namespace vc::expr
