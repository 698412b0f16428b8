/*
 * Keeps the euro rate, date and decimals in step between the company data and the currency table,
 * and derives the second-currency prices from the book-currency ones. A price run goes through a
 * notice, an optional euro form, the copy of the company's figures into the currency table and a
 * rate check, then the item file and the alternative prices. Both price passes scan their file and
 * rewrite its records in place. A run that stops midway leaves the records converted so far as
 * they are.
 */
#include "appfiles/indicative_prices.h"

#include <string>

#include "appfiles/currency_file.h"
#include "appfiles/item_file.h"
#include "appfiles/messages.h"
#include "appfiles/state.h"
#include "appfiles/table_params.h"
#include "console/keys.h"
#include "console/message_box.h"
#include "console/save_area.h"
#include "console/screen.h"
#include "console/status_line.h"
#include "core/bytes.h"
#include "core/cp737.h"
#include "records/range.h"
#include "records/records_state.h"
#include "records/uf_index.h"
#include "shell/company_data.h"
#include "shell/shell_state.h"

namespace vc::appfiles {

// Starts from the company's figures, so a value the table cannot supply stays as it was. With a
// national currency inside EMU, rate and date live in its record and only the decimals in the euro
// record. Otherwise the euro record carries date and decimals, and the rate is not moved in either
// direction.
void SyncEuroData(EuroSync direction) {
    const bool here = Currency().handle == 0;
    // Copying into the table rewrites its records, so that direction asks for exclusive access;
    // the other only reads. If the table cannot be opened, neither side is changed.
    if (here && !OpenCurrencies(direction == EuroSync::FromCompany ? records::OpenMode::kExclusive
                                                                   : records::OpenMode::kShared))
        return;
    const CurrencyState& st = Currency().state;
    CurrencyRecord nat, euro;
    const bool haveNat = ReadCurrency(nat, st.nationalCode, false);
    const bool haveEuro = ReadCurrency(euro, st.euroCode, false);
    auto& company = shell::Shell().companyData;
    EuroData e = CompanyEuroData();
    if (direction == EuroSync::FromCompany) {
        if (haveNat && nat.InEmu()) {
            // Compared first, so that an unchanged rate and date cause no write.
            if (nat.EuroFactor() != e.euroRate || nat.EmuDate() != e.euroDate) {
                nat.SetEuroFactor(e.euroRate);
                nat.SetEmuDate(e.euroDate);
                WriteCurrency(nat, st.nationalCode);
            }
            if (haveEuro && euro.Decimals() != e.euroDecimals) {
                euro.SetDecimals(static_cast<std::int16_t>(e.euroDecimals));
                WriteCurrency(euro, st.euroCode);
            }
        } else if (haveEuro) {
            euro.SetRateDate(e.euroDate);
            euro.SetDecimals(static_cast<std::int16_t>(e.euroDecimals));
            WriteCurrency(euro, st.euroCode);
        }
    } else {
        if (haveNat && nat.InEmu()) {
            e.euroRate = nat.EuroFactor();
            e.euroDate = nat.EmuDate();
            if (haveEuro) e.euroDecimals = euro.Decimals();
        } else if (haveEuro) {
            e.euroDate = euro.RateDate();
            e.euroDecimals = euro.Decimals();
        }
        shell::SetEuroData(company, e.euroRate, e.euroDate, static_cast<std::uint8_t>(e.euroDecimals));
        shell::WriteCompanyData();
    }
    CloseCurrencies();
}

namespace {

// Draws the warning over columns 7 to 72 and rows 5 to 21, then waits for a key. Only Enter (13)
// confirms; Esc or another key gives false. The screen beneath is put back before returning either
// way.
bool ShowNotice() {
    console::AlarmSound();
    console::SavedArea* saved = console::SaveArea(7, 72, 5, 21);
    console::FillBox(' ', 7, 72, 5, 21, 2);
    console::DrawFrame(7, 72, 5, 21, 2);
    const CurrencyState& st = Currency().state;
    // .str(), not std::string(...): clang 14 crashes on the conversion here.
    const std::string title = (" ΠΡΟΣΟΧΗ : Ενημέρωση Ενδεικτικών Τιμών (Β' Νόμισμα - "_cp).str() + st.secondName + ") ";
    // Centred on column 40: a title of 60 characters starts at column 10. The byte count serves as
    // the width because code page 737 has one byte per character.
    console::WriteText(title, 40 - static_cast<int>(title.size()) / 2, 7, 2);
    const std::string lines[] = {
        "Θα ενημερωθούν οι τιμές Χονδρικής / Λιανικής στο νόμισμα"_cp,
        "\"" + st.secondName + "\"" + std::string(" βάσει των αντίστοιχων καταχωρημένων τιμών"_cp),
        std::string("στο νόμισμα "_cp) + "\"" + st.bookName + "\"" + std::string(" στα αρχεία Ειδών Αποθήκης και"_cp),
        "Εναλλακτικών Τιμών Πώλησης."_cp,
        Option(opt::kPound) ? std::string("Οι ενημερώσεις θα γίνουν βάσει της ισοτιμίας Λίρας-ΕΥΡΩ"_cp)
                            : std::string("Οι ενημερώσεις θα γίνουν βάσει της ισοτιμίας Δραχμής-ΕΥΡΩ"_cp),
        "που θα ορίσετε στα Στοιχεία ΕΥΡΩ της εταιρίας."_cp,
        "Η ενημέρωση αυτή μπορεί να γίνει αργότερα από την εργασία"_cp,
        "\"Λοιπά-Ενημερώσεις Αποθήκης-Ενημερώσεις Τιμών Αποθήκης-"_cp,
        "Μεταβολές Τιμών Πώλησης-Ενημέρωση Ενδεικτικών Τιμών\"."_cp,
    };
    // The nine lines fill rows 9 to 17; more than twelve would run onto the frame's bottom border
    // at row 21.
    int row = 9;
    for (const std::string& l : lines) console::WriteText(l, 10, row++, 2);
    const std::uint8_t key = console::StatusLine(console::kStatusWait, " (Esc για Εξοδο)"_cp, 0);
    console::RestoreArea(saved);
    console::FreeArea(saved);
    return key == 13;
}

// A zero book price is skipped, so an indicative price already present survives: wholesale 0 with
// an indicative 5 keeps the 5. The source is the book price and never the indicative one, so
// converting a record twice at one rate gives the same result as once.
void Convert(ItemRecord& r) {
    if (r.WholesalePrice() != 0) r.SetAltWholesalePrice(ToSecondCurrency(r.WholesalePrice()));
    if (r.RetailPrice() != 0) r.SetAltRetailPrice(ToSecondCurrency(r.RetailPrice()));
}

// Warehouse records are reached both by the scan itself and through the lookup from their main
// record; the second conversion changes nothing further.
bool UpdateItems() {
    AppFile& items = Files().items;
    ProgressStart("Ενημέρωση τιμών αρχείου Ειδών Αποθήκης"_cp, items.Data().Count());
    ItemRecord rec;
    std::int32_t n = 0;
    bool ok = true;
    const int warehouses = Params().warehouseCount;
    records::UfScanRecords(
        items.DataH(), items.Data(), rec.data(), kItemRecordSize, n,
        [&] {
            // After a failed lookup no more records are touched, even if the scan delivers another
            // before it asks the stop test.
            if (!ok) return;
            ProgressStep(1);
            const std::int32_t main = n;
            Convert(rec);
            RewriteItem(items, main, rec);
            // Only a main record, warehouse "00", leads to lookups, and only with two or more
            // warehouses.
            if (warehouses >= 2 && rec.Warehouse() == "00") {
                const std::string code(rec.Code());
                for (int w = 0; w < warehouses && ok; ++w) {
                    ItemRecord store;
                    // The list maps a position to a warehouse number, so w itself must not be used
                    // as the warehouse.
                    const std::int32_t at =
                        FindItem(items, code, Params().warehouseList[static_cast<std::size_t>(w)], store);
                    // Each listed warehouse must have a record for the code. A missing one is
                    // reported as an index problem and ends the run.
                    if (at == 0) {
                        RebuildIndexMessage(2);
                        ok = false;
                        break;
                    }
                    Convert(store);
                    RewriteItem(items, at, store);
                }
                ItemRecord back;
                FindItem(items, code, 0, back);
            }
        },
        [&] { return !ok; });
    return ok;
}

// The alternative prices are optional: with their file closed the pass is skipped and the run
// still counts as complete.
void UpdateAltPrices() {
    AppFile& alt = Files().altPrices;
    if (!alt.IsOpen()) return;
    ProgressStart("Ενημέρωση Τιμών αρχείου Εναλλακτικών Τιμών Πώλησης"_cp, alt.Data().Count());
    std::array<std::uint8_t, 64> rec{};
    std::int32_t n = 0;
    records::UfScanRecords(
        alt.DataH(), alt.Data(), rec.data(), rec.size(), n,
        [&] {
            ProgressStep(1);
            // Wholesale at 24 into 56; retail at 40 into 48, the one place
            // left inside the 64-byte record.
            if (GetF64(rec.data(), 24) != 0) PutF64(rec.data(), 56, ToSecondCurrency(GetF64(rec.data(), 24)));
            // The targets lie in reverse order to the sources: retail takes bytes 48 to 55 and
            // wholesale 56 to 63, ending exactly at the record's last byte.
            if (GetF64(rec.data(), 40) != 0) PutF64(rec.data(), 48, ToSecondCurrency(GetF64(rec.data(), 40)));
            (void)records::UfWriteRec(alt.DataH(), alt.Data(), n, rec.data(), rec.size(), false);
        },
        [] { return false; });
}

}  // namespace

bool UpdateIndicativePrices(const std::function<bool()>& editEuroData) {
    if (!Currency().state.twoCurrencies) {
        console::MessageBox(
            "ΠΡΟΣΟΧΗ! Δεν έχετε ορίσει στο αρχείο Νομισμάτων|         το Εθνικό νόμισμα και το νόμισμα ΕΥΡΩ."_cp);
        return false;
    }
    if (!ShowNotice()) return false;
    // The form may draw anywhere, so columns 0 to 79 of rows 0 to 23 are saved, and restored
    // before the answer is looked at; a refusal leaves the screen intact too.
    if (editEuroData) {
        console::SavedArea* saved = console::SaveArea(0, 79, 0, 23);
        const bool accepted = editEuroData();
        console::RestoreArea(saved);
        console::FreeArea(saved);
        if (!accepted) return false;
    }
    SyncEuroData(EuroSync::FromCompany);
    // Checked after the form and the copy, so that a rate just entered counts. A zero rate stops
    // the run before any price is rewritten, though the currency table may have been updated by
    // then.
    if (CompanyEuroData().euroRate == 0) {
        console::MessageBox(
            "ΠΡΟΣΟΧΗ! Δεν έχετε ορίσει την ισοτιμία Δραχμής - ΕΥΡΩ.|───────  (Βοηθητικά/Εργασίες Παραμέτρων/Στοιχεία ΕΥΡΩ)"_cp);
        return false;
    }
    if (!UpdateItems()) return false;
    UpdateAltPrices();
    StatusClear();
    return true;
}

}  // namespace vc::appfiles
