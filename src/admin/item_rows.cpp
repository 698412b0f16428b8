#include "admin/item_rows.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <optional>

#include "admin/text_args.h"
#include "core/bytes.h"
#include "core/cp737.h"
#include "dialogs/text_pad.h"
#include "platform/host_locale.h"

namespace vc::admin {

using platform::Words;

namespace {

constexpr double kMaxPrice = 999999999999.0;
// Bytes that a record of the current version holds from its upgrade steps.
constexpr std::size_t kVersionValueAt = 2225;

enum Column { kCode, kDescription, kCategory, kVat, kAltCode, kWholesale, kRetail, kColumnCount };
const char* const kColumnNames[kColumnCount] = {"code", "description", "category", "vat", "alt_code", "wholesale", "retail"};
constexpr int kRequiredColumns = 4;

// Where a problem lies: the line and the column (the field, from 1), and
// the character of the line (from 1) when it is one inside the field.
std::string At(std::size_t line, std::size_t field, std::size_t character = 0) {
    std::string at = Words("γραμμή ", "line ") + std::to_string(line) + Words(", στήλη ", ", column ") + std::to_string(field);
    if (character != 0) at += Words(", χαρακτήρας ", ", character ") + std::to_string(character);
    return at + ": ";
}

// Column positions of the header; problems for unknown or missing names.
std::vector<int> HeaderColumns(const CsvRecord& header, std::vector<RowProblem>& problems) {
    std::vector<int> where(kColumnCount, -1);
    for (std::size_t i = 0; i < header.fields.size(); ++i) {
        const std::string name = dialogs::Trim(header.fields[i]);
        int found = -1;
        for (int c = 0; c < kColumnCount; ++c)
            if (name == kColumnNames[c]) found = c;
        if (found < 0 || where[static_cast<std::size_t>(found)] >= 0)
            problems.push_back({header.line, At(header.line, i + 1) + Words("άγνωστη ή διπλή στήλη \"", "unknown or repeated column \"") +
                                                 name + "\""});
        else
            where[static_cast<std::size_t>(found)] = static_cast<int>(i);
    }
    for (int c = 0; c < kRequiredColumns; ++c)
        if (where[static_cast<std::size_t>(c)] < 0)
            problems.push_back({header.line, Words("γραμμή ", "line ") + std::to_string(header.line) +
                                                 Words(": λείπει η στήλη ", ": the column is missing: ") + kColumnNames[c]});
    return where;
}

class RowReader {
public:
    RowReader(const CsvRecord& rec, const std::vector<int>& where, std::vector<RowProblem>& problems)
        : rec_(rec), where_(where), problems_(problems) {}

    bool Ok() const { return ok_; }

    std::string Text(Column c, std::size_t maxLength, std::string_view what) {
        const int i = where_[static_cast<std::size_t>(c)];
        if (i < 0) return {};
        std::string cp;
        CsvError err;
        if (!CsvFieldToCp737(rec_, static_cast<std::size_t>(i), cp, &err)) {
            Fail(i, err.what, err.column);
            return {};
        }
        for (unsigned char ch : cp)
            if (ch < 0x20) {
                Fail(i, std::string(what) + Words(": χαρακτήρας ελέγχου", ": a control character"));
                return {};
            }
        if (cp.size() > maxLength)
            Fail(i, std::string(what) + Words(": έως ", ": at most ") + std::to_string(maxLength) +
                        Words(" χαρακτήρες (δόθηκαν ", " characters (given ") + std::to_string(cp.size()) + ")");
        return cp;
    }

    int Whole(Column c, int min, int max, std::string_view what) {
        const int i = where_[static_cast<std::size_t>(c)];
        try {
            return WholeNumber(dialogs::Trim(rec_.fields[static_cast<std::size_t>(i)]), min, max, what);
        } catch (const std::exception& e) {
            Fail(i, e.what());
            return 0;
        }
    }

    double Price(Column c, std::string_view what) {
        const int i = where_[static_cast<std::size_t>(c)];
        if (i < 0) return 0;
        const std::string t = dialogs::Trim(rec_.fields[static_cast<std::size_t>(i)]);
        if (t.empty()) return 0;
        try {
            return DecimalNumber(t, kMaxPrice, what);
        } catch (const std::exception& e) {
            Fail(i, e.what());
            return 0;
        }
    }

