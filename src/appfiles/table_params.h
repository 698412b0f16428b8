// The parameters that the company keeps as tables of its tables file: group
// definition copies, charges, VAT rates, warehouses.
#pragma once

#include <cstdint>
#include <functional>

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
