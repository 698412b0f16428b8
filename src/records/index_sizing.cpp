/*
 * Computes an index's page count and height from the leaves up, and the lock offsets that follow
 * from capacity and W.
 */
#include "records/index_sizing.h"

#include "records/index_page.h"

namespace vc::records {

IndexSize SizeIndex(int keyLength, std::int32_t records, int keyKinds) {
    IndexSize s;
    if (keyLength < 0 || keyLength > 255 || records < 0 || keyKinds < 0) return s;
    const int m = MaxEntriesFor(keyLength);
    if (m < 1) return s;
    std::int64_t b = static_cast<std::int64_t>(records) * keyKinds;
    std::int64_t pages = 0;
    int h = 0;
    do {
        ++h;
        // This is 2b / M rounded up, since half-full pages hold M / 2 entries. With K = 10, M is
        // 34: 1000 entries take 59 pages, then 4, then 1, so 64 pages and height 3.
        b = (2 * b - 1) / m + 1;
        pages += b;
        // Pages of fewer than four entries never narrow down to one root.
        if (pages > INT32_MAX || h > 64) return s;
    } while (!(b <= 1 && h > 1));
    s.pages = static_cast<std::int32_t>(pages);
    s.height = h;
    s.maxEntries = m;
    return s;
}

std::int64_t LockBase(std::int32_t capacity, std::uint16_t w) {
    return static_cast<std::int64_t>(capacity) * w + 1024000;
}

bool LockAreaPassesSuite(std::int32_t capacity, std::uint16_t w, bool recordLocks) {
    const std::int64_t base = LockBase(capacity, w);
    const std::int64_t last = base + (recordLocks ? static_cast<std::int64_t>(capacity) * w : 1);
    return last > INT32_MAX;
}

}  // namespace vc::records
