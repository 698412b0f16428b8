/*
 * Turns records of the tables file into the parameters kept in Params(). The loaders don't open
 * the file themselves: they get a walk that calls a visitor for the records in a range of
 * four-digit codes, and TablesFileWalk supplies one for the company's file. LoadTableParameters
 * runs them in order. The group definitions come first, because the VAT rates and the recycling
 * formulas are read through field descriptors taken from those copies.
 */
#include "appfiles/table_params.h"

#include <cstring>

#include "appfiles/state.h"
#include "records/tables.h"

namespace vc::appfiles {

// Reads the four-digit code at the start of a record: "0030" gives 30, and a character that isn't
// a digit gives -1.
int TableNumberOf(const std::uint8_t* r) {
    int n = 0;
    for (int i = 0; i < 4; ++i) {
        if (r[i] < '0' || r[i] > '9') return -1;
        n = n * 10 + (r[i] - '0');
    }
    return n;
}

bool KeepsTableCopy(int t) {
    auto in = [t](int a, int b) { return t >= a && t <= b; };
    // Tables 64, 5 and 85 to 88 also lie in the ranges below, so their options must be tested
    // first or the tables would be kept regardless.
    if (t == 64) return Option(opt::kCash);
    if (t == 5 || in(85, 88)) return Option(opt::kSerials);
    return in(1, 5) || in(10, 32) || t == 34 || in(40, 47) || t == 49 || in(51, 57) || in(61, 64) || t == 68 ||
           t == 71 || t == 72 || t == 74 || t == 75 || t == 77 || t == 78 || in(81, 88) || in(91, 94);
}

void LoadTableCopies(const TableWalk& walk, const std::function<void()>& step) {
    // Drops the copies of an earlier load, so a table missing from this file isn't found with old
    // contents.
    Params().tableCopy.clear();
    walk(1, 99, [&](const std::uint8_t* r) {
        const int n = TableNumberOf(r);
        if (KeepsTableCopy(n)) std::memcpy(Params().tableCopy[n].data(), r, kTableRecordSize);
        // Progress counts each record visited, whether or not its copy is kept.
        if (step) step();
    });
}

void LoadCharges(const TableWalk& walk) {
    Params().chargeCount = 0;
    walk(4301, 4399, [](const std::uint8_t*) { ++Params().chargeCount; });
}

namespace {
double TableNumber(const records::TableRecord& rec, const records::TabFieldDescriptor& f) {
    // An empty descriptor, as from a definition that wasn't found, gives 0 without reading the
    // record.
    if (f.length == 0) return 0;
    const records::TabFieldValue v = records::TabValue(rec, f);
    return f.type == 0 ? v.integer : f.type == 2 ? (v.yes ? 1 : 0) : v.real;
}
}  // namespace

void LoadVatRates(const TableWalk& walk) {
    TableParameters& p = Params();
    p.vatRate.fill(0);
    p.vatTableValue.fill(0);
    // -1 marks a VAT code without a record, apart from a real rate of 0. Code 0 isn't loaded and
    // stays 0.
    for (int c = 1; c <= 9; ++c) p.vatRate[static_cast<std::size_t>(c)] = -1.0;
    records::TableRecord def{};
    // Needs LoadTableCopies to have run. Without the copy of table 1 the descriptors are empty,
    // and the codes found get 0, not -1.
    if (auto it = p.tableCopy.find(1); it != p.tableCopy.end()) def = it->second;
    walk(101, 109, [&](const std::uint8_t* r) {
        const int c = TableNumberOf(r) % 100;
        // Record 0103 gives index 3. An unreadable code gives -1 and is dropped here, before it
        // can index the arrays.
        if (c < 1 || c > 9) return;
        records::TableRecord rec;
        std::memcpy(rec.data(), r, rec.size());
        const records::TableRecord& d = def;
        p.vatRate[static_cast<std::size_t>(c)] = TableNumber(rec, records::TabDescriptorAt(d, 44));
        p.vatTableValue[static_cast<std::size_t>(c)] =
            static_cast<std::int16_t>(TableNumber(rec, records::TabDescriptorAt(d, 56)));
    });
}

void LoadWarehouses(const TableWalk& walk) {
    TableParameters& p = Params();
    p.warehouseList.fill(0);
    p.warehouseCount = 0;
    walk(2301, 2399, [&](const std::uint8_t* r) {
        if (p.warehouseCount >= 99) return;
        // The list is packed in the order of the walk, not indexed by warehouse: if 2302 and 2305
        // are the only records, it starts with 2, 5 and the count is 2.
        p.warehouseList[static_cast<std::size_t>(p.warehouseCount++)] =
            static_cast<std::int16_t>(TableNumberOf(r) - 2300);
    });
}

}  // namespace vc::appfiles

