/*
 * Sets the shell up before its entry point runs and looks after the workstation information file.
 * ShellStartup fills the call-backs of the record, console and dialog modules, then loads the
 * keyboard table if it can. OpenWorkstationInfo keeps its handle in the shell state, where 0 means
 * not open, and stores byte 0 there; WorkstationInfoSetting returns that stored byte without
 * reading the file again.
 */
#include "shell/shell_startup.h"

#include <array>
#include <cstdio>
#include <string>

#include "console/file_spec.h"
#include "console/keys.h"
#include "console/message_box.h"
#include "console/state.h"
#include "core/cp737.h"
#include "core/environment.h"
#include "core/run_error.h"
#include "dialogs/char_sets.h"
#include "dialogs/line_editor.h"
#include "dialogs/state.h"
#include "platform/clock.h"
#include "platform/file_modes.h"
#include "platform/files.h"
#include "records/range.h"
#include "records/records_state.h"
#include "shell/event_log.h"
#include "shell/login.h"
#include "shell/shell_files.h"
#include "shell/shell_state.h"
#include "shell/workstation_list.h"

namespace vc::shell {

using platform::FileHandle;

namespace {
constexpr std::size_t kInfoSize = 1024;

std::string InfoSpec() {
    char name[24];
    // Workstation 5 gives "@USERDATA.005"; the remainder drops the thousands, so 1005 shares that
    // name.
    std::snprintf(name, sizeof name, "@USERDATA.%03d", WorkstationNumber() % 1000);
    return name;
}

bool CreateInfoFile(FileHandle& h, const std::string& path) {
    std::array<std::uint8_t, kInfoSize> fresh{};
    fresh[0] = 1;
    if (platform::OsOpen(h, path, SharedOpenMode() + platform::kAccessReadWrite, true) != 0) return false;
    std::uint16_t done = 0;
    if (platform::OsWrite(h, fresh.data(), 0, done, kInfoSize) != 0) {
        platform::OsClose(h);
        // A partly written file must not stay: the next start would open it as an existing one and
        // skip its creation.
        platform::OsDelete(path);
        return false;
    }
    platform::OsClose(h);
    // Opened again without the create flag, so the caller gets the same kind of handle as for a
    // file that was already there.
    return platform::OsOpen(h, path, SharedOpenMode() + platform::kAccessReadWrite, false) == 0;
}

std::uint8_t ReadSettingLocked(FileHandle& h) {
    // The tries are bounded, 1000 with a short sleep after each refusal, so a lock that stays held
    // delays the start but doesn't hang it.
    for (int tries = 0; tries < 1000 && platform::OsLockRegion(h, false, 0, 1) != 0; ++tries) platform::SleepMs(1);
    std::uint8_t b = 1;
    std::uint16_t done = 0;
    // A read error gives 1, the value a new file starts with.
    if (platform::OsRead(h, &b, 0, done, 1) != 0) b = 1;
    platform::OsLockRegion(h, true, 0, 1);
    return b;
}

// The key field of Alt-F1: seven characters that show as X, in a popup.
std::string AskAccessKey() {
    auto& ds = dialogs::Dialogs();
    // These switches are shared by the dialogs' fields, so they are saved here and put back after
    // the edit; otherwise later fields would hide their input too.
    const bool popup = ds.popupFields, echo = ds.echoInput, esc = ds.escEndsInput;
    ds.popupFields = true;
    ds.echoInput = false;
    ds.escEndsInput = true;
    std::string key;
    dialogs::EditLine("Κλειδί : "_cp, key, 3, 22, 7, dialogs::PrintableChars(), false);
    ds.popupFields = popup;
    ds.echoInput = echo;
    ds.escEndsInput = esc;
    return key;
}
}  // namespace

bool NeverStop() { return false; }
bool AcceptAll(const void*) { return true; }
void DoNothing(const void*) {}

void ShellStartup() {
    // The program works in its installation directory: in one that belongs
    // to a group, nothing it makes is open to others.
    platform::FollowInstallationModes();
    auto& s = Shell();
    s.parameters.fill(0);
    records::DefaultStopCallback() = NeverStop;
    auto& recordUi = records::Records().ui;
    recordUi.logEvent = [](std::string_view text, int code, std::int32_t subCode) {
        LogEvent(text, static_cast<std::int16_t>(code), subCode);
    };
    recordUi.listActiveWorkstations = [] { ListActiveWorkstations(true, -1); };
    auto& hooks = console::Con().hooks;
    hooks.askAccessKey = AskAccessKey;
    hooks.checkAccessCode = CheckAccessCode;
    // Under the help pages: the application title, a blank and the version.
    dialogs::Dialogs().hooks.helpFooter = [] { return Shell().appTitle + " " + Shell().programVersion; };
    FileHandle h = 0;
    if (platform::OsOpen(h, "SYSTEM.TAB", SharedOpenMode(), false) != 0) return;
    const auto table = ReadUpTo(h, 256);
    platform::OsClose(h);
    // A shorter file leaves the translation as it was; of a longer one the first 256 bytes are
    // used, because ReadUpTo stops there.
    if (table.size() != 256) return;
    s.characterTable = table;
    // The pointer is taken from the copy in the shell state, which outlives this function; the
    // local table doesn't.
    console::SetCharTranslation(s.characterTable.data());
}

void OpenWorkstationInfo() {
    auto& s = Shell();
    if (s.workstationInfo != 0) return;
    const std::string path = console::ResolveFileSpec(InfoSpec());
    // Creation is tried only after the plain open has failed, and the message appears only when
    // both fail.
    if (platform::OsOpen(s.workstationInfo, path, SharedOpenMode() + platform::kAccessReadWrite, false) != 0 &&
        !CreateInfoFile(s.workstationInfo, path)) {
        console::MessageBox(
            "ΠΡΟΣΟΧΗ. Δεν υπάρχει χώρος στον σκληρό δίσκο για την|───────  δημιουργία του αρχείου Πληροφοριών "
            "Χρήστη.||         Ελευθερώστε  χώρο  στον  σκληρό  δίσκο και|         επανεκτελέστε την εφαρμογή"_cp);
        EndProgram(0);
    }
    s.workstationSetting = ReadSettingLocked(s.workstationInfo);
}

void CloseWorkstationInfo() { platform::OsClose(Shell().workstationInfo); }

std::uint8_t WorkstationInfoSetting() { return Shell().workstationSetting; }

}  // namespace vc::shell
