/*
 * Builds the tables that translate between code page 737 and the terminal's encoding. For output,
 * each of the 256 characters gets its encoded bytes if iconv can convert it, else a letter of the
 * terminal's line drawing set, else one ASCII character. The input table is filled afterwards,
 * because it is used only if the output pass found no character longer than one byte. UTF-8, plain
 * ASCII and an empty codeset name bypass iconv and the substitutes.
 */
#include "platform/tty_charset.h"

#include <iconv.h>
#include <cerrno>
#include <cstring>

#include "core/cp737.h"

namespace vc::platform {

namespace {

// Handles code points below 0x10000 only, at most three bytes: U+2500 becomes E2 94 80.
std::string Utf8Of(char32_t u) {
    std::string s;
    if (u < 0x80) {
        s += static_cast<char>(u);
    } else if (u < 0x800) {
        s += static_cast<char>(0xC0 | (u >> 6));
        s += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (u >> 12));
        s += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (u & 0x3F));
    }
    return s;
}

// One conversion through cd; nothing when the text has no form there.
std::optional<std::string> Convert(iconv_t cd, const std::string& text) {
    // The descriptor is reused for every character, so state left by an earlier or failed
    // conversion is cleared first.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string in = text;
    char out[16];
    char* ip = in.data();
    std::size_t il = in.size();
    char* op = out;
    std::size_t ol = sizeof out;
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || il != 0) return std::nullopt;
    // The shift back to the initial state, for stateful encodings.
    if (iconv(cd, nullptr, nullptr, &op, &ol) == static_cast<std::size_t>(-1)) return std::nullopt;
    // Includes any shift bytes, so each character's text stands alone and can be sent in any
    // order.
    return std::string(out, static_cast<std::size_t>(op - out));
}

// The line letter is a key into the terminal's own pairs, not what is sent; ascii serves when it
// is 0 or the terminal has no pair for it.
struct Substitute {
    char32_t u;
    char line;   // VT100 line drawing letter, or 0
    char ascii;  // nearest ASCII
};

// What stands in for a character the encoding lacks.
constexpr Substitute kSubstitutes[] = {
    {0x2500, 'q', '-'}, {0x2502, 'x', '|'}, {0x250C, 'l', '+'}, {0x2510, 'k', '+'}, {0x2514, 'm', '+'},
    {0x2518, 'j', '+'}, {0x251C, 't', '+'}, {0x2524, 'u', '+'}, {0x252C, 'w', '+'}, {0x2534, 'v', '+'},
    {0x253C, 'n', '+'}, {0x2550, 'q', '='}, {0x2551, 'x', '|'}, {0x2591, 'a', ':'}, {0x2592, 'a', '#'},
    {0x2593, 'a', '#'}, {0x2588, '0', '#'}, {0x2584, '0', '#'}, {0x258C, '0', '#'}, {0x2590, '0', '#'},
    {0x2580, '0', '#'}, {0x25A0, 0, '#'},   {0x25BA, '+', '>'}, {0x25C4, ',', '<'}, {0x25B2, '-', '^'},
    {0x25BC, '.', 'v'}, {0x2192, '+', '>'}, {0x2190, ',', '<'}, {0x2191, '-', '^'}, {0x2193, '.', 'v'},
    {0x2195, 0, '|'},   {0x2194, 0, '-'},   {0x00B0, 'f', 'o'}, {0x00B1, 'g', '+'}, {0x2265, 'z', '>'},
    {0x2264, 'y', '<'}, {0x00B7, '~', '.'}, {0x2219, '~', '.'}, {0x2022, '~', '*'}, {0x00F7, 0, '/'},
    {0x2248, 0, '~'},   {0x221A, 0, 'V'},   {0x207F, 0, 'n'},   {0x00B2, 0, '2'},   {0x00A0, 0, ' '},
    {0x03C0, '{', 'p'},
};

// The corners, tees and crosses of double and mixed lines (U+2552 to
// U+256C, three of each) drawn with the single line of the same shape.
char DoubleLineLetter(char32_t u) {
    // Straight double lines (U+2550, U+2551) lie below this range and are in kSubstitutes. U+2557
    // is 5 past the start, and 5 / 3 = 1 picks 'k'.
    if (u < 0x2552 || u > 0x256C) return 0;
    static constexpr char kShapes[] = "lkmjtuwvn";
    return kShapes[(u - 0x2552) / 3];
}

}  // namespace

