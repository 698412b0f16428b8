// The installation record: operator keys and names, the installation
// switches and the application's option word, 256 bytes stored scrambled in
// the system directory as <name>.SYS.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vc::shell {

inline constexpr std::size_t kInstallationSize = 256;
inline constexpr int kOperatorCount = 8;
inline constexpr std::size_t kOperatorKeyLength = 7;
// The sum of the 256 unscrambled bytes, modulo 256.
inline constexpr std::uint8_t kInstallationCheck = 0x6B;

// The unscrambled record. Bytes without a meaning here are kept as read.
struct InstallationRecord {
    std::array<std::uint8_t, kInstallationSize> bytes{};

    std::string_view OperatorKey(int n) const;
    void SetOperatorKey(int n, std::string_view key);
    // Names are taken only when NamesFilled(); setting one sets that bit.
    std::string_view OperatorName(int n) const;
    void SetOperatorName(int n, std::string_view name);
    bool NamesFilled() const;
    void SetNamesFilled(bool on);
    bool ForcesSingleUser() const;
    void SetForcesSingleUser(bool on);
    // 0 or 1: which of the two sets of service keys applies.
    int ServiceKeySet() const;
    void SetServiceKeySet(int set);
    std::uint16_t AppOptions() const;
    void SetAppOptions(std::uint16_t options);

    bool ChecksumOk() const;
    // Adjusts the balancing byte so that ChecksumOk() holds.
    void Balance();
};

// The bytes as stored: balanced, then scrambled.
std::array<std::uint8_t, kInstallationSize> EncodeInstallation(InstallationRecord record);
// Unscrambles raw (at most 256 bytes; missing bytes stay 0); gives whether
// the check sum holds.
bool DecodeInstallation(const std::uint8_t* raw, std::size_t n, InstallationRecord& out);

// A record with all eight keys empty and nothing else set, balanced.
InstallationRecord NewInstallationRecord();

}  // namespace vc::shell
