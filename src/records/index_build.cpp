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

}  // namespace

bool BuildIndexBlocks(const std::uint8_t* header, const std::vector<IndexEntry>& entries,
                      std::vector<IndexPage>& blocks) {
    blocks.clear();
    UfStatus() = kUfIndexFull;
    const IndexHeaderView v{header};
    const int k = v.KeyLength(), m = v.MaxEntries(), height = v.Height();
    const std::int32_t capacity = v.Capacity();
    if (k < 1 || m < 1 || m != MaxEntriesFor(k) || height < 1 || capacity < height) return false;
    for (const IndexEntry& e : entries)
        if (e.key.size() != static_cast<std::size_t>(k) || e.record <= 0) return false;

    std::vector<std::int32_t> sizes;
    for (const int f : {std::max(1, (3 * m + 3) / 4), m}) {
        sizes = LevelSizes(entries.size(), f, height, capacity);
        if (!sizes.empty()) break;
    }
    if (sizes.empty()) return false;

    // Page numbers: the first page of level l is page l; the others follow,
    // level after level.
    std::vector<std::vector<std::int32_t>> own(static_cast<std::size_t>(height) + 1);
    std::int32_t next = height + 1;
    for (int level = 1; level <= height; ++level) {
        auto& row = own[static_cast<std::size_t>(level)];
        row.push_back(level);
        for (std::int32_t i = 1; i < sizes[static_cast<std::size_t>(level)]; ++i) row.push_back(next++);
    }
    const std::int32_t inUse = next - 1;
    blocks.assign(static_cast<std::size_t>(inUse) + 1, IndexPage{});

    const auto makeRow = [&](int level, std::size_t things, const auto& put) {
        const auto& row = own[static_cast<std::size_t>(level)];
        std::size_t at = 0;
        for (std::size_t i = 0; i < row.size(); ++i) {
            IndexPage& p = blocks[static_cast<std::size_t>(row[i])];
            p.SetOwn(row[i]);
            p.SetLevel(level);
            p.SetPrev(i == 0 ? 0 : row[i - 1]);
            p.SetNext(i + 1 == row.size() ? 0 : row[i + 1]);
            const std::size_t n = Share(things, row.size(), i);
            p.SetCount(static_cast<int>(n));
            for (std::size_t j = 0; j < n; ++j, ++at) put(p, static_cast<int>(j) + 1, at);
        }
    };
    makeRow(height, entries.size(), [&](IndexPage& p, int slot, std::size_t at) {
        p.SetEntry(slot, k, reinterpret_cast<const std::uint8_t*>(entries[at].key.data()), entries[at].record);
    });
    static const std::uint8_t zero[255] = {};
    for (int level = height - 1; level >= 1; --level) {
        const auto& children = own[static_cast<std::size_t>(level) + 1];
        makeRow(level, children.size(), [&](IndexPage& p, int slot, std::size_t at) {
            const IndexPage& c = blocks[static_cast<std::size_t>(children[at])];
            p.SetEntry(slot, k, c.Count() > 0 ? c.Key(c.Count(), k) : zero, children[at]);
        });
    }

    std::memcpy(blocks[0].b, header, kHeaderSize);
    PutI32(blocks[0].b, 0, inUse);
    PutU16(blocks[0].b, 8, static_cast<std::uint16_t>(v.Flags() & ~kFullFlag));
    UfStatus() = kUfOk;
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
    for (std::size_t at = 1; at < blocks.size() && e == 0; at += kRun) {
        const std::size_t n = std::min(kRun, blocks.size() - at);
        e = IoWrite(h, blocks[at].b, static_cast<std::int64_t>(at) * kPageSize, n * kPageSize);
    }
    if (e == 0) e = IoWrite(h, blocks[0].b, 0, kPageSize);
    if (e != 0) return e;
    std::memcpy(d.header, blocks[0].b, kHeaderSize);
    d.headerPending = false;
    const int height = IndexHeaderView{d.header}.Height();
    d.page = static_cast<std::size_t>(height) < blocks.size() ? blocks[static_cast<std::size_t>(height)] : IndexPage{};
    d.cursorSlot = 0;
    return 0;
}

}  // namespace vc::records
