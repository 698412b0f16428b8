#include "records/open_check.h"

#include <algorithm>
#include <vector>

#include "core/bytes.h"
#include "records/index_page.h"
#include "records/uf_index.h"

namespace vc::records {

namespace {

std::string N(std::int64_t v) { return std::to_string(v); }

bool ReadBlock(UfHandle& h, void* buf, std::int64_t offset, std::size_t n) { return IoRead(h, buf, offset, n) == 0; }

std::uint32_t SizeOf(UfHandle& h) {
    std::uint32_t size = 0;
    return platform::OsSize(h, size) == 0 ? size : 0;
}

std::string CheckData(UfHandle& h, UfDescriptor& d, const OpenCheck& expect) {
    UfLockScope locks(h, d, false, true);
    UfRefreshHeader(h, d);
    const std::int32_t count = d.Count(), capacity = d.Capacity();
    const std::uint16_t r = d.RecordSize();
    if ((d.Flags() & kFormatMask) != kFormatBits) return "format bits are " + N(d.Flags() & kFormatMask);
    if (expect.recordSize != 0 && r != expect.recordSize)
        return "record size " + N(r) + ", expected " + N(expect.recordSize);
    if (r < kHeaderSize) return "record size " + N(r) + " below 24";
    if (capacity < 0 || count < 0 || count > capacity) return "count " + N(count) + " outside 0 to capacity " + N(capacity);
    const std::int64_t length = (static_cast<std::int64_t>(capacity) + 1) * r;
    const std::uint32_t size = SizeOf(h);
    if (size != length) return "is " + N(size) + " bytes, expected " + N(length);
    const std::int32_t head = d.FreeHead(), freeCount = d.FreeCount();
    if (freeCount < 0 || freeCount > count || (head == 0) != (freeCount == 0) || head < 0 || head > count)
        return "free head " + N(head) + " and free count " + N(freeCount) + " do not fit count " + N(count);
    if (head != 0) {
        std::uint8_t marker[8];
        if (!ReadBlock(h, marker, static_cast<std::int64_t>(head) * r, sizeof marker) || GetU16(marker, 0) != 0 ||
            GetI32(marker, 4) == 0)
            return "record " + N(head) + " at the head of the free chain is not a freed record";
    }
    return {};
}

struct IndexCheck {
    UfHandle& h;
    int k, m, height;
    std::int32_t inUse;

    std::string Page(std::int32_t n, int level, IndexPage& p) {
        const std::string at = "page " + N(n);
        if (!ReadBlock(h, p.b, static_cast<std::int64_t>(n) * kPageSize, kPageSize)) return at + " cannot be read";
        if (p.Own() != n) return at + " says it is page " + N(p.Own());
        if (p.Level() != level) return at + " has level " + N(p.Level()) + ", expected " + N(level);
        if (p.Count() > m + 1) return at + " holds " + N(p.Count()) + " entries";
        for (int i = 2; i <= p.Count(); ++i)
            if (CompareKeys(p.Key(i - 1, k), p.Key(i, k), k) > 0)
                return at + " entries " + N(i - 1) + " and " + N(i) + " are out of order";
        return {};
    }

    // The leftmost page of every level is the page of that number, the
    // first entry of each inner one pointing at the next.
    std::string Path() {
        IndexPage p;
        for (int level = 1; level <= height; ++level) {
            if (std::string f = Page(level, level, p); !f.empty()) return f;
            if (level < height && (p.Count() == 0 || p.Ptr(1, k) != level + 1))
                return "page " + N(level) + " does not lead to page " + N(level + 1);
        }
        if (p.Prev() != 0) return "page " + N(height) + " previous is " + N(p.Prev()) + ", expected 0";
        return {};
    }

    // The highest key of each page walked (zeros for an empty leaf), by
    // page number, for the separators of the level above.
    std::vector<std::uint8_t> highest;
    std::vector<int> levelOf;  // the level a page was walked on (0: not walked)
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
        std::int32_t prev = 0, n = level;
        for (std::int32_t steps = 0; n != 0; ++steps) {
            if (n < 1 || n > inUse || steps >= inUse)
                return "page " + N(prev) + " next is " + N(n) + ", outside the pages 1 to " + N(inUse);
            if (std::string f = Page(n, level, p); !f.empty()) return f;
            if (p.Prev() != prev) return "page " + N(n) + " previous is " + N(p.Prev()) + ", expected " + N(prev);
            if (level == height) {
                if (!last.empty() && p.Count() > 0 && CompareKeys(last.data(), p.Key(1, k), k) > 0)
                    return "page " + N(n) + " entry 1 is below the previous leaf's keys";
                if (p.Count() > 0) last.assign(p.Key(p.Count(), k), p.Key(p.Count(), k) + k);
            } else {
                for (int i = 1; i <= p.Count(); ++i) {
                    const std::int32_t child = p.Ptr(i, k);
                    if (child < 1 || child > inUse || levelOf[static_cast<std::size_t>(child)] != level + 1)
                        return "page " + N(n) + " entry " + N(i) + " points at page " + N(child) +
                               ", which is not on the level below";
                    const std::uint8_t* want = highest.data() + static_cast<std::size_t>(child) * static_cast<std::size_t>(k);
                    if (CompareKeys(p.Key(i, k), want, k) != 0)
                        return "page " + N(n) + " entry " + N(i) + " separator " + HexText(p.Key(i, k), static_cast<std::size_t>(k)) +
                               " differs from the highest key " + HexText(want, static_cast<std::size_t>(k)) + " of page " +
                               N(child);
                }
            }
            NoteHighest(n, level, p);
            prev = n;
            n = p.Next();
        }
        return {};
    }

    std::string Levels() {
        highest.assign(static_cast<std::size_t>(inUse + 1) * static_cast<std::size_t>(k), 0);
        levelOf.assign(static_cast<std::size_t>(inUse + 1), 0);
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
    if ((v.Flags() & kFormatMask) != kFormatBits) return "format bits are " + N(v.Flags() & kFormatMask);
    if (expect.keyLength != 0 && k != expect.keyLength) return "key length " + N(k) + ", expected " + N(expect.keyLength);
    if (v.MaxEntries() < 1 || v.MaxEntries() != MaxEntriesFor(k))
        return "maximum entries " + N(v.MaxEntries()) + " do not fit key length " + N(k);
    if (v.Height() < 1 || v.Capacity() < v.Height() || v.PagesInUse() < v.Height() || v.PagesInUse() > v.Capacity())
        return "height " + N(v.Height()) + ", pages in use " + N(v.PagesInUse()) + " and capacity " + N(v.Capacity()) +
               " do not agree";
    const std::int64_t length = (static_cast<std::int64_t>(v.Capacity()) + 1) * kPageSize;
    const std::uint32_t size = SizeOf(h);
    if (size != length) return "is " + N(size) + " bytes, expected " + N(length);
    IndexCheck c{h, k, v.MaxEntries(), v.Height(), v.PagesInUse()};
    if (std::string f = c.Path(); !f.empty()) return f;
    return expect.leaves ? c.Levels() : std::string();
}

}  // namespace

std::string CheckOpenedFile(UfHandle& h, UfDescriptor& d, const OpenCheck& expect) {
    const std::string fault = d.isIndex ? CheckIndex(h, d, expect) : CheckData(h, d, expect);
    return fault.empty() ? fault : d.fileName + ": " + fault;
}

}  // namespace vc::records
