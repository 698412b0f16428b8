/*
 * Formats numbers as text, parses text into numbers and rounds. Parsing checks the whole text
 * against a strict grammar before std::from_chars converts it, then rounds with RoundTo.
 * Formatting does not use RoundTo: it rounds the printed decimal digits, then puts in the sign and
 * the separators, which FormatNumber fetches through the system link at each call.
 */
#include "convert/numbers.h"

#include "convert/system_link.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace vc::convert {

namespace {

double PowerOfTen(int n) {
    // 10^9 is the largest power of ten that 32 signed bits hold; larger ones come from std::pow.
    if (n <= 9) {
        std::int32_t p = 1;
        for (int i = 0; i < n; ++i) p *= 10;
        return p;
    }
    return std::pow(10.0, n);
}

// Sign, digits with at most one ".", at least one digit, optional exponent.
bool IsDecimalNumber(std::string_view s) {
    // Needed because std::from_chars would accept words such as "inf" and would stop quietly at
    // the first wrong character. "5." and ".5" pass; "." and "1e" do not.
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    bool digits = false, point = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9')
            digits = true;
        else if (c == '.' && !point)
            point = true;
        else
            break;
    }
    if (!digits) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        bool expDigits = false;
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) expDigits = true;
        if (!expDigits) return false;
    }
    return i == s.size();
}

// Gives a view into the caller's text, not a copy. Only spaces are removed, not tabs.
std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

}  // namespace

double RoundTo(double x, int decimals) {
    if (decimals < 0) return x;
    // The half carries the sign of x because std::trunc cuts towards zero. With 2 decimals 2.345
    // becomes about 234.5 + 0.5001, cut to 235, so 2.35; 2.344 becomes 234.9001, cut to 234.
    const double b = x >= 0 ? 0.5001 : -0.5001;
    if (decimals == 0) return std::trunc(x + b);
    const double p = PowerOfTen(decimals);
    return std::trunc(x * p + b) / p;
}

namespace {

// The fixed-point digits of |x| with the decimals, rounded half away from
// zero: the value is written with 25 digits more than asked, which holds
// every double within the amounts exactly enough, and rounded by hand.
std::string FixedDigits(double ax, int decimals) {
    const int extra = 25;
    // The first call only measures; the length it returns leaves out the closing 0 byte, hence the
    // + 1 for the buffer and the resize after printing.
    const int n = std::snprintf(nullptr, 0, "%.*f", decimals + extra, ax);
    std::string t(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(t.data(), t.size(), "%.*f", decimals + extra, ax);
    t.resize(static_cast<std::size_t>(n));
    // This is the first digit beyond those asked for, and it alone decides the rounding. 2.675 is
    // stored slightly below its written value, so with 2 decimals it gives 2.67 here, while
    // RoundTo gives 2.68.
    const bool up = t[t.size() - extra] >= '5';
    t.resize(t.size() - extra);
    if (decimals == 0) t.pop_back();  // the "." itself
    if (up) {
        // Carries the 1 leftwards through the nines, stepping over the point. 9.996 with 2
        // decimals is cut to 9.99, turns into 0.00 digit by digit and gets a 1 in front: 10.00.
        std::size_t i = t.size();
        while (i > 0) {
            --i;
            if (t[i] == '.') continue;
            if (t[i] == '9') {
                t[i] = '0';
                if (i == 0) t.insert(0, 1, '1');
                continue;
            }
            ++t[i];
            break;
        }
    }
    return t;
}

}  // namespace

std::string FormatNumberWith(double x, int decimals, bool thousands, char thousandsSep, char decimalSep) {
    if (decimals < 0) decimals = 0;
    // Infinities, NaN and tiny remainders of arithmetic print as zero.
    if (std::fabs(x) <= 1e-10 || !std::isfinite(x)) x = 0;
    std::string text = FixedDigits(std::fabs(x), decimals);
    // A value that rounds to zero is written without its sign.
    if (x < 0 && text.find_first_not_of("0.") != std::string::npos) text.insert(0, 1, '-');
    auto point = text.find('.');
    if (point != std::string::npos)
        text[point] = decimalSep;
    else
        point = text.size();
    if (thousands) {
        const std::size_t first = (text[0] == '-') ? 1 : 0;
        // Goes from the point to the left, so an insertion never shifts a place still to come.
        // -1234567.5 with 2 decimals becomes -1234,567.50, then -1,234,567.50. The limit first + 3
        // prevents a separator straight after the sign or at the start.
        for (std::size_t at = point; at > first + 3;) {
            at -= 3;
            text.insert(at, 1, thousandsSep);
        }
    }
    return text;
}

std::string FormatNumber(double x, int decimals, bool thousands) {
    return FormatNumberWith(x, decimals, thousands, ThousandsSeparator(), DecimalSeparator());
}

ParsedNumber ParseNumber(std::string_view text, int decimals) {
    if (text.size() > 80) text = text.substr(0, 80);
    std::string t(TrimBlanks(text));
    const auto last = t.find_last_of(",.");
    // Earlier separators stay and make the check below fail: 1.234,56 is not valid, and 1,234
    // reads as 1.234.
    if (last != std::string::npos) t[last] = '.';
    if (!IsDecimalNumber(t)) return {};
    // std::from_chars takes a "-" but no "+". t[0] exists because the check above requires a
    // digit.
    const char* b = t.data() + (t[0] == '+' ? 1 : 0);
    double v = 0;
    const auto r = std::from_chars(b, t.data() + t.size(), v);
    // A well-formed number outside the range of a double, such as 1e999, is not valid either.
    if (r.ec != std::errc() || !std::isfinite(v)) return {};
    if (decimals >= 0) v = RoundTo(v, decimals);
    return {v, true};
}

std::string IntToText(std::int64_t v) { return std::to_string(v); }

std::string IntToTextZero(std::int64_t v, int width) {
    std::string digits = std::to_string(v < 0 ? -v : v);
    // The sign takes one place of the width: -5 in width 4 gives -005. Longer numbers are not cut.
    const int room = width - (v < 0 ? 1 : 0);
    if (static_cast<int>(digits.size()) < room) digits.insert(0, static_cast<std::size_t>(room) - digits.size(), '0');
    return (v < 0 ? "-" : "") + digits;
}

namespace {
bool ParseInt(std::string_view text, std::int32_t& v) {
    std::string_view t = TrimBlanks(text);
    if (!t.empty() && t[0] == '+') t.remove_prefix(1);
    if (t.empty()) return false;
    const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    // The whole text must be used up. For "12a" v is already 12 when this returns false, so
    // callers must go by the result and not by v.
    return r.ec == std::errc() && r.ptr == t.data() + t.size();
}
}  // namespace

std::int32_t TextToInt(std::string_view text) {
    std::int32_t v = 0;
    // A typed 0 and a text that is no integer, or is too large for 32 bits, look the same to the
    // caller.
    return ParseInt(text, v) ? v : 0;
}

std::int32_t TextToIntOrMinus(std::string_view text) {
    std::int32_t v = 0;
    return ParseInt(text, v) ? v : -1;
}

}  // namespace vc::convert
