// STAND-IN, to be removed once the dialogs and console libraries are merged
// (see expr_support.h).
#include "expr/expr_support.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "core/cp737.h"

namespace vc::expr::conv {

namespace {
StandInValues g_standIn;
}

// Gives the live values, not a copy: a change shows in the next number formatted or date read.
StandInValues& StandIn() { return g_standIn; }
void ResetStandIn() { g_standIn = StandInValues{}; }

char DecimalSeparator() { return g_standIn.decimalSeparator; }
char ThousandsSeparator() { return g_standIn.thousandsSeparator; }
std::uint16_t WorkDate() { return g_standIn.workDate; }

// Bytes compare as unsigned values, and a text that is the beginning of the other comes first.
int CompareCollated(std::string_view a, std::string_view b) {
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Rounds halves away from zero. The extra 0.0001 catches halves that binary stores slightly low:
// 1.005 to two decimals scales to just under 100.5, becomes 101.0001 and is cut to 101, giving
// 1.01. A negative n leaves x as it is.
double RoundTo(double x, int n) {
    const double b = x >= 0 ? 0.5001 : -0.5001;
    if (n == 0) return std::trunc(x + b);
    if (n < 0) return x;
    std::int64_t p = 1;
    for (int i = 0; i < n && i < 18; ++i) p *= 10;
    const double scale = static_cast<double>(static_cast<std::int32_t>(p));
    if (scale == 0) return x;
    return std::trunc(x * scale + b) / scale;
}

std::string FormatNumber(double x, int n, bool thousands) {
    // Also turns a negative zero into plain 0, so no minus sign is printed for it.
    if (std::fabs(x) <= 1e-10) x = 0;
    if (n < 0) n = 0;
    if (n > 30) n = 30;
    // Room for the largest double: 309 digits, a sign, the point and 30 decimals.
    char buf[400];
    // This rounds by the printf rules, not by RoundTo: 1.005 to two decimals prints as 1.00 unless
    // the caller rounds it first.
    std::snprintf(buf, sizeof buf, "%.*f", n, x);
    std::string s = buf;
    std::size_t dot = s.find('.');
    if (dot != std::string::npos) s[dot] = DecimalSeparator();
    if (!thousands) return s;
    std::size_t end = dot == std::string::npos ? s.size() : dot;
    std::size_t first = (!s.empty() && s[0] == '-') ? 1 : 0;
    // Works from the right, so an insertion never shifts a place still to be visited: 1234567
    // becomes 1234,567 and then 1,234,567. Stopping at first + 3 avoids a separator before the
    // leading digit or after the minus sign.
    for (std::size_t i = end; i > first + 3;) {
        i -= 3;
        s.insert(i, 1, ThousandsSeparator());
    }
    return s;
}

// x is 0 after a failure. The last comma or point is taken as the decimal point, so 12,5 reads as
// 12.5, while grouped text such as 1,234.5 is refused for its remaining comma.
bool ParseNumber(std::string_view text, int n, double& x) {
    x = 0;
    std::string t(text.substr(0, 80));
    std::size_t sep = t.find_last_of(",.");
    if (sep != std::string::npos) t[sep] = '.';
    std::size_t i = 0;
    while (i < t.size() && t[i] == ' ') ++i;
    if (i == t.size()) return false;
    // Keeps out forms that strtod would accept, such as inf, nan and hexadecimal. Trailing spaces
    // are refused as well.
    for (std::size_t k = i; k < t.size(); ++k) {
        const char c = t[k];
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return false;
    }
    const char* start = t.c_str() + i;
    char* endp = nullptr;
    double v = std::strtod(start, &endp);
    if (endp == start || *endp != '\0') return false;
    x = n >= 0 ? RoundTo(v, n) : v;
    return true;
}

int TextToInt(std::string_view text, int onError) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text.empty()) return onError;
    std::size_t i = 0;
    bool neg = false;
    if (text[0] == '-' || text[0] == '+') {
        neg = text[0] == '-';
        i = 1;
    }
    if (i == text.size()) return onError;
    long v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return onError;
        v = v * 10 + (text[i] - '0');
        // Testing after each digit stops v from growing further, provided long is wider than 32
        // bits. The limit applies to the magnitude, so -2147483648 gives onError too.
        if (v > 2147483647L) return onError;
    }
    return static_cast<int>(neg ? -v : v);
}

