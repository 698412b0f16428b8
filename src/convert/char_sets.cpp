/*
 * Builds the character sets that fields accept and turns sets of small numbers into text and back.
 * The fixed sets are made on the first call and then shared by reference, while NumberChars
 * returns a new set by value. SetToText writes runs in the form that TextToSet reads: 1, 2, 3 and
 * 7 become "1-3,7".
 */
#include "convert/char_sets.h"

#include "convert/numbers.h"
#include "convert/system_link.h"
#include "core/greek.h"

#include <bit>

namespace vc::convert {

bool CharSet::Empty() const {
    for (auto b : bits)
        if (b) return false;
    return true;
}

// Counts distinct members, unlike SetParse::count, which counts a repeated one again.
int CharSet::Count() const {
    int n = 0;
    for (auto b : bits) n += std::popcount(b);
    return n;
}

CharSet CharSet::operator|(const CharSet& o) const {
    CharSet r;
    for (std::size_t i = 0; i < bits.size(); ++i) r.bits[i] = static_cast<std::uint8_t>(bits[i] | o.bits[i]);
    return r;
}

const CharSet& PrintableChars() {
    static const CharSet s = [] {
        CharSet c = CharSet::Range(32, 255);
        c.Remove(127);
        return c;
    }();
    return s;
}

const CharSet& DigitChars() {
    static const CharSet s = CharSet::Range('0', '9');
    return s;
}

CharSet NumberChars(bool withDecimals) {
    // A copy, so the additions below do not reach the shared digit set. The separator is asked for
    // on each call and is not fixed at first use.
    CharSet s = DigitChars();
    s.Add(' ');
    s.Add('-');
    if (withDecimals) s.Add(static_cast<std::uint8_t>(DecimalSeparator()));
    return s;
}

const CharSet& DateChars() {
    static const CharSet s = CharSet::Range('-', '9');
    return s;
}

const CharSet& TimeChars() {
    static const CharSet s = DigitChars() | CharSet{':'};
    return s;
}

const CharSet& SetFieldChars() {
    static const CharSet s = DigitChars() | CharSet{',', '-'};
    return s;
}

const CharSet& YesNoChars() {
    static const CharSet s = [] {
        CharSet c;
        for (char letter : kYesNoLetters.view()) c.Add(static_cast<std::uint8_t>(letter));
        return c;
    }();
    return s;
}

std::string SetToText(const CharSet& set, bool asCharacters) {
    auto item = [&](int v) { return asCharacters ? std::string(1, static_cast<char>(v)) : std::to_string(v); };
    std::string out;
    for (int v = 0; v <= 255;) {
        if (!set.Has(static_cast<std::uint8_t>(v))) {
            ++v;
            continue;
        }
        // The test against 255 comes first because end + 1 would otherwise wrap to 0 in the cast.
        // A run up to 255 leaves v at 256, which ends the loop.
        int end = v;
        while (end < 255 && set.Has(static_cast<std::uint8_t>(end + 1))) ++end;
        if (!out.empty()) out += ',';
        out += item(v);
        if (end > v) out += '-' + item(end);
        v = end + 1;
    }
    return out;
}

SetParse TextToSet(std::string_view text, int lowest, int highest, CharSet& set) {
    // Bounds that do not fit a byte are replaced by 0 and 255 and are not refused. From here
    // lowest is never negative.
    if (lowest < 0 || lowest > 255) lowest = 0;
    if (highest < 1 || highest > 255) highest = 255;
    set.Clear();
    SetParse r;
    if (text.empty()) {
        r.valid = true;
        return r;
    }
    std::string rest(text);
    // The added comma closes the last piece, so the loop treats it like the others.
    rest += ',';
    for (auto comma = rest.find(','); comma != std::string::npos; comma = rest.find(',')) {
        const std::string piece = rest.substr(0, comma);
        rest.erase(0, comma + 1);
        const auto dash = piece.find('-');
        const int a = TextToIntOrMinus(piece.substr(0, dash));
        const int b = dash == std::string::npos ? a : TextToIntOrMinus(piece.substr(dash + 1));
        // These three tests also bound the other ends: "5-3" fails as a > b, and a negative number
        // fails as a below lowest or as b below a.
        if (a < lowest || b > highest || a > b) return {false, 0};
        for (int v = a; v <= b; ++v) {
            set.Add(static_cast<std::uint8_t>(v));
            // "1-3,2" gives a count of 4 for three members.
            ++r.count;
        }
    }
    r.valid = true;
    return r;
}

}  // namespace vc::convert
