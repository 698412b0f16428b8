/*
 * Gives access to the fields of the installation record at fixed offsets and converts it to and
 * from its stored form. The setters change the plain bytes and leave the check sum alone, so
 * Balance has to run after the last change; EncodeInstallation does that on its own copy before
 * scrambling. Decoding makes the same ScrambleBytes call, so that function must undo itself.
 */
#include "shell/installation.h"

#include <algorithm>

#include "core/bytes.h"
#include "shell/scramble.h"

namespace vc::shell {

namespace {
constexpr std::size_t kKeysOffset = 40;
constexpr std::size_t kInstallSwitches = 112;
constexpr std::size_t kSwitches = 113;
constexpr std::size_t kBalance = 134;
constexpr std::size_t kAppOptions = 135;
constexpr std::size_t kNamesOffset = 171;
// One length byte and seven characters. Entry n starts at 8 * n from its table, so the key of
// operator 3 lies at 40 + 24 = 64.
constexpr std::size_t kEntryWidth = 8;

bool Valid(int n) { return n >= 0 && n < kOperatorCount; }

void SetBit(std::uint8_t& b, std::uint8_t mask, bool on) {
    b = static_cast<std::uint8_t>(on ? (b | mask) : (b & ~mask));
}

std::uint8_t Sum(const std::array<std::uint8_t, kInstallationSize>& b) {
    unsigned s = 0;
    for (auto v : b) s += v;
    return static_cast<std::uint8_t>(s);
}
}  // namespace

// The view points into bytes, so it holds only while the record lives and the key is unchanged.
std::string_view InstallationRecord::OperatorKey(int n) const {
    if (!Valid(n)) return {};
    return GetPStr(bytes.data(), kKeysOffset + kEntryWidth * n, kOperatorKeyLength);
}

void InstallationRecord::SetOperatorKey(int n, std::string_view key) {
    if (!Valid(n)) return;
    // The whole entry is cleared first, so the end of a longer old key doesn't stay behind a
    // shorter new one.
    std::fill_n(bytes.begin() + kKeysOffset + kEntryWidth * n, kEntryWidth, 0);
    PutPStr(bytes.data(), kKeysOffset + kEntryWidth * n, kOperatorKeyLength, key);
}

std::string_view InstallationRecord::OperatorName(int n) const {
    if (!Valid(n)) return {};
    return GetPStr(bytes.data(), kNamesOffset + kEntryWidth * n, kOperatorKeyLength);
}

void InstallationRecord::SetOperatorName(int n, std::string_view name) {
    if (!Valid(n)) return;
    std::fill_n(bytes.begin() + kNamesOffset + kEntryWidth * n, kEntryWidth, 0);
    PutPStr(bytes.data(), kNamesOffset + kEntryWidth * n, kOperatorKeyLength, name);
    SetNamesFilled(true);
}

bool InstallationRecord::NamesFilled() const { return bytes[kSwitches] & 1; }
void InstallationRecord::SetNamesFilled(bool on) { SetBit(bytes[kSwitches], 1, on); }
bool InstallationRecord::ForcesSingleUser() const { return bytes[kInstallSwitches] & 2; }
void InstallationRecord::SetForcesSingleUser(bool on) { SetBit(bytes[kInstallSwitches], 2, on); }
int InstallationRecord::ServiceKeySet() const { return (bytes[kSwitches] >> 1) & 1; }
void InstallationRecord::SetServiceKeySet(int set) { SetBit(bytes[kSwitches], 2, set != 0); }
std::uint16_t InstallationRecord::AppOptions() const { return GetU16(bytes.data(), kAppOptions); }
void InstallationRecord::SetAppOptions(std::uint16_t options) { PutU16(bytes.data(), kAppOptions, options); }

bool InstallationRecord::ChecksumOk() const { return Sum(bytes) == kInstallationCheck; }

void InstallationRecord::Balance() {
    // The old balancing value must not count in the sum. If the other bytes add up to 0x70, the
    // byte becomes 0xFB, and 0x70 + 0xFB = 0x16B leaves 0x6B.
    bytes[kBalance] = 0;
    bytes[kBalance] = static_cast<std::uint8_t>(kInstallationCheck - Sum(bytes));
}

std::array<std::uint8_t, kInstallationSize> EncodeInstallation(InstallationRecord record) {
    record.Balance();
    ScrambleBytes(record.bytes.data(), record.bytes.size());
    return record.bytes;
}

bool DecodeInstallation(const std::uint8_t* raw, std::size_t n, InstallationRecord& out) {
    out.bytes.fill(0);
    std::copy_n(raw, std::min(n, kInstallationSize), out.bytes.begin());
    ScrambleBytes(out.bytes.data(), out.bytes.size());
    // A short input fails even if its sum happens to fit. The caller finds the decoded bytes in
    // out in either case.
    return n >= kInstallationSize && out.ChecksumOk();
}

InstallationRecord NewInstallationRecord() {
    InstallationRecord r;
    r.Balance();
    return r;
}

}  // namespace vc::shell
