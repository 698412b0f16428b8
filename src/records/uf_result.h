// The outcome of a record-file operation: 0, one of the status values
// 245-255 the operations give, and the file layer's error number behind it
// where there is one (the open of a missing file: 255 with error 2).
#pragma once

#include <cstdint>
#include <string>

namespace vc::records {

// Status values.
inline constexpr std::int16_t kUfOk = 0;
inline constexpr std::int16_t kUfRange = 245;      // record number out of range
inline constexpr std::int16_t kUfNoKey = 246;      // key to delete not found, or record 0 for a key
inline constexpr std::int16_t kUfEnd = 247;        // no further key
inline constexpr std::int16_t kUfDuplicate = 249;  // key exists in a unique index
inline constexpr std::int16_t kUfFree = 250;       // the record is free
inline constexpr std::int16_t kUfIndexFull = 251;
inline constexpr std::int16_t kUfFileFull = 252;
inline constexpr std::int16_t kUfLocked = 253;  // record locked by another workstation
inline constexpr std::int16_t kUfUnavailable = 254;
inline constexpr std::int16_t kUfMissing = 255;

class [[nodiscard]] UfResult {
public:
    constexpr UfResult() = default;
    constexpr explicit UfResult(std::int16_t status, std::uint16_t osError = 0) : status_(status), osError_(osError) {}
    static constexpr UfResult Ok() { return UfResult(); }

    constexpr bool ok() const { return status_ == kUfOk; }
    constexpr bool Is(std::int16_t status) const { return status_ == status; }
    // The status value (UfStatus() after the operation).
    constexpr std::int16_t status() const { return status_; }
    // The file layer's error number that gave the status, 0 for none.
    constexpr std::uint16_t osError() const { return osError_; }
    // For logs and test output: "ok", "247 no further key", "255 file
    // missing (error 2)".
    std::string ToString() const;

    friend constexpr bool operator==(UfResult a, UfResult b) { return a.status_ == b.status_; }

private:
    std::int16_t status_ = kUfOk;
    std::uint16_t osError_ = 0;
};

// The name of a status value: "ok", "record out of range", ...; "" for a
// number that is none of them.
const char* UfStatusName(std::int16_t status);

}  // namespace vc::records
