/*
 * Appends events to a ring of records in a log file shared between workstations, and turns entries
 * into bytes and back. LogEvent opens the log for itself, reads the header to learn the last
 * record used, lets NextLogSlot choose the next one, and writes the entry before the header. The
 * log must stay held through all of this, or two writers could pick the same record. Failures end
 * the append quietly.
 */
#include "shell/event_log.h"

#include "console/state.h"
#include "core/bytes.h"
#include "core/environment.h"
#include "dialogs/dates.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "shell/shell_files.h"
#include "shell/shell_settings.h"
#include "shell/shell_state.h"

namespace vc::shell {

// Starts from zeros, so the gap at 12 and the tail from 100 stay 0. A counted text takes its
// length byte plus its characters: the event text fills 34 to 91 (1 + 57), and the operator name
// follows at 92. ParseLogEntry reads the same offsets, so both must change together.
LogRecord BuildLogEntry(const LogContext& ctx, std::string_view text, std::int16_t code, std::int32_t subCode) {
    LogRecord e{};
    PutU16(e.data(), 0, ctx.workDate);
    PutU16(e.data(), 2, ctx.date);
    PutU16(e.data(), 4, ctx.time);
    PutI16(e.data(), 6, ctx.workstation);
    PutI16(e.data(), 8, ctx.operatorNumber);
    PutI16(e.data(), 10, ctx.company);
    PutPStr(e.data(), 14, 3, ctx.appCode);
    PutPStr(e.data(), 18, 9, ctx.version);
    PutI16(e.data(), 28, code);
    PutI32(e.data(), 30, subCode);
    PutPStr(e.data(), 34, kLogTextLength, text);
    PutPStr(e.data(), 92, 7, ctx.operatorName);
    return e;
}

// A last record of 0 gives record 1, and 4095 gives 4096; 4096 goes back to record 1 and sets the
// flag, which then stays set. The >= also brings a number beyond the ring back to 1.
LogSlot NextLogSlot(std::uint16_t last, std::uint16_t wrapped) {
    if (last >= kLogRingSize) return {1, 1};
    return {static_cast<std::uint16_t>(last + 1), static_cast<std::uint16_t>(wrapped ? 1 : 0)};
}

namespace {
using platform::FileHandle;

// How long an append waits for a log that another workstation holds.
constexpr std::uint32_t kLogWaitMs = 5000;
constexpr std::uint32_t kLogRetryMs = 10;
// Covers the header and the whole ring: 128 * 4097 = 524416 bytes. CloseLog must release the same
// range that OpenLog locked.
constexpr std::uint32_t kLogLockLength = kLogRecordSize * (kLogRingSize + 1);

// A new log appears whole or not at all: a header of zeros is written to a
// file of its own, which then takes the log's name unless another
// workstation's log got there first.
void CreateLogFile(const std::string& path) {
    FileHandle h = 0;
    std::string temp = SystemFile("");
    if (platform::OsCreateTemp(h, temp) != 0) return;
    const LogRecord header{};
    std::uint16_t done = 0;
    const std::uint16_t err = platform::OsWrite(h, header.data(), 0, done, kLogRecordSize);
    platform::OsClose(h);
    // Losing the race for the name only costs the temporary file; OpenLog goes on to open the log
    // that is there.
    if (err != 0 || platform::OsRename(temp, path) != 0) platform::OsDelete(temp);
}

// Opens the log for this workstation alone; false after the wait, or at
// once on an error other than another workstation holding it.
bool OpenLog(FileHandle& h, const std::string& path) {
    const std::uint32_t start = platform::TickCount();
    for (;;) {
        if (!platform::OsExists(path)) CreateLogFile(path);
        std::uint16_t err = platform::OsOpen(h, path, ExclusiveOpenMode() + platform::kAccessReadWrite, false);
        if (err == 0 && MultiUser()) {
            err = platform::OsLockRegion(h, false, 0, kLogLockLength);
            // Closed before the next try, which opens the file afresh; otherwise each failed lock
            // would leave a handle open.
            if (err != 0) platform::OsClose(h);
        }
        if (err == 0) return true;
        // A missing file counts as worth waiting for too, since the log can vanish between the
        // check and the open; the next round creates it again.
        const bool held = err == platform::kErrSharingViolation || err == platform::kErrLockViolation ||
                          err == platform::kErrFileNotFound;
        // Tested after a failed try, so at least one try is made. With pauses of 10 ms there are
        // at most about 500 in the 5000 ms.
        if (!held || platform::TickCount() - start >= kLogWaitMs) return false;
        platform::SleepMs(kLogRetryMs);
    }
}

void CloseLog(FileHandle& h) {
    if (MultiUser()) platform::OsLockRegion(h, true, 0, kLogLockLength);
    platform::OsClose(h);
}
}  // namespace

LogContext CurrentLogContext() {
    const auto& sys = console::Sys();
    const auto now = platform::LocalNow();
    LogContext c;
    c.workDate = sys.WorkDate();
    // Packed dates count years from 1900, so 1998 is passed as 98.
    c.date = dialogs::PackDate(now.day, now.month, now.year - 1900);
    c.time = static_cast<std::uint16_t>(now.hour * 60 + now.minute);
    c.workstation = WorkstationNumber();
    c.operatorNumber = sys.AccessLevel();
    c.company = sys.CompanyNumber();
    c.appCode = Shell().appCode;
    c.version = Shell().programVersion;
    c.operatorName = OperatorNameOf(sys.AccessLevel());
    return c;
}

LogEntry ParseLogEntry(const LogRecord& e) {
    LogEntry out;
    out.ctx.workDate = GetU16(e.data(), 0);
    out.ctx.date = GetU16(e.data(), 2);
    out.ctx.time = GetU16(e.data(), 4);
    out.ctx.workstation = GetI16(e.data(), 6);
    out.ctx.operatorNumber = GetI16(e.data(), 8);
    out.ctx.company = GetI16(e.data(), 10);
    out.ctx.appCode = std::string(GetPStr(e.data(), 14, 3));
    out.ctx.version = std::string(GetPStr(e.data(), 18, 9));
    out.code = GetI16(e.data(), 28);
    out.subCode = GetI32(e.data(), 30);
    out.text = std::string(GetPStr(e.data(), 34, kLogTextLength));
    out.ctx.operatorName = std::string(GetPStr(e.data(), 92, 7));
    return out;
}

void LogEvent(std::string_view text, std::int16_t code, std::int32_t subCode) {
    // Tested here as well, so that no context is gathered while the log is off.
    if (!EventLogSwitchedOn()) return;
    LogEvent(CurrentLogContext(), text, code, subCode);
}

void LogEvent(const LogContext& ctx, std::string_view text, std::int16_t code, std::int32_t subCode) {
    if (!EventLogSwitchedOn()) return;
    const std::string path = SystemFile(kLogFileName);
    FileHandle h = 0;
    if (!OpenLog(h, path)) return;
    LogRecord header{};
    std::uint16_t done = 0;
    const std::uint16_t readErr = platform::OsRead(h, header.data(), 0, done, kLogRecordSize);
    // A short read is accepted: over an empty file the header keeps its zeros, and the entry goes
    // to record 1.
    if (readErr != 0 && readErr != platform::kErrReadShort) {
        CloseLog(h);
        return;
    }
    const LogSlot slot = NextLogSlot(GetU16(header.data(), 6), GetU16(header.data(), 8));
    const LogRecord entry = BuildLogEntry(ctx, text, code, subCode);
    // The entry goes first, so the header never names a record that failed to be written. If the
    // header write fails instead, the next append reuses this record.
    if (platform::OsWrite(h, entry.data(), static_cast<std::int32_t>(slot.record * kLogRecordSize), done,
                          kLogRecordSize) == 0) {
        PutU16(header.data(), 6, slot.record);
        PutU16(header.data(), 8, slot.wrapped);
        platform::OsWrite(h, header.data(), 0, done, kLogRecordSize);
    }
    CloseLog(h);
}

}  // namespace vc::shell
