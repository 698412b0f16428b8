#include "admin/tables_content.h"

#include <cstdio>

#include "admin/session.h"
#include "appfiles/table_records.h"
#include "core/cp737.h"
#include "records/records_state.h"
#include "records/uf_index.h"

namespace vc::admin {

namespace {

using records::TableRecord;

// Data-area layout of the records written here (offsets in the data area).
constexpr int kTitleLength = 30;            // group definitions: the group's title
constexpr int kNameLength = 20;             // tables: the name, the main field of most groups
constexpr int kRateAt = 20, kRateLength = 6;
constexpr int kVatValueAt = 26, kVatValueLength = 3;
constexpr int kFormulaAt = 20, kFormulaLength = 30;
// Record offsets of the descriptors this file fills besides 44 and 56.
constexpr int kFormulaDescriptorAt = 52;

void PutDescriptor(TableRecord& r, int recordOffset, std::uint8_t type, int dataOffset, int length, int decimals) {
    appfiles::PutTableDescriptor(r, recordOffset,
                                 {type, static_cast<std::uint8_t>(dataOffset), static_cast<std::uint8_t>(length),
                                  static_cast<std::uint8_t>(decimals)});
}

TableRecord GroupDefinition(int group, std::string_view title) {
    TableRecord r = appfiles::NewTableRecord(group);
    appfiles::PutTableText(r, 0, kTitleLength, title);
    for (int at : {records::kMainFieldDescriptorAt, 48, kFormulaDescriptorAt, records::kSecondVatFieldDescriptorAt})
        PutDescriptor(r, at, 0, 0, 0, 0);
    PutDescriptor(r, records::kMainFieldDescriptorAt, 3, 0, kNameLength, 0);
    return r;
}

std::string RateText(double rate, int width) {
    char b[32];
    std::snprintf(b, sizeof b, "%*.2f", width, rate);
    return b;
}

}  // namespace

TablesContent DefaultTablesContent() {
    TablesContent c;
    c.vatRates = {{1, 6.5}, {2, 13.0}, {3, 23.0}};
    for (int n = 1; n <= 10; ++n) c.categories[n] = "Κατηγορία "_cp.str() + std::to_string(n);
    return c;
}

std::vector<TableRecord> TableRecords(const TablesContent& content) {
    std::vector<TableRecord> out;
    TableRecord vat = GroupDefinition(1, "Κατηγορίες Φ.Π.Α."_cp);
    PutDescriptor(vat, records::kMainFieldDescriptorAt, 1, kRateAt, kRateLength, 2);
    PutDescriptor(vat, records::kSecondVatFieldDescriptorAt, 0, kVatValueAt, kVatValueLength, 0);
    out.push_back(vat);
    out.push_back(GroupDefinition(13, "Τμήματα Παραγωγής"_cp));
    out.push_back(GroupDefinition(23, "Αποθηκευτικοί Χώροι"_cp));
    out.push_back(GroupDefinition(25, "Κατηγορίες Ειδών"_cp));
    TableRecord recycling = GroupDefinition(30, "Εισφορές Ανακύκλωσης"_cp);
    PutDescriptor(recycling, kFormulaDescriptorAt, 3, kFormulaAt, kFormulaLength, 0);
    out.push_back(recycling);
    out.push_back(GroupDefinition(40, "Κατηγορίες Τιμών"_cp));
    out.push_back(GroupDefinition(43, "Επιβαρύνσεις"_cp));
    out.push_back(GroupDefinition(68, "Κατηγορίες Εξόδων"_cp));

    for (const auto& [c, rate] : content.vatRates) {
        TableRecord r = appfiles::NewTableRecord(100 + c);
        appfiles::PutTableText(r, 0, kNameLength, "Φ.Π.Α. "_cp.str() + RateText(rate, 0) + "%");
        appfiles::PutTableText(r, kRateAt, kRateLength, RateText(rate, kRateLength));
        appfiles::PutTableText(r, kVatValueAt, kVatValueLength, std::to_string(c));
        out.push_back(r);
    }
    for (int w = 1; w <= content.warehouses; ++w) {
        TableRecord r = appfiles::NewTableRecord(2300 + w);
        appfiles::PutTableText(r, 0, kNameLength, "Αποθήκη "_cp.str() + std::to_string(w));
        out.push_back(r);
    }
    for (const auto& [n, name] : content.categories) {
        TableRecord r = appfiles::NewTableRecord(2500 + n);
        appfiles::PutTableText(r, 0, kNameLength, name);
        out.push_back(r);
    }
    return out;
}

void FillTablesFile(std::string_view path, const std::vector<TableRecord>& recs) {
    records::TablesFile t;
    records::TabOpen(t, path, 0);
    if (records::UfStatus() != 0)
        throw AdminError("δεν ανοίγει το αρχείο πινάκων " + std::string(path) + " (" + std::to_string(records::UfStatus()) + ")");
    for (const TableRecord& r : recs) {
        std::int32_t n = 0;
        records::UfAddKeyed(t.dataHandle, t.data, t.indexHandle, t.index, n, r.data(), r.size(), true, r.data());
        if (records::UfStatus() != 0) {
            const int why = records::UfStatus();
            records::TabClose(t);
            throw AdminError("ο πίνακας " + std::to_string(records::TabKeyCode(r.data())) + " δεν γράφτηκε (" +
                             std::to_string(why) + ")");
        }
    }
    records::SetTabVersionTag(t, kTablesVersion);
    records::TabClose(t);
}

}  // namespace vc::admin
