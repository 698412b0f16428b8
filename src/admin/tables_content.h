// What the tables files of an installation hold: the master tables file of
// the data directory and the tables file of each company. The group
// definitions name their fields by descriptors; VAT categories, warehouses
// and item categories are tables of their groups.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "records/tables.h"

namespace vc::admin {

struct TablesContent {
    std::map<int, double> vatRates;         // category 1..9 -> rate in percent
    std::map<int, std::string> categories;  // item category 1..99 -> name (code page 737)
    int warehouses = 1;                     // tables 2301 .. 2300 + warehouses
};

// The Greek rates 6.5, 13 and 23 for categories 1 to 3, item categories
// 1 to 10, one warehouse.
TablesContent DefaultTablesContent();

// Every record, in number order: the group definitions (VAT, warehouses,
// item categories, charges and the groups that the version steps copy from
// the master), each group's heading table g x 100, and the tables of the
// content.
std::vector<records::TableRecord> TableRecords(const TablesContent& content);

// The version tag written into a new tables file.
inline constexpr std::string_view kTablesVersion = "(V.9.75)";

// Adds the records to the tables file at path (created before, empty) with
// their keys and sets its version tag. Throws AdminError.
void FillTablesFile(std::string_view path, const std::vector<records::TableRecord>& recs);

}  // namespace vc::admin
