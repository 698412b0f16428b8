/*
 * Moves currency records between memory and the table file, and builds from them the state used
 * for converting amounts. Reads and writes of single records share one transfer step, which uses
 * the handle already open or opens and closes the file around itself; the handle and its mode live
 * in the state given by Currency(). LoadCurrencyParameters reads the whole table, computes the
 * state and installs the conversion hook for the dialogs, so the year's book currency must be set
 * before it runs.
 */
#include "appfiles/currency_file.h"

#include <cmath>
#include <cstdio>

#include "appfiles/guarded.h"
#include "appfiles/state.h"
#include "console/file_spec.h"
#include "console/status_line.h"
#include "core/cp737.h"
#include "core/environment.h"
#include "dialogs/state.h"
#include "shell/company_data.h"
#include "shell/shell_state.h"

namespace vc::appfiles {

using namespace platform;

namespace {

void Problem(std::string_view text, std::uint16_t err) {
    if (Currency().quiet) return;
    console::StatusLine(console::kStatusWait,
                        std::string(text) + std::string(" (Σφάλμα:"_cp) + std::to_string(err) + ")", 0);
}

std::uint16_t SharedRw() { return static_cast<std::uint16_t>(SharedOpenMode() + kAccessReadWrite); }

bool OpenWholeFile(FileHandle& h, std::string_view path, std::uint32_t size, records::OpenMode mode,
                   std::string_view busyText) {
    if (!OsExists(path)) {
        // A missing file is made at full size in zeros, so each record's place exists at once and
        // its code reads as 0, not in use.
        const std::string zeros(size, '\0');
        if (const std::uint16_t err = CreateWholeFile(path, zeros.data(), size); err != 0) {
            Problem("Δεν υπάρχει χώρος στον Δίσκο"_cp, err);
            return false;
        }
    }
    const std::uint16_t err =
        mode == records::OpenMode::kShared ? OsOpen(h, path, SharedRw(), false) : OsOpenGuarded(h, path);
    if (err != 0) {
        Problem(busyText, err);
        return false;
    }
    return true;
}

// One transfer at the record's place, under the guarded lock in shared mode.
bool Transfer(void* buf, int n, bool write) {
    CurrencyFiles& c = Currency();
    // Only a file opened here is closed here; a caller's open handle stays open for its next
    // record.
    const bool here = c.handle == 0;
    if (here && !OpenCurrencies(records::OpenMode::kShared)) return false;
    // Exclusive mode (0) needs no lock. In shared mode the wait can end with Esc, and then nothing
    // is transferred or unlocked.
    bool ok = c.mode == 0 || WaitGuardedLock(c.handle);
    if (ok) {
        std::uint16_t done = 0;
        // Records count from 1: number 7 starts at 6 * 64 = 384.
        const auto off = static_cast<std::int32_t>((n - 1) * kCurrencyRecordSize);
        const std::uint16_t err = write ? OsWrite(c.handle, buf, off, done, kCurrencyRecordSize)
                                        : OsRead(c.handle, buf, off, done, kCurrencyRecordSize);
        ok = err == 0;
        if (c.mode == 1) OsUnlockGuarded(c.handle);
    }
    if (here) CloseCurrencies();
    return ok;
}

}  // namespace

bool OpenCurrencies(records::OpenMode mode) {
    CurrencyFiles& c = Currency();
    // The old handle must be closed before the mode changes, since CloseCurrencies picks the
    // guarded or the plain close by it.
    if (c.handle != 0) CloseCurrencies();
    c.mode = static_cast<int>(mode);
    return OpenWholeFile(c.handle, console::ResolveFileSpec("@FFCURR.DAT"), kCurrencyFileSize, mode,
                         "Το αρχείο Νομισμάτων δεν είναι διαθέσιμο"_cp);
}

void CloseCurrencies() {
    CurrencyFiles& c = Currency();
    if (c.handle == 0) return;
    if (c.mode == 0)
        OsCloseGuarded(c.handle);
    else
        OsClose(c.handle);
}

bool ReadCurrency(CurrencyRecord& rec, int n, bool report) {
    // Cleared first, so a number out of range leaves a zero record. A result of false can mean a
    // failed transfer or just a slot not in use.
    rec = CurrencyRecord{};
    if (n < 1 || n > kCurrencyCount) return false;
    const bool ok = Transfer(rec.bytes.data(), n, false);
    if (!ok && report && !Currency().quiet) console::StatusLine(console::kStatusWait, "Νομισμάτων"_cp, 16);
    return ok && rec.Code() == n;
}

bool WriteCurrency(const CurrencyRecord& rec, int n) {
    if (n < 1 || n > kCurrencyCount) return false;
    // Transfer takes a writable buffer because it serves reads too, so a copy is passed.
    CurrencyRecord copy = rec;
    const bool ok = Transfer(copy.bytes.data(), n, true);
    if (!ok) console::StatusLine(console::kStatusWait, "Δεν υπάρχει χώρος στον Δίσκο"_cp, 0);
    return ok;
}

bool OpenRoundingDifferences(records::OpenMode mode, FileHandle& h) {
    return OpenWholeFile(h, console::ResolveFileSpec("@FFCURD.DAT"), kRoundingFileSize, mode,
                         "Το αρχείο διαφορών στρογγυλοποίησης Νομισμάτων δεν είναι διαθέσιμο"_cp);
}

bool ReadRoundingDifferences(std::array<std::uint8_t, kRoundingFileSize>& buf) {
    return ReadRoundingDifferences(buf, "Διαφ. Στρογγυλοποίησης Νομισμάτων"_cp);
}

bool ReadRoundingDifferences(std::array<std::uint8_t, kRoundingFileSize>& buf, std::string_view title) {
    buf.fill(0);
    FileHandle h = 0;
    if (!OpenRoundingDifferences(records::OpenMode::kShared, h)) return false;
    std::uint16_t done = 0;
    if (OsRead(h, buf.data(), 0, done, kRoundingFileSize) != 0 && !Currency().quiet)
        console::StatusLine(console::kStatusWait, title, 16);
    OsClose(h);
    return true;
}

CurrencyTable ReadCurrencyTable() {
    CurrencyTable t{};
    // Opened once around all 99 reads; otherwise Transfer would open and close the file for each.
    const bool here = Currency().handle == 0;
    if (here && !OpenCurrencies(records::OpenMode::kShared)) return t;
    for (int n = 1; n <= kCurrencyCount; ++n) ReadCurrency(t[static_cast<std::size_t>(n - 1)], n, false);
    if (here) CloseCurrencies();
    return t;
}

void LoadCurrencyParameters() {
    CurrencyFiles& c = Currency();
    const bool wasQuiet = c.quiet;
    c.quiet = true;
    c.state = ComputeCurrencyState(ReadCurrencyTable(), c.year.bookCurrency);
    // The hook captures nothing and looks up the state on each call, so a later load takes effect
    // in it too.
    dialogs::Dialogs().hooks.secondCurrency = [](double amount, int& decimals) {
        const CurrencyFiles& cf = Currency();
        decimals = cf.state.bookIsEuro ? cf.state.secondDecimals : CompanyEuroData().euroDecimals;
        return ToSecondCurrency(amount);
    };
    if (c.roundingReserved && !ReadRoundingDifferences(c.rounding)) c.rounding.fill(0);
    c.quiet = wasQuiet;
}

EuroData CompanyEuroData() {
    const auto& data = shell::Shell().companyData;
    return {shell::EuroRate(data), shell::EuroDate(data), shell::EuroDecimals(data)};
}

double ToSecondCurrency(double amount) {
    bool over = false;
    const double v = ToSecondCurrency(amount, Currency().state, CompanyEuroData(), &over);
    if (over) {
        // The text is cut to 63 characters here and to 29 in the message, so a huge amount still
        // fits; the value itself is returned unchanged.
        char b[64];
        std::snprintf(b, sizeof b, "%.*f",
                      Currency().state.bookIsEuro ? Currency().state.secondDecimals : CompanyEuroData().euroDecimals,
                      v);
        console::StatusLine(console::kStatusWait,
                            std::string(b).substr(0, 29) + std::string(" Υπέρβαση ορίου 15 ψηφίων"_cp), 0);
    }
    return v;
}

}  // namespace vc::appfiles
