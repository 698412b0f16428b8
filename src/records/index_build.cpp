/*
 * Builds a whole B+ tree bottom up from entries that arrive in key order, and writes it over an
 * index that is already open. The writer settles the number and numbering of all pages before the
 * first entry, so a page can leave for good once it has its share, passing its highest key to the
 * level above. The tree is either collected in memory and then written, or sent to the file in
 * runs while entries still come. Both ways write under the index's locks and put the header in
 * last.
 */
#include "records/index_build.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "records/records_state.h"
#include "records/uf_index.h"

namespace vc::records {

namespace {

// Pages of each level (index 1 = the root) for n entries at f a page; empty
// when they do not fit the height or the capacity.
std::vector<std::int32_t> LevelSizes(std::size_t n, int f, int height, std::int32_t capacity) {
    std::vector<std::int32_t> sizes(static_cast<std::size_t>(height) + 1, 0);
    std::int64_t below = static_cast<std::int64_t>(n), total = 0;
    for (int level = height; level >= 1; --level) {
        // Rounds up, and gives an empty tree one page a level. For 1000 entries at 30 a page and
        // height 3 the levels take 34, 2 and 1 pages from the leaves up, 37 in all.
        const std::int64_t pages = std::max<std::int64_t>(1, (below + f - 1) / f);
        if (pages > capacity) return {};
        sizes[static_cast<std::size_t>(level)] = static_cast<std::int32_t>(pages);
        total += pages;
        below = pages;
    }
    if (sizes[1] != 1 || total > capacity) return {};
    return sizes;
}

// How many of n things the i-th of pages parts gets, spread evenly.
std::size_t Share(std::size_t n, std::size_t pages, std::size_t i) { return n / pages + (i < n % pages ? 1 : 0); }

constexpr std::uint8_t kZeroKey[255] = {};

}  // namespace

bool IndexBlockWriter::Start(const std::uint8_t* header, std::size_t count, Sink sink) {
    levels_.clear();
    UfSetStatus(UfResult(kUfIndexFull));
    const IndexHeaderView v{header};
    const int k = v.KeyLength(), m = v.MaxEntries(), height = v.Height();
    const std::int32_t capacity = v.Capacity();
    if (k < 1 || m < 1 || m != MaxEntriesFor(k) || height < 1 || capacity < height) return false;
    std::vector<std::int32_t> sizes;
    for (const int f : {std::max(1, (3 * m + 3) / 4), m}) {
        sizes = LevelSizes(count, f, height, capacity);
        if (!sizes.empty()) break;
    }
    if (sizes.empty()) return false;
    levels_.resize(static_cast<std::size_t>(height) + 1);
    std::int32_t next = height + 1;
    std::size_t things = count;
    for (int level = height; level >= 1; --level) {
        Level& l = levels_[static_cast<std::size_t>(level)];
        l.pages = sizes[static_cast<std::size_t>(level)];
        l.things = things;
        things = static_cast<std::size_t>(l.pages);
    }
    // Pages 1 to height are the first pages of their levels, so further pages are numbered from
    // height + 1. In the tree of 37 pages, level 2 has pages 2 and 4, and the leaves are 3 and 5
    // to 37.
    for (int level = 1; level <= height; ++level) {
        Level& l = levels_[static_cast<std::size_t>(level)];
        l.firstExtra = next;
        next += l.pages - 1;
    }
    std::memcpy(header_, header, kHeaderSize);
    k_ = k;
    height_ = height;
    inUse_ = next - 1;
    count_ = count;
    added_ = 0;
    sink_ = std::move(sink);
    UfSetStatus(UfResult(kUfOk));
    return true;
}

void IndexBlockWriter::Put(int level, const std::uint8_t* key, std::int32_t ptr) {
    Level& l = levels_[static_cast<std::size_t>(level)];
    ++l.filled;
    l.page.SetEntry(static_cast<int>(l.filled), k_, key, ptr);
    // The page leaves with its last entry, not when the next one arrives, so no remainder waits at
    // the end of a level. 1000 entries over 34 leaves give 30 to each of the first 14 and 29 to
    // the other 20.
    if (l.filled == Share(l.things, static_cast<std::size_t>(l.pages), static_cast<std::size_t>(l.at))) Give(level);
}

void IndexBlockWriter::Give(int level) {
    Level& l = levels_[static_cast<std::size_t>(level)];
    IndexPage& p = l.page;
    const std::int32_t own = Number(l, level, l.at);
    p.SetOwn(own);
    p.SetLevel(level);
    // The neighbours' numbers follow from the settled sizes, so a link to a page not yet made can
    // be written already; 0 marks either end of the chain.
    p.SetPrev(l.at == 0 ? 0 : Number(l, level, l.at - 1));
    p.SetNext(l.at + 1 == l.pages ? 0 : Number(l, level, l.at + 1));
    p.SetCount(static_cast<int>(l.filled));
    sink_(p);
    std::uint8_t highest[255];
    // The key must be copied out before the page is cleared for its successor, since it is passed
    // up afterwards. That call may complete the page above too, and so on to the root.
    std::memcpy(highest, l.filled > 0 ? p.Key(static_cast<int>(l.filled), k_) : kZeroKey, static_cast<std::size_t>(k_));
    p = IndexPage{};
    ++l.at;
    l.filled = 0;
    if (level > 1) Put(level - 1, highest, own);
}

void IndexBlockWriter::Add(const std::uint8_t* key, std::int32_t record) {
    ++added_;
    if (added_ > count_) return;
    Put(height_, key, record);
}

bool IndexBlockWriter::Finish() {
    if (levels_.empty() || added_ != count_) return false;
    // No entries: one empty leaf under one page of each level above.
    Level& leaves = levels_[static_cast<std::size_t>(height_)];
    // True only for a count of 0, as otherwise the last leaf has gone out with its last entry. The
    // empty leaf sends a zero key up, and that one entry completes the page on each level above.
    if (leaves.at < leaves.pages) Give(height_);
    for (int level = 1; level <= height_; ++level)
        if (levels_[static_cast<std::size_t>(level)].at != levels_[static_cast<std::size_t>(level)].pages) return false;
    block0_ = IndexPage{};
    std::memcpy(block0_.b, header_, kHeaderSize);
    PutI32(block0_.b, 0, inUse_);
    PutU16(block0_.b, 8, static_cast<std::uint16_t>(IndexHeaderView{header_}.Flags() & ~kFullFlag));
    return true;
}

bool BuildIndexBlocks(const std::uint8_t* header, const std::vector<IndexEntry>& entries,
                      std::vector<IndexPage>& blocks) {
    blocks.clear();
    const IndexHeaderView v{header};
    // Checked before any page is made, because Add takes a bare pointer and does not learn the
    // string's size.
    for (const IndexEntry& e : entries)
        if (e.key.size() != static_cast<std::size_t>(v.KeyLength()) || e.record <= 0) {
            UfSetStatus(UfResult(kUfIndexFull));
            return false;
        }
    IndexBlockWriter writer;
    std::vector<IndexPage> made;
    if (!writer.Start(header, entries.size(), [&](const IndexPage& p) { made.push_back(p); })) return false;
    made.reserve(static_cast<std::size_t>(writer.PagesInUse()) + 1);
    for (const IndexEntry& e : entries) writer.Add(reinterpret_cast<const std::uint8_t*>(e.key.data()), e.record);
    if (!writer.Finish()) {
        UfSetStatus(UfResult(kUfIndexFull));
        return false;
    }
    // Every page says where it goes.
    blocks.assign(static_cast<std::size_t>(writer.PagesInUse()) + 1, IndexPage{});
    blocks[0] = writer.HeaderBlock();
    for (const IndexPage& p : made) blocks[static_cast<std::size_t>(p.Own())] = p;
    UfSetStatus(UfResult(kUfOk));
    return true;
}

std::uint16_t WriteIndexBlocks(UfHandle& h, UfDescriptor& d, const std::vector<IndexPage>& blocks) {
    if (blocks.empty()) return platform::kErrInvalidParameter;
    UfLockScope locks(h, d, true, true);
    // The new tree replaces every page: what the cache of a file held alone
    // still holds of the old one is dropped, not written back over it.
    if (d.cache) d.cache = std::make_unique<UfPageCache>(Records().pageCacheLimit);
    // The pages first and the header last, in runs the file layer takes.
    constexpr std::size_t kRun = 126;
    std::uint16_t e = 0;
    // A run is written straight from the vector, which relies on an IndexPage being exactly one
    // page of bytes.
    for (std::size_t at = 1; at < blocks.size() && e == 0; at += kRun) {
        const std::size_t n = std::min(kRun, blocks.size() - at);
        e = IoWrite(h, blocks[at].b, static_cast<std::int64_t>(at) * kPageSize, n * kPageSize);
    }
    if (e == 0) e = IoWrite(h, blocks[0].b, 0, kPageSize);
    if (e != 0) return e;
    std::memcpy(d.header, blocks[0].b, kHeaderSize);
    d.headerPending = false;
    UfFlush(h, d);
    const int height = IndexHeaderView{d.header}.Height();
    d.page = static_cast<std::size_t>(height) < blocks.size() ? blocks[static_cast<std::size_t>(height)] : IndexPage{};
    d.cursorSlot = 0;
    return 0;
}

// --- loading in place ---------------------------------------------------------

namespace {
constexpr std::size_t kRunPages = 0xFE00 / kPageSize;  // pages the file layer moves in one call
}  // namespace

IndexLoader::~IndexLoader() {
    // Frees the locks when Finish was not reached or refused the entries. The handle and
    // descriptor are held by pointer and must outlive the loader.
    if (locked_) UfReleaseLocks(*h_, *d_, true, true);
}

bool IndexLoader::Start(UfHandle& h, UfDescriptor& d, std::size_t count) {
    h_ = &h;
    d_ = &d;
    // The locks come before the header is read again, so the geometry used is the one that holds
    // while the tree is written. locked_ is set before Start can fail, which leaves the release to
    // the destructor.
    UfTakeLocks(h, d, true, true);
    locked_ = true;
    UfRefreshHeader(h, d);
    run_.clear();
    error_ = 0;
    if (!writer_.Start(d.header, count, [this](const IndexPage& p) { Take(p); })) return false;
    if (d.cache) d.cache = std::make_unique<UfPageCache>(Records().pageCacheLimit);
    run_.reserve(kRunPages);
    return true;
}

std::uint16_t IndexLoader::WriteRun() {
    if (run_.empty() || error_ != 0) {
        run_.clear();
        return error_;
    }
    error_ = IoWrite(*h_, run_.data(), static_cast<std::int64_t>(runFirst_) * kPageSize, run_.size() * kPageSize);
    run_.clear();
    return error_;
}

void IndexLoader::Take(const IndexPage& p) {
    if (p.Own() == IndexHeaderView{d_->header}.Height()) firstLeaf_ = p;
    // Leaves come one after the other; a page above breaks the run.
    if (!run_.empty() && (p.Own() != runFirst_ + static_cast<std::int32_t>(run_.size()) || run_.size() == kRunPages))
        WriteRun();
    // In the tree of 37 pages the runs are 3, 5 to 20, 2, 21 to 37, 4 and 1, as long as kRunPages
    // does not cut one.
    if (run_.empty()) runFirst_ = p.Own();
    run_.push_back(p);
}

std::uint16_t IndexLoader::Finish() {
    if (d_ == nullptr) return platform::kErrInvalidParameter;
    if (!writer_.Finish()) {
        run_.clear();
        return platform::kErrInvalidParameter;
    }
    // The last run goes out before the header. After an error the header is not written, and the
    // descriptor keeps the one it had.
    WriteRun();
    if (error_ == 0) error_ = IoWrite(*h_, writer_.HeaderBlock().b, 0, kPageSize);
    if (error_ == 0) {
        std::memcpy(d_->header, writer_.HeaderBlock().b, kHeaderSize);
        d_->headerPending = false;
        UfFlush(*h_, *d_);
        d_->page = firstLeaf_;
        d_->cursorSlot = 0;
    }
    if (locked_) UfReleaseLocks(*h_, *d_, true, true);
    locked_ = false;
    return error_;
}

}  // namespace vc::records
