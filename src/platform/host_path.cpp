/*
 * Translates a path written the DOS way into one for the host, and matches file names against DOS
 * patterns. ResolveHostPath checks the length, has MapToHost replace the drive and the separators,
 * and tries the result as it stands. Only when that is not found does it walk the path from the
 * left, searching the directory for a spelling that differs in case. A missing last component is
 * no error, so the result can also name a file yet to be created; a missing directory on the way
 * is one.
 */
#include "platform/host_path.h"

#include <dirent.h>
#include <sys/stat.h>
#include <cstdlib>
#include <vector>

#include "core/ascii_case.h"
#include "platform/files.h"

namespace vc::platform {

namespace {
bool Exists(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0;
}

// The entry of dir whose name equals name case-blind; "" when there is none.
std::string FindCaseBlind(const std::string& dir, std::string_view name) {
    // A directory that cannot be opened gives the same "" as one without a match. When several
    // names differ only in case, the first that readdir returns wins, and that order is not
    // defined.
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return {};
    std::string found;
    while (dirent* e = ::readdir(d)) {
        if (SameNameCaseBlind(e->d_name, name)) {
            found = e->d_name;
            break;
        }
    }
    ::closedir(d);
    return found;
}

// The suite's path with the drive prefix mapped and "\" turned into "/".
bool MapToHost(std::string_view suitePath, std::string& out) {
    std::string rest(suitePath);
    out.clear();
    if (rest.size() >= 2 && rest[1] == ':' &&
        ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'))) {
        const std::string root = DriveDirectory(rest[0]);
        if (root.empty()) return false;
        out = root;
        if (out.back() != '/') out += '/';
        rest.erase(0, 2);
    }
    for (char& c : rest)
        if (c == '\\') c = '/';
    // The root already ends in "/". With C mapped to /srv/c, "C:\DATA\X" and "C:DATA\X" both give
    // "/srv/c/DATA/X". Without a drive a leading "/" stays, so the path starts at the host's root.
    if (!out.empty() && !rest.empty() && rest[0] == '/') rest.erase(0, 1);
    out += rest;
    return true;
}
}  // namespace

bool SameNameCaseBlind(std::string_view a, std::string_view b) { return SameAsciiCaseBlind(a, b); }

std::string DriveDirectory(char letter) {
    const char* map = std::getenv("VATCONV_DRIVES");
    if (!map) return {};
    const std::string_view m(map);
    std::size_t i = 0;
    while (i < m.size()) {
        std::size_t end = m.find(';', i);
        if (end == std::string_view::npos) end = m.size();
        const std::string_view entry = m.substr(i, end - i);
        // An entry needs at least three characters, so "C=" counts as no mapping. The first entry
        // for the letter wins.
        if (entry.size() >= 3 && entry[1] == '=' && UpperAscii(entry[0]) == UpperAscii(letter))
            return std::string(entry.substr(2));
        i = end + 1;
    }
    return {};
}

HostPath ResolveHostPath(std::string_view suitePath) {
    HostPath r;
    // Measured before the drive is replaced, so the length of the mapped directory does not count.
    if (suitePath.size() > kMaxPath) {
        r.error = kErrFilenameTooLong;
        return r;
    }
    std::string host;
    if (!MapToHost(suitePath, host)) {
        r.error = kErrPathNotFound;
        return r;
    }
    // An empty path is no error, but exists stays false. The walk below reads host[0] and relies
    // on this return.
    if (host.empty()) return r;
    if (Exists(host)) {
        r.path = host;
        r.exists = true;
        return r;
    }
    // Component by component, each found case-blind when the exact name is
    // missing; the last one is kept as given when nothing matches.
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i <= host.size()) {
        std::size_t end = host.find('/', i);
        if (end == std::string::npos) end = host.size();
        if (end > i) parts.emplace_back(host.substr(i, end - i));
        i = end + 1;
    }
    std::string cur = host[0] == '/' ? "/" : "";
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const bool last = k + 1 == parts.size();
        std::string next = cur + parts[k];
        if (!Exists(next)) {
            // cur is the part already found, in its spelling on disk. For "/srv/data/new.txt" with
            // only "/srv/DATA" present, the walk gives "/srv/DATA/new.txt" with exists false.
            const std::string match = FindCaseBlind(cur, parts[k]);
            if (!match.empty()) {
                next = cur + match;
            } else if (!last) {
                r.error = kErrPathNotFound;
                r.path = host;
                return r;
            } else {
                r.path = next;
                return r;
            }
        }
        cur = last ? next : next + "/";
    }
    r.path = cur;
    r.exists = true;
    return r;
}

bool MatchDosPattern(std::string_view pattern, std::string_view name) {
    if (pattern == "*.*" || pattern == "*") return true;
    // Iterative match with one back-track point for the last "*".
    auto match = [](std::string_view p, std::string_view n) {
        std::size_t pi = 0, ni = 0, star = std::string_view::npos, mark = 0;
        while (ni < n.size()) {
            if (pi < p.size() && (p[pi] == '?' || UpperAscii(p[pi]) == UpperAscii(n[ni]))) {
                ++pi;
                ++ni;
            } else if (pi < p.size() && p[pi] == '*') {
                star = pi++;
                mark = ni;
            } else if (star != std::string_view::npos) {
                // Lets the last "*" take one more character and tries again. For "*AB" against
                // "AAB" the first try fails at the second A; ni is then set to 1 and the rest
                // matches.
                pi = star + 1;
                ni = ++mark;
            } else {
                return false;
            }
        }
        while (pi < p.size() && p[pi] == '*') ++pi;
        return pi == p.size();
    };
    if (match(pattern, name)) return true;
    // "NAME.*" also matches a name without an extension.
    if (name.find('.') == std::string_view::npos && pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*")
        return match(pattern, std::string(name) + ".");
    return false;
}

}  // namespace vc::platform
