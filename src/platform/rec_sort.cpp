/*
 * Sorts, searches and grows arrays of fixed-size records in the caller's memory. RecCompare
 * decides the order throughout: RecSort swaps whole records by it, and RecSearch hands it to
 * OrderedSearch, whose answer RecInsertSorted uses as the place for the new record. Search and
 * insert need an array already sorted by the same fields, and nothing here checks that. Record
 * indexes are 0-based inside, while the positions given out are 1-based.
 */
#include "platform/rec_sort.h"

#include <cstring>
#include <vector>

#include "core/bytes.h"
#include "core/ordered_search.h"

namespace vc::platform {

namespace {
int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

template <typename T>
int Order(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

int CompareField(const SortField& f, const std::uint8_t* a, const std::uint8_t* b) {
    if (f.type == 0) return Order(GetI16(a, 0), GetI16(b, 0));
    if (f.type == 1) return Order(GetI32(a, 0), GetI32(b, 0));
    if (f.type >= 2 && f.type <= 127) return Order(GetF64(a, 0), GetF64(b, 0));
    // The first byte is the length. "AB" against "ABC" is equal over the shorter 2 bytes, then 2 <
    // 3 gives -1.
    if (f.type == 128) {
        const std::size_t la = a[0], lb = b[0];
        const int c = std::memcmp(a + 1, b + 1, la < lb ? la : lb);
        return c != 0 ? Sign(c) : Order(la, lb);
    }
    if (f.type > 128) return Sign(std::memcmp(a, b, static_cast<std::size_t>(f.type - 128)));
    // Only a negative type gets here; it counts as equal, so the next field decides.
    return 0;
}

const std::uint8_t* At(const void* records, std::int32_t index, std::int32_t recSize) {
    // The index is widened before multiplying: index 70000 with records of 40000 bytes would
    // overflow a 32-bit product.
    return static_cast<const std::uint8_t*>(records) + static_cast<std::ptrdiff_t>(index) * recSize;
}
std::uint8_t* At(void* records, std::int32_t index, std::int32_t recSize) {
    return static_cast<std::uint8_t*>(records) + static_cast<std::ptrdiff_t>(index) * recSize;
}
}  // namespace

int RecCompare(std::span<const SortField> fields, const void* a, const void* b) {
    const auto* pa = static_cast<const std::uint8_t*>(a);
    const auto* pb = static_cast<const std::uint8_t*>(b);
    for (const SortField& f : fields) {
        int c = CompareField(f, pa + f.offset, pb + f.offset);
        if (c != 0) return f.descending ? -c : c;
    }
    return 0;
}

void RecSort(void* records, std::int32_t count, std::int32_t recSize, std::span<const SortField> fields) {
    if (count < 2 || recSize <= 0) return;
    std::vector<std::uint8_t> spare(static_cast<std::size_t>(recSize));
    // i and j differ in each call below, so the copied records never overlap.
    auto swap = [&](std::int32_t i, std::int32_t j) {
        std::memcpy(spare.data(), At(records, i, recSize), spare.size());
        std::memcpy(At(records, i, recSize), At(records, j, recSize), spare.size());
        std::memcpy(At(records, j, recSize), spare.data(), spare.size());
    };
    auto less = [&](std::int32_t i, std::int32_t j) {
        return RecCompare(fields, At(records, i, recSize), At(records, j, recSize)) < 0;
    };
    auto siftDown = [&](std::int32_t root, std::int32_t end) {
        while (2 * root + 1 < end) {
            std::int32_t child = 2 * root + 1;
            if (child + 1 < end && less(child, child + 1)) ++child;
            if (!less(root, child)) return;
            swap(root, child);
            root = child;
        }
    };
    // Records from count / 2 on have no children; with count 5 the heap building starts at index
    // 1, whose children are 3 and 4.
    for (std::int32_t start = count / 2 - 1; start >= 0; --start) siftDown(start, count);
    for (std::int32_t end = count - 1; end > 0; --end) {
        swap(0, end);
        siftDown(0, end);
    }
}

bool RecSearch(const void* records, std::int32_t count, std::int32_t recSize, std::span<const SortField> fields,
               const void* sought, bool firstMatch, std::int32_t& pos) {
    bool found = false;
    pos = OrderedSearch(count, firstMatch, found,
                        [&](std::int32_t i) { return RecCompare(fields, sought, At(records, i - 1, recSize)); });
    return found;
}

std::int32_t RecInsertSorted(void* records, std::int32_t& count, std::int32_t recSize,
                             std::span<const SortField> fields, const void* rec, bool firstMatch) {
    std::int32_t pos = 0;
    const bool found = RecSearch(records, count, recSize, fields, rec, firstMatch, pos);
    // With keys 3, 5, 5, 8 and a new 5 the search gives 3 and the place becomes 4, so one record
    // moves up; with firstMatch the place is 2 and three move. At count + 1 nothing moves. rec
    // must lie outside the array, because the shift happens before rec is copied.
    if (found && !firstMatch) ++pos;
    std::memmove(At(records, pos, recSize), At(records, pos - 1, recSize),
                 static_cast<std::size_t>(count - pos + 1) * static_cast<std::size_t>(recSize));
    std::memcpy(At(records, pos - 1, recSize), rec, static_cast<std::size_t>(recSize));
    ++count;
    return pos;
}

}  // namespace vc::platform
