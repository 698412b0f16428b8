#include "shell/operators.h"

#include "shell/installation_file.h"
#include "shell/service_keys.h"
#include "console/file_spec.h"

namespace vc::shell {

namespace {
std::string Padded(std::string_view key) {
    std::string s(key.substr(0, kOperatorKeyLength));
    s.resize(kOperatorKeyLength, ' ');
    console::CollateText(s);
    return s;
}

bool IsBlank(std::string_view key) { return key.find_first_not_of(' ') == std::string_view::npos; }

int ServiceOperator(std::string_view key, const InstallationRecord& record) {
    if (IsBlank(key)) return kNoOperator;
    const auto& set = ServiceKeys()[record.ServiceKeySet()];
    for (int i = 0; i < 3; ++i)
        if (ServiceKeyMatches(key, set[i])) return -1 - i;
    return kNoOperator;
}
}  // namespace

std::string UpperCaseKey(std::string_view key) {
    std::string out(key);
    for (char& ch : out) {
        const auto c = static_cast<unsigned char>(ch);
        unsigned char u = c;
        if (c >= 'a' && c <= 'z') u = c - 32;
        else if (c >= 0x98 && c <= 0xA9) u = c - 0x18;        // α..σ
        else if (c == 0xAA) u = 0x91;                          // ς
        else if (c >= 0xAB && c <= 0xAF) u = c - 0x19;        // τ..ψ
        else if (c == 0xE0) u = 0x97;                          // ω
        else if (c == 0xE1) u = 0x80;                          // ά
        else if (c == 0xE2) u = 0x84;                          // έ
        else if (c == 0xE3) u = 0x86;                          // ή
        else if (c == 0xE4 || c == 0xE5) u = 0x88;            // ϊ ί
        else if (c == 0xE6) u = 0x8E;                          // ό
        else if (c == 0xE7 || c == 0xE8) u = 0x93;            // ύ ϋ
        else if (c == 0xE9) u = 0x97;                          // ώ
        ch = static_cast<char>(u);
    }
    return out;
}

int MatchOperatorKey(std::string_view key, const InstallationRecord& record) {
    const int service = ServiceOperator(key, record);
    if (service != kNoOperator) return service;
    return OperatorWithKey(key, record);
}

int OperatorWithKey(std::string_view key, const InstallationRecord& record, int except) {
    const std::string typed = Padded(key);
    for (int n = 0; n < kOperatorCount; ++n) {
        const std::string_view stored = record.OperatorKey(n);
        if (n == except || IsBlank(stored)) continue;
        if (Padded(stored) == typed) return n;
    }
    return kNoOperator;
}

int KeyToOperator(std::string_view key, const InstallationRecord* record) {
    if (record != nullptr) return MatchOperatorKey(key, *record);
    InstallationRecord now;
    if (!ReadInstallationFile(now)) return kNoOperator;
    return MatchOperatorKey(key, now);
}

}  // namespace vc::shell
