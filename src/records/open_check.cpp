/*
 * Tests an open data or index file for signs that its header, length and contents disagree, and
 * stops at the first fault. CheckOpenedFile picks the data or the index branch; each takes its
 * locks, refreshes the header and then tests fields in an order where later steps rely on earlier
 * ones. For an index, IndexCheck first follows the leftmost pages down to the first leaf and, when
 * asked, walks every level from the leaves up. That walk shares two tables, filled by one level
 * and read by the level above it. An empty string means no fault throughout.
 */
#include "records/open_check.h"

#include <algorithm>
#include <vector>

#include "core/bytes.h"
#include "core/cp737.h"
#include "records/fault_words.h"
#include "records/index_page.h"
#include "records/uf_index.h"

namespace vc::records {

namespace {

std::string N(std::int64_t v) { return std::to_string(v); }

// The words of a fault: Greek, or English when asked.
std::string W(std::string_view greek, std::string_view english, std::initializer_list<std::string> args = {}) {
    return FaultWords(greek, english, args);
}

bool ReadBlock(UfHandle& h, void* buf, std::int64_t offset, std::size_t n) { return IoRead(h, buf, offset, n) == 0; }

// A size that cannot be had comes back as 0. Both callers compare it with a length above 0, so the
// failure shows up as a wrong length.
std::uint32_t SizeOf(UfHandle& h) {
    std::uint32_t size = 0;
    return platform::OsSize(h, size) == 0 ? size : 0;
}

std::string CheckData(UfHandle& h, UfDescriptor& d, const OpenCheck& expect) {
    UfLockScope locks(h, d, false, true);
    // Refreshed once the lock scope stands, and before any field is read, so that the tests below
    // see the file's present header.
    UfRefreshHeader(h, d);
    const std::int32_t count = d.Count(), capacity = d.Capacity();
    const std::uint16_t r = d.RecordSize();
    if ((d.Flags() & kFormatMask) != kFormatBits)
        return W("τα bits μορφής είναι %1"_cp, "format bits are %1", {N(d.Flags() & kFormatMask)});
    if (expect.recordSize != 0 && r != expect.recordSize)
        return W("μέγεθος εγγραφής %1, αναμένεται %2"_cp, "record size %1, expected %2", {N(r), N(expect.recordSize)});
    if (r < kHeaderSize) return W("μέγεθος εγγραφής %1, κάτω από 24"_cp, "record size %1 below 24", {N(r)});
    if (capacity < 0 || count < 0 || count > capacity)
        return W("πλήθος %1 έξω από το 0 έως τη χωρητικότητα %2"_cp, "count %1 outside 0 to capacity %2",
                 {N(count), N(capacity)});
    // Record n lies at n × r and the header takes the place of record 0, hence capacity + 1: 100
    // records of 64 bytes make 6464 bytes. The sum is done in 64 bits, as capacity + 1 could
    // overflow an int32.
    const std::int64_t length = (static_cast<std::int64_t>(capacity) + 1) * r;
    const std::uint32_t size = SizeOf(h);
    if (size != length) return W("έχει %1 bytes, αναμένονται %2"_cp, "is %1 bytes, expected %2", {N(size), N(length)});
    const std::int32_t head = d.FreeHead(), freeCount = d.FreeCount();
    // Head and free count are either both 0 or both set, and neither may exceed the count.
    if (freeCount < 0 || freeCount > count || (head == 0) != (freeCount == 0) || head < 0 || head > count)
        return W("η αρχή %1 και το πλήθος %2 των ελεύθερων εγγραφών δεν ταιριάζουν με το πλήθος %3"_cp,
                 "free head %1 and free count %2 do not fit count %3", {N(head), N(freeCount), N(count)});
    // Only the head of the chain is read, not the records behind it. A freed record has 0 in its
    // first two bytes and a nonzero i32 at offset 4; the 8 bytes fit, as r is at least 24 here.
    if (head != 0) {
        std::uint8_t marker[8];
        if (!ReadBlock(h, marker, static_cast<std::int64_t>(head) * r, sizeof marker) || GetU16(marker, 0) != 0 ||
            GetI32(marker, 4) == 0)
            return W("η εγγραφή %1 στην αρχή της αλυσίδας ελεύθερων εγγραφών δεν είναι ελεύθερη"_cp,
                     "record %1 at the head of the free chain is not a freed record", {N(head)});
    }
    return {};
}

// The page checks of one index. k, m, height and inUse must already have passed the header tests
// of CheckIndex, because the offsets and table sizes below are computed from them without further
// tests.
struct IndexCheck {
    UfHandle& h;
    int k, m, height;
    std::int32_t inUse;

