// The preview of the mapping dialog: the count of the items the mapping
// changes and the warnings about it, in the rows of the work frame that the
// dialog leaves free (7 and 8 above the categories, 18 to 20 below the
// category set, over the confirmation's box).
#include <string>
#include <vector>

#include "appfiles/state.h"
#include "console/keys.h"
#include "console/screen.h"
#include "console/status_line.h"
#include "conversion/conversion_run.h"
#include "conversion/mapping_dialog.h"
#include "core/cp737.h"

namespace vc::conversion {

namespace {

constexpr int kCol = 7;
constexpr std::size_t kWidth = 66;  // to the frame's last inner column but one
constexpr int kCategoryRows[] = {7, 8};
constexpr int kCodeRows[] = {18, 19};
constexpr int kCountRow = 20;
constexpr std::uint8_t kEnter = 13, kEsc = 27;

void Line(int row, std::string text) {
    text.resize(kWidth, ' ');
    console::WriteText(text, kCol, row, 0);
}

void ClearPreview() {
    for (int row : kCategoryRows) Line(row, "");
    for (int row : kCodeRows) Line(row, "");
    Line(kCountRow, "");
}

void ShowLines(const std::vector<std::string>& lines, const int (&rows)[2]) {
    for (std::size_t i = 0; i < 2; ++i) Line(rows[i], i < lines.size() ? lines[i] : std::string());
}

}  // namespace

bool AskMappingWithPreview() {
    // What the dialog asks for is the program's conversion, counted over the
    // company's item file.
    const ConversionState& mapping = Conversion();
    appfiles::AppFile& items = appfiles::Files().items;
    bool keep = false;
    for (;;) {
        if (!AskCategoryMapping(keep)) return false;
        keep = true;
        const bool lowerCaseCodes = RangeHasLowerCase(mapping) && ItemCodesHaveLowerCase(items);
        const PassOutcome count = CountChanges(mapping, items);
        console::StatusLine(console::kStatusClear, {}, 0);
        if (!count.completed) return false;  // Esc while counting
        const MappingWarnings w = WarningsOf(mapping, lowerCaseCodes);
        ShowLines(w.categories, kCategoryRows);
        ShowLines(w.codes, kCodeRows);
        Line(kCountRow, PreviewText(count.changed));
        if (count.changed > 0) return true;
        console::StatusLine(console::kStatusMessage,
                            "Καμία αλλαγή: \x11─┘ για διόρθωση των στοιχείων, Esc για έξοδο"_cp, 0);
        console::Key key;
        do key = console::ReadKey();
        while (key.code != kEnter && key.code != kEsc);
        console::StatusLine(console::kStatusClear, {}, 0);
        ClearPreview();
        if (key.code == kEsc) return false;
    }
}

}  // namespace vc::conversion
