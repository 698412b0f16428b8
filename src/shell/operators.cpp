/*
 * Turns a typed key into an operator number. KeyToOperator picks the record to search, and
 * MatchOperatorKey tries its service keys before the stored operator keys, so a key found in both
 * names the service operator.
 */
#include "shell/operators.h"

#include "console/file_spec.h"
#include "core/greek.h"
#include "shell/installation_file.h"
#include "shell/service_keys.h"

namespace vc::shell {

namespace {
// Brings both sides of a comparison to seven collated characters: "AB" gains five blanks, and
// whatever follows the seventh character is cut off.
std::string Padded(std::string_view key) {
    std::string s(key.substr(0, kOperatorKeyLength));
    s.resize(kOperatorKeyLength, ' ');
    console::CollateText(s);
    return s;
}

bool IsBlank(std::string_view key) { return key.find_first_not_of(' ') == std::string_view::npos; }

int ServiceOperator(std::string_view key, const InstallationRecord& record) {
    // A blank key is turned away here, and OperatorWithKey skips blank stored keys, so an empty
    // entry names nobody.
    if (IsBlank(key)) return kNoOperator;
    const auto& set = ServiceKeys()[record.ServiceKeySet()];
    for (int i = 0; i < 3; ++i)
        if (ServiceKeyMatches(key, set[i])) return -1 - i;
    return kNoOperator;
}
}  // namespace

std::string UpperCaseKey(std::string_view key) { return UpperCp737(key); }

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