TerminalCharset TerminalCharset::Utf8() {
    TerminalCharset c;
    for (int b = 0; b < 256; ++b) {
        c.out_[static_cast<std::size_t>(b)] = Utf8Of(kCp737ToUnicode[b]);
        // -1 marks a byte without an entry in the input table.
        c.in_[static_cast<std::size_t>(b)] = -1;
    }
    return c;
}

std::optional<TerminalCharset> TerminalCharset::ForCodeset(std::string_view codeset, std::string_view acsPairs) {
    std::string name(codeset);
    std::string upper;
    // Makes spellings comparable: "utf-8" becomes "UTF8" and "ANSI_X3.4-1968" becomes
    // "ANSIX3.41968". iconv is still given the name as it came.
    for (char ch : name)
        if (ch != '-' && ch != '_') upper += static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
    if (upper.empty() || upper == "UTF8" || upper == "ANSIX3.41968" || upper == "ASCII" || upper == "USASCII" ||
        upper == "646")
        return Utf8();

    const iconv_t out = iconv_open(name.c_str(), "UTF-8");
    // Both directions must be known to iconv; otherwise there is no charset, and a descriptor
    // already opened is closed.
    if (out == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    const iconv_t in = iconv_open("UTF-8", name.c_str());
    if (in == reinterpret_cast<iconv_t>(-1)) {
        iconv_close(out);
        return std::nullopt;
    }
    // Pairs are a letter followed by the character that draws it. A lone last character is
    // ignored, letters from 128 up would overrun the array, and a repeated letter keeps its last
    // pair.
    char lineChar[128] = {};
    for (std::size_t i = 0; i + 1 < acsPairs.size(); i += 2) {
        const auto letter = static_cast<unsigned char>(acsPairs[i]);
        if (letter < 128) lineChar[letter] = acsPairs[i + 1];
    }

    TerminalCharset c;
    c.utf8_ = false;
    c.name_ = name;
    bool singleByte = true;
    for (int b = 0; b < 256; ++b) {
        const char32_t u = kCp737ToUnicode[b];
        const auto i = static_cast<std::size_t>(b);
        if (auto bytes = Convert(out, Utf8Of(u)); bytes && !bytes->empty()) {
            c.out_[i] = *bytes;
            // One longer form is enough to leave the whole input table at -1; characters that
            // cannot be converted do not count.
            singleByte = singleByte && bytes->size() == 1;
            continue;
        }
        char letter = DoubleLineLetter(u), ascii = '?';
        // The corners, tees and crosses of double lines have no row in kSubstitutes, so their '+'
        // stays. A character found in neither place ends up as '?'.
        if (letter != 0) ascii = '+';
        for (const Substitute& s : kSubstitutes)
            if (s.u == u) letter = s.line, ascii = s.ascii;
        // Exactly one of acs_ and out_ is set for a substitute, the line drawing set being
        // preferred.
        if (letter != 0 && lineChar[static_cast<unsigned char>(letter)] != 0)
            c.acs_[i] = lineChar[static_cast<unsigned char>(letter)];
        else
            c.out_[i] = std::string(1, ascii);
    }
    for (int b = 0; b < 256; ++b) {
        c.in_[static_cast<std::size_t>(b)] = -1;
        // ASCII bytes keep -1 even in a single-byte encoding.
        if (b < 0x80 || !singleByte) continue;
        const auto text = Convert(in, std::string(1, static_cast<char>(b)));
        if (!text) continue;
        std::size_t k = 0;
        const char32_t u = DecodeUtf8(*text, k);
        // The byte must decode to exactly one character. In ISO-8859-7, 0xC1 is U+0391, which code
        // page 737 has at 0x80.
        if (u == 0xFFFFFFFF || k != text->size()) continue;
        c.in_[static_cast<std::size_t>(b)] = static_cast<std::int16_t>(UnicodeToCp737(u));
    }
    iconv_close(out);
    iconv_close(in);
    return c;
}

}  // namespace vc::platform
