/*
 * Prepares the console for use and carries the system record between memory and SYSTEM.UIO.
 * ConsoleStartup lays the file over the built-in values, then works out from the result what
 * depends on it: the expression separators, the text attribute and the fields an older file lacks.
 * The load therefore comes first, and the clock and status line come after it. SaveSystemRecord
 * writes the same bytes back once startup has lifted the suppression.
 */
#include "console/startup.h"

#include "console/clock.h"
#include "console/message_box.h"
#include "console/screen.h"
#include "console/state.h"
#include "console/status_line.h"
#include "core/cp737.h"
#include "core/environment.h"
#include "core/run_main.h"
#include "platform/clock.h"
#include "platform/file_systems.h"
#include "platform/files.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

namespace vc::console {

namespace {

constexpr std::string_view kSystemFile = "SYSTEM.UIO";

void AdjustExpressionSeparators() {
    // With ',' as decimal separator, "1,5" could be a number or two arguments, so ';' takes over
    // as argument separator. With '.' nothing changes.
    ConsoleState& st = Con();
    const char dec = st.sys.DecimalSeparator();
    if (st.exprArgSeparator != dec) return;
    st.exprArgSeparator = ';';
    std::replace(st.exprDelimiters.begin(), st.exprDelimiters.end(), dec, ';');
}

// Bytes 554-561 and 1002-1009 come back from the built-in record when the
// file has the older layout (no alarm tone).
void UpgradeOldRecord() {
    ConsoleState& st = Con();
    if (st.sys.U16(sysoff::kAlarmFreq) != 0) return;
    std::copy_n(&st.builtIn.bytes[sysoff::kDesktopChar], 8, &st.sys.bytes[sysoff::kDesktopChar]);
    std::copy_n(&st.builtIn.bytes[sysoff::kAlarmFreq], 8, &st.sys.bytes[sysoff::kAlarmFreq]);
}

}  // namespace

void ConsoleOpen() { SetCursorShape(1); }

void ConsoleClose() { ClockStop(); }

bool LoadSystemRecord() {
    platform::FileHandle h = 0;
    if (platform::OsOpen(h, kSystemFile, SharedOpenMode(), false) != 0) return false;
    std::array<std::uint8_t, kSystemRecordSize> buf{};
    std::uint16_t done = 0;
    platform::OsRead(h, buf.data(), 0, done, kSystemRecordSize);
    platform::OsClose(h);
    // Only the bytes read are replaced: after a 600-byte read, bytes 600-1023 keep their values in
    // memory.
    std::copy_n(buf.begin(), std::min<std::size_t>(done, kSystemRecordSize), Sys().bytes.begin());
    return true;
}

void SaveSystemRecord() {
    if (Con().saveSuppressed) return;
    platform::FileHandle h = 0;
    // A sharing violation is retried after 1 ms for as long as it lasts; another error ends the
    // save unwritten.
    std::uint16_t err;
    while ((err = platform::OsOpenGuarded(h, kSystemFile)) == platform::kErrSharingViolation) platform::SleepMs(1);
    if (err != 0) return;
    std::uint16_t done = 0;
    platform::OsWrite(h, Sys().bytes.data(), 0, done, kSystemRecordSize);
    platform::OsCloseGuarded(h);
}

void SuppressSystemRecordSave(bool suppressed) { Con().saveSuppressed = suppressed; }

void ConsoleStartup() {
    ConsoleState& st = Con();
    if (st.hooks.registerFunctions) st.hooks.registerFunctions();
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    st.builtIn = SystemRecord::BuiltIn();
    if (!LoadSystemRecord()) {
        // A share that cannot carry the locks between workstations says why.
        const std::string& share = platform::LastShareProblem();
        FatalError(share.empty() ? "Το Αρχείο SYSTEM.UIO δεν υπάρχει."_cp.str() : share, 0);
    }
    AdjustExpressionSeparators();
    st.textAttr = ColourAttr(0);
    UpgradeOldRecord();
    ClockStart();
    AddExitHook([] { ClockStop(); });
    StatusLine(kStatusClear, "", 0);
    // ConsoleState starts with saving suppressed, so a start that fails earlier can't put built-in
    // values into the file.
    st.saveSuppressed = false;
}

int RunWithFatalExit(const std::function<int()>& body) {
    try {
        return body();
    } catch (const FatalErrorExit& e) {
        return e.ExitCode();
    }
}

}  // namespace vc::console
