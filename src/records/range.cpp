/*
 * Selects records by a key range and a mask, through an index or by reading the data file from
 * record 1 on. UfRangeStart gives the lowest key that can match, and UfRangeTest then tells for
 * each key whether it matches and whether the walk may go on. UfScanKeyRange delivers records in
 * key order as it walks, while UfCollectKeyRange only gathers their numbers, jumping from group to
 * group. Passes end early through a stop callback or, from within a record's callback, through
 * UfLeavePass.
 */
#include "records/range.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/labels.h"
#include "records/uf_index.h"

namespace vc::records {

namespace {
// Size of the key buffers below; an index stores its key length in one byte, so no key is longer.
constexpr int kMaxKey = 255;
}

// A match needs the range and every fixed mask byte; going on needs only the range and the fixed
// bytes before the first wildcard. With ? as the wildcard, mask AB?D and range AAAA to ZZZZ, key
// ABXC fails but the walk goes on, while ACXD ends it. A key below from ends it too, so walks
// start at UfRangeStart's key.
bool UfRangeTest(const void* keyArg, const void* maskArg, const void* fromArg, const void* toArg, int k, int offset,
                 bool& mayContinue) {
    const auto* key = static_cast<const std::uint8_t*>(keyArg) + offset;
    const auto* mask = static_cast<const std::uint8_t*>(maskArg) + offset;
    const auto* from = static_cast<const std::uint8_t*>(fromArg) + offset;
    const auto* to = static_cast<const std::uint8_t*>(toArg) + offset;
    const bool inRange = CompareKeys(key, from, k) >= 0 && CompareKeys(key, to, k) <= 0;
    bool match = inRange;
    for (int i = 0; match && i < k; ++i)
        if (mask[i] != kMaskWildcard && key[i] != mask[i]) match = false;
    mayContinue = inRange;
    int prefix = 0;
    while (prefix < k && mask[prefix] != kMaskWildcard) ++prefix;
    if (mayContinue && prefix >= 1) mayContinue = std::memcmp(key, mask, static_cast<std::size_t>(prefix)) == 0;
    return match;
}

// Takes the larger of from and the mask with its wildcards set to 0, as no matching key lies below
// either. Mask A?C and from ABA give ABA.
void UfRangeStart(void* startArg, const void* from, const void* /*to*/, const void* maskArg, int k) {
    auto* start = static_cast<std::uint8_t*>(startArg);
    const auto* mask = static_cast<const std::uint8_t*>(maskArg);
    for (int i = 0; i < k; ++i) start[i] = mask[i] == kMaskWildcard ? 0 : mask[i];
    if (CompareKeys(static_cast<const std::uint8_t*>(from), start, k) > 0)
        std::memcpy(start, from, static_cast<std::size_t>(k));
}

// Meant for code running inside a pass: UfScanRecords passes the raised label to CatchLabel and
// then returns false.
void UfLeavePass() { RaiseLabel(kUfPassExit); }

StopCallback& DefaultStopCallback() {
    // The Esc test, once there is a console to read keys from. A pass asks
    // after every record; the keyboard is looked at on every 16th asking
    // (the first included), a few microseconds apart.
    static StopCallback stop = [asked = 0u]() mutable {
        if (asked++ % 16 != 0) return false;
        const auto& escPressed = Records().ui.escPressed;
        return escPressed && escPressed();
    };
    return stop;
}

bool UfScanRecords(UfHandle& h, UfDescriptor& d, void* buffer, std::size_t size, std::int32_t& rec,
                   const RecordCallback& perRecord, const StopCallback& stop) {
    // The count is taken once, so records added during the pass are not visited.
    const std::int32_t n = d.Count();
    UfPassReader reader(h, d);
    try {
        for (std::int32_t r = 1; r <= n; ++r) {
            rec = r;
            const UfResult s = reader.Read(r, buffer, size);
            // Asked after each read, failed ones included; when it says stop, the record just read
            // is not delivered.
            if (stop()) {
                reader.Finish();
                return false;
            }
            if (s.ok()) perRecord();
        }
        reader.Finish();
    } catch (...) {
        CatchLabel(kUfPassExit);
        return false;
    }
    return true;
}

bool UfScanRecordsInPlace(UfHandle& h, UfDescriptor& d, void* buffer, std::size_t size,
                          const std::vector<std::int32_t>* chosen, const RecordInPlace& perRecord,
                          const StopCallback& stop) {
    return UfScanRecordsInPlaceWith(h, d, buffer, size, chosen, perRecord, stop);
}

bool UfPassLeft() {
    CatchLabel(kUfPassExit);
    return false;
}

// An index key is a prefix, a group, the k bytes under test and perhaps a tail. For each group
// present the walk covers only the part from the range's start to its end, then seeks the next
// group. The result is either the full set of record numbers, ascending and without duplicates, or
// an empty list marked incomplete.
UfKeyRangeRecords UfCollectKeyRange(UfHandle& ih, UfDescriptor& id, const UfRangedKeys& keys, const void* fromArg,
                                    const void* toArg, const void* maskArg, std::size_t limit) {
    UfKeyRangeRecords out;
    const int kk = IndexHeaderView{id.header}.KeyLength();
    const int pl = keys.prefixLength, gl = keys.groupLength, k = keys.k, at = pl + gl;
    if (!id.open || pl < 0 || gl < 0 || k < 1 || kk < at + k || kk > kMaxKey) return out;
    const auto* from = static_cast<const std::uint8_t*>(fromArg);
    const auto* to = static_cast<const std::uint8_t*>(toArg);
    const auto* mask = static_cast<const std::uint8_t*>(maskArg);
    // The rebuild warning of a damaged index is not shown here.
    bool damaged = false;
    // Puts the caller's warning callback back on every way out of the function. A warning in
    // between sets damaged, which ends the walk and makes the result incomplete.
    struct QuietWarnings {
        std::function<void(std::string_view)> saved;
        explicit QuietWarnings(bool& seen) : saved(std::move(Records().ui.warning)) {
            Records().ui.warning = [&seen](std::string_view) { seen = true; };
        }
        ~QuietWarnings() { Records().ui.warning = std::move(saved); }
        QuietWarnings(const QuietWarnings&) = delete;
        QuietWarnings& operator=(const QuietWarnings&) = delete;
    } quiet(damaged);

    // The zeros matter: group and tail bytes start at their lowest values, so the first descent
    // aims at the lowest group.
    std::uint8_t seek[kMaxKey] = {}, key[kMaxKey] = {};
    std::memcpy(seek, keys.prefix, static_cast<std::size_t>(pl));
    UfRangeStart(seek + at, from, to, mask, k);
    bool found = false;
    std::int32_t rec = 0;
    UfResult s;
    const auto find = [&] {
        // The search gets a copy because key comes back holding the entry found, which is then
        // compared with seek.
        std::memcpy(key, seek, static_cast<std::size_t>(kk));
        s = UfFindKey(ih, id, key, found, rec);
        ++out.descents;
        ++out.entriesWalked;
    };
    bool over = false;
    find();
    // A mask of wildcards only: the range alone decides.
    const bool anyCode = std::all_of(mask, mask + k, [](std::uint8_t b) { return b == kMaskWildcard; });
    while (s.ok() && !damaged) {
        if (std::memcmp(key, seek, static_cast<std::size_t>(at)) != 0) {
            if (std::memcmp(key, keys.prefix, static_cast<std::size_t>(pl)) != 0) break;  // past the prefix
            // A new group, entered at the range's start.
            std::memcpy(seek + pl, key + pl, static_cast<std::size_t>(gl));
            // An entry below the group's start needs a second descent; one at or past it is tested
            // as it stands.
            if (CompareKeys(key, seek, at + k) < 0) {
                find();
                continue;
            }
        }
        bool more = false;
        bool match = false;
        if (anyCode)
            more = match = CompareKeys(key + at, from, k) >= 0 && CompareKeys(key + at, to, k) <= 0;
        else
            match = UfRangeTest(key + at, mask, from, to, k, 0, more);
        if (match) {
            out.records.push_back(rec);
            // Exactly limit entries are still accepted. Duplicates count here, as they are removed
            // only at the end.
            if (out.records.size() > limit) {
                over = true;
                break;
            }
        }
        // The group bytes are raised by one as a big-endian number: 01 FF becomes 02 00. When all
        // are FF, or there is no group, i falls below 0 and the walk ends as complete.
        if (!more) {
            // The group's range has ended: the next group.
            int i = gl - 1;
            while (i >= 0 && seek[pl + i] == 0xFF) seek[pl + i--] = 0;
            if (i < 0) {
                s = UfPublish(UfResult(kUfEnd));
                break;
            }
            ++seek[pl + i];
            find();
            continue;
        }
        // The next live entry: in the page held, as UfNextKey would give
        // it, or through UfNextKey from the next page on.
        ++out.entriesWalked;
        const int n = id.page.Count();
        int slot = id.cursorSlot + 1;
        while (slot >= 1 && slot <= n && id.page.Ptr(slot, kk) == 0) ++slot;
        if (slot >= 1 && slot <= n) {
            // The cursor moves along with the walk, so that a later UfNextKey goes on from the
            // right entry.
            id.cursorSlot = static_cast<std::int16_t>(slot);
            std::memcpy(key, id.page.Key(slot, kk), static_cast<std::size_t>(kk));
            rec = id.page.Ptr(slot, kk);
            continue;
        }
        id.cursorSlot = static_cast<std::int16_t>(n);
        s = UfNextKey(ih, id, key, found, rec);
    }
    // Leaving the prefix keeps an ok status and running out of entries gives kUfEnd; both mean
    // that the whole range was seen.
    out.complete = !damaged && !over && (s.ok() || s.Is(kUfEnd));
    if (!out.complete) {
        out.records.clear();
        return out;
    }
    if (!std::is_sorted(out.records.begin(), out.records.end())) std::sort(out.records.begin(), out.records.end());
    // A record with several keys in the range was gathered once for each; unique needs the sorted
    // order.
    out.records.erase(std::unique(out.records.begin(), out.records.end()), out.records.end());
    return out;
}

// Counts the distinct 4096-byte pages the records touch; records must be ascending. With 1000-byte
// records, record 1 lies in page 0 and record 4 spans pages 0 and 1, of which only page 1 is new:
// 2 pages.
std::int64_t UfRecordPages(const UfDescriptor& d, const std::vector<std::int32_t>& records) {
    constexpr std::int64_t kPage = 4096;
    const std::int64_t r = d.RecordSize();
    std::int64_t pages = 0, last = -1;
    for (const std::int32_t n : records) {
        const std::int64_t first = std::max(n * r / kPage, last + 1);
        const std::int64_t end = ((n + 1) * r - 1) / kPage;
        if (first <= end) pages += end - first + 1;
        last = std::max(last, end);
    }
    return pages;
}

bool UfScanKeyRange(UfHandle& dh, UfHandle& ih, UfDescriptor& dd, UfDescriptor& id, void* buffer, std::size_t size,
                    const void* from, const void* to, const void* mask, const StopCallback& stop,
                    const RecordCallback& perRecord, std::int32_t& rec) {
    return UfScanKeyRange(dh, ih, dd, id, buffer, size, from, to, mask, IndexHeaderView{id.header}.KeyLength(), stop,
                          perRecord, rec);
}

bool UfScanKeyRange(UfHandle& dh, UfHandle& ih, UfDescriptor& dd, UfDescriptor& id, void* buffer, std::size_t size,
                    const void* from, const void* to, const void* mask, int keyLength, const StopCallback& stop,
                    const RecordCallback& perRecord, std::int32_t& rec) {
    const int k = IndexHeaderView{id.header}.KeyLength();
    // The caller's bounds and mask are keyLength bytes long, so an index with another key length
    // is refused before they are read.
    if (k != keyLength || k < 1 || k > kMaxKey) {
        UfRebuildWarning(id.fileName);
        UfSetStatus(UfResult(kUfUnavailable));
        return false;
    }
    std::uint8_t key[kMaxKey] = {};
    UfRangeStart(key, from, to, mask, k);
    bool found = false;
    const UfResult s = UfFindRead(dh, dd, ih, id, key, buffer, size, rec, false, found);
    bool more = false;
    bool match = UfRangeTest(key, mask, from, to, k, 0, more);
    // A failed first read leaves nothing to deliver; the loop is skipped and the pass still
    // returns true.
    more = more && s.ok();
    while (more) {
        if (stop()) return false;
        if (match) perRecord();
        // The walk ends where no entry follows; a record that cannot be
        // read is passed over with the rebuild warning.
        (void)UfNextRead(dh, dd, ih, id, key, found, rec, buffer, size, false);
        // found alone decides whether the walk goes on; the status of the read is dropped on
        // purpose.
        if (found) {
            match = UfRangeTest(key, mask, from, to, k, 0, more);
        } else {
            match = false;
            more = false;
        }
    }
    return true;
}

}  // namespace vc::records
