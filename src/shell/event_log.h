// The installation's event log VORNEKAS.ERR in the system directory: a
// header record and a ring of 4096 entries of 128 bytes, shared by every
// workstation.
//
// kLogFileName: records of kLogRecordSize (128) bytes, little-endian; record
// 0 the header, records 1 to kLogRingSize (4096) the entries, reused as a
// ring (NextLogSlot). Record n lies at n × 128. Text is counted: one length
// byte, then up to n characters (string[n], n + 1 bytes).
//
// Header, record 0 (every other byte 0):
//
//   offset  size  meaning
//   6       2     u16 the record written last, 1 to 4096; 0 in a new file
//   8       2     u16 1 once the ring has wrapped, else 0
//
// Entry (BuildLogEntry, ParseLogEntry):
//
//   offset  size  meaning                                   LogContext / argument
//   0       2     u16 working date, packed                  workDate
//   2       2     u16 the computer's date, packed           date
//   4       2     u16 the computer's time, minutes          time
//   6       2     i16 workstation number                    workstation
//   8       2     i16 operator number                       operatorNumber
//   10      2     i16 company number                        company
//   12      2     reserved, 0
//   14      4     string[3] application code                appCode
//   18      10    string[9] program version                 version
//   28      2     i16 event code (9999 the shell's events)  code
//   30      4     i32 event sub-code                        subCode
//   34      58    string[57] event text (kLogTextLength)    text
//   92      8     string[7] operator name, "VORN" for a     operatorName
//                 service operator
//   100     28    zero
//
// A writer holds the file exclusive, and in multi-user mode locked over
// all 4097 records (kLogLockLength, event_log.cpp), while it reads the
// header, writes the entry and then the header.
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
