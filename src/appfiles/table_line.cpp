/*
 * Checks a 60-character table line against the field descriptors of its group definition and
 * rewrites it in normal form. CheckTableLine takes each field out of the line, lets CheckField
 * judge it and put it back aligned, then looks for characters that no field covers. The line is
 * changed even when the check fails.
 */
#include "appfiles/table_line.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "core/cp737.h"
#include "core/greek.h"
#include "dialogs/numbers.h"
#include "dialogs/text_pad.h"

namespace vc::appfiles {

FieldDescriptor DescriptorAt(const std::uint8_t* d, std::size_t off) {
    return {d[off], d[off + 1], d[off + 2], d[off + 3]};
}

std::vector<FieldDescriptor> GroupFields(const std::uint8_t* d) {
    std::vector<FieldDescriptor> out;
    for (std::size_t off = 44; off <= 80; off += 4) {
        const FieldDescriptor f = DescriptorAt(d, off);
        // The first unused slot ends the list, even if later slots are filled.
        if (f.length == 0) break;
        out.push_back(f);
    }
    return out;
}

namespace {

// Writes text into the field of width n, right- or left-aligned; what does
// not fit is cut from the left (right-aligned) or the right.
void Place(std::string& line, std::size_t o, std::size_t n, const std::string& text, bool right) {
    std::string t = text;
    // In a width of 3, "12345" becomes "345" when right-aligned and "123" when left-aligned.
    if (t.size() > n) t = right ? t.substr(t.size() - n) : t.substr(0, n);
    const std::size_t at = right ? o + n - t.size() : o;
    line.replace(at, t.size(), t);
}

bool IsInteger(const std::string& t) {
    if (t.empty()) return false;
    // strtol sets errno on overflow but doesn't clear it on success, so an old error would
    // otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(t.c_str(), &end, 10);
    return end && *end == '\0' && errno == 0 && v >= -32767 && v <= 32767;
}

bool CheckField(const std::uint8_t* def, const FieldDescriptor& f, std::string& line, std::size_t o, std::size_t n,
                const std::string& raw) {
    std::string t = dialogs::Trim(raw);
    switch (f.type) {
        case 0: {
            if (t.empty()) t.push_back('0');
            Place(line, o, n, t, true);
            return IsInteger(t);
        }
        case 1: {
            if (t.empty()) t.push_back('0');
            const dialogs::ParsedNumber num = dialogs::ParseNumber(t, f.decimals);
            if (!num.valid) {
                Place(line, o, n, t, true);
                return false;
            }
            const std::string text = dialogs::FormatNumber(num.value, f.decimals, false);
            Place(line, o, n, text, true);
            // The formatted text can be longer than what was typed. A valid number then still
            // fails if it no longer fits, as its left end has been cut.
            return text.size() <= n;
        }
        case 2: {
            // A blank answer is valid and becomes no. An unknown one also gets the no letter here,
            // which the caller replaces with the fault mark.
            const bool valid = t.empty() || kYesNoLetters.view().find(t) != std::string_view::npos;
            line[o + n - 1] =
                (!t.empty() && kYesLetters.view().find(t) != std::string_view::npos) ? kYesLetter : kNoLetter;
            return valid;
        }
        default:
            Place(line, o, n, KeepLeadingBlanks(def) ? raw : t, false);
            return true;
    }
}

}  // namespace

bool CheckTableLine(const std::uint8_t* def, std::string& line) {
    line.resize(kTableLineSize, ' ');
    // The copy has each field blanked but never written back, so whatever remains in it at the end
    // stood outside the fields.
    std::string copy = line;
    bool ok = true;
    for (const FieldDescriptor& f : GroupFields(def)) {
        const std::size_t o = f.offset;
        if (o >= kTableLineSize) continue;
        // A field that runs past the line is shortened: offset 55 with length 10 keeps 5
        // characters.
        const std::size_t n = std::min<std::size_t>(f.length, kTableLineSize - o);
        const std::string raw = line.substr(o, n);
        // CheckField writes only the characters of its value, so the field must be blank first or
        // old ones would remain around it.
        line.replace(o, n, n, ' ');
        copy.replace(o, n, n, ' ');
        if (!CheckField(def, f, line, o, n, raw)) {
            line[o + n - 1] = '?';
            ok = false;
        }
    }
    for (std::size_t i = 0; i < kTableLineSize; ++i)
        if (copy[i] != ' ') {
            line[i] = '?';
            ok = false;
        }
    return ok;
}

}  // namespace vc::appfiles
