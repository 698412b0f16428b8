// The steps of versions 9.00 to 9.30.
#include <cstring>

#include "appfiles/currency_file.h"
#include "appfiles/indicative_prices.h"
#include "appfiles/opening.h"
#include "appfiles/state.h"
#include "appfiles/table_params.h"
#include "appfiles/upgrade_frame.h"
#include "appfiles/upgrade_step_list.h"
#include "appfiles/upgrade_steps.h"
#include "appfiles/upgrade_tables.h"
#include "appfiles/year_data.h"
#include "console/file_spec.h"
#include "console/message_box.h"
#include "core/bytes.h"
#include "core/cp737.h"
#include "platform/files.h"
#include "records/file_create.h"
#include "records/range.h"
#include "records/records_state.h"
#include "records/uf_index.h"

namespace vc::appfiles {

namespace {

// Tables 6301 to 6399 written as currencies 1 to 99, and the mark in
// definition 63 that the currency file holds them now.
void CurrencyTablesToFile(UpgradeStep& s) {
    records::TablesFile& t = Files().tables;
    // Called for its check alone: when the master tables cannot be opened, the step fails before
    // any currency is written.
    s.Master();
    records::TableRecord def{};
    const std::int32_t at = FindTable(t, 63, def);
    // A failed write leaves through Fail, so neither the mark nor the version tag below is stored
    // for a partly filled currency file.
    for (int n = 1; n <= kCurrencyCount; ++n)
        if (!WriteCurrency(CurrencyFromTable(t, def, n), n)) s.Fail("Το αρχείο Νομισμάτων είναι κατεστραμένο"_cp);
    if (at != 0) {
        // Sets the lowest bit of the word at offset 42 and keeps the others: 4 becomes 5, and 5
        // stays 5.
        PutU16(def.data(), 42, static_cast<std::uint16_t>(GetU16(def.data(), 42) | 1));
        (void)records::UfWriteRec(t.dataHandle, t.data, at, def.data(), def.size(), false);
    }
    records::SetTabVersionTag(t, "(V.9.00)");
}

// The destination offset comes before the source. memmove allows the two ranges to overlap.
void CopyBytes(std::uint8_t* r, std::size_t to, std::size_t from, std::size_t n) { std::memmove(r + to, r + from, n); }

}  // namespace

bool UpgradeStep900(records::OpenMode mode) {
    UpgradeStep step({"X900", "9.00", true, true}, mode);
    return step.Run([](UpgradeStep& s) {
        s.Catalogue();
        s.HoldMemory();
        s.AtEnd([] { CloseCurrencies(); });
        if (!OpenCurrencies(records::OpenMode::kExclusive)) s.FailQuiet();
        s.OpenDocumentsAndMovements();
        records::TableRecord def{};
        if (!records::TabLookup(Files().tables, def, 63)) s.Fail("Ο Πίνακας Νομισμάτων δεν υπάρχει"_cp);
        // The table work writes before the first record pass, so the copies are asked for here.
        // The openings and the lookup of table 63 come earlier, so their failure ends the step
        // before it writes.
        s.BeforeWrite();
        if (s.TablesBelow("(V.9.00)", "Μετατροπή Πίνακα 63..."_cp)) CurrencyTablesToFile(s);
        AppFileSet& f = Files();
        // Bytes 882 to 889 go to 1919 to 1926 and bytes 2170 to 2177 to 1927 to 1934, side by
        // side.
        s.RecordPass(f.purchaseDocs, "Ενημέρωση Headers Αγορών"_cp, [](std::uint8_t* r) {
            CopyBytes(r, 1919, 882, 8);
            CopyBytes(r, 1927, 2170, 8);
        });
        s.RecordPass(f.salesDocs, "Ενημέρωση Headers Πωλήσεων"_cp, [](std::uint8_t* r) {
            // A unit of 100 with values 5 and 3 gives 166.666667; a unit of 0 counts as 1, so 1
            // and 4 give 0.25, and a divisor of 0 gives 0.
            PutF64(r, 1353, UpgradeRate(GetI16(r, 1202), GetF64(r, 1052), GetF64(r, 1072)));
        });
        s.RecordPass(f.accountMoves, "Ενημέρωση Κινήσεων Λογαριασμών"_cp, [](std::uint8_t* r) {
            PutF64(r, 278, UpgradeRate(GetI16(r, 258), GetF64(r, 224), GetF64(r, 232)));
        });
    });
}

bool UpgradeStep904(records::OpenMode mode) {
    UpgradeStep step({"x904", "9.04", true, true, true}, mode);
    return step.Run([](UpgradeStep& s) {
        const std::string form = "KVT061.pgf";
        const std::string source = console::ResolveFileSpec(form);
        // Checked before the copies are made, so a missing form ends the step with nothing
        // written.
        if (!platform::OsExists(source)) {
            console::MessageBox("ΠΡΟΣΟΧΗ. Το αρχείο "_cp.str() + form + " δεν υπάρχει.|───────  "_cp.str());
            s.FailQuiet();
        }
        s.BeforeWrite();
        const std::string copy = console::ResolveFileSpec("@" + form);
        // A copy left by an earlier run is removed first; the new one is named "@KVT061.pgf".
        platform::OsDelete(copy);
        if (platform::OsCopyFile(source, copy) != 0) {
            console::MessageBox("ΠΡΟΣΟΧΗ. Δεν υπάρχει χώρος στον δίσκο.|───────  "_cp);
            s.FailQuiet();
        }
        s.Catalogue();
        s.HoldMemory();
        AppFileSet& f = Files();
        const std::string barcodes = s.EntryPath(38), alt = s.EntryPath(40);
        const std::string noBarcodes = "Το αρχείο Barcodes δεν είναι διαθέσιμο"_cp;
        const std::string noAlt = "Το αρχείο Εναλλακτ. Τιμών Πώλησης δεν είναι διαθέσιμο"_cp;
        // The conversion works on the file by its path, so the open file is closed first.
        CloseAppFile(f.barcodes);
        if (!records::ConvertRecordSize(barcodes, s.Entry(38).title.view(), 48).ok())
            s.Fail("Απέτυχε η μετατροπή του αρχείου Barcodes"_cp);
        // Hold does nothing in exclusive mode, but this file was closed for the conversion and
        // must be opened again in either mode. Hence Reopen, followed by Track for the return to
        // the shared mode.
        s.Reopen(f.barcodes, barcodes, 1, records::OpenMode::kExclusive, noBarcodes, 0);
        s.Track(f.barcodes, barcodes, 1, noBarcodes, 0);
        s.Hold(f.altPrices, alt, 1, noAlt, 0);
        // The fields move within the same 64 bytes, so they are read from a copy. Old bytes 0 to
        // 12 go to 2 to 14, byte 46 to 15 and bytes 14 to 45 to 16 to 47; the rest after the
        // leading "00" is zero.
        s.RecordPass(f.altPrices, "Ενημέρωση Αρχείου Εναλλακτικών Τιμών Πώλησης"_cp, [](std::uint8_t* r) {
            std::uint8_t old[64];
            std::memcpy(old, r, sizeof old);
            std::memset(r, 0, 64);
            r[0] = r[1] = '0';
            std::memcpy(r + 2, old, 13);
            r[15] = old[46];
            std::memcpy(r + 16, old + 14, 32);
        });
        // Fills 48 bytes, so the file must already have been converted and reopened. The old 32
        // bytes follow the "00" at offsets 2 to 33, and 34 to 47 are zero.
        s.RecordPass(f.barcodes, "Ενημέρωση Αρχείου Κωδικών BARCODE"_cp, [](std::uint8_t* r) {
            std::uint8_t old[32];
            std::memcpy(old, r, sizeof old);
            std::memset(r, 0, 48);
            r[0] = r[1] = '0';
            std::memcpy(r + 2, old, 32);
        });
    });
}

bool UpgradeStep908(records::OpenMode mode) {
    UpgradeStep step({"x908", "9.08", true, false}, mode);
    return step.Run([](UpgradeStep& s) {
        s.BeforeWrite();
        AppFile& a = Files().accounts;
        // Bounds of 16 bytes, filled up with 0x00 below and 0xFF above: a key beginning "0150"
        // lies inside, one beginning "0102" lies below.
        std::uint8_t from[16], to[16], mask[16];
        std::memcpy(from, "0103", 4);
        std::memset(from + 4, 0x00, 12);
        std::memcpy(to, "0199", 4);
        std::memset(to + 4, 0xFF, 12);
        std::memcpy(mask, "01", 2);
        std::memset(mask + 2, '*', 14);
        std::vector<std::uint8_t> rec(a.Data().RecordSize() > 0 ? a.Data().RecordSize() : 1);
        ProgressStart("Μετατροπή Αρχείου Λογαριασμών"_cp, a.Data().Count() - a.Data().FreeCount());
        std::int32_t n = 0;
        // The scan goes through index 1 and not through RecordPass, which is why this step calls
        // BeforeWrite and starts the progress display itself.
        const bool done = records::UfScanKeyRange(
            a.DataH(), a.IndexH(1), a.Data(), a.Index(1), rec.data(), rec.size(), from, to, mask,
            static_cast<int>(sizeof mask), records::DefaultStopCallback(),
            [&] {
                ProgressStep(1);
                // Records too short to have byte 1279, or already holding 3 there, are not
                // rewritten, so a second run changes nothing.
                if (rec.size() <= 1279 || rec[1279] == 3) return;
                rec[1279] = 3;
                (void)records::UfWriteRec(a.DataH(), a.Data(), n, rec.data(), rec.size(), false);
            },
            n);
        if (!done) s.Fail("Η μετατροπή του αρχείου Λογαριασμών απέτυχε"_cp);
    });
}

bool UpgradeStep920(records::OpenMode mode) {
    UpgradeStep step({"x920", "9.20", true, true, true}, mode);
    return step.Run([](UpgradeStep& s) {
        s.Catalogue();
        s.HoldMemory();
        AppFileSet& f = Files();
        s.Hold(f.items, s.EntryPath(2), 0, FileTitle(2), 3);
        s.Hold(f.altPrices, s.EntryPath(40), 0, FileTitle(40), 3);
        if (s.Shared()) {
            // Registered before the file is closed and opened exclusively, so the currency file is
            // closed at the end even when a later stage fails.
            s.AtEnd([] { CloseCurrencies(); });
            CloseCurrencies();
            if (!OpenCurrencies(records::OpenMode::kExclusive)) s.Fail("Νομισμάτων"_cp, 3);
        }
        s.BeforeWrite();
        // A routine installed in the upgrade state takes the place of DefineCurrencies; false from
        // either ends the step without a further message.
        const auto& define = Upgrade().defineCurrencies;
        if (!(define ? define() : DefineCurrencies(true))) s.FailQuiet();
        // The two bytes at 2214 must reach 648 before the clearing starts, since the last memset
        // covers 2208 to 2215 and so takes them in as well.
        const bool items = s.RecordPass(f.items, "Μετατροπή πεδίων αρχείου Ειδών Αποθήκης"_cp, [](std::uint8_t* r) {
            std::memcpy(r + 648, r + 2214, 2);
            std::memset(r + 2214, 0, 2);
            std::memset(r + 2188, 0, 8);
            std::memset(r + 2208, 0, 8);
        });
        if (!items) s.FailConversion(2);
        const bool alt =
            s.RecordPass(f.altPrices, "Μετατροπή πεδίων αρχείου Εναλλακτικών Τιμών Πώλησης"_cp, [](std::uint8_t* r) {
                // Byte 48 is saved to 15 first, because the next line clears 48 to 63.
                r[15] = r[48];
                std::memset(r + 48, 0, 16);
            });
        if (!alt) s.FailConversion(40);
        // Reached only when both passes ran to their end, so the prices and parameters are worked
        // out from converted records.
        UpdateIndicativePrices();
        LoadTableParameters();
    });
}

bool UpgradeStep930(records::OpenMode mode) {
    UpgradeStep step({"x930", "9.30", true, true, true}, mode);
    return step.Run([](UpgradeStep& s) {
        s.Catalogue();
        AppFile& a = Files().accounts;
        const std::string failed = "Απέτυχε η ενημέρωση του Αρχείου "_cp.str() + FileTitle(1);
        if (!a.IsOpen()) s.Fail(failed);
        std::array<std::uint8_t, 1312> header{};
        // The header is read into the buffer while the file is still open as the caller left it;
        // the buffer then carries it across the reopening in Hold to the year data below.
        AppHeader(a, header.data(), header.size(), false);
        s.HoldMemory();
        s.Hold(a, s.EntryPath(1), 0, FileTitle(1), 3);
        // Stands ahead of StoreYearData, which comes before the record pass and its own call for
        // the copies.
        s.BeforeWrite();
        EnterYearData(false, header.data());
        if (!StoreYearData(header.data())) s.FailQuiet();
        if (!s.RecordPass(a, "Μετατροπή Αρχείου Λογαριασμών"_cp, [](std::uint8_t* r) { r[1338] = r[277]; }))
            s.Fail(failed);
    });
}

}  // namespace vc::appfiles
