#include "admin/tables_content.h"

#include <algorithm>
#include <cstdio>

#include "admin/session.h"
#include "appfiles/table_records.h"
#include "core/cp737.h"
#include "dialogs/text_pad.h"
#include "records/records_state.h"
#include "records/uf_index.h"

namespace vc::admin {

namespace {

using records::TableRecord;

// Data-area layout of the records written here (offsets in the data area).
constexpr int kTitleLength = 30;  // group definitions: the group's title
constexpr int kNameLength = 20;   // tables: the name, the main field of most groups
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

// The heading table g x 100 of a group: the titles of its columns, shown
// above the line of a table entered on line; the entry takes the heading's
// bytes after the line.
TableRecord GroupHeading(int group, std::string_view columns) {
    TableRecord r = appfiles::NewTableRecord(group * 100);
    appfiles::PutTableText(r, 0, 60, columns);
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
    // The VAT group names every field of its lines, so that a line entered
    // on line is checked whole: the rate (the main field), the name, and
    // the category's value, which the parameters keep beside the rate.
    TableRecord vat = GroupDefinition(1, "Κατηγορίες Φ.Π.Α."_cp);
    PutDescriptor(vat, records::kMainFieldDescriptorAt, 1, kRateAt, kRateLength, 2);
    PutDescriptor(vat, 48, 3, 0, kNameLength, 0);
    PutDescriptor(vat, kFormulaDescriptorAt, 0, kVatValueAt, kVatValueLength, 0);
    PutDescriptor(vat, records::kSecondVatFieldDescriptorAt, 0, kVatValueAt, kVatValueLength, 0);
    out.push_back(vat);
    out.push_back(GroupDefinition(13, "Τμήματα Παραγωγής"_cp));
    out.push_back(GroupDefinition(23, "Αποθηκευτικοί Χώροι"_cp));
    out.push_back(GroupDefinition(25, "Κατηγορίες Ειδών"_cp));
    TableRecord recycling = GroupDefinition(30, "Εισφορές Ανακύκλωσης"_cp);
    PutDescriptor(recycling, 48, 3, kFormulaAt, kFormulaLength, 0);
    PutDescriptor(recycling, kFormulaDescriptorAt, 3, kFormulaAt, kFormulaLength, 0);
    out.push_back(recycling);
    out.push_back(GroupDefinition(40, "Κατηγορίες Τιμών"_cp));
    out.push_back(GroupDefinition(43, "Επιβαρύνσεις"_cp));
    out.push_back(GroupDefinition(68, "Κατηγορίες Εξόδων"_cp));

    const std::string name = dialogs::PadRight("Περιγραφή"_cp, ' ', kNameLength);
    out.push_back(GroupHeading(1, name + dialogs::PadLeft("Συντ."_cp, ' ', kRateLength) + "Κωδ"_cp.str()));
    for (int g : {13, 23, 25, 40, 43, 68}) out.push_back(GroupHeading(g, "Περιγραφή"_cp));
    out.push_back(GroupHeading(30, name + "Τύπος Υπολογισμού"_cp.str()));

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
    std::stable_sort(out.begin(), out.end(), [](const TableRecord& a, const TableRecord& b) {
        return records::TabKeyCode(a.data()) < records::TabKeyCode(b.data());
    });
    return out;
}

void FillTablesFile(std::string_view path, const std::vector<TableRecord>& recs) {
    records::TablesFile t;
    if (const records::UfResult s = records::TabOpen(t, path, records::OpenMode::kExclusive); !s.ok())
        throw AdminError("δεν ανοίγει το αρχείο πινάκων " + std::string(path) + " (" + std::to_string(s.status()) +
                         ")");
    for (const TableRecord& r : recs) {
        std::int32_t n = 0;
        if (const records::UfResult s = records::UfAddKeyed(t.dataHandle, t.data, t.indexHandle, t.index, n, r.data(),
                                                            r.size(), true, r.data());
            !s.ok()) {
            const int why = s.status();
            records::TabClose(t);
            throw AdminError("ο πίνακας " + std::to_string(records::TabKeyCode(r.data())) + " δεν γράφτηκε (" +
                             std::to_string(why) + ")");
        }
    }
    records::SetTabVersionTag(t, kTablesVersion);
    records::TabClose(t);
}

}  // namespace vc::admin
