/*
 * Builds the paths of the system and company directories and wraps the platform's file calls into
 * small reads and writes. The directory functions end their result with a separator through
 * WithSeparator, so a name can be appended directly. A short read counts as the end of the data,
 * not as a failure.
 */
#include "shell/shell_files.h"

#include <cstdio>

#include "console/state.h"
#include "core/environment.h"
#include "platform/clock.h"

namespace vc::shell {

using platform::FileHandle;

std::string WithSeparator(std::string_view dir) {
    std::string d(dir);
    // An empty path stays empty and "C:" stays "C:", since a separator would turn either from a
    // current directory into a root.
    if (!d.empty() && d.back() != '\\' && d.back() != '/' && d.back() != ':') d += '\\';
    return d;
}

std::string SystemFile(std::string_view name) {
    return WithSeparator(console::Sys().SystemDirectory()) + std::string(name);
}

std::string CompanyDirectory(int company) {
    std::string d = WithSeparator(console::Sys().BaseDirectory());
    if (company != 0) {
        char num[8];
        // Company 7 gives "007\", and so does 1007 through the remainder.
        std::snprintf(num, sizeof num, "%03d\\", company % 1000);
        d += num;
    }
    return d;
}

std::uint16_t OpenRetryingShared(FileHandle& h, std::string_view path, std::uint16_t mode) {
    for (;;) {
        const std::uint16_t err = platform::OsOpen(h, path, mode, false);
        if (err != platform::kErrSharingViolation) return err;
        platform::SleepMs(1);
    }
}

std::vector<std::uint8_t> ReadUpTo(FileHandle& h, std::size_t max) {
    std::vector<std::uint8_t> buf(max);
    std::uint16_t done = 0;
    const std::uint16_t err = platform::OsRead(h, buf.data(), 0, done, static_cast<std::uint16_t>(max));
    // A short read still delivers the bytes counted in done; any other error discards them.
    if (err != 0 && err != platform::kErrReadShort) done = 0;
    buf.resize(done);
    return buf;
}

std::uint16_t WriteWholeFile(std::string_view path, const void* data, std::size_t n) {
    FileHandle h = 0;
    std::uint16_t err = platform::OsOpen(h, path, SharedOpenMode() + platform::kAccessReadWrite, true);
    if (err != 0) return err;
    std::uint16_t done = 0;
    err = platform::OsWrite(h, data, 0, done, static_cast<std::uint16_t>(n));
    const std::uint16_t closeErr = platform::OsClose(h);
    // The write error goes first; the close error is returned only when the write succeeded.
    return err != 0 ? err : closeErr;
}

bool ReadTextLines(std::string_view path, std::vector<std::string>& lines) {
    lines.clear();
    FileHandle h = 0;
    if (platform::OsOpen(h, path, SharedOpenMode(), false) != 0) return false;
    std::string all;
    char buf[4096];
    for (;;) {
        std::uint16_t done = 0;
        const std::uint16_t err = platform::OsRead(h, buf, -1, done, sizeof buf);
        all.append(buf, done);
        if (err == platform::kErrReadShort || done == 0) break;
        if (err != 0) {
            platform::OsClose(h);
            return false;
        }
    }
    platform::OsClose(h);
    std::size_t at = 0;
    while (at < all.size()) {
        auto e = all.find('\n', at);
        if (e == std::string::npos) e = all.size();
        std::string line = all.substr(at, e - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line.substr(0, 255));
        // Steps over the line feed, so one at the end adds no empty line: "A", CR LF, "B", LF
        // gives two lines.
        at = e + 1;
    }
    return true;
}

}  // namespace vc::shell
