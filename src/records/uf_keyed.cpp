// Key operations followed by the record they point at, and the add of a
// record with its key as one step.
#include "records/uf_index.h"

#include <cstring>

#include "records/index_page.h"

namespace vc::records {

namespace {

// Whether the index, as it is now, holds an entry of key that points at rec.
// The descriptor's page and cursor are left as they were.
bool IndexPointsAt(UfHandle& ih, UfDescriptor& id, const void* key, std::int32_t rec) {
    const IndexPage page = id.page;
    const std::int16_t slot = id.cursorSlot;
    const int k = IndexHeaderView{id.header}.KeyLength();
    std::uint8_t work[255] = {};
    std::memcpy(work, key, static_cast<std::size_t>(k));
    bool found = false;
    std::int32_t at = 0;
    {
        UfLockScope locks(ih, id, false, true);  // one state of the index for the whole look-up
        UfResult s = UfFindKey(ih, id, work, found, at);
        while (s.ok() && found && at != rec) {
            s = UfNextKey(ih, id, work, found, at);
            found = found && std::memcmp(work, key, static_cast<std::size_t>(k)) == 0;
        }
    }
    id.page = page;
    id.cursorSlot = slot;
    return found && at == rec;
}

// An index entry whose record cannot be read means the index needs a
// rebuild. On a shared file the entry may have been read before another
// workstation took the key away and freed its record (a walk goes on from
// the page it loaded, and a find lets go of the index before the record is
// read): the index as it is now decides, asked while the data file's update
// lock keeps out a workstation that is between the two steps.
// Given the read's result; returns it.
UfResult CheckPointedRecord(UfHandle& dh, UfDescriptor& dd, UfHandle& ih, UfDescriptor& id, const void* key,
                            std::int32_t rec, UfResult read) {
    if (read.ok() || read.Is(kUfLocked)) return read;
    bool pointed = true;
    if (dd.mode == 1) {
        // Data file before index, as everywhere: not while the index is held.
        UfLockScope wait(dh, dd, id.updateDepth == 0 && id.accessDepth == 0, false);
        pointed = IndexPointsAt(ih, id, key, rec);
    }
    if (pointed) UfRebuildWarning(dd.fileName);
    return UfPublish(read);
}

}  // namespace

UfResult UfFindRead(UfHandle& dh, UfDescriptor& dd, UfHandle& ih, UfDescriptor& id, void* key, void* buffer,
                    std::size_t size, std::int32_t& rec, bool lock, bool& found) {
    if (const UfResult s = UfFindKey(ih, id, key, found, rec); !s.ok()) return s;
    const UfResult read = UfReadRec(dh, dd, rec, buffer, size, lock && found);
    return CheckPointedRecord(dh, dd, ih, id, key, rec, read);
}

UfResult UfNextRead(UfHandle& dh, UfDescriptor& dd, UfHandle& ih, UfDescriptor& id, void* key, bool& found,
                    std::int32_t& rec, void* buffer, std::size_t size, bool lock) {
    const UfResult s = UfNextKey(ih, id, key, found, rec);
    if (!found) return s;
    const UfResult read = UfReadRec(dh, dd, rec, buffer, size, lock);
    return CheckPointedRecord(dh, dd, ih, id, key, rec, read);
}

UfResult UfPrevRead(UfHandle& dh, UfDescriptor& dd, UfHandle& ih, UfDescriptor& id, void* key, bool& found,
                    std::int32_t& rec, void* buffer, std::size_t size, bool lock) {
    const UfResult s = UfPrevKey(ih, id, key, found, rec);
    if (!found) return s;
    const UfResult read = UfReadRec(dh, dd, rec, buffer, size, lock);
    return CheckPointedRecord(dh, dd, ih, id, key, rec, read);
}

UfResult UfAddKeyed(UfHandle& dh, UfDescriptor& dd, UfHandle& ih, UfDescriptor& id, std::int32_t& rec,
                    const void* buffer, std::size_t size, bool unique, const void* key) {
    UfLockScope dataLocks(dh, dd, true, true);
    UfLockScope indexLocks(ih, id, true, true);
    if (const UfResult s = UfAddRec(dh, dd, rec, buffer, size); !s.ok()) return s;
    const UfResult inserted = UfInsertKey(ih, id, key, rec, unique);
    if (!inserted.ok()) UfDeleteRec(dh, dd, rec);
    return UfPublish(inserted);
}

}  // namespace vc::records
