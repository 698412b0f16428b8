// Rebuilding the two indexes of the item file from its records.
#pragma once

#include "appfiles/app_file.h"

namespace vc::appfiles {

// Each index of items (open with both indexes, shared or exclusive) is
// built afresh from the keys of every record in use, with the geometry its
// header gives, and written over the old one in place under its locks, so
// that other workstations may keep the file open meanwhile. With the file
// shared the caller holds the data file's update lock, so that no record
// is added or changed while its keys are gathered. True when both are
// written; false with UfStatus telling why (251: the keys do not fit the
// index, 249: two records with one code in the index of codes, 23: a
// write failed, the index then half written).
bool RebuildItemIndexes(AppFile& items);

}  // namespace vc::appfiles
