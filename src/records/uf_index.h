// Index files: a B+ tree of 512-byte pages of fixed height over fixed-length
// keys, walked through the descriptor's page buffer and cursor slot, and the
// combined key-and-record operations. Keys are K bytes (K from the index
// header) and compare as unsigned bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "records/uf_file.h"

namespace vc::records {

// First live entry whose key is not below key; key receives its key and
// found tells whether it equals the key given. 0 or 247.
UfResult UfFindKey(UfHandle& h, UfDescriptor& d, void* key, bool& found, std::int32_t& rec);
// Next or previous live entry. 0 or 247.
UfResult UfNextKey(UfHandle& h, UfDescriptor& d, void* key, bool& found, std::int32_t& rec);
UfResult UfPrevKey(UfHandle& h, UfDescriptor& d, void* key, bool& found, std::int32_t& rec);
// 0, 246 (record 0), 249 (duplicate in a unique insertion) or 251 (full).
UfResult UfInsertKey(UfHandle& h, UfDescriptor& d, const void* key, std::int32_t rec, bool unique);
// Removes the entry of key that points at rec. 0 or 246.
UfResult UfDeleteKey(UfHandle& h, UfDescriptor& d, const void* key, std::int32_t rec);

// The key operation, then the record it points at: the key's status when
// there is no entry, else the read's.
UfResult UfFindRead(UfHandle& dh, UfDescriptor& dd, UfHandle& ih, UfDescriptor& id, void* key, void* buffer,
                    std::size_t size, std::int32_t& rec, bool lock, bool& found);
UfResult UfNextRead(UfHandle& dh, UfDescriptor& dd, UfHandle& ih, UfDescriptor& id, void* key, bool& found,
                    std::int32_t& rec, void* buffer, std::size_t size, bool lock);
UfResult UfPrevRead(UfHandle& dh, UfDescriptor& dd, UfHandle& ih, UfDescriptor& id, void* key, bool& found,
                    std::int32_t& rec, void* buffer, std::size_t size, bool lock);
// The record, then its key; a key that cannot go in takes the record back
// (the insert's status).
UfResult UfAddKeyed(UfHandle& dh, UfDescriptor& dd, UfHandle& ih, UfDescriptor& id, std::int32_t& rec,
                    const void* buffer, std::size_t size, bool unique, const void* key);

// The index part of UfOpen, under the file's access lock: the page cache of
// an index held alone, and the first leaf page in the page buffer.
void UfIndexOpened(UfHandle& h, UfDescriptor& d);

// Takes locks for a scope and releases them on every way out.
class UfLockScope {
public:
    UfLockScope(UfHandle& h, UfDescriptor& d, bool update, bool access)
        : h_(h), d_(d), update_(update), access_(access) {
        UfTakeLocks(h_, d_, update_, access_);
    }
    ~UfLockScope() { Release(); }
    void Release() {
        if (held_) UfReleaseLocks(h_, d_, update_, access_);
        held_ = false;
    }
    UfLockScope(const UfLockScope&) = delete;
    UfLockScope& operator=(const UfLockScope&) = delete;

private:
    UfHandle& h_;
    UfDescriptor& d_;
    bool update_, access_;
    bool held_ = true;
};

}  // namespace vc::records
