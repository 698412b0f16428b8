/*
 * Keeps the fields of the shared memory record in a raw byte image and builds the text of its
 * access log. Every function works on the buffer or values it is given, so reading, writing and
 * locking the file stay with the caller.
 */
#include "appfiles/memory.h"

#include <cstdio>
#include <cstring>

#include "console/status_line.h"
#include "core/bytes.h"

namespace vc::appfiles {

void InitMemoryRecord(std::uint8_t* r, std::string_view version) {
    std::memset(r, 0, kMemorySize);
    r[0] = '0';
    r[1] = '0';
    SetMemoryVersion(r, version);
}

std::string MemoryVersion(const std::uint8_t* r) { return std::string(GetPStr(r, mem::kVersion, 8)); }

void SetMemoryVersion(std::uint8_t* r, std::string_view version) {
    // Clears the length byte and all 8 characters, so a shorter tag leaves no tail of the one
    // before.
    std::memset(r + mem::kVersion, 0, 9);
    PutPStr(r, mem::kVersion, 8, version);
}

void NormaliseMemoryImage(std::uint8_t* r) {
    if (GetF64(r, mem::kFactor) == 0) PutF64(r, mem::kFactor, 1.0);
}

std::string MemoryLogLines(std::string_view text, int isotRev, bool networkMode, int workstation,
                           std::uint16_t workDate) {
    std::string s(text);
    s += ", Task=";
    if (networkMode) {
        char b[16];
        std::snprintf(b, sizeof b, "%02d", workstation);
        s += b;
    } else {
        s += "Single User";
    }
    s += ", Date=";
    s += console::DateText(workDate);
    s += "\r\n";
    // Revisions 0 and 1 add no second line.
    if (isotRev > 1) s += "->Memory.IsotRev=" + std::to_string(isotRev) + "\r\n";
    return s;
}

int CompareVersionTags(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Compared unsigned, since characters above 127 would sort first where char is signed.
        const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

}  // namespace vc::appfiles
