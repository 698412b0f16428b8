#include "admin/tables_content.h"

#include <cstdio>

#include "admin/session.h"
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

TableRecord NewRecord(int number) {
    TableRecord r{};
    const auto key = records::TabCodeKey(number);
    for (int i = 0; i < records::kTableKeyLength; ++i) r[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(key[static_cast<std::size_t>(i)]);
    for (std::size_t i = records::kTableDataAt; i < r.size(); ++i) r[i] = ' ';
    return r;
}

void PutText(TableRecord& r, int dataOffset, int width, std::string_view text) {
    for (int i = 0; i < width; ++i)
        r[static_cast<std::size_t>(records::kTableDataAt + dataOffset + i)] =
            static_cast<std::uint8_t>(i < static_cast<int>(text.size()) ? text[static_cast<std::size_t>(i)] : ' ');
}

void PutDescriptor(TableRecord& r, int recordOffset, std::uint8_t type, int dataOffset, int length, int decimals) {
    r[static_cast<std::size_t>(recordOffset)] = type;
    r[static_cast<std::size_t>(recordOffset + 1)] = static_cast<std::uint8_t>(dataOffset);
    r[static_cast<std::size_t>(recordOffset + 2)] = static_cast<std::uint8_t>(length);
    r[static_cast<std::size_t>(recordOffset + 3)] = static_cast<std::uint8_t>(decimals);
}

TableRecord GroupDefinition(int group, std::string_view title) {
    TableRecord r = NewRecord(group);
    PutText(r, 0, kTitleLength, title);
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
        TableRecord r = NewRecord(100 + c);
        PutText(r, 0, kNameLength, "Φ.Π.Α. "_cp.str() + RateText(rate, 0) + "%");
        PutText(r, kRateAt, kRateLength, RateText(rate, kRateLength));
        PutText(r, kVatValueAt, kVatValueLength, std::to_string(c));
        out.push_back(r);
    }
    for (int w = 1; w <= content.warehouses; ++w) {
        TableRecord r = NewRecord(2300 + w);
        PutText(r, 0, kNameLength, "Αποθήκη "_cp.str() + std::to_string(w));
        out.push_back(r);
    }
    for (const auto& [n, name] : content.categories) {
        TableRecord r = NewRecord(2500 + n);
        PutText(r, 0, kNameLength, name);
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
