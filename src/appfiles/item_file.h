// Records of the open item file (Files().items): reading, rewriting in
// place, and adding with the keys of both indexes.
#pragma once

#include <cstdint>
#include <string_view>

#include "appfiles/app_file.h"
#include "appfiles/item_record.h"

namespace vc::appfiles {

// UfStatus after each: 0 on success.
void ReadItem(AppFile& items, std::int32_t n, ItemRecord& rec);
void RewriteItem(AppFile& items, std::int32_t n, const ItemRecord& rec);
// Adds the record and every key it has in both indexes (unique keys);
// gives the record number, or 0 with UfStatus telling why (a key that is
// taken already removes the record again).
std::int32_t AddItem(AppFile& items, const ItemRecord& rec);
// Finds a record by index 1, kind 1 (code and warehouse); 0 when missing.
std::int32_t FindItem(AppFile& items, std::string_view code, int warehouse, ItemRecord& rec);

}  // namespace vc::appfiles
