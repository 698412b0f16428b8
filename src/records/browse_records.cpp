/*
 * Turns an index and its data file into the four call-backs a browser walks with. Find, next and
 * prev share one adapter that moves a key and record number through the index; read then brings
 * that record into the caller's area.
 */
#include "records/browse_records.h"

#include <algorithm>
#include <string>

#include "records/uf_index.h"

namespace vc::records {

namespace {

using KeyStep = UfResult (*)(UfHandle&, UfDescriptor&, void*, bool&, std::int32_t&);

// One step of the walk: the key buffer holds K bytes (the given key for a
// find); on success key receives the entry's key.
std::function<bool(std::string&, std::int32_t&)> Stepper(UfHandle& ih, UfDescriptor& id, KeyStep step) {
    // Handles and descriptors are captured by reference, so each step works on the caller's
    // current index position.
    return [&ih, &id, step](std::string& key, std::int32_t& rec) {
        const auto k = static_cast<std::size_t>(IndexHeaderView{id.header}.KeyLength());
        std::string work(k, '\0');
        std::copy_n(key.begin(), std::min(k, key.size()), work.begin());
        bool found = false;
        std::int32_t at = 0;
        // Success rests on the result code, not on found. A failed step returns before key and rec
        // are assigned, so the caller keeps its old place.
        if (!step(ih, id, work.data(), found, at).ok()) return false;
        key = std::move(work);
        rec = at;
        return true;
    };
}

}  // namespace

dialogs::BrowseWalk RecordBrowseWalk(UfHandle& dh, UfDescriptor& dd, UfHandle& ih, UfDescriptor& id, void* record,
                                     std::size_t size) {
    dialogs::BrowseWalk w;
    w.seek = Stepper(ih, id, UfFindKey);
    w.next = Stepper(ih, id, UfNextKey);
    w.prev = Stepper(ih, id, UfPrevKey);
    w.read = [&dh, &dd, record, size](std::int32_t rec) { return UfReadRec(dh, dd, rec, record, size, false).ok(); };
    return w;
}

dialogs::BrowseResult BrowseRecordFile(UfHandle& dh, UfDescriptor& dd, UfHandle& ih, UfDescriptor& id, void* record,
                                       std::size_t size, const dialogs::BrowseOptions& options) {
    return dialogs::BrowseRecords(RecordBrowseWalk(dh, dd, ih, id, record, size), options);
}

}  // namespace vc::records
