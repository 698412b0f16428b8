#include "conversion/update_pass.h"

#include "appfiles/item_record.h"
#include "appfiles/state.h"
#include "appfiles/table_params.h"
#include "console/status_line.h"
#include "conversion/conversion_state.h"
#include "core/cp737.h"
#include "records/range.h"
#include "records/uf_file.h"

namespace vc::conversion {

namespace {
constexpr int kNoRecordsMessage = 22;
}

int FindMappingPair(std::uint8_t vatCategory) {
    const auto& c = Conversion();
    for (int i = 1; i <= MappingPairs; ++i)
        if (c.oldCategory[static_cast<std::size_t>(i)] == vatCategory) return i;
    return 0;
}

namespace {
// The whole range (from all 0x00, to all 0xFF) under a mask of wildcards
// holds every code, so the code's key need not be made.
bool HoldsEveryCode(const ConversionState& c) {
    for (int i = 0; i < kCodeLength; ++i) {
        const auto at = static_cast<std::size_t>(i);
        if (c.itemCodeFrom[at] != 0x00 || c.itemCodeTo[at] != 0xFF || c.itemCodeMask[at] != records::kMaskWildcard)
            return false;
    }
    return true;
}
}  // namespace

bool ItemIsSelected(const appfiles::ItemRecord& rec) {
    const auto& c = Conversion();
    if (HoldsEveryCode(c)) return c.itemCategorySet.Has(rec.Category());
    const ItemCodeKey key = appfiles::ItemCodeKey(rec.Code());
    bool mayContinue = false;
    return records::UfRangeTest(key.data(), c.itemCodeMask.data(), c.itemCodeFrom.data(), c.itemCodeTo.data(),
                                kCodeLength, 0, mayContinue) &&
           c.itemCategorySet.Has(rec.Category());
}

void ConvertItem(appfiles::ItemRecord& rec, std::int32_t recordNumber) {
    appfiles::ProgressStep(1);
    if (!ItemIsSelected(rec)) return;
    const int i = FindMappingPair(rec.VatCategory());
    if (i == 0) return;
    auto& c = Conversion();
    const std::uint8_t newCategory = c.newCategory[static_cast<std::size_t>(i)];
    const bool changed = rec.VatCategory() != newCategory;
    rec.SetVatCategory(newCategory);
    // A category outside 1 to 9 is never written; an unchanged record is
    // not written again.
    if (changed && newCategory >= 1 && newCategory <= 9) {
        auto& items = appfiles::Files().items;
        records::UfWriteRec(items.DataH(), items.Data(), recordNumber, rec.data(), appfiles::kItemRecordSize, false);
    }
    c.itemsChanged = true;
}

void UpdateItems() {
    auto& c = Conversion();
    c.itemsChanged = false;
    auto& items = appfiles::Files().items;
    appfiles::ProgressStart("Ενημέρωση Ειδών Αποθήκης"_cp, items.Data().Count());
    appfiles::ItemRecord rec;
    std::int32_t recordNumber = 0;
    const bool completed =
        records::UfScanRecords(items.DataH(), items.Data(), rec.data(), appfiles::kItemRecordSize, recordNumber,
                               [&] { ConvertItem(rec, recordNumber); }, records::DefaultStopCallback());
    if (!completed) return;
    if (c.itemsChanged)
        console::StatusLine(console::kStatusWait, "Η εργασία ολοκληρώθηκε επιτυχώς"_cp, 0);
    else
        console::StatusLine(console::kStatusWait, console::MessageText(kNoRecordsMessage, ""), 0);
}

}  // namespace vc::conversion
