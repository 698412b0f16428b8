// Records of the open item file (Files().items): reading, rewriting in
// place, and adding with the keys of both indexes.
#pragma once

#include <cstdint>
#include <string_view>

#include "appfiles/app_file.h"
#include "appfiles/item_record.h"

namespace vc::appfiles {

// Item codes identify an item on its warehouse (index 1); the texts of
// index 2 may repeat.
constexpr bool UniqueItemIndex(int index) { return index == 1; }

// UfStatus after each: 0 on success.
void ReadItem(AppFile& items, std::int32_t n, ItemRecord& rec);
void RewriteItem(AppFile& items, std::int32_t n, const ItemRecord& rec);
// Adds the record and every key it has: the codes of index 1 unique, the
// texts of index 2 with repeats allowed. Gives the record number, or 0 with
// UfStatus telling why (a code that is taken already, a full index): the
// keys inserted so far and the record are removed again.
std::int32_t AddItem(AppFile& items, const ItemRecord& rec);
// The keys part of AddItem, for record n added already; false as AddItem
// gives 0, the record removed again.
bool AddItemKeys(AppFile& items, std::int32_t n, const ItemRecord& rec);
// Takes back a record added with AddItem: its keys, then the record.
void RemoveItem(AppFile& items, std::int32_t n, const ItemRecord& rec);
// Finds a record by index 1, kind 1 (code and warehouse); 0 when missing.
std::int32_t FindItem(AppFile& items, std::string_view code, int warehouse, ItemRecord& rec);

}  // namespace vc::appfiles
