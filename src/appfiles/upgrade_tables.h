// The table work of the version steps: the currency tables that become the
// currency file, the tables of group 13 that step 9.71 adds, and the walks
// over the tables file that they share with the charge reformat.
#pragma once

#include <cstdint>
#include <functional>
#include <set>

#include "appfiles/currency.h"
#include "records/tables.h"

namespace vc::appfiles {

// The record number of the table with exactly that number (rec holds it),
// or 0.
std::int32_t FindTable(records::TablesFile& t, int number, records::TableRecord& rec);

// The walk that reaches a group only through its table g × 100: from that
// table on, each next table of the group is handed over with its record
// number; the spinner steps once per key and is blanked at the end.
void WalkGroupAfterHead(records::TablesFile& t, int group,
                        const std::function<void(records::TableRecord&, std::int32_t rec)>& visit);

// Currency n as table 6300 + n gives it through the descriptors of group
// definition 63 (all zero without the table).
CurrencyRecord CurrencyFromTable(records::TablesFile& t, const records::TableRecord& definition63, int n);

// The numbers n for which table 1100 + n exists, as the walk from table
// 1100 reaches them.
std::set<int> VatGroupNumbers(records::TablesFile& t);

// A table 1300 + n as step 9.71 adds it.
records::TableRecord NewGroup13Table(int n);

// Record offsets 62 and 63 of a table of group 13 as step 9.71 sets them.
void SetGroup13Marks(std::uint8_t* record);

// Reads definition g again into the in-memory copies of the parameters.
void ReloadDefinition(int group);

}  // namespace vc::appfiles
