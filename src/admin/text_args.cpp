#include "admin/text_args.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "admin/session.h"
#include "core/cp737.h"
#include "shell/installation.h"

namespace vc::admin {

std::string CodePageText(std::string_view utf8, std::size_t maxLength, std::string_view what) {
    std::size_t bad = 0;
    const auto cp = Utf8ToCp737(utf8, &bad);
    if (!cp) throw AdminError(std::string(what) + ": ο χαρακτήρας στη θέση " + std::to_string(bad + 1) +
                              " δεν υπάρχει στην κωδικοσελίδα 737");
    if (cp->size() > maxLength)
        throw AdminError(std::string(what) + ": έως " + std::to_string(maxLength) + " χαρακτήρες");
    return *cp;
}

std::string OperatorKeyText(std::string_view utf8) {
    const std::string key = CodePageText(utf8, shell::kOperatorKeyLength, "κλειδί");
    if (key.empty() || key.find(' ') != std::string::npos)
        throw AdminError("κλειδί: από 1 έως " + std::to_string(shell::kOperatorKeyLength) + " χαρακτήρες, χωρίς κενά");
    return key;
}

int WholeNumber(std::string_view text, int min, int max, std::string_view what) {
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || v < min || v > max)
        throw AdminError(std::string(what) + ": αναμένεται ακέραιος από " + std::to_string(min) + " έως " +
                         std::to_string(max) + " (δόθηκε \"" + std::string(text) + "\")");
    return v;
}

double DecimalNumber(std::string_view text, double max, std::string_view what) {
    std::string t(text);
    for (char& c : t)
        if (c == ',') c = '.';
    char* end = nullptr;
    const double v = t.empty() ? -1 : std::strtod(t.c_str(), &end);
    if (t.empty() || end != t.c_str() + t.size() || !std::isfinite(v) || v < 0 || v > max)
        throw AdminError(std::string(what) + ": αναμένεται αριθμός από 0 έως " + std::to_string(static_cast<long long>(max)) +
                         " (δόθηκε \"" + std::string(text) + "\")");
    return v;
}

int NumberedValue(std::string_view text, int min, int max, std::string_view what, std::string& value) {
    const auto eq = text.find('=');
    if (eq == std::string_view::npos)
        throw AdminError(std::string(what) + ": αναμένεται Ν=ΤΙΜΗ (δόθηκε \"" + std::string(text) + "\")");
    value = std::string(text.substr(eq + 1));
    return WholeNumber(text.substr(0, eq), min, max, what);
}

}  // namespace vc::admin
