// SYSTEM.UIO and SYSTEM.TAB of any bytes: the console start-up (the load,
// the upgrade of a record of the older layout or of a short file) and the
// shell start-up that takes the key translation table must not crash, leak
// or hang, nor may what then runs on the record: a message box, the status
// line, keys folded through its key tables and translated, file specifiers,
// collation and numbers with its separators. The record in memory must be
// the file's bytes over the built-in record.
// The first byte: bit 0 picks the file; bit 1 raw bytes or changes to the
// built-in record (for SYSTEM.TAB, to a table that translates every byte).
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "console/file_spec.h"
#include "console/keys.h"
#include "console/message_box.h"
#include "console/startup.h"
#include "console/state.h"
#include "console/status_line.h"
#include "core/core_state.h"
#include "core/cp737.h"
#include "dialogs/numbers.h"
#include "fuzz_support.h"
#include "platform/files.h"
#include "platform/platform_state.h"
#include "platform/term_options.h"
#include "shell/shell_startup.h"
#include "shell/shell_state.h"

namespace {

using namespace vc;

std::string Template(bool table) {
    if (!table) {
        const console::SystemRecord r = console::SystemRecord::BuiltIn();
        return std::string(r.bytes.begin(), r.bytes.end());
    }
    std::string t(256, '\0');
    for (int i = 0; i < 256; ++i) t[static_cast<std::size_t>(i)] = static_cast<char>(255 - i);
    return t;
}

// What a program does with the record in its first moments.
void UseRecord() {
    console::StatusLine(console::kStatusFirstText, "ΕΤΑΙΡΙΑ"_cp, 0);
    console::StatusLine(console::kStatusProgressStart, "Πρόοδος"_cp, 10);
    console::StatusLine(console::kStatusProgressStep, "", 5);
    console::StatusLine(console::kStatusDate, "", 0);
    console::MessageBox("ΠΡΟΣΟΧΗ|───────  Μήνυμα"_cp);
    for (int i = 0; i < 6; ++i) (void)console::ReadKey();
    (void)console::ResolveFileSpec("@ITEMS.DAT");
    (void)console::ResolveFileSpec("#GALARMS");
    std::string text = "ΑΒΓ abc"_cp;
    console::CollateText(text);
    (void)console::CompareCollated("ΑΛΦΑ"_cp, "ΒΗΤΑ"_cp);
    (void)dialogs::FormatNumber(-1234567.891, 2, true);
}

// The record after the start-up: the file's bytes over the built-in record,
// and, when the file has no alarm tone, the desktop and tone bytes of the
// built-in record again.
void CheckLoaded(const std::string& file) {
    const console::SystemRecord built = console::SystemRecord::BuiltIn();
    console::SystemRecord want = built;
    std::copy_n(file.begin(), std::min(file.size(), console::kSystemRecordSize), want.bytes.begin());
    if (want.U16(console::sysoff::kAlarmFreq) == 0)
        for (std::size_t off : {console::sysoff::kDesktopChar, console::sysoff::kAlarmFreq})
            std::copy_n(&built.bytes[off], 8, &want.bytes[off]);
    if (console::Sys().bytes != want.bytes) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] { return ::chdir(fuzz::Scratch("system").c_str()) == 0; }();
    if (!ready || size == 0) return 0;
    const bool table = data[0] & 1;
    std::string bytes;
    if (data[0] & 2) {
        bytes.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
    } else {
        bytes = Template(table);
        fuzz::ApplyChanges(bytes, data + 1, size - 1);
    }
    fuzz::WriteAll("SYSTEM.UIO", table ? Template(false) : bytes);
    fuzz::WriteAll("SYSTEM.TAB", table ? bytes : Template(true));

    ResetCore();
    platform::ResetPlatform();
    console::ResetConsoleState();
    shell::ResetShell();
    platform::InstallHeadlessConsole("{Enter}a\xce\xb1{F2}{C-Home}{A-x}{Esc}");
    fuzz::Expected([&] {
        shell::ShellStartup();
        console::ConsoleStartup();
        if (!table) CheckLoaded(bytes);
        UseRecord();
    });
    console::ResetConsoleState();
    if (platform::OpenHandleCount() != 0) std::abort();  // every file read is closed again
    return 0;
}
