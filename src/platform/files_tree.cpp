// Copying files, walking directories and the free space of a drive.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <algorithm>
#include <cerrno>
#include <vector>

#include "core/ascii_case.h"
#include "core/environment.h"
#include "platform/files.h"
#include "platform/host_path.h"

namespace vc::platform {

namespace {
constexpr std::uint16_t kCopyBuffer = 0x7E00;

struct DirEntry {
    std::string name;
    bool isDir = false;
    std::int32_t size = 0;
};

bool NameLess(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(UpperAscii(x)) < static_cast<unsigned char>(UpperAscii(y));
    });
}

// The entries of a directory without "." and "..", in name order.
std::vector<DirEntry> ListDirectory(std::string_view suiteDir) {
    std::vector<DirEntry> out;
    const HostPath hp = ResolveHostPath(suiteDir.empty() ? std::string_view(".") : suiteDir);
    if (hp.error || !hp.exists) return out;
    DIR* d = ::opendir(hp.path.c_str());
    if (!d) return out;
    std::string base = hp.path;
    if (base.back() != '/') base += '/';
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        struct stat st;
        if (::stat((base + name).c_str(), &st) != 0 && ::lstat((base + name).c_str(), &st) != 0) continue;
        DirEntry entry;
        entry.name = name;
        entry.isDir = S_ISDIR(st.st_mode);
        entry.size = entry.isDir ? 0 : static_cast<std::int32_t>(static_cast<std::uint32_t>(st.st_size));
        out.push_back(std::move(entry));
    }
    ::closedir(d);
    std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) { return NameLess(a.name, b.name); });
    return out;
}

bool Walk(const std::string& dir, const std::string& pattern, int depth, int maxDepth, bool includeDirs,
          const WalkVisitor& visitor) {
    const std::vector<DirEntry> entries = ListDirectory(dir);
    for (const DirEntry& e : entries) {
        if (e.isDir && (!includeDirs || e.name[0] == '.')) continue;
        if (!MatchDosPattern(pattern, e.name)) continue;
        if (!visitor(dir, e.name, e.size, e.isDir)) return false;
    }
    if (depth >= maxDepth) return true;
    for (const DirEntry& e : entries) {
        if (!e.isDir || e.name[0] == '.') continue;
        if (!Walk(dir + e.name + "\\", pattern, depth + 1, maxDepth, includeDirs, visitor)) return false;
    }
    return true;
}
}  // namespace

namespace {

// Copies source, opened without following a link, into out; out is closed,
// and deleted when the copy failed.
std::uint16_t CopyInto(std::string_view source, std::string_view dest, FileHandle& out) {
    FileHandle in = 0;
    std::uint16_t err = OsOpen(in, source, static_cast<std::uint16_t>(SharedOpenMode() | kOpenNoFollow), false);
    if (err) {
        OsClose(out);
        OsDelete(dest);
        return err;
    }
    std::vector<char> buffer(kCopyBuffer);
    for (;;) {
        std::uint16_t got = 0, put = 0;
        err = OsRead(in, buffer.data(), -1, got, kCopyBuffer);
        if (err == kErrReadShort) err = 0;
        if (err || got == 0) break;
        err = OsWrite(out, buffer.data(), -1, put, got);
        if (err) break;
    }
    OsClose(in);
    if (!err) err = OsClose(out);
    if (err) {
        OsClose(out);
        OsDelete(dest);
    }
    return err;
}

// The source is a file that can be copied: not missing, not a link.
std::uint16_t CheckSource(std::string_view source) {
    FileHandle in = 0;
    const std::uint16_t err = OsOpen(in, source, static_cast<std::uint16_t>(SharedOpenMode() | kOpenNoFollow), false);
    OsClose(in);
    return err;
}

}  // namespace

std::uint16_t OsCopyFile(std::string_view source, std::string_view dest) {
    if (const std::uint16_t err = CheckSource(source)) return err;
    FileHandle out = 0;
    if (const std::uint16_t err = OsOpen(out, dest, static_cast<std::uint16_t>(SharedOpenMode() | kOpenNoFollow), true))
        return err;
    return CopyInto(source, dest, out);
}

std::uint16_t OsCopyFileNew(std::string_view source, std::string_view dest) {
    if (const std::uint16_t err = CheckSource(source)) return err;
    FileHandle out = 0;
    if (const std::uint16_t err = OsCreateNew(out, dest, SharedOpenMode())) return err;
    return CopyInto(source, dest, out);
}

std::string PathNamePart(std::string_view path) {
    const auto at = path.find_last_of("\\/:");
    return std::string(at == std::string_view::npos ? path : path.substr(at + 1));
}

bool OsWalkFiles(std::string_view path, int maxDepth, bool includeDirs, const WalkVisitor& visitor) {
    const PathParts parts = SplitPath(path);
    std::string pattern = parts.name + parts.ext;
    if (pattern.empty()) pattern = "*.*";
    return Walk(parts.dir, pattern, 0, maxDepth, includeDirs, visitor);
}

namespace {
// The host directory whose file system holds what the suite path names:
// the path itself, or the nearest directory above it that exists. "" when
// the path names nothing on this host.
std::string DirectoryToMeasure(std::string_view path) {
    std::string p(path);
    for (;;) {
        const HostPath h = ResolveHostPath(p.empty() ? std::string_view(".") : std::string_view(p));
        if (h.error == kErrFilenameTooLong) return {};
        struct stat st;
        if (h.error == 0 && h.exists && ::stat(h.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return h.path;
        // One name up, found case-blind again.
        while (p.size() > 1 && (p.back() == '\\' || p.back() == '/')) p.pop_back();
        const auto at = p.find_last_of("\\/");
        if (at == std::string::npos) {
            if (p.empty() || p == ".") return {};
            p.clear();
        } else {
            p.erase(at == 0 ? 1 : at);
        }
    }
}
}  // namespace

double OsDiskFree(std::string_view path) {
    std::string dir;
    if (path.size() >= 2 && path[1] == ':') {
        const char letter = UpperAscii(path[0]);
        if (letter < 'A' || letter > 'Z') return -1;
        dir = DriveDirectory(letter);
    } else if (path.size() >= 2 && (path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/')) {
        return -1;  // a server's share is no drive of this host
    } else {
        // A path without a drive (the suite's "DATA\001\") lies on the
        // file system of the directory it resolves to.
        dir = DirectoryToMeasure(path);
    }
    if (dir.empty()) return -1;
    struct statvfs vs;
    if (::statvfs(dir.c_str(), &vs) != 0) return -1;
    return static_cast<double>(vs.f_bavail) * static_cast<double>(vs.f_frsize);
}

}  // namespace vc::platform
