/*
 * Reads, checks and interprets the currency table and the currency settings of a year. The
 * CurrencyRecord methods work directly on the record's bytes, and code n sits at index n - 1 of
 * the table. CheckCurrencyTable judges whether a table can be accepted, while ComputeCurrencyState
 * derives from it which currency is the book's and which is the second. ToSecondCurrency then
 * needs that state together with the euro rate. ReadYearData and WriteYearData move the year's
 * settings between header bytes and a struct.
 */
#include "appfiles/currency.h"

#include <cmath>
#include <cstring>

#include "core/bytes.h"
#include "core/cp737.h"
#include "dialogs/numbers.h"

namespace vc::appfiles {

// Zero bytes are stripped as well as blanks, so a record never filled in gives an empty name just
// like a blank one. Leading blanks stay.
std::string CurrencyRecord::TrimmedName() const {
    std::string s(Name());
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}
// The field has a fixed width and no terminator: a longer name is cut, and a shorter one is padded
// with blanks so that nothing of the old name remains.
void CurrencyRecord::SetName(std::string_view name) {
    const std::size_t n = std::min(name.size(), cur::kNameLen);
    std::memcpy(&bytes[cur::kName], name.data(), n);
    std::memset(&bytes[cur::kName + n], ' ', cur::kNameLen - n);
}
// The accessors from here on take and store values as they are; ranges are checked in
// CheckCurrencyTable.
double CurrencyRecord::EuroFactor() const { return GetF64(bytes.data(), cur::kEuroFactor); }
void CurrencyRecord::SetEuroFactor(double f) { PutF64(bytes.data(), cur::kEuroFactor, f); }
std::uint16_t CurrencyRecord::EmuDate() const { return GetU16(bytes.data(), cur::kEmuDate); }
void CurrencyRecord::SetEmuDate(std::uint16_t d) { PutU16(bytes.data(), cur::kEmuDate, d); }
std::uint16_t CurrencyRecord::RateDate() const { return GetU16(bytes.data(), cur::kRateDate); }
void CurrencyRecord::SetRateDate(std::uint16_t d) { PutU16(bytes.data(), cur::kRateDate, d); }
std::int16_t CurrencyRecord::Decimals() const { return GetI16(bytes.data(), cur::kDecimals); }
void CurrencyRecord::SetDecimals(std::int16_t d) { PutI16(bytes.data(), cur::kDecimals, d); }
std::uint16_t CurrencyRecord::EmuWord() const { return GetU16(bytes.data(), cur::kEmuWord); }
void CurrencyRecord::SetEmuWord(std::uint16_t w) { PutU16(bytes.data(), cur::kEmuWord, w); }

// A record is in use when its stored code equals its own number: number 5 must hold code 5, and a
// code of 0 marks it unused.
bool CurrencyInUse(const CurrencyRecord& r, int n) { return n >= 1 && n <= 99 && r.Code() == n; }

namespace {
bool NameEmpty(const CurrencyRecord& r) { return r.TrimmedName().empty(); }
}  // namespace

// Returns the message for the first problem found, or an empty string when the table passes.
// Single records are checked first, then the euro and national marks across the table.
std::string CheckCurrencyTable(const CurrencyTable& table) {
    for (int n = 1; n <= kCurrencyCount; ++n) {
        const CurrencyRecord& r = table[static_cast<std::size_t>(n - 1)];
        // Records without a name are passed over here but still count in the second loop, which is
        // why the names of the euro and national records are tested separately at the end.
        if (r.Code() == 0 || NameEmpty(r)) continue;
        const std::string code = std::to_string(n);
        if (r.Decimals() > 5 || r.Decimals() < 0)
            return std::string("Λανθασμένα δεκαδικά στο νόμισμα με κωδικό "_cp) + code + ".|" +
                   std::string("(Επιτρεπτά δεκαδικά : 0-5)."_cp);
        if (r.InEmu() && r.EuroFactor() == 0)
            return std::string("Δεν έχετε ορίσει τον Συντελεστή Μετατροπής ΕΥΡΩ|στο νόμισμα ONE με κωδικό "_cp) + code +
                   ".";
        if (r.InEmu() && r.EmuDate() == 0)
            return std::string("Δεν έχετε ορίσει την Ημερομηνία ΟΝΕ|στο νόμισμα ONE με κωδικό "_cp) + code + ".";
    }
    int euros = 0, nationals = 0, euro = 0, national = 0;
    for (int n = 1; n <= kCurrencyCount; ++n) {
        const CurrencyRecord& r = table[static_cast<std::size_t>(n - 1)];
        if (r.Code() == 0) continue;
        // Counts every marked record but remembers only the first: marks on 3 and 7 give euro = 3
        // and euros = 2.
        if (r.IsEuro() && euros++ == 0) euro = n;
        if (r.IsNational() && nationals++ == 0) national = n;
    }
    // These two tests must come before the lookups below, where a number still at 0 would index
    // before the start of the table.
    if (euros == 0) return "Δεν έχετε ορίσει το νόμισμα ΕΥΡΩ"_cp;
    if (nationals == 0) return "Δεν έχετε ορίσει το ΕΘΝΙΚΟ νόμισμα."_cp;
    if (euros > 1) return "Εχετε ορίσει ως ΕΥΡΩ περισσότερα από ένα Νομίσματα."_cp;
    if (nationals > 1) return "Εχετε ορίσει ως ΕΘΝΙΚΟ περισσότερα από ένα Νομίσματα."_cp;
    const CurrencyRecord& nr = table[static_cast<std::size_t>(national - 1)];
    const CurrencyRecord& er = table[static_cast<std::size_t>(euro - 1)];
    if (NameEmpty(nr)) return "Δεν έχετε ορίσει την περιγραφή του ΕΘΝΙΚΟΥ νομίσματος."_cp;
    if (NameEmpty(er)) return "Δεν έχετε ορίσει την περιγραφή του νομίσματος ΕΥΡΩ."_cp;
    if (er.Decimals() > 5 || er.Decimals() < 0) return "Επιτρεπτά δεκαδικά νομίσματος ΕΥΡΩ : 0-5"_cp;
    return {};
}

// The first euro and the first national record in use win. A code stays 0 when there is none, and
// the fields that depend on it keep their defaults.
CurrencyState ComputeCurrencyState(const CurrencyTable& table, int book) {
    CurrencyState s;
    for (int n = 1; n <= kCurrencyCount; ++n) {
        const CurrencyRecord& r = table[static_cast<std::size_t>(n - 1)];
        if (!CurrencyInUse(r, n)) continue;
        if (s.euroCode == 0 && r.IsEuro()) s.euroCode = n;
        if (s.nationalCode == 0 && r.IsNational()) s.nationalCode = n;
    }
    s.bookIsEuro = s.euroCode != 0 && s.euroCode == book;
    // False when one record is both euro and national, as there is then nothing to convert
    // between.
    s.twoCurrencies = s.euroCode != 0 && s.nationalCode != 0 && s.euroCode != s.nationalCode;
    const CurrencyRecord* euro = s.euroCode ? &table[static_cast<std::size_t>(s.euroCode - 1)] : nullptr;
    const CurrencyRecord* nat = s.nationalCode ? &table[static_cast<std::size_t>(s.nationalCode - 1)] : nullptr;
    // The second currency is the one the books are not kept in. With national 1, euro 2 and book
    // 2, it is record 1; with book 1, it is record 2. A book code that is not the euro's is
    // treated as national.
    const CurrencyRecord* second = s.bookIsEuro ? nat : euro;
    const CurrencyRecord* bookRec = s.bookIsEuro ? euro : nat;
    if (second) {
        s.secondDecimals = second->Decimals();
        s.secondName = second->TrimmedName();
    }
    if (bookRec) s.bookName = bookRec->TrimmedName();
    return s;
}

// The rate is the amount of national currency for one euro, so euro books multiply and others
// divide. At a rate of 4, 10 becomes 40 from euro books, and 40 becomes 10 the other way. Each
// result is rounded to the decimals of its target currency.
double ToSecondCurrency(double x, const CurrencyState& state, const EuroData& euro, bool* overLimit) {
    if (overLimit) *overLimit = false;
    // Without a rate the result is 0, which also keeps the division below from a zero divisor. The
    // flag has been cleared by then.
    if (euro.euroRate == 0) return 0;
    double v;
    if (state.bookIsEuro)
        v = dialogs::RoundTo(x * euro.euroRate, state.secondDecimals);
    else
        v = dialogs::RoundTo(x / euro.euroRate, euro.euroDecimals);
    // The flag only reports the size, in either sign; the value is returned unchanged. Exactly
    // 1e15 is still within the limit.
    if (overLimit && std::fabs(v) > 1e15) *overLimit = true;
    return v;
}

// Any nonzero byte counts as true for the two flags.
YearData ReadYearData(const std::uint8_t* h) {
    YearData y;
    y.bookCurrency = h[yeardata::kBookCurrency];
    y.priceDecimals = GetI16(h, yeardata::kPriceDecimals);
    y.valueDecimals = GetI16(h, yeardata::kValueDecimals);
    y.qtyADecimals = GetI16(h, yeardata::kQtyADecimals);
    y.qtyBDecimals = GetI16(h, yeardata::kQtyBDecimals);
    y.specDecimals = GetI16(h, yeardata::kSpecDecimals);
    y.intermediate = h[yeardata::kIntermediate] != 0;
    y.defined = h[yeardata::kDefined] != 0;
    return y;
}

// Only the bytes of these fields are written; the rest of the header stays as the caller had it.
void WriteYearData(std::uint8_t* h, const YearData& y) {
    // Stored in one byte, so only codes from 0 to 255 read back unchanged.
    h[yeardata::kBookCurrency] = static_cast<std::uint8_t>(y.bookCurrency);
    PutI16(h, yeardata::kPriceDecimals, static_cast<std::int16_t>(y.priceDecimals));
    PutI16(h, yeardata::kValueDecimals, static_cast<std::int16_t>(y.valueDecimals));
    PutI16(h, yeardata::kQtyADecimals, static_cast<std::int16_t>(y.qtyADecimals));
    PutI16(h, yeardata::kQtyBDecimals, static_cast<std::int16_t>(y.qtyBDecimals));
    PutI16(h, yeardata::kSpecDecimals, static_cast<std::int16_t>(y.specDecimals));
    h[yeardata::kIntermediate] = y.intermediate ? 1 : 0;
    // Set whatever y.defined says: once written, the settings read back as defined.
    h[yeardata::kDefined] = 1;
}

}  // namespace vc::appfiles