    // Reads page n into p and tests it by itself; links to other pages are left to Path and Level.
    // On a fault p may hold a page that failed, so callers return at once.
    std::string Page(std::int32_t n, int level, IndexPage& p) {
        if (!ReadBlock(h, p.b, static_cast<std::int64_t>(n) * kPageSize, kPageSize))
            return W("η σελίδα %1 δεν διαβάζεται"_cp, "page %1 cannot be read", {N(n)});
        if (p.Own() != n)
            return W("η σελίδα %1 γράφει ότι είναι η σελίδα %2"_cp, "page %1 says it is page %2", {N(n), N(p.Own())});
        if (p.Level() != level)
            return W("η σελίδα %1 είναι στο επίπεδο %2, αναμένεται %3"_cp, "page %1 has level %2, expected %3",
                     {N(n), N(p.Level()), N(level)});
        // Must come before the key loop: m + 1 entries are exactly what the page has room for, so
        // a larger count would send Key past the end of the block.
        if (p.Count() > m + 1)
            return W("η σελίδα %1 έχει %2 καταχωρίσεις"_cp, "page %1 holds %2 entries", {N(n), N(p.Count())});
        // Equal neighbours pass; only a falling key is a fault.
        for (int i = 2; i <= p.Count(); ++i)
            if (CompareKeys(p.Key(i - 1, k), p.Key(i, k), k) > 0)
                return W("οι καταχωρίσεις %2 και %3 της σελίδας %1 δεν είναι στη σειρά"_cp,
                         "page %1 entries %2 and %3 are out of order", {N(n), N(i - 1), N(i)});
        return {};
    }

    // The leftmost page of every level is the page of that number, the
    // first entry of each inner one pointing at the next.
    std::string Path() {
        IndexPage p;
        for (int level = 1; level <= height; ++level) {
            if (std::string f = Page(level, level, p); !f.empty()) return f;
            // With height 3 the path is pages 1, 2, 3: entry 1 of page 1 must hold 2, and entry 1
            // of page 2 must hold 3. The count is tested first, since an empty page has no entry 1
            // to follow.
            if (level < height && (p.Count() == 0 || p.Ptr(1, k) != level + 1))
                return W("η σελίδα %1 δεν οδηγεί στη σελίδα %2"_cp, "page %1 does not lead to page %2",
                         {N(level), N(level + 1)});
        }
        // After the loop p still holds the last page read, the first leaf, which has no page
        // before it.
        if (p.Prev() != 0)
            return W("η σελίδα %1 έχει προηγούμενη τη σελίδα %2, αναμένεται 0"_cp, "page %1 previous is %2, expected 0",
                     {N(height), N(p.Prev())});
        return {};
    }

    // The highest key of each page walked (zeros for an empty leaf), by
    // page number, for the separators of the level above.
    std::vector<std::uint8_t> highest;
    std::vector<int> levelOf;  // the level a page was walked on (0: not walked)
    // The last entry counts whether it is live or dead, as the pointer is not looked at. Page n's
    // key lies at n × k, so both tables need inUse + 1 places, with place 0 unused.
    void NoteHighest(std::int32_t n, int level, const IndexPage& p) {
        const auto at = static_cast<std::size_t>(n) * static_cast<std::size_t>(k);
        if (p.Count() > 0)
            std::copy(p.Key(p.Count(), k), p.Key(p.Count(), k) + k, highest.begin() + static_cast<std::ptrdiff_t>(at));
        levelOf[static_cast<std::size_t>(n)] = level;
    }

    // Every page of a level from the leftmost along the chain: levels,
    // links both ways, keys in order across the pages (the leaves), and
    // each separator the highest key of the page it leads to (the inner
    // levels, walked from the leaves up): a separator above its page's
    // keys sends later searches and inserts to the wrong leaf.
    std::string Level(int level) {
        IndexPage p;
        std::vector<std::uint8_t> last;
        // Each level starts at the page whose number is the level, which Path has already
        // confirmed.
        std::int32_t prev = 0, n = level;
        for (std::int32_t steps = 0; n != 0; ++steps) {
            // Tested before the page is read and before n indexes the tables. The step limit ends
            // a chain that runs in a circle, since no level can have more than inUse pages.
            if (n < 1 || n > inUse || steps >= inUse)
                return W("η σελίδα %1 έχει επόμενη τη σελίδα %2, έξω από τις σελίδες 1 έως %3"_cp,
                         "page %1 next is %2, outside the pages 1 to %3", {N(prev), N(n), N(inUse)});
            if (std::string f = Page(n, level, p); !f.empty()) return f;
            if (p.Prev() != prev)
                return W("η σελίδα %1 έχει προηγούμενη τη σελίδα %2, αναμένεται %3"_cp,
                         "page %1 previous is %2, expected %3", {N(n), N(p.Prev()), N(prev)});
            if (level == height) {
                // An empty leaf is passed over and leaves last as it was, so the next filled leaf
                // is compared with the nearest filled one before it. Equal keys may span two
                // leaves.
                if (!last.empty() && p.Count() > 0 && CompareKeys(last.data(), p.Key(1, k), k) > 0)
                    return W("η καταχώριση 1 της σελίδας %1 είναι μικρότερη από τα κλειδιά του προηγούμενου φύλλου"_cp,
                             "page %1 entry 1 is below the previous leaf's keys", {N(n)});
                if (p.Count() > 0) last.assign(p.Key(p.Count(), k), p.Key(p.Count(), k) + k);
            } else {
                for (int i = 1; i <= p.Count(); ++i) {
                    const std::int32_t child = p.Ptr(i, k);
                    // The range test guards the index into levelOf. The level test works because
                    // the level below has been walked completely by now: a child that its chain
                    // never reached still has 0 there.
                    if (child < 1 || child > inUse || levelOf[static_cast<std::size_t>(child)] != level + 1)
                        return W(
                            "η καταχώριση %2 της σελίδας %1 δείχνει τη σελίδα %3, που δεν είναι στο από κάτω επίπεδο"_cp,
                            "page %1 entry %2 points at page %3, which is not on the level below",
                            {N(n), N(i), N(child)});
                    const std::uint8_t* want =
                        highest.data() + static_cast<std::size_t>(child) * static_cast<std::size_t>(k);
                    // Equality is required, so a separator that is too low is a fault as well as
                    // one that is too high.
                    if (CompareKeys(p.Key(i, k), want, k) != 0)
                        return W(
                            "το διαχωριστικό %3 της καταχώρισης %2 της σελίδας %1 διαφέρει από το μεγαλύτερο "
                            "κλειδί %4 της σελίδας %5"_cp,
                            "page %1 entry %2 separator %3 differs from the highest key %4 of page %5",
                            {N(n), N(i), HexText(p.Key(i, k), static_cast<std::size_t>(k)),
                             HexText(want, static_cast<std::size_t>(k)), N(child)});
                }
            }
            // Noted only after all tests of the page have passed, for the level above to look up.
            NoteHighest(n, level, p);
            prev = n;
            n = p.Next();
        }
        return {};
    }

