/*
 * Turns text arguments into checked values: code page 737 text, whole and decimal numbers, and
 * N=VALUE pairs. Each function returns only a value that passed its checks and otherwise throws
 * AdminError with a Greek or English message. The key check builds on the text conversion, and the
 * pair splitter on the whole-number check.
 */
#include "admin/text_args.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "admin/session.h"
#include "core/cp737.h"
#include "platform/host_locale.h"
#include "shell/installation.h"

namespace vc::admin {

using platform::Words;

std::string CodePageText(std::string_view utf8, std::size_t maxLength, std::string_view what) {
    std::size_t bad = 0;
    const auto cp = Utf8ToCp737(utf8, &bad);
    if (!cp)
        throw AdminError(std::string(what) + Words(": ο χαρακτήρας στη θέση ", ": the character at ") +
                         std::to_string(bad + 1) +
                         Words(" δεν υπάρχει στην κωδικοσελίδα 737", " is not in code page 737"));
    // The limit is checked after conversion because a Greek letter takes two bytes in UTF-8 but
    // one in code page 737. Empty text passes here.
    if (cp->size() > maxLength)
        throw AdminError(std::string(what) + Words(": έως ", ": at most ") + std::to_string(maxLength) +
                         Words(" χαρακτήρες", " characters"));
    return *cp;
}

std::string OperatorKeyText(std::string_view utf8) {
    const std::string key = CodePageText(utf8, shell::kOperatorKeyLength, Words("κλειδί", "key"));
    // A key that is too long has already been refused by CodePageText.
    if (key.empty() || key.find(' ') != std::string::npos)
        throw AdminError(Words("κλειδί: από 1 έως ", "key: 1 to ") + std::to_string(shell::kOperatorKeyLength) +
                         Words(" χαρακτήρες, χωρίς κενά", " characters, no blanks"));
    return key;
}

int WholeNumber(std::string_view text, int min, int max, std::string_view what) {
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars stops at the first character that doesn't fit, so the end check refuses "12x";
    // overflow is reported through ec.
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || v < min || v > max)
        throw AdminError(std::string(what) + Words(": αναμένεται ακέραιος από ", ": a whole number from ") +
                         std::to_string(min) + Words(" έως ", " to ") + std::to_string(max) +
                         Words(" (δόθηκε \"", " is needed (given \"") + std::string(text) + "\")");
    return v;
}

double DecimalNumber(std::string_view text, double max, std::string_view what) {
    std::string t(text);
    // "6,5" is read as "6.5"; the error message still quotes the text as given.
    for (char& c : t)
        if (c == ',') c = '.';
    char* end = nullptr;
    const double v = t.empty() ? -1 : std::strtod(t.c_str(), &end);
    // strtod also accepts "nan", which would pass both range comparisons, hence isfinite. Testing
    // for empty first keeps the null end out of the comparison.
    if (t.empty() || end != t.c_str() + t.size() || !std::isfinite(v) || v < 0 || v > max)
        throw AdminError(std::string(what) + Words(": αναμένεται αριθμός από 0 έως ", ": a number from 0 to ") +
                         std::to_string(static_cast<long long>(max)) + Words(" (δόθηκε \"", " is needed (given \"") +
                         std::string(text) + "\")");
    return v;
}

int NumberedValue(std::string_view text, int min, int max, std::string_view what, std::string& value) {
    const auto eq = text.find('=');
    if (eq == std::string_view::npos)
        throw AdminError(std::string(what) + Words(": αναμένεται Ν=ΤΙΜΗ (δόθηκε \"", ": N=VALUE is needed (given \"") +
                         std::string(text) + "\")");
    // Splits at the first '=', so "3=a=b" gives 3 and "a=b". The value may be empty, and is set
    // even if the number is then refused.
    value = std::string(text.substr(eq + 1));
    return WholeNumber(text.substr(0, eq), min, max, what);
}

}  // namespace vc::admin
