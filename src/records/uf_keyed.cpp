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
        UfFindKey(ih, id, work, found, at);
        while (found && at != rec && UfStatus() == kUfOk) {
            UfNextKey(ih, id, work, found, at);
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
void CheckPointedRecord(UfHandle& dh, UfDescriptor& dd, UfHandle& ih, UfDescriptor& id, const void* key,
                        std::int32_t rec) {
    const std::int16_t status = UfStatus();
    if (status == kUfOk || status == kUfLocked) return;
    bool pointed = true;
    if (dd.mode == 1) {
        // Data file before index, as everywhere: not while the index is held.
        UfLockScope wait(dh, dd, id.updateDepth == 0 && id.accessDepth == 0, false);
        pointed = IndexPointsAt(ih, id, key, rec);
    }
    UfStatus() = status;
    if (pointed) UfRebuildWarning(dd.fileName);
}

}  // namespace

void UfFindRead(UfHandle& dh, UfDescriptor& dd, UfHandle& ih, UfDescriptor& id, void* key,
                void* buffer, std::size_t size, std::int32_t& rec, bool lock, bool& found) {
    UfFindKey(ih, id, key, found, rec);
    if (UfStatus() != kUfOk) return;
    UfReadRec(dh, dd, rec, buffer, size, lock && found);
    CheckPointedRecord(dh, dd, ih, id, key, rec);
}

void UfNextRead(UfHandle& dh, UfDescriptor& dd, UfHandle& ih, UfDescriptor& id, void* key,
                bool& found, std::int32_t& rec, void* buffer, std::size_t size, bool lock) {
    UfNextKey(ih, id, key, found, rec);
    if (!found) return;
    UfReadRec(dh, dd, rec, buffer, size, lock);
    CheckPointedRecord(dh, dd, ih, id, key, rec);
}

void UfPrevRead(UfHandle& dh, UfDescriptor& dd, UfHandle& ih, UfDescriptor& id, void* key,
                bool& found, std::int32_t& rec, void* buffer, std::size_t size, bool lock) {
    UfPrevKey(ih, id, key, found, rec);
    if (!found) return;
    UfReadRec(dh, dd, rec, buffer, size, lock);
    CheckPointedRecord(dh, dd, ih, id, key, rec);
}

void UfAddKeyed(UfHandle& dh, UfDescriptor& dd, UfHandle& ih, UfDescriptor& id, std::int32_t& rec,
                const void* buffer, std::size_t size, bool unique, const void* key) {
    UfLockScope dataLocks(dh, dd, true, true);
    UfLockScope indexLocks(ih, id, true, true);
    UfAddRec(dh, dd, rec, buffer, size);
    if (UfStatus() != kUfOk) return;
    UfInsertKey(ih, id, key, rec, unique);
    if (UfStatus() != kUfOk) {
        const std::int16_t failed = UfStatus();
        UfDeleteRec(dh, dd, rec);
        UfStatus() = failed;
    }
}

}  // namespace vc::records
