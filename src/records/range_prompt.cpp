/*
 * Asks the operator for the two limits and the mask of a key range and hands them back in key
 * form. The answers are gathered in local buffers and blank limits are widened; only after the
 * third Enter does convert write to the caller's three keys.
 */
#include "records/range_prompt.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/cp737.h"
#include "dialogs/fields.h"
#include "dialogs/state.h"

namespace vc::records {

namespace {

constexpr std::uint8_t kEnterCode = 13;

// A first byte of 0 counts as blank, whatever follows it.
bool Blank(const std::vector<std::uint8_t>& f) {
    return f.empty() || f[0] == 0 || std::all_of(f.begin(), f.end(), [](std::uint8_t c) { return c == ' '; });
}

}  // namespace

bool UfPromptRange(void* from, void* to, void* mask, const RangeConversion& convert, int k, int row, int col,
                   const dialogs::CharSet& allowed, std::string_view label) {
    k = std::clamp(k, 1, 255);
    label = label.substr(0, 80);
    const auto n = static_cast<std::size_t>(k);
    std::vector<std::uint8_t> lo(n, ' '), hi(n, ' '), pattern(n, '*');
    // "Μάσκα " is two characters longer than "Από " and "Εως ", so the pad is two shorter than the
    // label and the colons line up: for a label of 10, 4 + 10 and 6 + 8 both give 14.
    const std::string pad(label.size() > 2 ? label.size() - 2 : 0, ' ');
    const std::string prompts[3] = {"Από "_cp.str() + std::string(label) + " : ",
                                    "Εως "_cp.str() + std::string(label) + " : ", "Μάσκα "_cp.str() + pad + " : "};
    std::vector<std::uint8_t>* fields[3] = {&lo, &hi, &pattern};
    dialogs::DialogsState& ds = dialogs::Dialogs();
    // Esc ends each field while the range is asked for, and no longer,
    // however the asking ends.
    struct EscEndsInput {
        dialogs::DialogsState& ds;
        explicit EscEndsInput(dialogs::DialogsState& s) : ds(s) { ds.escEndsInput = true; }
        ~EscEndsInput() { ds.escEndsInput = false; }
        EscEndsInput(const EscEndsInput&) = delete;
        EscEndsInput& operator=(const EscEndsInput&) = delete;
    } escEnds(ds);
    for (int i = 0; i < 3; ++i) {
        dialogs::TextField(prompts[i], fields[i]->data(), col, row + i, k, allowed, false, true);
        if (ds.lastInputKey != kEnterCode) return false;
    }
    // Filled before convert runs, so convert must also take k bytes of 0x00 or 0xFF, not typed
    // characters alone.
    if (Blank(lo)) std::fill(lo.begin(), lo.end(), 0x00);
    if (Blank(hi)) std::fill(hi.begin(), hi.end(), 0xFF);
    convert(lo.data(), static_cast<std::uint8_t*>(from));
    convert(hi.data(), static_cast<std::uint8_t*>(to));
    convert(pattern.data(), static_cast<std::uint8_t*>(mask));
    return true;
}

}  // namespace vc::records
