// Numbers to and from text with the separators of the system record,
// rounding, and the 15-digit limit of amounts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vc::convert {

// Rounds half a unit of the last decimal away from zero, with 0.5001 for
// the half, so that a fraction of 0.4999 or more of the unit rounds up.
// Negative decimals leave x as it is.
double RoundTo(double x, int decimals);

// Fixed-point text with the decimal separator of the system record and,
// with thousands, the thousands separator between groups of three digits.
std::string FormatNumber(double x, int decimals, bool thousands);
// The same with the given separators.
std::string FormatNumberWith(double x, int decimals, bool thousands, char thousandsSep, char decimalSep);

struct ParsedNumber {
    double value = 0;
    bool valid = false;
};
// The last "," or "." of the text is the decimal point; with decimals >= 0
// the result is rounded to them. A text that is not a number gives 0, not
// valid.
ParsedNumber ParseNumber(std::string_view text, int decimals);

std::string IntToText(std::int64_t v);
// Leading zeros up to width (after the sign).
std::string IntToTextZero(std::int64_t v, int width);
// Blanks trimmed at both ends; 0 when the text is not an integer.
std::int32_t TextToInt(std::string_view text);
// The same with -1 when the text is not an integer.
std::int32_t TextToIntOrMinus(std::string_view text);

// Amounts go up to 10^15, the 15-digit limit.
inline constexpr double kAmountLimit = 1e15;

}  // namespace vc::convert
