// An index made whole in one go: the blocks of a B+ tree built from sorted
// entries with the geometry of an index that exists already (key length,
// page capacity, entries per page, height), and those blocks written over
// that index in place under its locks, so that the workstations that hold
// it open find the new tree at their next operation and its lock area,
// which depends on its geometry, stays where they lock it.
//
// The layout: each level is filled from the left, three quarters of the
// page's entries each (all of them where fewer would not fit the height or
// the capacity), the entries of a level spread evenly over its pages; the
// first page of level l is page l, as in every index of the suite (page H
// is the first leaf the opening loads), the others follow level by level.
// Block 0 is the header with pages in use set and the full flag cleared;
// every other byte of it is kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "records/file_check.h"
#include "records/index_page.h"
#include "records/uf_file.h"

namespace vc::records {

// The blocks of a tree of a known number of entries, made one at a time as
// the entries come (ascending key order, equal keys by record number):
// each page goes to the sink once it is whole (the leaves in key order, a
// page above once its last child is done); block 0 is made by Finish. What
// is held meanwhile is one page a level.
class IndexBlockWriter {
public:
    using Sink = std::function<void(const IndexPage&)>;

    // False, with UfStatus 251, when count entries do not fit the geometry
    // of header (the first 24 bytes of an index file) or it gives no sane
    // geometry.
    bool Start(const std::uint8_t* header, std::size_t count, Sink sink);
    // The next entry: the key's K bytes and its record (not 0).
    void Add(const std::uint8_t* key, std::int32_t record);
    // After the count-th entry: the pages not yet given, and block 0 made.
    // False when another number of entries came than Start was told.
    bool Finish();
    const IndexPage& HeaderBlock() const { return block0_; }
    // Pages of the tree (the header's pages in use).
    std::int32_t PagesInUse() const { return inUse_; }
    int KeyLength() const { return k_; }

private:
    struct Level {
        std::int32_t pages = 0;       // pages of the level
        std::int32_t firstExtra = 0;  // number of its second page
        std::size_t things = 0;       // entries it holds in all
        std::int32_t at = 0;          // page being filled
        std::size_t filled = 0;       // entries in it so far
        IndexPage page;
    };
    std::int32_t Number(const Level& l, int level, std::int32_t i) const {
        return i == 0 ? level : l.firstExtra + i - 1;
    }
    // Puts an entry on level l, giving the page away when it has its share.
    void Put(int level, const std::uint8_t* key, std::int32_t ptr);
    void Give(int level);

    Sink sink_;
    IndexPage block0_;
    std::vector<Level> levels_;  // index 1 = the root
    std::uint8_t header_[kHeaderSize] = {};
    int k_ = 0, height_ = 0;
    std::int32_t inUse_ = 0;
    std::size_t count_ = 0, added_ = 0;
};

// Blocks 0 to pages-in-use of an index with the geometry of header holding
// entries, which come in ascending key order (equal keys by record
// number). False, with UfStatus 251, when the entries do not fit or the
// header gives no sane geometry.
bool BuildIndexBlocks(const std::uint8_t* header, const std::vector<IndexEntry>& entries,
                      std::vector<IndexPage>& blocks);

// Writes blocks over the open index (h, d) from block 0 on while holding
// its update and access locks (taken in multi-user mode for a shared file
// only, as every lock of the record files); the descriptor then holds the
// new header and the first leaf. Pages past the new pages in use keep
// their bytes: no page beyond pages in use belongs to the tree. 0 or the
// file layer's error number, the index then half written.
std::uint16_t WriteIndexBlocks(UfHandle& h, UfDescriptor& d, const std::vector<IndexPage>& blocks);

// The same tree written over the open index as it is made, for entries
// that need not all be held at once: Start takes the index's locks (as
// WriteIndexBlocks) and drops what a page cache holds of the old tree, so
// the entries must not be read from that index while it is loaded. The
// pages go to the file in runs, the header last, and the descriptor then
// holds the new header and the first leaf.
class IndexLoader {
public:
    IndexLoader() = default;
    ~IndexLoader();
    IndexLoader(const IndexLoader&) = delete;
    IndexLoader& operator=(const IndexLoader&) = delete;

    // False (UfStatus 251) when count entries do not fit the index.
    bool Start(UfHandle& h, UfDescriptor& d, std::size_t count);
    void Add(const std::uint8_t* key, std::int32_t record) { writer_.Add(key, record); }
    // 0, or the file layer's error number (the index then half written);
    // kErrInvalidParameter when another number of entries came.
    std::uint16_t Finish();

private:
    void Take(const IndexPage& p);
    std::uint16_t WriteRun();

    UfHandle* h_ = nullptr;
    UfDescriptor* d_ = nullptr;
    bool locked_ = false;
    IndexBlockWriter writer_;
    std::vector<IndexPage> run_;  // pages that follow each other, not yet written
    std::int32_t runFirst_ = 0;
    IndexPage firstLeaf_;
    std::uint16_t error_ = 0;
};

}  // namespace vc::records
