// The event log VORNEKAS.ERR and the operator message file GALARMS of any
// bytes: appending entries to a log whose header and ring are damaged or
// cut, and showing the operator the messages due from a damaged message file
// (marking them received and tidying the records), must end with the entries
// written, a message or a refusal, never a crash, a leak or a hang, and
// leave no file open. Entries go into the ring, the header naming the last.
// The first byte: bit 0 picks the file, bits 1-3 the operator, bit 4 a
// network workstation (the log's lock, the message file's update lock); the
// rest are changes to a sound file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "console/state.h"
#include "core/bytes.h"
#include "core/core_state.h"
#include "core/cp737.h"
#include "dialogs/state.h"
#include "fuzz_support.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/platform_state.h"
#include "platform/term_options.h"
#include "records/records_state.h"
#include "records/uf_file.h"
#include "shell/event_log.h"
#include "shell/operator_messages.h"
#include "shell/shell_settings.h"
#include "shell/shell_state.h"

namespace {

using namespace vc;
using namespace vc::shell;

constexpr std::uint16_t Date(int d, int m, int y) {
    return static_cast<std::uint16_t>(d | (m << 5) | ((y - 1900) << 9));
}

const std::string& Dir() { return vc::fuzz::Scratch("event_log"); }

void FreshProgram(int op, bool network = false) {
    ResetCore();
    fuzz::UseWorkstation(network);
    platform::ResetPlatform();
    console::ResetConsoleState();
    dialogs::ResetDialogsState();
    records::ResetRecords();
    ResetShell();
    std::string keys;
    for (int i = 0; i < 24; ++i) keys += "{Enter}";
    platform::InstallHeadlessConsole(keys);
    platform::LocalDateTime now;
    now.year = 2015;
    now.month = 3;
    now.day = 16;
    now.hour = 9;
    now.minute = 30;
    now.dayOfWeek = 1;
    platform::SetClockOverride(&now);
    console::SystemRecord& sys = console::Sys();
    sys.SetBaseDirectory(fuzz::SuitePath(Dir()));
    sys.SetSystemDirectory(fuzz::SuitePath(Dir()));
    sys.SetAccessLevel(static_cast<std::int16_t>(op));
    sys.SetCompanyNumber(1);
    sys.SetByte(kLogSwitchByte, sys.Byte(kLogSwitchByte) | kLogSwitchBit);
    Shell().appCode = "WH";
    Shell().programVersion = "9.75";
}

// A log with a few entries after its header.
std::string LogTemplate() {
    std::string b(kLogRecordSize * 4, '\0');
    for (std::uint16_t n = 1; n <= 3; ++n) {
        LogContext c;
        c.workDate = Date(13, 3, 2015);
        c.operatorName = "OPER";
        const LogRecord e = BuildLogEntry(c, "ΕΙΣΟΔΟΣ"_cp, static_cast<std::int16_t>(n), n * 1000);
        b.replace(n * kLogRecordSize, kLogRecordSize, reinterpret_cast<const char*>(e.data()), e.size());
    }
    PutU16(b.data(), 6, 3);
    return b;
}

// A message file with dated messages and weekly reminders in the first
// records, some due today, some urgent, some received already.
std::string MessagesTemplate() {
    FreshProgram(0);
    CreateMessagesFile();
    for (int n = 1; n <= 3; ++n) {
        std::string rec(kMessageRecordSize, '\0');
        auto* r = reinterpret_cast<std::uint8_t*>(rec.data());
        for (int i = 0; i < 6; ++i) {
            MessageSlot m;
            m.date = Date(10 + i + n, 3, 2015);
            m.time = static_cast<std::uint16_t>(i % 2 ? 0 : 600 + i);
            m.urgent = i == 1;
            m.dated = i < 4;
            m.recipients = static_cast<std::uint8_t>(0xFF >> i);
            m.received = static_cast<std::uint8_t>(i == 2 ? 1 : 0);
            m.text = "Μήνυμα " + std::to_string(n * 10 + i);
            PutMessageSlot(r, i * 3, m);
        }
        WriteMessageRecord(n, r);
    }
    const std::string bytes = fuzz::ReadAll(Dir() + std::string(kMessagesFile) + ".DAT");
    platform::ResetPlatform();
    return bytes;
}

// After the appends the header names a slot of the ring that holds the last
// entry made.
void CheckLastEntry() {
    const std::string log = fuzz::ReadAll(Dir() + std::string(kLogFileName));
    if (log.size() < kLogRecordSize) std::abort();
    const std::uint16_t last = GetU16(log.data(), 6);
    const std::size_t at = std::size_t{last} * kLogRecordSize;
    if (last < 1 || last > kLogRingSize || log.size() < at + kLogRecordSize) std::abort();
    if (GetI16(log.data(), at + 28) != 9999 || GetI32(log.data(), at + 30) != 2) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const std::string logFile = LogTemplate();
    static const std::string messages = MessagesTemplate();
    const bool log = (data[0] & 1) == 0;
    const int op = (data[0] >> 1) & 7;
    std::filesystem::remove_all(Dir());  // a new log's temporary file among them
    std::filesystem::create_directories(Dir());
    std::string bytes = log ? logFile : messages;
    fuzz::ApplyChanges(bytes, data + 1, size - 1);
    fuzz::WriteAll(Dir() + (log ? std::string(kLogFileName) : std::string(kMessagesFile) + ".DAT"), bytes);

    FreshProgram(op, data[0] & 0x10);
    fuzz::Expected([&] {
        if (log) {
            for (int i = 0; i < 3; ++i) LogEvent("ΑΛΛΑΓΗ ΚΑΤΗΓΟΡΙΑΣ ΦΠΑ"_cp, 9999, i);
            CheckLastEntry();
        } else {
            ShowOperatorMessages();
        }
        if (platform::OpenHandleCount() != 0) std::abort();  // every file is closed again
    });
    return 0;
}
