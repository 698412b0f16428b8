// An index made whole in one go: the blocks of a B+ tree built from sorted
// entries with the geometry of an index that exists already (key length,
// page capacity, entries per page, height), and those blocks written over
// that index in place under its locks, so that the workstations that hold
// it open find the new tree at their next operation and its lock area,
// which depends on its geometry, stays where they lock it.
#pragma once

#include <cstdint>
#include <vector>

#include "records/file_check.h"
#include "records/index_page.h"
#include "records/uf_file.h"

namespace vc::records {

// Blocks 0 to pages-in-use of an index with the geometry of header (the
// first 24 bytes of an index file) holding entries, which come in ascending
// key order (equal keys by record number). Block 0 is the header with pages
// in use set and the full flag cleared; every other byte of it is kept.
// Each level is filled from the left, three quarters of the page's entries
// each (all of them where fewer would not fit the height or the capacity);
// the first page of level l is page l, as in every index of the suite
// (page H is the first leaf the opening loads), the others follow level by
// level. False, with UfStatus 251, when the entries do not fit or the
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

}  // namespace vc::records
