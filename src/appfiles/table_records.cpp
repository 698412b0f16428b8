/*
 * Builds table records in memory: a four-digit key, then a data area filled piece by piece. The
 * offsets for text count from the data area, those for descriptors from the start of the record.
 */
#include "appfiles/table_records.h"

#include <algorithm>

namespace vc::appfiles {

using records::TableRecord;

void SetTableNumber(TableRecord& rec, int number) {
    const auto key = records::TabCodeKey(number);
    std::copy(key.begin(), key.end(), rec.begin());
}

TableRecord NewTableRecord(int number) {
    TableRecord r{};
    r.fill(' ');
    SetTableNumber(r, number);
    return r;
}

void PutTableText(TableRecord& rec, int dataOffset, int width, std::string_view text) {
    for (int i = 0; i < width; ++i) {
        const int at = records::kTableDataAt + dataOffset + i;
        // Tested for each byte, so text that runs over the end still has its fitting part written.
        if (at < records::kTableDataAt || at >= records::kTableRecordSize) continue;
        rec[static_cast<std::size_t>(at)] =
            static_cast<std::uint8_t>(i < static_cast<int>(text.size()) ? text[static_cast<std::size_t>(i)] : ' ');
    }
}

void PutTableDescriptor(TableRecord& rec, int recordOffset, const records::TabFieldDescriptor& field) {
    // All four bytes must fit, otherwise none is written.
    if (recordOffset < records::kTableDataAt || recordOffset + 4 > records::kTableRecordSize) return;
    const auto at = static_cast<std::size_t>(recordOffset);
    rec[at] = field.type;
    rec[at + 1] = field.offset;
    rec[at + 2] = field.length;
    rec[at + 3] = field.decimals;
}

}  // namespace vc::appfiles