// Packs years since 1900 (0 to 127), month and day into 7, 4 and 5 bits, so later dates are larger
// numbers. Years up to 27 mean 2000 to 2027: 15, 3, 24 is stored with year 124 as 63599.
std::uint16_t PackDate(int day, int month, int year) {
    if (year <= 27) year += 100;
    return static_cast<std::uint16_t>(((year & 0x7F) << 9) | ((month & 0x0F) << 5) | (day & 0x1F));
}
int DateDay(std::uint16_t d) { return d & 0x1F; }
int DateMonth(std::uint16_t d) { return (d >> 5) & 0x0F; }
int DateYear(std::uint16_t d) { return d >> 9; }

namespace {
bool IsLeap(int y) {
    // Takes years since 1900 as well as full years.
    if (y < 128) y += 1900;
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}
int DaysIn(int m, int y) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // No day passes IsValidDate against a length of 0, so a bad month fails there.
    if (m < 1 || m > 12) return 0;
    return (m == 2 && IsLeap(y)) ? 29 : days[m - 1];
}
}  // namespace

bool IsValidDate(int d, int m, int y) {
    return y >= 1900 && y <= 2078 && m >= 1 && m <= 12 && d >= 1 && d <= DaysIn(m, y);
}

// Counts days with 1 January 1900 as 0; an invalid date gives 0 too. The year is taken to begin in
// March, which puts the leap day at its end: 15/3/2024 becomes month 0 of year 424 after 1600 and
// gives 45364.
long DayNumber(std::uint16_t date) {
    long y = DateYear(date) + 1900, m = DateMonth(date), d = DateDay(date);
    if (!IsValidDate(static_cast<int>(d), static_cast<int>(m), static_cast<int>(y))) return 0;
    if (m < 3) {
        m += 9;
        y -= 1;
    } else {
        m -= 3;
    }
    y -= 1600;
    return (y / 100) * 146097 / 4 + (y % 100) * 1461 / 4 + (153 * m + 2) / 5 + d - 109514;
}

// Reverses DayNumber: 45364 leads back to day 15, k = 0 and year 124. k counts months from March,
// so k above 9 is January or February of the next calendar year.
std::uint16_t DateFromDayNumber(long n) {
    if (n <= 0) return 0;
    const long b = 4 * n + 438055;
    const long c = (b % 146097) | 3;
    const long e = ((c % 1461 + 4) / 4) * 5 - 3;
    const long k = e / 153;
    const long day = (e % 153 + 5) / 5;
    const long month = k > 9 ? k - 9 : k + 3;
    long year = (b / 146097) * 100 + c / 1461 - 300;
    if (k > 9) ++year;
    return PackDate(static_cast<int>(day), static_cast<int>(month), static_cast<int>(year));
}

namespace {
std::string Two(int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}
}  // namespace

std::string DateToText(std::uint16_t date, bool weekday) {
    std::string y = std::to_string(DateYear(date));
    if (y.size() > 2) y = y.substr(y.size() - 2);
    if (y.size() < 2) y = "0" + y;
    std::string t = Two(DateDay(date)) + "/" + Two(DateMonth(date)) + "/" + y;
    if (!weekday) return t;
    static const std::string names[] = {"Δε"_cp, "Τρ"_cp, "Τε"_cp, "Πε"_cp,
                                             "Πα"_cp, "Σα"_cp, "Κυ"_cp};
    std::string prefix = "    ";
    // Day 0 was a Monday, so the remainder indexes the names directly; 45364 leaves 4, Friday.
    // Date 0 keeps the four blanks, and the date stays in its column.
    if (date != 0) prefix.replace(0, 2, names[DayNumber(date) % 7]);
    return prefix + t;
}