    std::string Levels() {
        // inUse + 1 cannot overflow: the file length, a 32-bit size, has already been matched
        // against the capacity, and inUse is not above that.
        highest.assign(static_cast<std::size_t>(inUse + 1) * static_cast<std::size_t>(k), 0);
        levelOf.assign(static_cast<std::size_t>(inUse + 1), 0);
        // The order matters: an inner level compares its separators with what the level below has
        // noted.
        for (int level = height; level >= 1; --level)
            if (std::string f = Level(level); !f.empty()) return f;
        return {};
    }
};

std::string CheckIndex(UfHandle& h, UfDescriptor& d, const OpenCheck& expect) {
    // Every change of an index is made under its update lock: held, the
    // pages read are one state of the tree.
    UfLockScope locks(h, d, expect.leaves, !expect.leaves);
    UfRefreshHeader(h, d);
    const IndexHeaderView v{d.header};
    const int k = v.KeyLength();
    if ((v.Flags() & kFormatMask) != kFormatBits)
        return W("τα bits μορφής είναι %1"_cp, "format bits are %1", {N(v.Flags() & kFormatMask)});
    if (expect.keyLength != 0 && k != expect.keyLength)
        return W("μήκος κλειδιού %1, αναμένεται %2"_cp, "key length %1, expected %2", {N(k), N(expect.keyLength)});
    // M is derived from K, so the stored value must agree: K = 10 gives 498 / 14 - 1 = 34. A key
    // too long for two entries on a page gives M = 0 and fails here.
    if (v.MaxEntries() < 1 || v.MaxEntries() != MaxEntriesFor(k))
        return W("%1 καταχωρίσεις ανά σελίδα δεν ταιριάζουν με μήκος κλειδιού %2"_cp,
                 "maximum entries %1 do not fit key length %2", {N(v.MaxEntries()), N(k)});
    // Every level has at least one page, so neither the pages in use nor the capacity can be less
    // than the height.
    if (v.Height() < 1 || v.Capacity() < v.Height() || v.PagesInUse() < v.Height() || v.PagesInUse() > v.Capacity())
        return W("ύψος %1, σελίδες σε χρήση %2 και χωρητικότητα %3 δεν συμφωνούν"_cp,
                 "height %1, pages in use %2 and capacity %3 do not agree",
                 {N(v.Height()), N(v.PagesInUse()), N(v.Capacity())});
    const std::int64_t length = (static_cast<std::int64_t>(v.Capacity()) + 1) * kPageSize;
    const std::uint32_t size = SizeOf(h);
    if (size != length) return W("έχει %1 bytes, αναμένονται %2"_cp, "is %1 bytes, expected %2", {N(size), N(length)});
    // The two tables stay empty until Levels sizes them; Path does without them.
    IndexCheck c{h, k, v.MaxEntries(), v.Height(), v.PagesInUse()};
    if (std::string f = c.Path(); !f.empty()) return f;
    // Path must have passed first, as Level takes its starting pages from it.
    return expect.leaves ? c.Levels() : std::string();
}

}  // namespace

std::string CheckOpenedFile(UfHandle& h, UfDescriptor& d, const OpenCheck& expect) {
    const std::string fault = d.isIndex ? CheckIndex(h, d, expect) : CheckData(h, d, expect);
    return fault.empty() ? fault : d.fileName + ": " + fault;
}

}  // namespace vc::records
