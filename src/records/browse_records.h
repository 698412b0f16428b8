// The record browser over one index of an open keyed file: the browser's
// walk goes through the index with UfFindKey, UfNextKey and UfPrevKey and
// reads each record with UfReadRec into the caller's record area, where
// the line call-back finds it.
#pragma once

#include <cstddef>

#include "dialogs/browse.h"
#include "records/uf_file.h"

namespace vc::records {

// The walk over index (ih, id) of data file (dh, dd). Keys are the index's
// K bytes; a search key shorter than K is filled with zero bytes, a longer
// one cut. A record that cannot be read (freed, beyond the count) is not
// shown. The handles, descriptors and record area must outlive the walk.
dialogs::BrowseWalk RecordBrowseWalk(UfHandle& dh, UfDescriptor& dd, UfHandle& ih, UfDescriptor& id, void* record,
                                     std::size_t size);

// BrowseRecords over that walk. The chosen record is left in the record area.
dialogs::BrowseResult BrowseRecordFile(UfHandle& dh, UfDescriptor& dd, UfHandle& ih, UfDescriptor& id, void* record,
                                       std::size_t size, const dialogs::BrowseOptions& options);

template <class T>
dialogs::BrowseResult BrowseRecordFile(UfHandle& dh, UfDescriptor& dd, UfHandle& ih, UfDescriptor& id, T& record,
                                       const dialogs::BrowseOptions& options) {
    return BrowseRecordFile(dh, dd, ih, id, &record, sizeof record, options);
}

}  // namespace vc::records
