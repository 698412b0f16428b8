// Find, walk, insert and delete in an index file.
#include "records/uf_index.h"

#include <cstring>

namespace vc::records {

namespace {

constexpr int kMaxKey = 255;

struct Geometry {
    int k = 0;  // key length
    int m = 0;  // split limit
    int height = 0;
    std::int32_t pages = 0;  // page capacity
};

// A page or header that cannot be right: the operation ends with the rebuild
// warning instead of following it.
struct IndexDamaged {};

bool HeaderSane(const UfDescriptor& d) {
    const IndexHeaderView v{d.header};
    return v.MaxEntries() >= 1 && v.MaxEntries() == MaxEntriesFor(v.KeyLength()) && v.Height() >= 1 &&
           v.Capacity() >= v.Height() && v.PagesInUse() >= v.Height() && v.PagesInUse() <= v.Capacity();
}

Geometry GeometryOf(const UfDescriptor& d) {
    if (!HeaderSane(d)) throw IndexDamaged{};
    const IndexHeaderView v{d.header};
    return {v.KeyLength(), v.MaxEntries(), v.Height(), v.Capacity()};
}

std::int64_t PageOffset(std::int32_t n) { return static_cast<std::int64_t>(n) * kPageSize; }

// Reads page n, which must say it is page n, lie on the given level and
// hold no more entries than fit; from the page cache of a file held alone.
void ReadPage(UfHandle& h, UfDescriptor& d, const Geometry& g, std::int32_t n, int level, IndexPage& page,
              UfPoint point) {
    if (n < 1 || n > g.pages) throw IndexDamaged{};
    if (d.cache)
        page = d.cache->Get(h, n, g.pages, point);
    else
        UfReadAt(h, page.b, PageOffset(n), kPageSize, point);
    if (page.Own() != n || page.Level() != level || page.Count() > PageRoom(g.k)) throw IndexDamaged{};
}

// With now, the page goes to the file at once also when the file is held
// alone (not while a workstation holds a shared index: nobody reads it
// before its pages and then its header are written back).
void WritePage(UfHandle& h, UfDescriptor& d, const IndexPage& page, UfPoint point, bool now = false) {
    if (d.cache)
        d.cache->Put(h, page, point, now && !d.held);
    else
        UfWriteAt(h, page.b, PageOffset(page.Own()), kPageSize, point);
}

void Damaged(UfDescriptor& d) {
    UfRebuildWarning(d.fileName);
    d.page = IndexPage{};
    d.cursorSlot = 0;
}

void CopyEntry(const IndexPage& p, int slot, int k, void* key, std::int32_t& ptr) {
    std::memcpy(key, p.Key(slot, k), static_cast<std::size_t>(k));
    ptr = p.Ptr(slot, k);
}

// Steps the cursor to the next (dir 1) or previous (dir -1) live entry.
//
// The page in the buffer was loaded by an earlier step, and other
// workstations may have changed the index since: a lower key may have taken
// the dead last entry of that page, so that keys between the two went to
// the pages after it. The walk then reaches keys behind the one it left its
// page at. Those came in behind the walk and are passed over, so that it
// keeps its order; only a chain that turns back as the pages are now, read
// under this step's access lock, is damaged.
bool Step(UfHandle& h, UfDescriptor& d, const Geometry& g, int dir, void* key, std::int32_t& rec) {
    std::int32_t pagesSeen = 0;
    std::uint8_t edge[kMaxKey];  // the furthest key the walk has gone past
    bool haveEdge = false;
    for (;;) {
        const int n = d.page.Count();
        int slot = d.cursorSlot + dir;
        if (slot > n + 1) slot = n + 1;
        if (slot < 0) slot = 0;
        if (slot >= 1 && slot <= n) {
            d.cursorSlot = static_cast<std::int16_t>(slot);
            CopyEntry(d.page, slot, g.k, key, rec);
            if (rec != 0) return true;
            continue;
        }
        const std::int32_t other = dir > 0 ? d.page.Next() : d.page.Prev();
        if (other == 0) {
            d.cursorSlot = static_cast<std::int16_t>(dir > 0 ? n + 1 : 0);
            return false;
        }
        if (++pagesSeen > g.pages) throw IndexDamaged{};
        if (n > 0) {
            const std::uint8_t* last = d.page.Key(dir > 0 ? n : 1, g.k);
            if (!haveEdge || CompareKeys(last, edge, g.k) * dir > 0)
                std::memcpy(edge, last, static_cast<std::size_t>(g.k));
            haveEdge = true;
        }
        const std::int32_t left = d.page.Own();
        const int level = d.page.Level();
        ReadPage(h, d, g, other, level, d.page, dir > 0 ? UfPoint::kNextKeyPage : UfPoint::kPrevKeyPage);
        const int m = d.page.Count();
        d.cursorSlot = static_cast<std::int16_t>(dir > 0 ? 0 : m + 1);
        if (!haveEdge || m == 0 || CompareKeys(edge, d.page.Key(dir > 0 ? 1 : m, g.k), g.k) * dir <= 0) continue;
        IndexPage now;
        ReadPage(h, d, g, left, level, now, dir > 0 ? UfPoint::kNextKeyPage : UfPoint::kPrevKeyPage);
        const int ln = now.Count();
        if ((dir > 0 ? now.Next() : now.Prev()) == other && ln > 0 &&
            CompareKeys(now.Key(dir > 0 ? ln : 1, g.k), d.page.Key(dir > 0 ? 1 : m, g.k), g.k) * dir > 0)
            throw IndexDamaged{};
        bool equal = false;
        const int at = SearchPage(d.page, g.k, edge, dir > 0, equal);
        // Forwards the walk goes on at the first key not below the edge,
        // backwards at the last key not above it.
        d.cursorSlot = static_cast<std::int16_t>(dir > 0 ? at - 1 : (equal ? at : at - 1) + 1);
    }
}

UfResult Walk(UfHandle& h, UfDescriptor& d, int dir, void* key, bool& found, std::int32_t& rec) {
    UfLockScope locks(h, d, false, true);
    found = false;
    try {
        const Geometry g = GeometryOf(d);
        found = Step(h, d, g, dir, key, rec);
    } catch (const IndexDamaged&) {
        Damaged(d);
        found = false;
    }
    return UfPublish(UfResult(found ? kUfOk : kUfEnd));
}

// One insertion: the pending entry travels up from the leaf while pages split.
struct Insertion {
    UfHandle& h;
    UfDescriptor& d;
    Geometry g;
    bool unique;
    std::uint8_t key[kMaxKey] = {};
    std::int32_t ptr = 0;
    bool pending = true;
    enum class End { None, Duplicate, NoRoom, Full } end = End::None;

