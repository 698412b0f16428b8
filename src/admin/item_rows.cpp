#include "admin/item_rows.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <optional>

#include "admin/text_args.h"
#include "core/bytes.h"
#include "core/cp737.h"

namespace vc::admin {

namespace {

constexpr double kMaxPrice = 999999999999.0;
// Bytes that a record of the current version holds from its upgrade steps.
constexpr std::size_t kVersionValueAt = 2225;

enum Column { kCode, kDescription, kCategory, kVat, kAltCode, kWholesale, kRetail, kColumnCount };
const char* const kColumnNames[kColumnCount] = {"code", "description", "category", "vat", "alt_code", "wholesale", "retail"};
constexpr int kRequiredColumns = 4;

std::string Trim(std::string_view s) {
    std::size_t a = 0, b = s.size();
    while (a < b && s[a] == ' ') ++a;
    while (b > a && s[b - 1] == ' ') --b;
    return std::string(s.substr(a, b - a));
}

std::string At(std::size_t line, std::size_t column) {
    return "γραμμή " + std::to_string(line) + ", στήλη " + std::to_string(column) + ": ";
}

// Column positions of the header; problems for unknown or missing names.
std::vector<int> HeaderColumns(const CsvRecord& header, std::vector<RowProblem>& problems) {
    std::vector<int> where(kColumnCount, -1);
    for (std::size_t i = 0; i < header.fields.size(); ++i) {
        const std::string name = Trim(header.fields[i]);
        int found = -1;
        for (int c = 0; c < kColumnCount; ++c)
            if (name == kColumnNames[c]) found = c;
        if (found < 0 || where[static_cast<std::size_t>(found)] >= 0)
            problems.push_back({header.line, At(header.line, header.columns[i]) + "άγνωστη ή διπλή στήλη \"" + name + "\""});
        else
            where[static_cast<std::size_t>(found)] = static_cast<int>(i);
    }
    for (int c = 0; c < kRequiredColumns; ++c)
        if (where[static_cast<std::size_t>(c)] < 0)
            problems.push_back({header.line, "γραμμή " + std::to_string(header.line) + ": λείπει η στήλη " + kColumnNames[c]});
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
            Fail(err.column, err.what);
            return {};
        }
        for (unsigned char ch : cp)
            if (ch < 0x20) {
                Fail(rec_.columns[static_cast<std::size_t>(i)], std::string(what) + ": χαρακτήρας ελέγχου");
                return {};
            }
        if (cp.size() > maxLength)
            Fail(rec_.columns[static_cast<std::size_t>(i)],
                 std::string(what) + ": έως " + std::to_string(maxLength) + " χαρακτήρες (δόθηκαν " +
                     std::to_string(cp.size()) + ")");
        return cp;
    }

    int Whole(Column c, int min, int max, std::string_view what) {
        const int i = where_[static_cast<std::size_t>(c)];
        try {
            return WholeNumber(Trim(rec_.fields[static_cast<std::size_t>(i)]), min, max, what);
        } catch (const std::exception& e) {
            Fail(rec_.columns[static_cast<std::size_t>(i)], e.what());
            return 0;
        }
    }

    double Price(Column c, std::string_view what) {
        const int i = where_[static_cast<std::size_t>(c)];
        if (i < 0) return 0;
        const std::string t = Trim(rec_.fields[static_cast<std::size_t>(i)]);
        if (t.empty()) return 0;
        try {
            return DecimalNumber(t, kMaxPrice, what);
        } catch (const std::exception& e) {
            Fail(rec_.columns[static_cast<std::size_t>(i)], e.what());
            return 0;
        }
    }

    void Fail(std::size_t column, const std::string& what) {
        problems_.push_back({rec_.line, At(rec_.line, column) + what});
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
        problems.push_back({1, "γραμμή 1: λείπει η γραμμή επικεφαλίδας (code,description,category,vat[,alt_code,wholesale,retail])"});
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
            problems.push_back({rec.line, "γραμμή " + std::to_string(rec.line) + ": " + std::to_string(rec.fields.size()) +
                                              " στήλες αντί για " + std::to_string(columns)});
            continue;
        }
        RowReader in(rec, where, problems);
        ItemRow row;
        row.line = rec.line;
        row.code = in.Text(kCode, appfiles::item::kCodeLen, "κωδικός");
        row.description = in.Text(kDescription, appfiles::item::kIndexTextLen, "περιγραφή");
        row.category = in.Whole(kCategory, 1, 99, "κατηγορία");
        row.vat = in.Whole(kVat, 1, 9, "κατηγορία ΦΠΑ");
        row.altCode = in.Text(kAltCode, appfiles::item::kCodeLen, "εναλλακτικός κωδικός");
        row.wholesale = in.Price(kWholesale, "τιμή χονδρικής");
        row.retail = in.Price(kRetail, "τιμή λιανικής");
        if (in.Ok() && Trim(row.code).empty())
            in.Fail(rec.columns[static_cast<std::size_t>(where[kCode])], "κωδικός: κενός");
        if (!in.Ok()) continue;
        const auto [c, fresh] = codes.emplace(KeyOf(row.code), rec.line);
        if (!fresh) {
            in.Fail(rec.columns[static_cast<std::size_t>(where[kCode])],
                    "ο κωδικός \"" + Cp737ToUtf8(row.code) + "\" υπάρχει ήδη στη γραμμή " + std::to_string(c->second));
            continue;
        }
        if (!Trim(row.altCode).empty()) {
            const auto [a, freshAlt] = altCodes.emplace(KeyOf(row.altCode), rec.line);
            if (!freshAlt) {
                in.Fail(rec.columns[static_cast<std::size_t>(where[kAltCode])],
                        "ο εναλλακτικός κωδικός \"" + Cp737ToUtf8(row.altCode) + "\" υπάρχει ήδη στη γραμμή " +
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