bool TextToDate(std::string_view text, std::uint16_t& date) {
    std::string t(text);
    // A lone slash, or one at the start of an eight-character text, stands for the working date.
    if ((t.size() == 1 || t.size() == 8) && t[0] == '/') {
        date = WorkDate();
        return true;
    }
    for (char& c : t)
        if (c == ',' || c == '-' || c == '.' || c == ':' || c == '\\') c = '/';
    // Digits typed without separators are split by position: 150324 becomes 15/03/24.
    if (t.find('/') == std::string::npos && t.size() > 4) {
        t.insert(2, 1, '/');
        t.insert(5, 1, '/');
        t = t.substr(0, 8);
    }
    t += '/';
    // Omitted parts come from the working date, so 15 alone is that day of the working month. The
    // day has no default.
    int parts[3] = {0, DateMonth(WorkDate()), DateYear(WorkDate())};
    for (int& part : parts) {
        std::size_t p = t.find('/');
        if (p == std::string::npos) continue;
        if (p != 1 && p != 2) return false;
        part = TextToInt(t.substr(0, p));
        t.erase(0, p + 1);
    }
    int y = parts[2];
    if (y <= 27) y += 100;
    // The date is written only after this check, so a refused text leaves the caller's value
    // alone.
    if (!IsValidDate(parts[0], parts[1], y + 1900)) return false;
    date = PackDate(parts[0], parts[1], y);
    return true;
}

std::string TimeToText(int m) { return Two(m / 60) + ":" + Two(m % 60); }

// The colon is simply dropped and the last two digits are the minutes: 9:05 and 905 both give 545.
bool TextToTime(std::string_view text, int& minutes) {
    std::string t(text);
    std::size_t p = t.find(':');
    if (p != std::string::npos) t.erase(p, 1);
    double v;
    // The size limit comes before the cast, since converting a double too large for long is
    // undefined.
    if (!ParseNumber(t, 0, v) || std::fabs(v) > 1e9) return false;
    const long iv = static_cast<long>(v);
    if (iv / 100 >= 24 || iv % 100 >= 60) return false;
    minutes = static_cast<int>((iv / 100) * 60 + iv % 100);
    return true;
}

void Today(std::uint16_t& date, int& minutes) {
    // One clock reading serves both results, so they agree even around midnight.
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    date = PackDate(tm.tm_mday, tm.tm_mon + 1, tm.tm_year);
    minutes = tm.tm_hour * 60 + tm.tm_min;
}

std::string Trim(std::string_view s, char c, bool leading, bool trailing) {
    if (leading)
        while (!s.empty() && s.front() == c) s.remove_prefix(1);
    if (trailing)
        while (!s.empty() && s.back() == c) s.remove_suffix(1);
    return std::string(s);
}

// Reads lists such as 1,3-5, which sets 1, 3, 4 and 5 and gives a count of 4. An empty text is a
// valid empty set.
bool TextToSet(std::string_view text, int lowest, int highest, NumberSet& set, int& count) {
    // Bounds outside the bitset are replaced, so an accepted number is always a valid index.
    if (lowest < 0 || lowest > 255) lowest = 0;
    if (highest < 1 || highest > 255) highest = 255;
    set.reset();
    count = 0;
    if (text.empty()) return true;
    std::string t(text);
    // The added comma lets the last piece end like the others.
    t += ',';
    std::size_t start = 0;
    while (start < t.size()) {
        std::size_t comma = t.find(',', start);
        std::string piece = t.substr(start, comma - start);
        start = comma + 1;
        std::size_t dash = piece.find('-');
        int a, b;
        if (dash == std::string::npos) {
            a = b = TextToInt(piece, -1);
        } else {
            a = TextToInt(piece.substr(0, dash), -1);
            b = TextToInt(piece.substr(dash + 1), -1);
        }
        // Unreadable or empty pieces arrive as -1 and fail here: as a they are below lowest, as b
        // they are below a.
        if (a < lowest || b > highest || a > b) {
            count = 0;
            return false;
        }
        for (int i = a; i <= b; ++i) {
            set.set(static_cast<std::size_t>(i));
            ++count;
        }
    }
    return true;
}

}  // namespace vc::expr::conv
