/*
 * Prompts the operator for the conversion and writes each accepted answer straight into
 * Conversion(), so what was entered before an Esc stays there. AskCategoryMapping drives the
 * sequence: the category pairs, then the code range with its mask, then the item category set, and
 * a false from any of them ends it. For each pair AskMappingValue is called for the old side and
 * then the new one, and PairIsComplete decides whether the pair is asked again. Pairs are numbered
 * from 1.
 */
#include "conversion/mapping_dialog.h"

#include <cstring>
#include <string>

#include "appfiles/state.h"
#include "appfiles/table_pick.h"
#include "console/file_spec.h"
#include "console/screen.h"
#include "conversion/conversion_state.h"
#include "core/cp737.h"
#include "dialogs/fields.h"
#include "dialogs/numbers.h"
#include "dialogs/state.h"
#include "records/range_prompt.h"
#include "records/tables.h"

namespace vc::conversion {

namespace {

constexpr int kLabelCol = 7;
constexpr int kFieldCol = 18;
constexpr int kRateCol = 21;
constexpr int kRateWidth = 5;
constexpr int kOldRow = 10, kNewRow = 11;
constexpr int kRangeRow = 13;
constexpr int kSetRow = 17, kSetWidth = 40;
// A table's number is its group times 100 plus the entry, so VAT category 3 is table 103.
constexpr int kVatGroup = 1, kItemCategoryGroup = 25;
constexpr std::uint8_t kF7 = 19;

// The group's definition (table g) as the parameter loading copied it, or
// from the tables file when there is no copy.
records::TableRecord GroupDefinition(int group) {
    const auto& copies = appfiles::Params().tableCopy;
    if (auto it = copies.find(group); it != copies.end()) return it->second;
    records::TableRecord rec{};
    // Callers get zeros here, not whatever the failed lookup left in the record.
    if (!records::TabLookup(appfiles::Files().tables, rec, group)) rec.fill(0);
    return rec;
}

bool CategoryExists(int category) {
    records::TableRecord rec{};
    return records::TabLookup(appfiles::Files().tables, rec, 100 + category);
}

// The rate of a category as the dialog shows it, always five columns wide so
// that a shorter rate clears what a longer one left.
std::string RateText(int category) {
    std::string t = dialogs::FormatNumber(appfiles::Params().vatRate[static_cast<std::size_t>(category)], 2, false);
    // Only pads: a four-character rate gains one blank, and a text longer than five is not cut.
    if (t.size() < kRateWidth) t.resize(kRateWidth, ' ');
    return t;
}

void ShowVatCategoryList() {
    const records::TableRecord definition = GroupDefinition(kVatGroup);
    // The filter keeps entries 1 to 9, the ones a one-digit field can take: table 109 passes, 110
    // does not.
    appfiles::PickGroupEntry(kVatGroup, "Κατηγορίες ΦΠΑ"_cp, definition.data(),
                             [](int table) { return table % 100 < 10; });
}

// Given to UfPromptRange as its call-back. It collates a copy in key, which must hold kCodeLength
// bytes, and leaves the entered text as typed.
void CollateCode(const std::uint8_t* entered, std::uint8_t* key) {
    std::memcpy(key, entered, kCodeLength);
    console::CollateText(reinterpret_cast<char*>(key), 0, kCodeLength);
}

}  // namespace

bool PairIsComplete(int pair) {
    const auto& c = Conversion();
    const auto p = static_cast<std::size_t>(pair);
    return (c.oldCategory[p] == 0) == (c.newCategory[p] == 0);
}

bool AskMappingValue(int pair, bool oldSide) {
    auto& ds = dialogs::Dialogs();
    auto& c = Conversion();
    std::uint8_t& side =
        oldSide ? c.oldCategory[static_cast<std::size_t>(pair)] : c.newCategory[static_cast<std::size_t>(pair)];
    const int row = oldSide ? kOldRow : kNewRow;
    for (;;) {
        // Both flags are shared dialog state, so they are on for this field only and are reset
        // before anything else reads input.
        ds.escEndsInput = ds.listKeyEndsInput = true;
        std::int16_t value = side;
        dialogs::SmallIntField("", value, kFieldCol, row, 1, 0, 9, true);
        ds.escEndsInput = ds.listKeyEndsInput = false;
        const bool listKey = ds.lastInputKey == kF7;
        // F7 is a request for the list, not a cancel, so the abort mark is dropped before the Esc
        // test below.
        if (listKey) ds.inputAborted = false;
        if (ds.inputAborted) return false;
        bool ok = true;
        std::string rate(kRateWidth, ' ');
        if (value != 0 || listKey) {
            ok = !listKey && value > 0 && value <= 9 && CategoryExists(value);
            if (ok)
                rate = RateText(value);
            else
                ShowVatCategoryList();
        }
        // Written for a refused or zero value too, when it is all blanks and wipes the rate of the
        // earlier entry.
        console::WriteText(rate, kRateCol, row, 0);
        if (!ok) continue;
        // Zero is accepted but leaves the side as it was; only 1 to 9 replace it.
        if (value > 0) side = static_cast<std::uint8_t>(value);
        return true;
    }
}

bool AskCategoryMapping(bool keepCategories) {
    auto& c = Conversion();
    if (!keepCategories) {
        c.oldCategory.fill(0);
        c.newCategory.fill(0);
    }
    // FindMappingPair searches pairs 1 to pairCount, so the count must be set for the mapping to
    // be found.
    c.pairCount = MappingPairs;
    console::WriteText("Συντελεστές Φ.Π.Α."_cp, kLabelCol, 9, 0);
    console::WriteText("Παλαιός :"_cp, kLabelCol, kOldRow, 0);
    console::WriteText("Νέος    :"_cp, kLabelCol, kNewRow, 0);
    for (int pair = 1; pair <= MappingPairs; ++pair) {
        // Old 3 with new 0 asks both sides again; 0 and 0 passes as an unused pair.
        do {
            if (!AskMappingValue(pair, true)) return false;
            if (!AskMappingValue(pair, false)) return false;
        } while (!PairIsComplete(pair));
    }
    if (!records::UfPromptRange(c.itemCodeFrom.data(), c.itemCodeTo.data(), c.itemCodeMask.data(), CollateCode,
                                kCodeLength, kRangeRow, kLabelCol, dialogs::PrintableChars(), "Κωδικό Είδους"_cp))
        return false;
    std::string setText = "1-99";
    const records::TableRecord definition = GroupDefinition(kItemCategoryGroup);
    return appfiles::AskTableSet("Κατηγορίες : "_cp, c.itemCategorySet, kLabelCol, setText, definition.data(),
                                 kItemCategoryGroup, 99, 1, kSetWidth, kSetRow);
}

}  // namespace vc::conversion
