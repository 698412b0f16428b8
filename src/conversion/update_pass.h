// The pass over the company's item file that gives every selected item whose
// VAT category is an old category of the mapping its new one.
#pragma once

#include <cstdint>

#include "appfiles/item_record.h"

namespace vc::conversion {

// Walks every record slot of the open item file once, in record-number
// order; Esc stops it without a message. Ends with the success message, or
// with standard message 22 when no selected item was in the mapping.
void UpdateItems();
// The per-record step of the pass for the record in the buffer.
void ConvertItem(appfiles::ItemRecord& rec, std::int32_t recordNumber);
// In the code range, matching the mask, and of a category of the set.
bool ItemIsSelected(const appfiles::ItemRecord& rec);
// The first pair whose old category is the one given; 0 for none.
int FindMappingPair(std::uint8_t vatCategory);

}  // namespace vc::conversion
