#include "conversion/update_pass.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "appfiles/item_record.h"
#include "appfiles/state.h"
#include "appfiles/table_params.h"
#include "console/status_line.h"
#include "conversion/conversion_run.h"
#include "conversion/conversion_state.h"
#include "core/cp737.h"
#include "records/index_page.h"
#include "records/range.h"
#include "records/uf_file.h"

namespace vc::conversion {

namespace {

constexpr std::int64_t kFilePage = 4096;

// The records item index 1 gives for the code range: its kind-1 keys are
// "01", the warehouse and the code in key form, so each warehouse's codes
// of the range are walked in turn. Nothing when the index is not open and
// held alone, cannot be walked, or, unless forced, when the range cannot be
// narrowed or its records lie in no fewer pages of the files than every
// record slot.
std::optional<std::vector<std::int32_t>> RecordsOfTheCodeRange(const ConversionState& c, appfiles::AppFile& items,
                                                               bool forced) {
    records::UfDescriptor& data = items.Data();
    records::UfDescriptor& index = items.Index(1);
    if (!data.open || data.mode != 0 || !index.open || index.mode != 0) return std::nullopt;
    // A range the index cannot narrow: open at both ends, and a mask that
    // does not begin with a literal.
    const bool open = c.itemCodeFrom == ItemCodeKey{} &&
                      std::all_of(c.itemCodeTo.begin(), c.itemCodeTo.end(), [](std::uint8_t b) { return b == 0xFF; }) &&
                      c.itemCodeMask[0] == records::kMaskWildcard;
    if (!forced && open) return std::nullopt;
    static constexpr std::uint8_t kKindOne[2] = {'0', '1'};
    const records::UfRangedKeys keys{kKindOne, 2, 2, kCodeLength};
    const std::int32_t count = std::max(data.Count(), 0);
    // Beyond half of the slots the pass over every slot reads less.
    const std::size_t limit = forced ? static_cast<std::size_t>(-1) : static_cast<std::size_t>(count / 2);
    records::UfKeyRangeRecords got = records::UfCollectKeyRange(items.IndexH(1), index, keys, c.itemCodeFrom.data(),
                                                                c.itemCodeTo.data(), c.itemCodeMask.data(), limit);
    if (!got.complete) return std::nullopt;
    if (!forced) {
        const records::IndexHeaderView ih{index.header};
        const std::int64_t indexBytes =
            got.entriesWalked * (ih.KeyLength() + 4) + got.descents * ih.Height() * records::kPageSize;
        const std::int64_t byKey = records::UfRecordPages(data, got.records) + indexBytes / kFilePage + 1;
        const std::int64_t everySlot = (static_cast<std::int64_t>(count) + 1) * data.RecordSize() / kFilePage + 1;
        if (byKey >= everySlot) return std::nullopt;
    }
    return std::move(got.records);
}

}  // namespace

ConversionRule::ConversionRule(const ConversionState& mapping) : c_(mapping), everyCode_(true) {
    for (int i = 0; i < kCodeLength && everyCode_; ++i) {
        const auto at = static_cast<std::size_t>(i);
        everyCode_ =
            c_.itemCodeFrom[at] == 0x00 && c_.itemCodeTo[at] == 0xFF && c_.itemCodeMask[at] == records::kMaskWildcard;
    }
    for (int vat = 0; vat < 256; ++vat) {
        const auto at = static_cast<std::size_t>(vat);
        newOf_[at] = -1;
        const int i = FindMappingPair(c_, static_cast<std::uint8_t>(vat));
        if (i == 0) continue;
        inMapping_[at] = true;
        const std::uint8_t to = c_.newCategory[static_cast<std::size_t>(i)];
        // A category outside 1 to 9 is never written; an unchanged record is
        // not written again.
        if (to >= 1 && to <= 9 && to != vat) newOf_[at] = to;
    }
}

bool ConversionRule::InCodeRange(const std::uint8_t* rec) const {
    const ItemCodeKey key = appfiles::ItemCodeKey(
        std::string_view(reinterpret_cast<const char*>(rec + appfiles::item::kCode), kCodeLength));
    bool mayContinue = false;
    return records::UfRangeTest(key.data(), c_.itemCodeMask.data(), c_.itemCodeFrom.data(), c_.itemCodeTo.data(),
                                kCodeLength, 0, mayContinue);
}

int FindMappingPair(const ConversionState& c, std::uint8_t vatCategory) {
    for (int i = 1; i <= std::min(c.pairCount, kMaxPairs); ++i)
        if (c.oldCategory[static_cast<std::size_t>(i)] == vatCategory) return i;
    return 0;
}

std::optional<std::vector<std::int32_t>> StartItemPass(const ConversionState& mapping, appfiles::AppFile& items,
                                                       ItemPassShape shape, std::string_view title,
                                                       std::int32_t* visits) {
    std::optional<std::vector<std::int32_t>> chosen;
    if (shape != ItemPassShape::EverySlot)
        chosen = RecordsOfTheCodeRange(mapping, items, shape == ItemPassShape::CodeIndex);
    const std::int32_t total = chosen ? static_cast<std::int32_t>(chosen->size()) : items.Data().Count();
    if (visits != nullptr) *visits = total;
    appfiles::ProgressStart(title.empty() ? std::string_view("Ενημέρωση Ειδών Αποθήκης"_cp) : title, total);
    return chosen;
}

bool ItemPass(const ConversionState& mapping, appfiles::AppFile& items, const records::RecordInPlace& step,
              ItemPassShape shape, std::string_view title, std::int32_t* visits) {
    return ItemPassWith(mapping, items, step, shape, title, visits);
}

// --- over the program's conversion and the company's item file ------------------

bool ItemPass(const records::RecordInPlace& step, ItemPassShape shape, std::string_view title) {
    return ItemPass(Conversion(), appfiles::Files().items, step, shape, title);
}

int FindMappingPair(std::uint8_t vatCategory) { return FindMappingPair(Conversion(), vatCategory); }

bool ItemIsSelected(const appfiles::ItemRecord& rec) { return ConversionRule(Conversion()).Selects(rec.data()); }

bool ConvertItem(std::uint8_t* record) {
    bool inMapping = false;
    const int to = ConversionRule(Conversion()).NewCategory(record, inMapping);
    if (inMapping) Conversion().itemsChanged = true;
    if (to < 0) return false;
    record[appfiles::item::kVatCategory] = static_cast<std::uint8_t>(to);
    return true;
}

}  // namespace vc::conversion