#include "appfiles/currency_file.h"
#include "appfiles/param_files.h"
#include "appfiles/upgrade_steps.h"
#include "console/message_box.h"
#include "console/status_line.h"
#include "core/cp737.h"
#include "expr/formula.h"
#include "records/range.h"

namespace vc::appfiles {

void ProgressStart(std::string_view title, std::int32_t total) {
    console::StatusLine(console::kStatusProgressStart, title, total);
}
void ProgressStep(std::int32_t n) { console::StatusLine(console::kStatusProgressStep, {}, n); }
void StatusClear() { console::StatusLine(console::kStatusClear, {}, 0); }
void Spinner(bool on) { console::StatusLine(on ? console::kStatusSpinner : console::kStatusSpinnerOff, {}, 0); }

TableWalk TablesFileWalk(records::TablesFile& t) {
    // The walk holds a reference to the tables file, so that object must outlive it. Whether the
    // file is open is tested at each call, and a closed one gives no visits.
    return [&t](int from, int to, const TableVisitor& visit) {
        if (!t.data.open || !t.index.open) return;
        const auto a = records::TabCodeKey(from), b = records::TabCodeKey(to);
        const char mask[4] = {'*', '*', '*', '*'};
        records::TableRecord rec{};
        std::int32_t n = 0;
        // All visits share one record buffer, so a visitor must copy what it wants to keep.
        records::UfScanKeyRange(
            t.dataHandle, t.indexHandle, t.data, t.index, rec.data(), rec.size(), a.data(), b.data(), mask,
            static_cast<int>(sizeof mask), [] { return false; }, [&] { visit(rec.data()); }, n);
    };
}

void CheckRecyclingFormulas(const TableWalk& walk) {
    ProgressStart("Ελεγχος Τύπων Υπολογισμού Εισφοράς Ανακύκλωσης..."_cp, 0);
    records::TableRecord def{};
    if (auto it = Params().tableCopy.find(30); it != Params().tableCopy.end()) def = it->second;
    const records::TabFieldDescriptor field = records::TabDescriptorAt(def, 52);
    walk(3001, 3099, [&](const std::uint8_t* r) {
        ProgressStep(1);
        // Without a definition of table 30 there is no formula field to read, and nothing is
        // checked.
        if (field.length == 0) return;
        records::TableRecord rec;
        std::memcpy(rec.data(), r, rec.size());
        std::string text = records::TabValue(rec, field).text;
        const auto a = text.find_first_not_of(' ');
        if (a == std::string::npos) return;
        text = text.substr(a, text.find_last_not_of(' ') - a + 1);
        expr::Formula formula;
        std::string error;
        if (const int c = expr::CompileFormula(text, 4, formula); c != 0) {
            error = expr::CompileErrorText(c);
        } else {
            double result = 0;
            // This is a trial run: each name gets a default value, so formulas can be evaluated
            // without real data. The result is dropped and only the error code counts.
            const int e = expr::EvaluateFormula(formula, 2, result, [](expr::Value& v) {
                if (v.type != expr::VType::Name) return false;
                v = expr::Value{};
                return true;
            });
            if (e != 0) error = expr::EvaluationErrorText(e);
        }
        expr::FreeFormula(formula);
        // A faulty formula is reported and the walk goes on; the loaded parameters don't change.
        if (!error.empty())
            console::MessageBox(std::string("Προσοχή ! "_cp) + error + std::string("|στον Τύπο υπολογισμού|"_cp) +
                                text + "|" + std::string("(Πίνακας 30)"_cp));
    });
}

void LoadTableParameters() {
    const TableWalk walk = TablesFileWalk(Files().tables);
    ProgressStart("Φόρτωμα Παραμέτρων Πινάκων..."_cp, 99);
    // Must stay ahead of LoadVatRates and CheckRecyclingFormulas, which look up definitions 1 and
    // 30 among these copies.
    LoadTableCopies(walk, [] { ProgressStep(1); });
    ReformatChargeTables();
    ProgressStart("Φόρτωμα Παραμέτρων Επιβαρύνσεων..."_cp, 99);
    LoadCharges(walk);
    ProgressStart("Φόρτωμα Παραμέτρων ΦΠΑ..."_cp, 9);
    LoadVatRates(walk);
    ProgressStart("Φόρτωμα Παραμέτρων Αποθ. Χώρων..."_cp, 99);
    LoadWarehouses(walk);
    LoadCurrencyParameters();
    CheckRecyclingFormulas(walk);
    // The switches are only turned on here, so a later load without the file leaves them as they
    // were.
    if (StetExists()) {
        Settings().stetOff = true;
        Settings().stetOn = true;
    }
    StatusClear();
}

}  // namespace vc::appfiles
