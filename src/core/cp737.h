// Code page 737 (DOS Greek): the one table between the program's single-byte
// texts and Unicode, and the compile-time literal that turns the UTF-8 Greek
// of the sources into code page 737 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vc {

// What each byte looks like on the screen. Bytes below 32 and 127 are shown
// as the glyphs of the PC character set; 0 is shown as a blank.
inline constexpr char16_t kCp737ToUnicode[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x0391, 0x0392, 0x0393, 0x0394, 0x0395, 0x0396, 0x0397, 0x0398,
    0x0399, 0x039A, 0x039B, 0x039C, 0x039D, 0x039E, 0x039F, 0x03A0,
    0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03A6, 0x03A7, 0x03A8, 0x03A9,
    0x03B1, 0x03B2, 0x03B3, 0x03B4, 0x03B5, 0x03B6, 0x03B7, 0x03B8,
    0x03B9, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BE, 0x03BF, 0x03C0,
    0x03C1, 0x03C3, 0x03C2, 0x03C4, 0x03C5, 0x03C6, 0x03C7, 0x03C8,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03C9, 0x03AC, 0x03AD, 0x03AE, 0x03CA, 0x03AF, 0x03CC, 0x03CD,
    0x03CB, 0x03CE, 0x0386, 0x0388, 0x0389, 0x038A, 0x038C, 0x038E,
    0x038F, 0x00B1, 0x2265, 0x2264, 0x03AA, 0x03AB, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// The byte for a Unicode character, or -1 when code page 737 has none.
// ASCII (control characters included) maps to itself; the PC glyphs of the
// control range map back to their bytes.
constexpr int UnicodeToCp737(char32_t u) {
    if (u < 0x80) return static_cast<int>(u);
    for (int i = 0x80; i < 0x100; ++i)
        if (kCp737ToUnicode[i] == u) return i;
    for (int i = 1; i < 0x20; ++i)
        if (kCp737ToUnicode[i] == u) return i;
    if (u == kCp737ToUnicode[0x7F]) return 0x7F;
    return -1;
}

// Decodes one UTF-8 sequence at s[i]; advances i. Gives 0xFFFFFFFF for a
// malformed sequence (one byte is consumed then).
constexpr char32_t DecodeUtf8(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    int extra = 0;
    char32_t u = 0;
    if (b0 < 0x80) { ++i; return b0; }
    if ((b0 & 0xE0) == 0xC0) { extra = 1; u = b0 & 0x1F; }
    else if ((b0 & 0xF0) == 0xE0) { extra = 2; u = b0 & 0x0F; }
    else if ((b0 & 0xF8) == 0xF0) { extra = 3; u = b0 & 0x07; }
    else { ++i; return 0xFFFFFFFF; }
    if (i + extra >= s.size()) { ++i; return 0xFFFFFFFF; }
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) { ++i; return 0xFFFFFFFF; }
        u = (u << 6) | (b & 0x3F);
    }
    i += extra + 1;
    return u;
}

// UTF-8 for showing code page 737 bytes (screen dumps, the terminal).
std::string Cp737ToUtf8(std::string_view cp);
// UTF-8 of one byte as the screen shows it.
std::string Cp737CharToUtf8(unsigned char c);
// Code page 737 for UTF-8 text. On a character that has no byte, or a
// malformed sequence, gives nothing and sets *badOffset to the byte offset
// of the offending character in the input.
std::optional<std::string> Utf8ToCp737(std::string_view utf8, std::size_t* badOffset = nullptr);
// Appends the UTF-8 of a Unicode character.
void AppendUtf8(std::string& out, char32_t u);

// A string literal as a template argument.
template <std::size_t N>
struct Utf8Literal {
    char s[N]{};
    constexpr Utf8Literal(const char (&a)[N]) {
        for (std::size_t i = 0; i < N; ++i) s[i] = a[i];
    }
};

// The code page 737 bytes of a literal, made at compile time.
template <std::size_t N>
struct CpLiteral {
    char data[N]{};
    std::size_t size = 0;
    constexpr operator std::string_view() const { return {data, size}; }
    constexpr std::string_view view() const { return {data, size}; }
    std::string str() const { return std::string(data, size); }
    operator std::string() const { return str(); }
    constexpr const char* c_str() const { return data; }
};

namespace detail {
inline void CharacterOutsideCodePage737() {}  // not constexpr: calling it fails the build
}

template <Utf8Literal L>
consteval auto operator""_cp() {
    CpLiteral<sizeof(L.s)> out{};
    std::string_view in(L.s, sizeof(L.s) - 1);
    std::size_t i = 0;
    while (i < in.size()) {
        const char32_t u = DecodeUtf8(in, i);
        const int b = (u == 0xFFFFFFFF) ? -1 : UnicodeToCp737(u);
        if (b < 0) detail::CharacterOutsideCodePage737();
        out.data[out.size++] = static_cast<char>(b);
    }
    return out;
}

}  // namespace vc
