// Item rows of a CSV file: the columns, the checks of every row, and the
// item records a row becomes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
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

// The checks of a CSV file's header and of each row by itself: column
// counts, code (1 to 12 characters), description (up to 20), category 1 to
// 99, VAT category 1 to 9, alternative code, prices, code page 737.
class ItemRowChecker {
public:
    // False, with its problems, when the header is not one rows can be
    // read by.
    bool Header(const CsvRecord& header, std::vector<RowProblem>& problems);
    // True, with row, when the row itself is right; else its problems.
    bool Row(const CsvRecord& rec, ItemRow& row, std::vector<RowProblem>& problems) const;
    // The fields (from 1) that hold the code and the alternative code of
    // rec (0: no alternative code column).
    std::size_t CodeColumn(const CsvRecord& rec) const;
    std::size_t AltCodeColumn(const CsvRecord& rec) const;

private:
    std::vector<int> where_;
    std::size_t columns_ = 0;
};

// The codes and alternative codes of the rows (each as the key index 1 of
// the item file gives it on warehouse 0), held in order with bounded memory
// (EntrySorter): those that repeat within the rows, and those the item file
// holds already, are found by walking them in key order.
class ItemCodes {
public:
    ItemCodes();
    ~ItemCodes();
    ItemCodes(const ItemCodes&) = delete;
    ItemCodes& operator=(const ItemCodes&) = delete;

    // The code and alternative code (if any) of a row that is right by itself.
    void Add(const ItemRow& row, std::size_t codeColumn, std::size_t altColumn);
    // A problem for every row whose code, or (its code not repeated)
    // alternative code, an earlier row has: at the row's line and the
    // field's column, naming the earlier line.
    void Repeats(std::vector<RowProblem>& problems);
    // A problem for every row whose code, or (its code not in the file)
    // alternative code, is in the item file: nextKey gives the file's keys of
    // index 1 in ascending order (16 bytes each), false at the end.
    void InFile(const std::function<bool(std::uint8_t* key)>& nextKey, std::vector<RowProblem>& problems);

private:
    std::unique_ptr<class EntrySorter> sorted_;
};

// Problems in the order of their lines (a row's in the order found).
void SortByLine(std::vector<RowProblem>& problems);

// Checks the header and every row (ItemRowChecker), and codes and
// alternative codes that repeat (ItemCodes). Gives the rows when no problem
// was found.
std::vector<ItemRow> CheckItemRows(const std::vector<CsvRecord>& records, std::vector<RowProblem>& problems);

// The record of a row for a warehouse (0: the item's main record).
appfiles::ItemRecord ItemRecordOf(const ItemRow& row, int warehouse);
// The same made in r, whatever it held.
void ItemRecordInto(const ItemRow& row, int warehouse, appfiles::ItemRecord& r);
// The same in r that holds a record of a row already (ItemRecordInto):
// only the bytes a row sets are written.
void ItemRecordFieldsInto(const ItemRow& row, int warehouse, appfiles::ItemRecord& r);
// The 8-byte words of a record (word w: bytes 8w to 8w + 7) that hold every
// byte ItemRecordFieldsInto writes: beyond them a row's record is zeros.
extern const std::vector<std::size_t> kItemRecordFieldWords;

// The header and one line of the export.
std::vector<std::string> ExportHeader();
std::vector<std::string> ExportFields(std::int32_t record, const appfiles::ItemRecord& rec);

}  // namespace vc::admin
