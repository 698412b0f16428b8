// The 512-byte blocks of an index file: the header block and the pages of
// the B+ tree, read and written through little-endian accessors.
//
// An index file NAME.INk is P + 1 blocks of kPageSize bytes; block n lies at
// n × 512. Block 0 is the header (its first 24 bytes are the descriptor's
// header copy, uf_file.h); blocks 1 to P are pages, page 1 the root.
// K is the key length, M the most entries a page keeps before it splits.
//
// Block 0 (IndexHeaderView):
//
//   offset  size    meaning                                     accessor
//   0       4  i32  pages in use (1 to this number used)        PagesInUse()
//   4       4  i32  page capacity P                             Capacity()
//   8       2  u16  flags: bits 0-2 format, 1 (kFormatMask,     Flags()
//                   kFormatBits); bit 3 full (kFullFlag)
//   10      1  u8   key length K                                KeyLength()
//   11      1  u8   M = PageRoom(K) - 1 = 498 / (K + 4) - 1      MaxEntries(), MaxEntriesFor(K)
//   12      1  u8   height H: root level 1 to leaf level H      Height()
//   13      1  u8   keys one record may place (sizing only)     Multiplicity()
//   14      10      reserved, 0
//   24      488     zero
//
// Bytes 10-11 read as one u16 are K + 256 × M: the W of the lock area
// (uf_file.h), so L = P × (K + 256 × M) + 1 024 000. Index files use the
// update and access bytes only.
//
// Page (IndexPage):
//
//   offset  size         meaning                                accessor
//   0       1  u8        entry count n (at most M + 1)          Count()
//   1       1  u8        level: 1 root ... H leaf               Level()
//   2       4  i32       the page's own number                  Own()
//   6       4  i32       next page on the level, 0 none         Next()
//   10      4  i32       previous page on the level, 0 none     Prev()
//   14      n × (K + 4)  entries in ascending key order         Key(i), Ptr(i),
//                        (kPageEntriesAt, kPageEntrySpace = 498  EntryOffset(i, K)
//                        bytes of room)
//   rest                 zero, or stale bytes of moved entries
//
// Entry i (from 1) at 14 + (i - 1) × (K + 4):
//
//   0       K            key, compared as unsigned bytes (CompareKeys)
//   K       4  i32       leaf: record number, 0 a dead entry;
//                        inner page: child page, whose highest key the
//                        entry's key is
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "core/bytes.h"

namespace vc::records {

inline constexpr int kPageSize = 512;
inline constexpr int kPageEntrySpace = 498;  // bytes 14 to 511
inline constexpr int kPageEntriesAt = 14;

// Header fields of an index file (the first 24 bytes of block 0).
struct IndexHeaderView {
    const std::uint8_t* h;
    std::int32_t PagesInUse() const { return GetI32(h, 0); }
    std::int32_t Capacity() const { return GetI32(h, 4); }
    std::uint16_t Flags() const { return GetU16(h, 8); }
    int KeyLength() const { return GetU8(h, 10); }
    int MaxEntries() const { return GetU8(h, 11); }
    int Height() const { return GetU8(h, 12); }
    int Multiplicity() const { return GetU8(h, 13); }
};

// Entries a page can hold with keys of length k: its entry space divided by
// the entry size. The split limit M is one less.
constexpr int PageRoom(int k) { return kPageEntrySpace / (k + 4); }
constexpr int MaxEntriesFor(int k) { return PageRoom(k) - 1; }

// One page. Entries are numbered from 1.
struct IndexPage {
    std::uint8_t b[kPageSize] = {};

    int Count() const { return b[0]; }
    void SetCount(int n) { b[0] = static_cast<std::uint8_t>(n); }
    int Level() const { return b[1]; }
    void SetLevel(int v) { b[1] = static_cast<std::uint8_t>(v); }
    std::int32_t Own() const { return GetI32(b, 2); }
    void SetOwn(std::int32_t v) { PutI32(b, 2, v); }
    std::int32_t Next() const { return GetI32(b, 6); }
    void SetNext(std::int32_t v) { PutI32(b, 6, v); }
    std::int32_t Prev() const { return GetI32(b, 10); }
    void SetPrev(std::int32_t v) { PutI32(b, 10, v); }

    static int EntryOffset(int i, int k) { return kPageEntriesAt + (i - 1) * (k + 4); }
    const std::uint8_t* Key(int i, int k) const { return b + EntryOffset(i, k); }
    std::uint8_t* Key(int i, int k) { return b + EntryOffset(i, k); }
    std::int32_t Ptr(int i, int k) const { return GetI32(b, EntryOffset(i, k) + k); }
    void SetPtr(int i, int k, std::int32_t v) { PutI32(b, EntryOffset(i, k) + k, v); }
    void SetEntry(int i, int k, const std::uint8_t* key, std::int32_t ptr) {
        std::memmove(Key(i, k), key, static_cast<std::size_t>(k));
        SetPtr(i, k, ptr);
    }
};
static_assert(sizeof(IndexPage) == kPageSize);

// Keys compare as unsigned bytes over their whole length.
inline int CompareKeys(const std::uint8_t* a, const std::uint8_t* b, int k) {
    return std::memcmp(a, b, static_cast<std::size_t>(k));
}

// Binary search of a page for key. With firstMatch the result is the first
// entry not below key (Count() + 1 if none); without it, when key is present,
// the last equal entry. found tells whether an equal entry exists.
int SearchPage(const IndexPage& p, int k, const std::uint8_t* key, bool firstMatch, bool& found);

}  // namespace vc::records
