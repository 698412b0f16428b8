/*
 * Reads the installation file from the system directory and writes one to a path the caller gives.
 * Both readers go through ReadRaw, which keeps a failed open apart from a wrong check sum.
 * ReadInstallationFile answers false to either, while ReadInstallationRecord treats a failed open
 * as fatal and returns only the result of the check.
 */
#include "shell/installation_file.h"

#include "console/message_box.h"
#include "core/cp737.h"
#include "core/environment.h"
#include "platform/file_modes.h"
#include "platform/files.h"
#include "shell/shell_files.h"
#include "shell/shell_state.h"

namespace vc::shell {

using platform::FileHandle;

namespace {
// 0 and the record, or the error of the open.
std::uint16_t ReadRaw(InstallationRecord& out, bool& checksumOk) {
    // checksumOk is set only once the file has been read, so callers start it as false.
    FileHandle h = 0;
    const std::uint16_t err = platform::OsOpen(h, InstallationPath(), SharedOpenMode(), false);
    if (err != 0) return err;
    const auto raw = ReadUpTo(h, kInstallationSize);
    platform::OsClose(h);
    checksumOk = DecodeInstallation(raw.data(), raw.size(), out);
    return 0;
}
}  // namespace

std::string InstallationPath() { return SystemFile(Shell().installationName + ".SYS"); }

bool ReadInstallationFile(InstallationRecord& out) {
    bool ok = false;
    return ReadRaw(out, ok) == 0 && ok;
}

bool ReadInstallationRecord(InstallationRecord& out) {
    bool ok = false;
    const std::uint16_t err = ReadRaw(out, ok);
    if (err != 0)
        console::FatalError("Το Αρχείο Εγκατάστασης "_cp.str() + Shell().installationName +
                                ".SYS δεν ανοίγει : "_cp.str() + std::to_string(err),
                            err);
    return ok;
}

int WriteInstallationFile(std::string_view path, const InstallationRecord& record) {
    // The scramble is the format's and keeps nobody out: the file is closed
    // to others before the keys are written.
    const auto bytes = EncodeInstallation(record);
    FileHandle h = 0;
    std::uint16_t err = platform::OsCreatePrivate(h, path, SharedOpenMode() + platform::kAccessReadWrite);
    if (err != 0) return err;
    std::uint16_t done = 0;
    err = platform::OsWrite(h, bytes.data(), 0, done, static_cast<std::uint16_t>(bytes.size()));
    // Closed even after a failed write. An error on closing counts as a failure too, but the
    // write's own error is reported first.
    const std::uint16_t closeErr = platform::OsClose(h);
    return err != 0 ? err : closeErr;
}

}  // namespace vc::shell
