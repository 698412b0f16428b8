/*
 * Reads, creates and replaces small files whole, and waits for the lock of a guarded file. Both
 * creating functions write through one chunked loop and remove what they made when the write
 * fails; they differ in whether the file is written at its final path or renamed to it when
 * complete.
 */
#include "appfiles/guarded.h"

#include "console/keys.h"
#include "console/screen.h"
#include "console/status_line.h"
#include "core/cp737.h"
#include "core/environment.h"
#include "platform/clock.h"

namespace vc::appfiles {

using namespace platform;

bool WaitGuardedLock(FileHandle& h) {
    if (h == 0) return false;
    if (OsRelockGuarded(h) == 0) return true;
    console::AlarmSound();
    console::StatusLine(console::kStatusMessage, "- Η εγγραφή χρησιμοποιείται (Esc για Εξοδο)"_cp, 18);
    bool taken = false;
    for (;;) {
        // Waiting keys are taken out on each round; only Esc ends the wait, and others are thrown
        // away.
        const console::FlushResult keys = console::FlushKeys();
        if (keys.any && keys.lastCode == 27) {
            console::ResetIndicators();
            break;
        }
        if (OsRelockGuarded(h) == 0) {
            taken = true;
            break;
        }
        SleepMs(1);
    }
    console::StatusLine(console::kStatusClear, {}, 0);
    return taken;
}

namespace {
std::uint16_t WriteWhole(FileHandle& h, const void* data, std::uint32_t size) {
    std::uint16_t err = 0;
    const auto* p = static_cast<const std::uint8_t*>(data);
    for (std::uint32_t off = 0; off < size && err == 0;) {
        // OsWrite takes a 16-bit count, so the data goes in pieces of at most 32,256 bytes: 70,000
        // goes as 32,256, 32,256 and 5,488.
        const auto chunk = static_cast<std::uint16_t>(std::min<std::uint32_t>(size - off, 0x7E00));
        std::uint16_t done = 0;
        err = OsWrite(h, p + off, static_cast<std::int32_t>(off), done, chunk);
        off += chunk;
    }
    return err;
}
}  // namespace

std::uint16_t CreateWholeFile(std::string_view path, const void* data, std::uint32_t size) {
    FileHandle h = 0;
    std::uint16_t err = OsOpen(h, path, static_cast<std::uint16_t>(ExclusiveOpenMode() + kAccessReadWrite), true);
    if (err != 0) return err;
    err = WriteWhole(h, data, size);
    OsClose(h);
    if (err != 0) OsDelete(path);
    return err;
}

std::uint16_t PlaceWholeFile(std::string_view path, const void* data, std::uint32_t size) {
    // The directory is kept with its separator, so the rename stays within one directory; a path
    // with no separator gives an empty prefix, as npos + 1 wraps to 0.
    std::string temp(path.substr(0, path.find_last_of("\\/") + 1));
    FileHandle h = 0;
    std::uint16_t err = OsCreateTemp(h, temp);
    if (err != 0) return err;
    err = WriteWhole(h, data, size);
    OsClose(h);
    if (err == 0) {
        err = OsRename(temp, path);
        // Another workstation put its own whole file there first.
        if (err != 0 && OsExists(path)) err = 0;
    }
    if (OsExists(temp)) OsDelete(temp);
    return err;
}

long ReadSharedFile(std::string_view path, void* buf, std::uint16_t size) {
    FileHandle h = 0;
    if (OsOpen(h, path, SharedOpenMode(), false) != 0) return -1;
    std::uint16_t done = 0;
    const std::uint16_t err = OsRead(h, buf, 0, done, size);
    OsClose(h);
    // A short read counts as success and gives the count that was there; other read errors give 0.
    return (err == 0 || err == kErrReadShort) ? done : 0;
}

}  // namespace vc::appfiles
