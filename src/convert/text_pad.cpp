/*
 * Fits text to fixed widths and moves it in and out of fixed-length byte fields. Lengths are
 * counted in bytes, which equals characters for single-byte text. Centre builds on Trim and
 * PadRight; the field routines stand apart and form a pair.
 */
#include "convert/text_pad.h"

#include <cstring>

namespace vc::convert {

std::string PadRight(std::string_view text, char ch, int width) {
    // A negative width cast to std::size_t would become a huge length.
    if (width < 0) width = 0;
    std::string r(text.substr(0, static_cast<std::size_t>(width)));
    r.resize(static_cast<std::size_t>(width), ch);
    return r;
}

std::string PadLeft(std::string_view text, char ch, int width) {
    std::string r(text);
    if (static_cast<int>(r.size()) < width) r.insert(0, static_cast<std::size_t>(width) - r.size(), ch);
    return r;
}

std::string Centre(std::string_view text, int width) {
    const std::string t = Trim(text);
    // A text that fills the width or exceeds it comes back trimmed but not cut.
    if (static_cast<int>(t.size()) >= width) return t;
    // "abc" in width 8 gets 5 / 2 = 2 blanks on the left, and PadRight adds the other 3.
    const std::size_t left = (static_cast<std::size_t>(width) - t.size()) / 2;
    return PadRight(std::string(left, ' ') + t, ' ', width);
}

std::string Trim(std::string_view text, char ch, bool leading, bool trailing) {
    if (leading)
        while (!text.empty() && text.front() == ch) text.remove_prefix(1);
    if (trailing)
        while (!text.empty() && text.back() == ch) text.remove_suffix(1);
    return std::string(text);
}

void ToFixedBytes(std::string_view text, void* field, std::size_t length, char fill) {
    auto* p = static_cast<char*>(field);
    // The zero bytes make FromFixedBytes read the field as empty, which a field full of blanks
    // would not do.
    if (text.empty()) {
        std::memset(p, 0, length);
        return;
    }
    const std::size_t n = text.size() < length ? text.size() : length;
    std::memcpy(p, text.data(), n);
    // A text of length bytes or more leaves no room for fill or a closing 0 byte.
    std::memset(p + n, fill, length - n);
}

std::string FromFixedBytes(const void* field, std::size_t length) {
    // Unsigned, so that bytes from 128 up do not count as below 32. Fill is kept when reading:
    // "ab" stored in 4 bytes comes back with two blanks.
    const auto* p = static_cast<const unsigned char*>(field);
    if (length == 0 || p[0] < 32) return {};
    std::size_t n = 0;
    while (n < length && p[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

}  // namespace vc::convert