    void Into(IndexPage& x) {
        const int k = g.k;
        bool changed = false;
        int childSlot = 0;
        if (x.Level() != g.height) {
            const int n = x.Count();
            if (n == 0) throw IndexDamaged{};
            bool found = false;
            int slot = SearchPage(x, k, key, false, found);
            if (slot > n) slot = n;
            std::uint8_t separator[kMaxKey];
            std::memcpy(separator, x.Key(slot, k), static_cast<std::size_t>(k));
            IndexPage child;
            ReadPage(h, d, g, x.Ptr(slot, k), x.Level() + 1, child, UfPoint::kInsertChildPage);
            Into(child);
            if (end == End::Duplicate || end == End::NoRoom) return;
            // The separator follows the child's highest key, also after the
            // index filled up below, so that every stored key stays findable.
            const int cn = child.Count();
            if (cn > 0 && CompareKeys(separator, child.Key(cn, k), k) != 0) {
                std::memcpy(x.Key(slot, k), child.Key(cn, k), static_cast<std::size_t>(k));
                changed = true;
            }
            childSlot = slot;
        }
        if (pending) {
            changed = true;
            int n = x.Count();
            int slot;
            if (x.Level() == g.height) {
                bool found = false;
                slot = SearchPage(x, k, key, unique, found);
                if (slot > n && n > 0 && x.Ptr(n, k) == 0) slot = n;
                if (found && slot <= n && x.Ptr(slot, k) != 0) {
                    if (unique) {
                        end = End::Duplicate;
                        return;
                    }
                    ++slot;
                }
            } else {
                slot = childSlot + 1;
            }
            if (n > g.m) {
                end = End::NoRoom;
                return;
            }
            if (slot > n) {
                ++n;
            } else if (x.Ptr(slot, k) != 0) {
                ++n;
                std::memmove(x.Key(slot + 1, k), x.Key(slot, k), static_cast<std::size_t>((n - slot) * (k + 4)));
            }
            x.SetCount(n);
            x.SetEntry(slot, k, key, ptr);
            if (n > g.m) {
                Split(x);
                if (end == End::Full) return;  // x is written
            } else {
                pending = false;
            }
        }
        if (changed) WritePage(h, d, x, UfPoint::kWritePage);
    }

