// The pass over the company's item file that gives every selected item whose
// VAT category is an old category of the mapping its new one.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "appfiles/app_file.h"
#include "appfiles/item_record.h"
#include "appfiles/table_params.h"
#include "conversion/conversion_state.h"
#include "records/range.h"

namespace vc::conversion {

// How the pass finds the records it visits. Cheapest: through item index 1
// when the code range is narrow and that reads fewer pages of the files
// than every record slot does, else every slot. The other two choose one
// way (CodeIndex where the index is open and held alone, else every slot).
enum class ItemPassShape { Cheapest, EverySlot, CodeIndex };

// The pass of a conversion over its open item file: the records that the
// mapping's code range may select, in record-number order whichever way
// they are found, each counted on the progress line under the title (the
// update's when empty), with the program's stop call-back asked after each
// record is read. step sees each record in use where it lies; it gives true
// when it changed the record (and may change it only then), which is then
// written back. False when the pass was stopped. visits, when given, is set
// to the number of records the pass visits before the first step.
bool ItemPass(const ConversionState& mapping, appfiles::AppFile& items, const records::RecordInPlace& step,
              ItemPassShape shape = ItemPassShape::Cheapest, std::string_view title = {},
              std::int32_t* visits = nullptr);
// The same with a step of any callable type (worked into the pass's loop).
template <class Step>
bool ItemPassWith(const ConversionState& mapping, appfiles::AppFile& items, Step&& step,
                  ItemPassShape shape = ItemPassShape::Cheapest, std::string_view title = {},
                  std::int32_t* visits = nullptr);
// The records an ItemPass of that shape visits (nothing: every slot), with
// the progress line started for them.
std::optional<std::vector<std::int32_t>> StartItemPass(const ConversionState& mapping, appfiles::AppFile& items,
                                                       ItemPassShape shape, std::string_view title,
                                                       std::int32_t* visits);

// The selection and the mapping of a conversion, for every record of one
// pass; the conversion outlives the rule.
class ConversionRule {
public:
    explicit ConversionRule(const ConversionState& mapping);
    explicit ConversionRule(const ConversionState&&) = delete;
    // In the code range, matching the mask, of a category of the set.
    bool Selects(const std::uint8_t* record) const {
        if (!c_.itemCategorySet.Has(record[appfiles::item::kCategory])) return false;
        return everyCode_ || InCodeRange(record);
    }
    // The VAT category the pass gives the record (1 to 9), or -1 when it
    // leaves the record as it is. inMapping: the record is selected and its
    // category is an old one of the mapping (written or not).
    int NewCategory(const std::uint8_t* record, bool& inMapping) const {
        const std::uint8_t vat = record[appfiles::item::kVatCategory];
        inMapping = false;
        // The cheap test first: most records of a pass are of no old category.
        if (!inMapping_[vat] || !Selects(record)) return -1;
        inMapping = true;
        return newOf_[vat];
    }
    // The whole code range under a mask of wildcards.
    bool EveryCode() const { return everyCode_; }

private:
    bool InCodeRange(const std::uint8_t* record) const;

    const ConversionState& c_;
    bool everyCode_;
    // By a record's VAT category: whether it is an old one of the mapping,
    // and the category the pass writes (-1: none, or the same).
    std::array<bool, 256> inMapping_{};
    std::array<std::int16_t, 256> newOf_{};
};

// Walks the open item file once, in record-number order, noting every
// change in a journal first (conversion_run.h) and the conversion in the
// event log. Ends with the success message and the number of items
// changed, or with standard message 22 when no selected item was in the
// mapping; Esc stops it with a message that says how far it got. Sets the
// mapping's itemsChanged and journalFailed.
void UpdateItems(ConversionState& mapping, appfiles::AppFile& items, ItemPassShape shape = ItemPassShape::Cheapest);
// The first pair whose old category is the one given; 0 for none.
int FindMappingPair(const ConversionState& mapping, std::uint8_t vatCategory);

// --- the same over the program's conversion (Conversion()) and the
// company's item file (appfiles::Files().items) ---------------------------------

bool ItemPass(const records::RecordInPlace& step, ItemPassShape shape = ItemPassShape::Cheapest,
              std::string_view title = {});
void UpdateItems(ItemPassShape shape = ItemPassShape::Cheapest);
// The step of the pass for one record: true when it gave the record its
// new VAT category, to be written back (itemsChanged is set when the record
// was in the mapping).
bool ConvertItem(std::uint8_t* record);
// In the code range, matching the mask, and of a category of the set.
bool ItemIsSelected(const appfiles::ItemRecord& rec);
int FindMappingPair(std::uint8_t vatCategory);

template <class Step>
bool ItemPassWith(const ConversionState& mapping, appfiles::AppFile& items, Step&& step, ItemPassShape shape,
                  std::string_view title, std::int32_t* visits) {
    const std::optional<std::vector<std::int32_t>> chosen = StartItemPass(mapping, items, shape, title, visits);
    appfiles::ItemRecord buffer;  // for a file not held alone
    // Every record handed over counts on the progress line, which is
    // redrawn at each hundredth: the steps are given a hundred at a time.
    std::int32_t steps = 0;
    const bool completed = records::UfScanRecordsInPlaceWith(
        items.DataH(), items.Data(), buffer.data(), appfiles::kItemRecordSize, chosen ? &*chosen : nullptr,
        [&step, &steps](std::uint8_t* rec, std::int32_t n) {
            if (++steps == 100) {
                appfiles::ProgressStep(steps);
                steps = 0;
            }
            return step(rec, n);
        },
        records::DefaultStopCallback());
    if (steps > 0) appfiles::ProgressStep(steps);
    return completed;
}

}  // namespace vc::conversion
