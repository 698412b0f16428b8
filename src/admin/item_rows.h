// Item rows of a CSV file: the columns, the checks of every row, and the
// item records a row becomes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "admin/csv.h"
#include "appfiles/item_record.h"

namespace vc::admin {

struct ItemRow {
    std::size_t line = 0;
    std::string code, description, altCode;  // code page 737
    int category = 0, vat = 0;
    double wholesale = 0, retail = 0;
};

struct RowProblem {
    std::size_t line = 0;
    std::string what;  // UTF-8
};

// Checks the header and every row: column counts, code (1 to 12
// characters), description (up to 20), category 1 to 99, VAT category 1 to
// 9, alternative code, prices, code page 737, codes and alternative codes
// that repeat. Gives the rows when no problem was found.
std::vector<ItemRow> CheckItemRows(const std::vector<CsvRecord>& records, std::vector<RowProblem>& problems);

// The record of a row for a warehouse (0: the item's main record).
appfiles::ItemRecord ItemRecordOf(const ItemRow& row, int warehouse);

// The header and one line of the export.
std::vector<std::string> ExportHeader();
std::vector<std::string> ExportFields(std::int32_t record, const appfiles::ItemRecord& rec);

}  // namespace vc::admin
