// The terminal's character encoding: how each code page 737 character goes
// out to the terminal and how the bytes it sends for typed characters come
// back as code page 737. UTF-8 is the usual one; a single-byte encoding
// (ISO-8859-7, CP737...) is worked out through iconv. Characters the
// encoding lacks (box drawing in ISO-8859-7) go out as the terminal's line
// drawing set when it has one, else as the nearest ASCII.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vc::platform {

class TerminalCharset {
public:
    // UTF-8 both ways.
    static TerminalCharset Utf8();
    // The encoding the C library (iconv) calls codeset. acsPairs is the
    // terminal's line drawing map (terminfo's acsc: pairs of a VT100 line
    // drawing letter and the character that draws it); empty when it has
    // none. "UTF-8", and the plain ASCII of the "C" locale (which says
    // nothing about the terminal), give UTF-8; an encoding iconv does not
    // know, or one of several bytes per character other than UTF-8, gives
    // nothing.
    static std::optional<TerminalCharset> ForCodeset(std::string_view codeset, std::string_view acsPairs = {});

    bool utf8() const { return utf8_; }
    const std::string& name() const { return name_; }
    // What draws the character: its bytes in the encoding, or (when
    // LineDrawing gives one) nothing.
    const std::string& Out(std::uint8_t cp737) const { return out_[cp737]; }
    // The character of the terminal's line drawing set that draws cp737,
    // or 0.
    char LineDrawing(std::uint8_t cp737) const { return acs_[cp737]; }
    // The code page 737 character of a byte >= 0x80 that the terminal sent
    // (single-byte encodings only), or -1.
    int In(std::uint8_t byte) const { return in_[byte]; }

private:
    bool utf8_ = true;
    std::string name_ = "UTF-8";
    std::array<std::string, 256> out_;
    std::array<char, 256> acs_{};
    std::array<std::int16_t, 256> in_{};
};

}  // namespace vc::platform