    // A problem of field i (from 0); character: of the line, inside it.
    void Fail(int i, const std::string& what, std::size_t character = 0) {
        problems_.push_back({rec_.line, At(rec_.line, static_cast<std::size_t>(i) + 1, character) + what});
        ok_ = false;
    }

private:
    const CsvRecord& rec_;
    const std::vector<int>& where_;
    std::vector<RowProblem>& problems_;
    bool ok_ = true;
};

std::string KeyOf(std::string_view code) {
    const auto k = appfiles::ItemCodeKey(code);
    return std::string(k.begin(), k.end());
}

// At least two decimals, more when the value has them (up to six).
std::string Number(double v) {
    char b[64];
    std::snprintf(b, sizeof b, "%.6f", v);
    std::string s = b;
    while (s.size() > 3 && s.back() == '0' && s[s.size() - 3] != '.') s.pop_back();
    return s;
}

std::string Trimmed(std::string_view fixed) {
    std::size_t n = fixed.size();
    while (n > 0 && (fixed[n - 1] == ' ' || fixed[n - 1] == '\0')) --n;
    return std::string(fixed.substr(0, n));
}

}  // namespace

std::vector<ItemRow> CheckItemRows(const std::vector<CsvRecord>& records, std::vector<RowProblem>& problems) {
    std::vector<ItemRow> rows;
    if (records.empty()) {
        problems.push_back({1, Words("γραμμή 1: λείπει η γραμμή επικεφαλίδας", "line 1: the header line is missing") +
                                   " (code,description,category,vat[,alt_code,wholesale,retail])"});
        return rows;
    }
    const std::size_t before = problems.size();
    const std::vector<int> where = HeaderColumns(records[0], problems);
    if (problems.size() != before) return {};
    const std::size_t columns = records[0].fields.size();
    std::map<std::string, std::size_t> codes, altCodes;
    for (std::size_t r = 1; r < records.size(); ++r) {
        const CsvRecord& rec = records[r];
        if (rec.fields.size() != columns) {
            problems.push_back({rec.line, Words("γραμμή ", "line ") + std::to_string(rec.line) + ": " +
                                              std::to_string(rec.fields.size()) + Words(" στήλες αντί για ", " columns instead of ") +
                                              std::to_string(columns)});
            continue;
        }
        RowReader in(rec, where, problems);
        ItemRow row;
        row.line = rec.line;
        row.code = in.Text(kCode, appfiles::item::kCodeLen, Words("κωδικός", "code"));
        row.description = in.Text(kDescription, appfiles::item::kIndexTextLen, Words("περιγραφή", "description"));
        row.category = in.Whole(kCategory, 1, 99, Words("κατηγορία", "category"));
        row.vat = in.Whole(kVat, 1, 9, Words("κατηγορία ΦΠΑ", "VAT category"));
        row.altCode = in.Text(kAltCode, appfiles::item::kCodeLen, Words("εναλλακτικός κωδικός", "alternative code"));
        row.wholesale = in.Price(kWholesale, Words("τιμή χονδρικής", "wholesale price"));
        row.retail = in.Price(kRetail, Words("τιμή λιανικής", "retail price"));
        if (in.Ok() && dialogs::Trim(row.code).empty()) in.Fail(where[kCode], Words("κωδικός: κενός", "code: empty"));
        if (!in.Ok()) continue;
        const auto [c, fresh] = codes.emplace(KeyOf(row.code), rec.line);
        if (!fresh) {
            in.Fail(where[kCode], Words("ο κωδικός \"", "the code \"") + Cp737ToUtf8(row.code) +
                                      Words("\" υπάρχει ήδη στη γραμμή ", "\" is there already on line ") +
                                      std::to_string(c->second));
            continue;
        }
        if (!dialogs::Trim(row.altCode).empty()) {
            const auto [a, freshAlt] = altCodes.emplace(KeyOf(row.altCode), rec.line);
            if (!freshAlt) {
                in.Fail(where[kAltCode], Words("ο εναλλακτικός κωδικός \"", "the alternative code \"") +
                                             Cp737ToUtf8(row.altCode) +
                                             Words("\" υπάρχει ήδη στη γραμμή ", "\" is there already on line ") +
                                             std::to_string(a->second));
                continue;
            }
        } else {
            row.altCode.clear();
        }
        rows.push_back(std::move(row));
    }
    if (problems.size() != before) rows.clear();
    return rows;
}

appfiles::ItemRecord ItemRecordOf(const ItemRow& row, int warehouse) {
    appfiles::ItemRecord r;
    r.SetWarehouse(warehouse);
    r.SetCode(row.code);
    r.SetIndexText1(row.description);
    if (!row.altCode.empty()) r.SetAltCode(row.altCode);
    r.SetCategory(static_cast<std::uint8_t>(row.category));
    r.SetVatCategory(static_cast<std::uint8_t>(row.vat));
    r.SetWholesalePrice(row.wholesale);
    r.SetRetailPrice(row.retail);
    PutI32(r.data(), kVersionValueAt, 1);
    return r;
}

std::vector<std::string> ExportHeader() {
    return {"record", "warehouse", "code", "description", "category", "vat", "alt_code", "wholesale", "retail"};
}

std::vector<std::string> ExportFields(std::int32_t record, const appfiles::ItemRecord& rec) {
    const std::string_view alt = rec.View(appfiles::item::kAltCode, appfiles::item::kCodeLen);
    const bool hasAlt = static_cast<unsigned char>(alt[0]) >= 0x20;
    return {std::to_string(record),
            Cp737ToUtf8(rec.Warehouse()),
            Cp737ToUtf8(Trimmed(rec.Code())),
            Cp737ToUtf8(Trimmed(rec.View(appfiles::item::kIndexText1, appfiles::item::kIndexTextLen))),
            std::to_string(rec.Category()),
            std::to_string(rec.VatCategory()),
            hasAlt ? Cp737ToUtf8(Trimmed(alt)) : std::string(),
            Number(rec.WholesalePrice()),
            Number(rec.RetailPrice())};
}

}  // namespace vc::admin
