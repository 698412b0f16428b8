/*
 * Resolves the paths of the definition and field-parameter files, reads a block under the in-use
 * lock, and swaps a rebuilt file into the place of the old one. Handles passed in stay open; the
 * lock is taken and released within each read.
 */
#include "records/userfields_io.h"

#include <cerrno>
#include <cstdio>

#include "console/file_spec.h"
#include "console/state.h"
#include "core/environment.h"
#include "platform/host_path.h"
#include "records/userfields_files.h"

namespace vc::records::userfields {

std::string DefinitionPath(std::string_view name) { return console::ResolveFileSpec(name); }

std::string FieldParamPath(std::string_view name) {
    std::string path = std::string(console::Sys().FormsDirectory()) + std::string(name);
    if (name.find('.') == std::string_view::npos) path += ".FDS";
    return path;
}

ReadResult GuardedRead(platform::FileHandle& h, void* buffer, std::int32_t offset, std::uint16_t count) {
    if (!UserFields().hooks.waitGuardedLock(h)) return ReadResult::WaitFailed;
    std::uint16_t done = 0;
    const std::uint16_t err = platform::OsRead(h, buffer, offset, done, count);
    platform::OsUnlockGuarded(h);
    // A short read counts as failed, so Ok means that all count bytes arrived.
    return err == 0 && done == count ? ReadResult::Ok : ReadResult::ReadFailed;
}

std::uint16_t ReplaceFile(const std::string& newPath, const std::string& path) {
    // An exclusive open fails while another workstation holds the old file.
    platform::FileHandle probe = 0;
    std::uint16_t err = platform::OsOpen(probe, path, ExclusiveOpenMode(), false);
    // A missing old file is no obstacle; the rename then just creates it.
    if (err != 0 && err != platform::kErrFileNotFound) return err;
    const platform::HostPath from = platform::ResolveHostPath(newPath);
    const platform::HostPath to = platform::ResolveHostPath(path);
    err = from.error ? from.error : to.error;
    // The probe stays open across the rename, so the exclusive hold covers the swap itself.
    if (err == 0 && std::rename(from.path.c_str(), to.path.c_str()) != 0) err = platform::kErrAccessDenied;
    platform::OsClose(probe);
    return err;
}

}  // namespace vc::records::userfields
