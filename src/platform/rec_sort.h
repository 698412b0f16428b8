// Sorting and searching arrays of fixed-size records in memory, ordered by
// a list of field descriptors.
#pragma once

#include <cstdint>
#include <span>

namespace vc::platform {

#pragma pack(push, 1)
struct SortField {
    std::int16_t offset;      // byte offset of the field in the record
    std::int16_t type;        // see RecCompare
    std::uint8_t descending;  // non-zero reverses this field's order
};
#pragma pack(pop)
static_assert(sizeof(SortField) == 5);

// Field types: 0 int16, 1 int32, 2..127 double, 128 counted text (by
// unsigned bytes, a prefix first), above 128 (type - 128) raw bytes.
// Gives -1, 0 or 1 at the first field that differs.
int RecCompare(std::span<const SortField> fields, const void* a, const void* b);
// Heap sort into ascending order (equal records in no particular order).
void RecSort(void* records, std::int32_t count, std::int32_t recSize, std::span<const SortField> fields);
// Binary search over the first count records. pos (1-based): with
// firstMatch, or when nothing is found, the first record not smaller than
// the sought one (count + 1 if none); otherwise the last equal record.
bool RecSearch(const void* records, std::int32_t count, std::int32_t recSize, std::span<const SortField> fields,
               const void* sought, bool firstMatch, std::int32_t& pos);
// Inserts rec at its sorted place (after equal records unless firstMatch);
// the array must have room for count + 1 records. count grows by one; the
// 1-based position is returned.
std::int32_t RecInsertSorted(void* records, std::int32_t& count, std::int32_t recSize,
                             std::span<const SortField> fields, const void* rec, bool firstMatch);

}  // namespace vc::platform
