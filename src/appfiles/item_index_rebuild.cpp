/*
 * Gathers the keys of the item records in memory, sorts them and builds both index trees before
 * writing either. A duplicate code or a tree that cannot be built therefore leaves the old indexes
 * in place; only a failure while writing can damage them.
 */
#include "appfiles/item_index_rebuild.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "appfiles/item_file.h"
#include "appfiles/item_record.h"
#include "records/index_build.h"
#include "records/range.h"
#include "records/records_state.h"

namespace vc::appfiles {

using namespace records;

namespace {

constexpr int kItemIndexes = 2;

}  // namespace

bool RebuildItemIndexes(AppFile& items) {
    // One slot more than there are indexes, so that index numbers 1 and 2 serve directly as
    // subscripts and slot 0 stays empty.
    std::array<std::vector<IndexEntry>, kItemIndexes + 1> entries;
    ItemRecord rec;
    std::int32_t n = 0;
    UfScanRecords(
        items.DataH(), items.Data(), rec.data(), kItemRecordSize, n,
        [&] {
            for (int i = 1; i <= kItemIndexes; ++i) {
                // Key buffers are 40 bytes long; only the first 16 or 24 belong to the index
                // entry.
                const auto k = static_cast<std::ptrdiff_t>(ItemKeyLength(i));
                for (const KeyBuffer& key : ItemKeysOf(rec.data(), i))
                    entries[static_cast<std::size_t>(i)].push_back({std::string(key.begin(), key.begin() + k), n});
            }
        },
        [] { return false; });
    for (int i = 1; i <= kItemIndexes; ++i) {
        auto& list = entries[static_cast<std::size_t>(i)];
        // Strings compare their bytes as unsigned, so bytes above 127 follow the ASCII ones. Equal
        // keys are ordered by record number, which gives repeated texts a fixed order.
        std::sort(list.begin(), list.end(), [](const IndexEntry& a, const IndexEntry& b) {
            return a.key != b.key ? a.key < b.key : a.record < b.record;
        });
        // Sorting has put equal keys side by side, so comparing neighbours finds every duplicate.
        if (UniqueItemIndex(i) &&
            std::adjacent_find(list.begin(), list.end(),
                               [](const IndexEntry& a, const IndexEntry& b) { return a.key == b.key; }) != list.end()) {
            UfSetStatus(UfResult(kUfDuplicate));
            return false;
        }
    }
    // Both trees are built before either is written.
    std::array<std::vector<IndexPage>, kItemIndexes + 1> blocks;
    for (int i = 1; i <= kItemIndexes; ++i) {
        // Reloaded first, because the tree is laid out by the geometry in this header.
        UfRefreshHeader(items.IndexH(i), items.Index(i));
        if (!BuildIndexBlocks(items.Index(i).header, entries[static_cast<std::size_t>(i)],
                              blocks[static_cast<std::size_t>(i)]))
            return false;
    }
    for (int i = 1; i <= kItemIndexes; ++i)
        if (WriteIndexBlocks(items.IndexH(i), items.Index(i), blocks[static_cast<std::size_t>(i)]) != 0) {
            UfSetStatus(UfResult(23));
            return false;
        }
    UfSetStatus(UfResult(kUfOk));
    return true;
}

}  // namespace vc::appfiles
