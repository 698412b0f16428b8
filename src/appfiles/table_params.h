// The parameters that the company keeps as tables of its tables file: group
// definition copies, charges, VAT rates, warehouses.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace vc::appfiles {

// Visits every table between two numbers in key order.
using TableVisitor = std::function<void(const std::uint8_t* record)>;
using TableWalk = std::function<void(int from, int to, const TableVisitor& visit)>;

// Table number of a record ("0101" gives 101; -1 when not four digits).
int TableNumberOf(const std::uint8_t* record);

// Whether the definition of group g is kept in memory for this company.
bool KeepsTableCopy(int table);

void LoadTableCopies(const TableWalk& walk, const std::function<void()>& step = {});
void LoadCharges(const TableWalk& walk);
// Uses the copy of table 1 for the columns; without it every found
// category reads as rate 0.
void LoadVatRates(const TableWalk& walk);
void LoadWarehouses(const TableWalk& walk);

}  // namespace vc::appfiles

namespace vc::records {
struct TablesFile;
}

namespace vc::appfiles {

// The walk over the tables of a tables file (mask of four asterisks).
TableWalk TablesFileWalk(records::TablesFile& tables);

// Parses and evaluates every recycling formula of tables 3001 to 3099 and
// warns about the ones in error; an empty formula is accepted.
void CheckRecyclingFormulas(const TableWalk& walk);

// Loads definition copies, charges, VAT rates, warehouses, the currency
// parameters and checks the recycling formulas, from the open tables file.
void LoadTableParameters();

// The status-line progress calls of the long passes.
void ProgressStart(std::string_view title, std::int32_t total);
void ProgressStep(std::int32_t n);
void StatusClear();
void Spinner(bool on);

}  // namespace vc::appfiles
