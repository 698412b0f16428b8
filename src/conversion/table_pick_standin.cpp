// STAND-IN: see table_pick_standin.h.
#include "conversion/table_pick_standin.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "appfiles/state.h"
#include "console/keys.h"
#include "console/screen.h"
#include "console/status_line.h"
#include "core/cp737.h"
#include "dialogs/fields.h"
#include "dialogs/state.h"
#include "shell/shell_ui.h"

namespace vc::conversion::standin {

namespace {

// The descriptor in the group's definition tells where the main field lies in an entry's record. A
// length of 0 is read as 60, and the text is cut at the record's end; an offset beyond it gives an
// empty text.
std::string MainField(const records::TableRecord& definition, const records::TableRecord& rec) {
    const records::TabFieldDescriptor f = records::TabDescriptorAt(definition, records::kMainFieldDescriptorAt);
    const std::size_t at = records::kTableDataAt + f.offset;
    const std::size_t n = f.length == 0 ? 60 : f.length;
    if (at >= rec.size()) return {};
    return std::string(reinterpret_cast<const char*>(rec.data() + at), std::min(n, rec.size() - at));
}

// Bounds are held to 1 to 99 so that group * 100 + n stays within the group: group 25, entry 7 is
// table 2507. Entries without a table are left out, and an empty filter lets every number through.
// Each line also carries n, the number that the callers use as the choice.
std::vector<shell::ui::ListLine> GroupLines(int group, const records::TableRecord& definition, int lowest,
                                            int highest, const TableFilter& filter, int digits) {
    std::vector<shell::ui::ListLine> lines;
    for (int n = std::max(1, lowest); n <= std::min(99, highest); ++n) {
        const int table = group * 100 + n;
        if (filter && !filter(table)) continue;
        records::TableRecord rec{};
        if (!records::TabLookup(appfiles::Files().tables, rec, table)) continue;
        char number[8];
        std::snprintf(number, sizeof number, digits == 3 ? "%3d" : "%02d", n);
        lines.push_back({std::string(number) + " : " + MainField(definition, rec), n});
    }
    return lines;
}

}  // namespace

void PickGroupEntry(int group, std::string_view title, const records::TableRecord& definition,
                    const TableFilter& filter) {
    const auto lines = GroupLines(group, definition, 1, 99, filter, 3);
    if (lines.empty()) return;
    const int n = shell::ui::PickLine(title, lines, 50, 7, 19, 0);
    if (n == 0) return;
    // The keys go in backwards, for 12 Enter, 2, 1, so that a queue giving back the latest push
    // first yields 1, 2, Enter.
    console::PushKeyCode(13);
    for (int v = n; v > 0; v /= 10) console::PushKeyCode(static_cast<std::uint8_t>('0' + v % 10));
}

// Esc returns false at once, while F7 or an entry with no members leads to the list. The list
// replaces the typed set with the single entry chosen. If it has no lines or nothing is chosen,
// the result is false and both set and text stay empty.
bool AskTableSet(std::string_view prompt, dialogs::CharSet& set, int col, std::string& text,
                 const records::TableRecord& definition, int group, int highest, int lowest, int width, int row) {
    auto& ds = dialogs::State();
    ds.escEndsInput = ds.listKeyEndsInput = true;
    console::StatusLine(console::kStatusUntilKey, "(F7 για ανεύρεση)"_cp, 0);
    const int count = dialogs::SetField(prompt, set, col, row, width, lowest, highest, text);
    ds.escEndsInput = ds.listKeyEndsInput = false;
    // Read before the abort test, since F7 may end the field with inputAborted set as well.
    const bool f7 = ds.lastInputKey == 19;
    if (ds.inputAborted && !f7) return false;
    if (!f7 && count > 0) return true;
    const auto lines = GroupLines(group, definition, lowest, highest, {}, 2);
    set.Clear();
    text.clear();
    if (lines.empty()) return false;
    const int n = shell::ui::PickLine("Επιλογή"_cp, lines, 47, 5, std::min<int>(21, static_cast<int>(lines.size()) + 8), 0);
    if (n == 0) return false;
    set.Add(static_cast<std::uint8_t>(n));
    text = dialogs::SetToText(set, false);
    // Padding goes into a copy, so text keeps only the number while the blanks clear the rest of
    // the field.
    std::string shown = text;
    shown.resize(static_cast<std::size_t>(width), ' ');
    // The field starts right after the prompt, which counts one column for each byte.
    console::WriteText(shown, col + static_cast<int>(prompt.size()), row, 0);
    return true;
}

}  // namespace vc::conversion::standin
