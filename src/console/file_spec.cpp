/*
 * Turns file specifications with the marks # and @ into full backslash paths, tests whether such
 * paths belong to the installation, and compares text by the system's collation. ResolveFileSpec
 * puts in the directories and leaves "." and ".." to ExpandPath. The Inside tests compare text
 * only, so they expect a path that has already been resolved this way.
 */
#include "console/file_spec.h"

#include "console/state.h"

#include <unistd.h>
#include <cstdio>
#include <vector>

#include "core/ascii_case.h"
#include "platform/files.h"
#include "platform/host_path.h"

namespace vc::console {

namespace {

bool IsSep(char c) { return c == '\\' || c == '/'; }

std::string CurrentDirectory() {
    std::vector<char> buf(4096);
    if (getcwd(buf.data(), buf.size()) == nullptr) return "\\";
    std::string d(buf.data());
    for (char& c : d)
        if (c == '/') c = '\\';
    return d;
}

std::string CompanyDirectory() {
    // Company 7 gives "007\"; company 0 gives nothing, so the mark @ simply disappears from the
    // path.
    const int company = Sys().CompanyNumber();
    if (company == 0) return {};
    char b[16];
    std::snprintf(b, sizeof b, "%03d\\", company);
    return b;
}

void ReplaceFirst(std::string& s, char what, std::string_view with) {
    const auto at = s.find(what);
    if (at != std::string::npos) s.replace(at, 1, with);
}

}  // namespace

// Works on the text alone, without asking whether the path exists. "C:a\..\b" loses its drive,
// becomes "\a\..\b", drops a again at "..", and returns as "C:\b".
std::string ExpandPath(std::string_view path) {
    std::string drive;
    std::string rest(path);
    if (rest.size() >= 2 && rest[1] == ':') {
        drive = rest.substr(0, 2);
        rest.erase(0, 2);
    }
    std::string full;
    if (!rest.empty() && IsSep(rest[0]))
        full = rest;
    else if (!drive.empty())
        full = "\\" + rest;  // a drive without a directory: its root
    else
        full = CurrentDirectory() + "\\" + rest;
    // Resolve "." and "..".
    std::vector<std::string> parts;
    std::string part;
    const bool trailing = !full.empty() && IsSep(full.back());
    auto flush = [&] {
        if (part == "..") {
            // At the root there is nothing left to remove, so a further ".." has no effect.
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        part.clear();
    };
    for (char c : full) {
        if (IsSep(c))
            flush();
        else
            part += c;
    }
    // The last part has no separator after it and must be added here.
    flush();
    std::string out = drive;
    for (const auto& p : parts) out += "\\" + p;
    // A closing separator in the input is kept, and an empty list of parts gives the root.
    if (parts.empty() || trailing) out += "\\";
    return out;
}

std::string ResolveFileSpec(std::string_view specIn) {
    std::string spec(specIn.substr(0, 80));
    std::string prefix;
    if (const auto colon = spec.find(':'); colon != std::string::npos) {
        // The prefix is set aside, with its colon and at most 5 characters, and rejoined after
        // expansion.
        prefix = spec.substr(0, std::min<std::size_t>(colon + 1, 5));
        spec.erase(0, colon + 1);
    }
    const std::string base(Sys().BaseDirectory());
    // This test must come before @ is replaced, since the company directory brings its own
    // backslash. With base "C:\VC\" and company 7, "@DATA" becomes "C:\VC\@DATA" and then
    // "C:\VC\007\DATA".
    if (spec.find('\\') != std::string::npos || spec.find('#') != std::string::npos)
        ReplaceFirst(spec, '#', base);
    else
        spec = base + spec;
    ReplaceFirst(spec, '@', CompanyDirectory());
    std::string path = ExpandPath(spec);
    if (!prefix.empty()) {
        // A given prefix takes the place of the base's drive: "D:@DATA" ends as "D:\VC\007\DATA".
        const auto colon = path.find(':');
        if (colon != std::string::npos)
            path.replace(0, colon + 1, prefix);
        else
            path = prefix + path;
    }
    if (path.size() > 80) path.resize(80);
    return path;
}

namespace {

// path lies at or below root (both expanded suite paths), case-blind.
bool Below(std::string_view path, std::string root) {
    if (root.empty()) return false;
    // The closing separator keeps "\VC2\X" from counting as part of "\VC".
    if (root.back() != '\\') root += '\\';
    return path.size() >= root.size() && SameAsciiCaseBlind(path.substr(0, root.size()), root);
}

bool MappedDrive(std::string_view path) {
    return path.size() >= 2 && path[1] == ':' && !platform::DriveDirectory(path[0]).empty();
}

}  // namespace

bool InsideInstallationDirectory(std::string_view resolved) { return Below(resolved, CurrentDirectory()); }

bool InsideInstallation(std::string_view resolved) {
    const SystemRecord& s = Sys();
    if (Below(resolved, CurrentDirectory()) || MappedDrive(resolved)) return true;
    // The configured directories are expanded first, so that both sides of the comparison have the
    // same form.
    for (std::string_view d : {s.BaseDirectory(), s.FormsDirectory(), s.SystemDirectory()})
        if (!d.empty() && Below(resolved, ExpandPath(d))) return true;
    return false;
}

// Gives the bare name without looking up any directory: "D:#DATA\@X.DAT" becomes "X.DAT".
std::string FileSpecName(std::string_view specIn) {
    std::string s(specIn);
    if (const auto colon = s.find(':'); colon != std::string::npos) s.erase(0, colon + 1);
    ReplaceFirst(s, '#', "");
    if (const auto slash = s.rfind('\\'); slash != std::string::npos) s.erase(0, slash + 1);
    ReplaceFirst(s, '@', "");
    return s;
}

std::string FileNamePart(std::string_view path) { return platform::PathNamePart(path); }

std::string DirectoryPart(std::string_view path) {
    // The separator stays with the directory, so a name can be appended directly; a path without
    // one gives an empty string.
    const auto at = path.find_last_of("\\/:");
    return std::string(at == std::string_view::npos ? std::string_view{} : path.substr(0, at + 1));
}

void CollateText(char* buffer, std::size_t start, std::size_t count) {
    const SystemRecord& s = Sys();
    for (std::size_t i = start; i < start + count; ++i)
        buffer[i] = static_cast<char>(s.Collation(static_cast<std::uint8_t>(buffer[i])));
}

void CollateText(std::string& text) { CollateText(text.data(), 0, text.size()); }

int CompareCollated(std::string_view a, std::string_view b) {
    // Only the first 255 characters count, so texts that differ later compare as equal.
    std::string x(a.substr(0, 255)), y(b.substr(0, 255));
    CollateText(x);
    CollateText(y);
    const int c = x.compare(y);  // char_traits<char> compares as unsigned bytes
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace vc::console
