#include "appfiles/standin.h"

#include <algorithm>
#include <cstdio>

namespace vc::appfiles::standin {


}  // namespace vc::appfiles::standin

#include <map>

#include "console/state.h"
#include "shell/shell_state.h"

namespace vc::appfiles::standin {


std::array<std::uint8_t, 512>& LoadedDefinition() { return shell::Shell().parameters; }

std::array<std::uint8_t, 512>& StoredDefinition(std::string_view name) {
    static std::map<std::string, std::array<std::uint8_t, 512>, std::less<>> defs;
    return defs[std::string(name)];
}

void OpenCompanyParameters(std::string_view name) { LoadedDefinition() = StoredDefinition(name); }

}  // namespace vc::appfiles::standin

#include <cmath>

namespace vc::appfiles::standin {

std::uint16_t PackDate(int day, int month, int year) {
    return static_cast<std::uint16_t>((day & 31) | ((month & 15) << 5) | (((year - 1900) & 127) << 9));
}
int DateDay(std::uint16_t d) { return d & 31; }
int DateMonth(std::uint16_t d) { return (d >> 5) & 15; }
int DateYear(std::uint16_t d) { return 1900 + (d >> 9); }
bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int DaysInMonth(int m, int y) {
    static const int len[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12) return 0;
    return m == 2 && IsLeapYear(y) ? 29 : len[m - 1];
}
long DayNumber(std::uint16_t d) {
    long n = 0;
    for (int y = 1900; y < DateYear(d); ++y) n += IsLeapYear(y) ? 366 : 365;
    for (int m = 1; m < DateMonth(d); ++m) n += DaysInMonth(m, DateYear(d));
    return n + DateDay(d) - 1;
}
std::uint16_t DateFromDayNumber(long n) {
    int y = 1900;
    while (n >= (IsLeapYear(y) ? 366 : 365)) n -= IsLeapYear(y++) ? 366 : 365;
    int m = 1;
    while (n >= DaysInMonth(m, y)) n -= DaysInMonth(m++, y);
    return PackDate(static_cast<int>(n) + 1, m, y);
}

double RoundTo(double x, int n) {
    const double b = x >= 0 ? 0.5001 : -0.5001;
    if (n <= 0) return std::trunc(x + b);
    std::int32_t p = 1;
    for (int i = 0; i < n; ++i) p *= 10;
    return std::trunc(x * p + b) / p;
}

}  // namespace vc::appfiles::standin

#include <cstdlib>

namespace vc::appfiles::standin {

std::string FormatNumber(double x, int n) {
    if (std::fabs(x) <= 1e-10) x = 0;
    char b[64];
    std::snprintf(b, sizeof b, "%.*f", n < 0 ? 0 : n, x);
    std::string s = b;
    if (auto p = s.find('.'); p != std::string::npos) s[p] = console::Sys().DecimalSeparator();
    return s;
}

std::pair<double, bool> ParseNumber(std::string_view text, int n) {
    std::string s(text.substr(0, 80));
    if (auto p = s.find_last_of(",."); p != std::string::npos) s[p] = '.';
    while (!s.empty() && s.front() == ' ') s.erase(0, 1);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    if (s.empty()) return {0, false};
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    if (end == nullptr || *end != '\0') return {0, false};
    return {n >= 0 ? RoundTo(v, n) : v, true};
}

}  // namespace vc::appfiles::standin

namespace vc::appfiles::standin {

double TabNumber(const std::uint8_t* rec, const std::uint8_t* d) {
    const std::size_t o = 4 + d[1], n = d[2];
    if (o + n > 84) return 0;
    std::string t(reinterpret_cast<const char*>(rec + o), n);
    if (d[0] == 2) {
        const auto c = static_cast<unsigned char>(t.empty() ? 0 : t.back());
        return (c == 0x8C || c == 0xA4 || c == 'N' || c == 'n') ? 1 : 0;
    }
    const auto [v, ok] = ParseNumber(t, d[3]);
    if (!ok) return 0;
    return d[0] == 0 ? std::trunc(v) : v;
}

std::string TabText(const std::uint8_t* rec, const std::uint8_t* d) {
    const std::size_t o = 4 + d[1], n = d[2];
    if (o + n > 84) return {};
    return std::string(reinterpret_cast<const char*>(rec + o), n);
}

}  // namespace vc::appfiles::standin

