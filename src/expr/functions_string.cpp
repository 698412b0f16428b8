// LEN, SUBSTR, VALUE, REPT, STRING, CHR, ASC, TRIM, OLOGRAFOS.
#include <cmath>

#include "convert/numbers.h"
#include "convert/text_pad.h"
#include "expr/functions.h"
#include "expr/functions_impl.h"

namespace vc::expr {

namespace {

void FnLen(Value& r) {
    int n;
    std::string s;
    if (args::Count(1, 1, n) && args::String(s)) SetNumber(r, static_cast<double>(s.size()));
}

// SUBSTR(s, start [, length]).
void FnSubstr(Value& r) {
    int n;
    if (!args::Count(2, 3, n)) return;
    // Without a third argument the length is 255, which is also the largest value accepted for
    // length and start.
    double length = 255, start;
    std::string s;
    if (n == 3 && !args::Number(length)) return;
    if (!args::Number(start) || !args::String(s)) return;
    length = std::trunc(length);
    start = std::trunc(start);
    if (length > 255 || start > 255) return (void)args::Fail(12);
    // A start below 1 moves to the first character without shortening the length.
    if (!(start >= 1)) start = 1;
    const auto from = static_cast<std::size_t>(start) - 1;
    // The start is compared with the size first because substr throws when it lies past the end.
    // SUBSTR("ABCDE", 2, 3) has from = 1 and gives "BCD"; a length running past the end just takes
    // what is there.
    if (!(length >= 1) || from >= s.size()) return SetString(r, "");
    SetString(r, s.substr(from, static_cast<std::size_t>(length)));
}

void FnValue(Value& r) {
    int n;
    Value v;
    if (!args::Count(1, 1, n) || !args::Any(v)) return;
    if (v.type == VType::Number) return SetNumber(r, v.number);
    if (v.type != VType::String) return (void)args::Fail(2);
    // Empty text counts as 0 and never reaches the parser, whose refusal would end with error 2.
    if (v.text.empty()) return SetNumber(r, 0);
    const convert::ParsedNumber x = convert::ParseNumber(v.text, -1);
    if (!x.valid) return (void)args::Fail(2);
    SetNumber(r, x.value);
}

// REPT(s, n): s n times, at least once.
void FnRept(Value& r) {
    int n;
    double times;
    std::string s;
    if (!args::Count(2, 2, n) || !args::Number(times) || !args::String(s)) return;
    times = std::trunc(times);
    if (!(times >= 0 && times <= 39)) return (void)args::Fail(12);
    // The result starts as one copy, so 0 and 1 both give s unchanged. The loop stops once 39
    // characters are reached, so out may run over by part of a copy: ten characters taken 9 times
    // stop at 40.
    std::string out = s;
    for (int i = 1; i < static_cast<int>(times) && out.size() < kMaxValueText; ++i) out += s;
    SetString(r, out);
}

// STRING(x [, decimals [, thousands]]).
void FnString(Value& r) {
    int n;
    if (!args::Count(1, 3, n)) return;
    bool thousands = false;
    // Decimals default to 8 when only x is given; a given value is truncated and must lie in 0 to
    // 15.
    double decimals = 8, x;
    if (n == 3 && !args::Flag(thousands)) return;
    if (n >= 2) {
        if (!args::Number(decimals)) return;
        decimals = std::trunc(decimals);
        if (!(decimals >= 0 && decimals <= 15)) return (void)args::Fail(12);
    }
    if (!args::Number(x)) return;
    SetString(r, convert::FormatNumber(x, static_cast<int>(decimals), thousands));
}

void FnChr(Value& r) {
    int n;
    double code;
    if (!args::Count(1, 1, n) || !args::Whole(code, 32767)) return;
    // Only the low byte of the code is kept, so 321 gives the same character as 65.
    SetString(r, std::string(1, static_cast<char>(static_cast<int>(code) & 0xFF)));
}

void FnAsc(Value& r) {
    int n;
    std::string s;
    // The cast to unsigned char keeps codes above 127 from coming out negative where char is
    // signed. An empty string gives 0.
    if (args::Count(1, 1, n) && args::String(s)) SetNumber(r, s.empty() ? 0 : static_cast<unsigned char>(s[0]));
}

// TRIM(s [, character [, leading [, trailing]]]).
void FnTrim(Value& r) {
    int n;
    if (!args::Count(1, 4, n)) return;
    bool leading = true, trailing = true;
    // The defaults trim blanks at both ends. Optional arguments are read from the last to the
    // first, each only when the count says it is there; skipping that test would take another
    // argument's value.
    std::string c = " ", s;
    if (n == 4 && !args::Flag(trailing)) return;
    if (n >= 3 && !args::Flag(leading)) return;
    if (n >= 2 && !args::String(c)) return;
    if (!args::String(s)) return;
    // Only the first character of c is used, and an empty c means a blank.
    SetString(r, convert::Trim(s, c.empty() ? ' ' : c[0], leading, trailing));
}

// OLOGRAFOS(x [, money [, nominative]]).
void FnOlografos(Value& r) {
    int n;
    if (!args::Count(1, 3, n)) return;
    // Both flags stay true unless given; nominative, the last argument, is read first.
    bool money = true, nominative = true;
    double x;
    if (n == 3 && !args::Flag(nominative)) return;
    if (n >= 2 && !args::Flag(money)) return;
    if (!args::Number(x)) return;
    SetString(r, AmountInWords(x, money, nominative));
}

}  // namespace

void AddStringFunctions(std::vector<LibraryFunction>& list) {
    list.insert(list.end(), {{"LEN", FnLen},
                             {"SUBSTR", FnSubstr},
                             {"VALUE", FnValue},
                             {"REPT", FnRept},
                             {"STRING", FnString},
                             {"CHR", FnChr},
                             {"ASC", FnAsc},
                             {"TRIM", FnTrim},
                             {"OLOGRAFOS", FnOlografos}});
}

}  // namespace vc::expr
