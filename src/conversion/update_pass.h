// The pass over the company's item file that gives every selected item whose
// VAT category is an old category of the mapping its new one.
#pragma once

#include <cstdint>

#include "appfiles/item_record.h"
#include "records/range.h"

namespace vc::conversion {

// How the pass finds the records it visits. Cheapest: through item index 1
// when the code range is narrow and that reads fewer pages of the files
// than every record slot does, else every slot. The other two choose one
// way (CodeIndex where the index is open and held alone, else every slot).
enum class ItemPassShape { Cheapest, EverySlot, CodeIndex };

// The pass of the conversion over the open item file: the records that the
// code range may select, in record-number order whichever way they are
// found, each counted on the progress line, with the program's stop
// call-back asked after each record is read. step sees each record in use
// where it lies; it gives true when it changed the record (and may change
// it only then), which is then written back. False when the pass was
// stopped.
bool ItemPass(const records::RecordInPlace& step, ItemPassShape shape = ItemPassShape::Cheapest);

// Walks the open item file once, in record-number order; Esc stops it
// without a message. Ends with the success message, or with standard
// message 22 when no selected item was in the mapping.
void UpdateItems(ItemPassShape shape = ItemPassShape::Cheapest);
// The step of the pass for one record: true when it gave the record its
// new VAT category, to be written back.
bool ConvertItem(std::uint8_t* record);
// In the code range, matching the mask, and of a category of the set.
bool ItemIsSelected(const appfiles::ItemRecord& rec);
// The first pair whose old category is the one given; 0 for none.
int FindMappingPair(std::uint8_t vatCategory);

}  // namespace vc::conversion
