// The installation's event log VORNEKAS.ERR in the system directory: a
// header record and a ring of 4096 entries of 128 bytes, shared by every
// workstation.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vc::shell {

inline constexpr std::size_t kLogRecordSize = 128;
inline constexpr std::uint16_t kLogRingSize = 4096;
inline constexpr std::size_t kLogTextLength = 57;
inline constexpr std::string_view kLogFileName = "VORNEKAS.ERR";
using LogRecord = std::array<std::uint8_t, kLogRecordSize>;

// What an entry records besides its text, codes and the clock.
struct LogContext {
    std::uint16_t workDate = 0;
    std::uint16_t date = 0;
    std::uint16_t time = 0;
    std::int16_t workstation = 0;
    std::int16_t operatorNumber = 0;
    std::int16_t company = 0;
    std::string appCode;
    std::string version;
    std::string operatorName;
};

LogRecord BuildLogEntry(const LogContext& ctx, std::string_view text, std::int16_t code, std::int32_t subCode);

// Where the entry after the one written last goes, and the wrapped flag
// that the header then holds.
struct LogSlot {
    std::uint16_t record = 1;
    std::uint16_t wrapped = 0;
};
LogSlot NextLogSlot(std::uint16_t last, std::uint16_t wrapped);

// The context of an entry made now: the working date, the clock, this
// workstation, the logged-in operator ("VORN" for a service operator) and
// the current company.
LogContext CurrentLogContext();

// Appends one entry when the log is switched on; never reports a failure.
void LogEvent(std::string_view text, std::int16_t code, std::int32_t subCode);
// The same with the context given (a run without a login names its user).
void LogEvent(const LogContext& ctx, std::string_view text, std::int16_t code, std::int32_t subCode);

// An entry as it reads back.
struct LogEntry {
    LogContext ctx;
    std::string text;
    std::int16_t code = 0;
    std::int32_t subCode = 0;
};
LogEntry ParseLogEntry(const LogRecord& e);

}  // namespace vc::shell
