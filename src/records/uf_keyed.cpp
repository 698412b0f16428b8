// Key operations followed by the record they point at, and the add of a
// record with its key as one step.
#include "records/uf_index.h"

namespace vc::records {

namespace {

// An index entry whose record cannot be read means the index needs a rebuild.
void CheckPointedRecord(const UfDescriptor& dd) {
    if (UfStatus() != kUfOk && UfStatus() != kUfLocked) UfRebuildWarning(dd.fileName);
}

}  // namespace

void UfFindRead(UfHandle& dh, UfDescriptor& dd, UfHandle& ih, UfDescriptor& id, void* key,
                void* buffer, std::size_t size, std::int32_t& rec, bool lock, bool& found) {
    UfFindKey(ih, id, key, found, rec);
    if (UfStatus() != kUfOk) return;
    UfReadRec(dh, dd, rec, buffer, size, lock && found);
    CheckPointedRecord(dd);
}

void UfNextRead(UfHandle& dh, UfDescriptor& dd, UfHandle& ih, UfDescriptor& id, void* key,
                bool& found, std::int32_t& rec, void* buffer, std::size_t size, bool lock) {
    UfNextKey(ih, id, key, found, rec);
    if (!found) return;
    UfReadRec(dh, dd, rec, buffer, size, lock);
    CheckPointedRecord(dd);
}

void UfPrevRead(UfHandle& dh, UfDescriptor& dd, UfHandle& ih, UfDescriptor& id, void* key,
                bool& found, std::int32_t& rec, void* buffer, std::size_t size, bool lock) {
    UfPrevKey(ih, id, key, found, rec);
    if (!found) return;
    UfReadRec(dh, dd, rec, buffer, size, lock);
    CheckPointedRecord(dd);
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
