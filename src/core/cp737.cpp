/*
 * Converts text between code page 737 bytes and UTF-8. Towards UTF-8 each byte is looked up in
 * kCp737ToUnicode and encoded by AppendUtf8. The other way DecodeUtf8 yields code points, which a
 * reverse table, built once from the same data, turns into bytes.
 */
#include "core/cp737.h"

namespace vc {

void AppendUtf8(std::string& out, char32_t u) {
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        // The lead byte holds the upper bits and the next byte the low six: U+0391 becomes CE 91.
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (u >> 18));
        out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
}

std::string Cp737CharToUtf8(unsigned char c) {
    std::string s;
    AppendUtf8(s, kCp737ToUnicode[c]);
    return s;
}

std::string Cp737ToUtf8(std::string_view cp) {
    std::string out;
    out.reserve(cp.size() * 2);
    // c is unsigned because Greek bytes are 0x80 and up and would be negative indexes as signed
    // char. Control bytes come out as glyphs, so a line feed does not stay a line break.
    for (unsigned char c : cp) AppendUtf8(out, kCp737ToUnicode[c]);
    return out;
}

namespace {
struct ReverseTable {
    // Unicode code points below 0x2700 that have a byte, by code point.
    short byUnicode[0x2700];
    ReverseTable() {
        for (auto& b : byUnicode) b = -1;
        // ASCII is entered first and maps to itself. The control-range glyphs below only fill
        // entries still at -1, which keeps the results equal to those of UnicodeToCp737.
        for (int i = 0x7F; i >= 0; --i) byUnicode[i] = static_cast<short>(i);
        for (int i = 0x80; i < 0x100; ++i) byUnicode[kCp737ToUnicode[i]] = static_cast<short>(i);
        // Starts at 1 because byte 0 shows as a blank, and a blank must map to 0x20.
        for (int i = 1; i < 0x20; ++i)
            if (byUnicode[kCp737ToUnicode[i]] < 0) byUnicode[kCp737ToUnicode[i]] = static_cast<short>(i);
        if (byUnicode[kCp737ToUnicode[0x7F]] < 0) byUnicode[kCp737ToUnicode[0x7F]] = 0x7F;
    }
};
const ReverseTable& Reverse() {
    static const ReverseTable t;
    return t;
}
}  // namespace

std::optional<std::string> Utf8ToCp737(std::string_view utf8, std::size_t* badOffset) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    const auto& rev = Reverse();
    while (i < utf8.size()) {
        // DecodeUtf8 moves i on, so the start of the character is kept for badOffset.
        const std::size_t at = i;
        const char32_t u = DecodeUtf8(utf8, i);
        // The limit also guards the array index. The 0xFFFFFFFF of a malformed sequence lies above
        // it and so fails like a character without a byte.
        const int b = (u < 0x2700) ? rev.byUnicode[u] : -1;
        if (b < 0) {
            if (badOffset) *badOffset = at;
            return std::nullopt;
        }
        out += static_cast<char>(b);
    }
    return out;
}

}  // namespace vc
