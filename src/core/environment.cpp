/*
 * Loads the workstation settings from environment variables into the shared CoreState, which the
 * short getters then hand out, and adds helpers for numbers, lists and paths. StartupEnvironment
 * has to run first; until then the getters show whatever CoreState began with. Numbers pass from
 * GetEnvText through ParseWholeNumber, and -1 stands for no usable value, which is why the
 * start-up code tests signs.
 */
#include "core/environment.h"

#include <cstdlib>

#include "core/core_state.h"
#include "core/run_error.h"

extern char** environ;  // the one POSIX name core uses: the process environment

namespace vc {

namespace {
constexpr std::size_t kEnvTextMax = 255;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

bool ParseWholeNumber(std::string_view text, std::int32_t& value) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const bool hex = i < text.size() && text[i] == '$';
    if (hex) ++i;
    if (i == text.size()) return false;
    std::uint64_t v = 0;
    // Hexadecimal may use all 32 bits, so "$FFFFFFFF" gives -1; decimal stops at the signed range,
    // one further for negatives. Testing after each digit also keeps v far from overflowing its 64
    // bits.
    const std::uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    for (; i < text.size(); ++i) {
        const int d = hex ? HexDigit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (d < 0) return false;
        v = v * (hex ? 16 : 10) + static_cast<std::uint64_t>(d);
        if (v > limit) return false;
    }
    auto u = static_cast<std::uint32_t>(v);
    // Negating as unsigned lets "-2147483648" through: 0x80000000 negates to itself, where a
    // signed negation would overflow.
    if (negative) u = 0u - u;
    value = static_cast<std::int32_t>(u);
    return true;
}

std::string GetEnvText(std::string_view name) {
    const char* v = std::getenv(std::string(name).c_str());
    if (!v) return {};
    std::string s(v);
    if (s.size() > kEnvTextMax) s.resize(kEnvTextMax);
    return s;
}

std::int32_t GetEnvNumber(std::string_view name) {
    std::int32_t v = 0;
    return ParseWholeNumber(GetEnvText(name), v) ? v : -1;
}

std::int16_t WorkstationNumber() { return Core().workstationNumber; }
bool MultiUser() { return Core().multiUser; }
std::int16_t DateChangeRule() { return Core().dateChangeRule; }
std::uint8_t BarcodePrefix() { return Core().barcodePrefix; }
std::uint16_t SharedOpenMode() { return Core().sharedOpenMode; }
std::uint16_t ExclusiveOpenMode() { return Core().exclusiveOpenMode; }
std::uint8_t DefaultFileMode() { return Core().defaultFileMode; }

void StartupEnvironment() {
    auto& s = Core();
    // Every value starts from its default, so that a second reading gives
    // what a fresh program would.
    const CoreState fresh;
    s.barcodePrefix = fresh.barcodePrefix;
    s.sharedOpenMode = fresh.sharedOpenMode;
    s.exclusiveOpenMode = fresh.exclusiveOpenMode;
    const auto b = static_cast<std::int16_t>(GetEnvNumber("BARCODEP"));
    if (b > 0) s.barcodePrefix = static_cast<std::uint8_t>(b);
    const auto t = static_cast<std::int16_t>(GetEnvNumber("TASK"));
    s.workstationNumber = t;
    if (t > 99) RunError(kRunErrorWorkstationNumber);
    // TASK=0 is still multi-user; a negative number, including the -1 of an absent or malformed
    // TASK, means single-user.
    s.multiUser = t >= 0;
    auto d = static_cast<std::int16_t>(GetEnvNumber("VORNDATE"));
    if (d < 0) d = 3;
    s.dateChangeRule = d;
    if (!s.multiUser) {
        s.workstationNumber = 0;
        s.sharedOpenMode = 0;
        s.exclusiveOpenMode = 0;
    }
    // Comes after the single-user block because it builds on the final sharing mode: single-user
    // gives 0 + 2 = 2.
    s.defaultFileMode = static_cast<std::uint8_t>(s.sharedOpenMode + 2);
}

void ForceSingleUser() {
    auto& s = Core();
    s.multiUser = false;
    s.workstationNumber = 0;
    s.sharedOpenMode = 0;
    s.exclusiveOpenMode = 0;
}

TEnvironment::TEnvironment() {
    for (char** e = environ; e && *e; ++e) push_back(*e);
}

std::string TEnvironment::Block() const {
    std::string block;
    for (const auto& line : *this) {
        block += line;
        block += '\0';
    }
    // "A=1" and "B=2" give 4 + 4 + 1 = 9 bytes; an empty list gives a single NUL.
    block += '\0';
    return block;
}

PathParts SplitPath(std::string_view path) {
    PathParts parts;
    const auto sep = path.find_last_of("\\/:");
    const std::size_t nameStart = sep == std::string_view::npos ? 0 : sep + 1;
    parts.dir = std::string(path.substr(0, nameStart));
    const std::string_view file = path.substr(nameStart);
    // The dot is sought in the file part alone, so one in a directory name does not count.
    // "C:\A.B\X.TAR.GZ" gives "C:\A.B\", "X.TAR" and ".GZ"; ".cfg" gives an empty name and the
    // extension ".cfg".
    const auto dot = file.find_last_of('.');
    if (dot == std::string_view::npos) {
        parts.name = std::string(file);
    } else {
        parts.name = std::string(file.substr(0, dot));
        parts.ext = std::string(file.substr(dot));
    }
    return parts;
}

}  // namespace vc
