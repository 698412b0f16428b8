// Code page 737 (DOS Greek): the one table between the program's single-byte
// texts and Unicode, and the compile-time literal that turns the UTF-8 Greek
// of the sources into code page 737 bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

namespace vc {

// What each byte looks like on the screen, sixteen bytes a row (the first
// byte of each row in the comment after it). Bytes below 32 and 127 are shown as the glyphs
// of the PC character set; 0 is shown as a blank, and 0xFF is the no-break
// space.
namespace detail {
inline constexpr char16_t kCp737Glyphs[] =
    u" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼"        // 00
    u"►◄↕‼¶§▬↨↑↓→←∟↔▲▼"        // 10
    u" !\"#$%&'()*+,-./"       // 20
    u"0123456789:;<=>?"        // 30
    u"@ABCDEFGHIJKLMNO"        // 40
    u"PQRSTUVWXYZ[\\]^_"       // 50
    u"`abcdefghijklmno"        // 60
    u"pqrstuvwxyz{|}~⌂"        // 70
    u"ΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠ"        // 80
    u"ΡΣΤΥΦΧΨΩαβγδεζηθ"        // 90
    u"ικλμνξοπρσςτυφχψ"        // A0
    u"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"        // B0
    u"└┴┬├─┼╞╟╚╔╩╦╠═╬╧"        // C0
    u"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"        // D0
    u"ωάέήϊίόύϋώΆΈΉΊΌΎ"        // E0
    u"Ώ±≥≤ΪΫ÷≈°∙·√ⁿ²■\u00A0";  // F0
static_assert(std::size(kCp737Glyphs) == 257, "one character for each byte");

constexpr std::array<char16_t, 256> Cp737Table() {
    std::array<char16_t, 256> t{};
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = kCp737Glyphs[i];
    return t;
}
}  // namespace detail

inline constexpr std::array<char16_t, 256> kCp737ToUnicode = detail::Cp737Table();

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
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        u = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        u = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        u = b0 & 0x07;
    } else {
        ++i;
        return 0xFFFFFFFF;
    }
    if (i + extra >= s.size()) {
        ++i;
        return 0xFFFFFFFF;
    }
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return 0xFFFFFFFF;
        }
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
}  // namespace detail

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
