// Adding an item record with its keys. The item file library's AddItem
// inserts every key as unique, so that two items with the same description
// (index 2) can't both be added; this adds the codes of index 1 as unique
// and the texts of index 2 with duplicates allowed. Meant to move into
// appfiles/item_file once AddItem takes the uniqueness per index.
#pragma once

#include <cstdint>

#include "appfiles/app_file.h"
#include "appfiles/item_record.h"

namespace vc::admin {

// The record number, or 0 with UfStatus telling why (nothing stays added).
std::int32_t AddItemRecord(appfiles::AppFile& items, const appfiles::ItemRecord& rec);

// Takes back a record added with AddItemRecord: its keys, then the record.
void RemoveItemRecord(appfiles::AppFile& items, std::int32_t n, const appfiles::ItemRecord& rec);

}  // namespace vc::admin