    void Split(IndexPage& x) {
        const int k = g.k;
        const std::int32_t inUse = GetI32(d.header, 0);
        if (x.Level() == 1 || inUse >= g.pages) {
            d.SetFlags(static_cast<std::uint16_t>(d.Flags() | kFullFlag));
            WritePage(h, d, x, UfPoint::kInsertSplitPage);
            UfHeaderChanged(h, d);
            pending = false;
            end = End::Full;
            return;
        }
        const int n = x.Count();
        const int half = (g.m + 1) / 2;
        const std::int32_t fresh = inUse + 1;
        PutI32(d.header, 0, fresh);
        IndexPage right;
        right.SetCount(n - half);
        right.SetLevel(x.Level());
        right.SetOwn(fresh);
        right.SetNext(x.Next());
        right.SetPrev(x.Own());
        const std::size_t moved = static_cast<std::size_t>((n - half) * (k + 4));
        std::memcpy(right.Key(1, k), x.Key(half + 1, k), moved);
        std::memset(x.Key(half + 1, k), 0, moved);
        x.SetCount(half);
        const std::int32_t oldNext = x.Next();
        x.SetNext(fresh);
        std::memcpy(key, right.Key(n - half, k), static_cast<std::size_t>(k));
        ptr = fresh;
        // A page a split makes goes to the file at once, as it always has;
        // beyond the pages the header on the file counts, no reader
        // follows it before the close.
        WritePage(h, d, right, UfPoint::kInsertSplitPage, true);
        if (oldNext != 0) {
            IndexPage after;
            ReadPage(h, d, g, oldNext, x.Level(), after, UfPoint::kInsertNextPage);
            after.SetPrev(fresh);
            WritePage(h, d, after, UfPoint::kInsertNextPageLink);
        }
    }
};

}  // namespace

void UfIndexOpened(UfHandle& h, UfDescriptor& d) {
    // Held alone, its pages are nobody else's while it is open.
    if (d.mode == 0) d.cache = std::make_unique<UfPageCache>(Records().pageCacheLimit);
    d.cursorSlot = 0;
    try {
        const Geometry g = GeometryOf(d);
        ReadPage(h, d, g, g.height, g.height, d.page, UfPoint::kReadFirstLeaf);
    } catch (const IndexDamaged&) {
        Damaged(d);
    }
}

UfResult UfFindKey(UfHandle& h, UfDescriptor& d, void* keyArg, bool& found, std::int32_t& rec) {
    UfLockScope locks(h, d, false, true);
    std::uint8_t given[kMaxKey] = {};
    std::uint8_t work[kMaxKey] = {};
    bool end = false;
    found = false;
    rec = 0;
    Geometry g;
    try {
        g = GeometryOf(d);
        std::memcpy(given, keyArg, static_cast<std::size_t>(g.k));
        std::int32_t page = 1;
        for (int level = 1;; ++level) {
            ReadPage(h, d, g, page, level, d.page, UfPoint::kFindKeyPage);
            const bool leaf = level == g.height;
            const int n = d.page.Count();
            int slot = SearchPage(d.page, g.k, given, true, found);
            d.cursorSlot = static_cast<std::int16_t>(slot);
            if (slot > n) {
                if (leaf)
                    end = true;
                else if (n == 0)
                    throw IndexDamaged{};
                else
                    slot = n;
            }
            if (!end) {
                std::int32_t ptr = 0;
                CopyEntry(d.page, slot, g.k, work, ptr);
                (leaf ? rec : page) = ptr;
            }
            if (leaf) break;
        }
    } catch (const IndexDamaged&) {
        Damaged(d);
        found = false;
        return UfPublish(UfResult(kUfEnd));
    }
    locks.Release();
    UfResult s = UfPublish(UfResult(end ? kUfEnd : kUfOk));
    if (!end && rec == 0) {
        bool live = false;
        s = UfNextKey(h, d, work, live, rec);
        found = live && CompareKeys(work, given, g.k) == 0;
    }
    std::memcpy(keyArg, work, static_cast<std::size_t>(g.k));
    return s;
}

UfResult UfNextKey(UfHandle& h, UfDescriptor& d, void* key, bool& found, std::int32_t& rec) {
    return Walk(h, d, 1, key, found, rec);
}

UfResult UfPrevKey(UfHandle& h, UfDescriptor& d, void* key, bool& found, std::int32_t& rec) {
    return Walk(h, d, -1, key, found, rec);
}

UfResult UfInsertKey(UfHandle& h, UfDescriptor& d, const void* key, std::int32_t rec, bool unique) {
    UfLockScope locks(h, d, true, true);
    if (rec == 0) return UfPublish(UfResult(kUfNoKey));
    UfRefreshHeader(h, d);
    const auto noRoom = [] {
        Records().ui.resetIndicators();
        return UfPublish(UfResult(kUfIndexFull));
    };
    if (d.Full()) return noRoom();
    try {
        Insertion ins{h, d, GeometryOf(d), unique};
        std::memcpy(ins.key, key, static_cast<std::size_t>(ins.g.k));
        ins.ptr = rec;
        const std::int32_t inUseBefore = GetI32(d.header, 0);
        const bool rootCached = d.mode == 0 && d.page.Own() == 1 && d.page.Level() == 1;
        if (!rootCached) ReadPage(h, d, ins.g, 1, 1, d.page, UfPoint::kInsertRootPage);
        ins.Into(d.page);
        if (ins.end == Insertion::End::Duplicate) return UfPublish(UfResult(kUfDuplicate));
        if (ins.end == Insertion::End::NoRoom) return noRoom();
        if (GetI32(d.header, 0) != inUseBefore && ins.end != Insertion::End::Full)
            UfHeaderChanged(h, d);
        else
            UfFlush(h, d);
        return UfPublish(UfResult::Ok());
    } catch (const IndexDamaged&) {
        Damaged(d);
        return noRoom();
    }
}

UfResult UfDeleteKey(UfHandle& h, UfDescriptor& d, const void* key, std::int32_t rec) {
    UfLockScope locks(h, d, true, true);
    const int k = IndexHeaderView{d.header}.KeyLength();
    std::uint8_t given[kMaxKey] = {};
    std::uint8_t work[kMaxKey] = {};
    std::memcpy(given, key, static_cast<std::size_t>(k));
    std::memcpy(work, key, static_cast<std::size_t>(k));
    bool found = false;
    std::int32_t at = 0;
    UfResult s = UfFindKey(h, d, work, found, at);
    while (s.ok() && found && at != rec) {
        s = UfNextKey(h, d, work, found, at);
        found = found && CompareKeys(work, given, k) == 0;
    }
    if (found) {
        IndexPage& p = d.page;
        const int slot = d.cursorSlot;
        const int n = p.Count();
        if (slot < n) {
            std::memmove(p.Key(slot, k), p.Key(slot + 1, k), static_cast<std::size_t>((n - slot) * (k + 4)));
            p.SetCount(n - 1);
        } else {
            p.SetPtr(slot, k, 0);
        }
        WritePage(h, d, p, UfPoint::kDeleteKeyPage);
        d.cursorSlot = static_cast<std::int16_t>(slot - 1);
        s = UfResult::Ok();
    } else {
        s = UfResult(kUfNoKey);
    }
    UfFlush(h, d);
    return UfPublish(s);
}

}  // namespace vc::records
