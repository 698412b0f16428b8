/*
 * Gets and sets the fields of company and parameter records, which are byte arrays with fixed
 * offsets, and converts both records between their memory and disk forms. In memory the names are
 * readable counted text; the disk forms hold them scrambled. A company record also carries a
 * balance byte, set last on the way to disk, so all changes must come before CompanyDataToDisk.
 * Reading back does not check that byte.
 */
#include "shell/company_data.h"

#include <algorithm>

#include "core/bytes.h"
#include "core/cp737.h"
#include "records/fault_words.h"
#include "shell/scramble.h"

namespace vc::shell {

namespace {
std::string FixedField(const CompanyRecord& d, std::size_t off, std::size_t width) {
    // A field whose first byte is below 32 is empty.
    if (d[off] < 32) return {};
    // The text ends at the first zero byte or at the full width; trailing blanks are kept.
    std::string s(reinterpret_cast<const char*>(d.data() + off), width);
    const auto nul = s.find('\0');
    if (nul != std::string::npos) s.resize(nul);
    return s;
}

// Sets one byte so that all bytes of the record add up to kCompanyDataCheck modulo 256. It is
// cleared first so that its old value does not count. If the others add up to 1000, which is 232
// modulo 256, it becomes the check value less 232, wrapped to a byte.
void Balance(CompanyRecord& d) {
    d[company::kBalance] = 0;
    unsigned sum = 0;
    for (auto b : d) sum += b;
    d[company::kBalance] = static_cast<std::uint8_t>(kCompanyDataCheck - sum);
}

CompanyRecord FromRaw(const std::uint8_t* raw, std::size_t n) {
    // The record starts as zeros, so a short input leaves a zero tail; a longer one is cut to the
    // record size.
    CompanyRecord r{};
    std::copy_n(raw, std::min(n, r.size()), r.begin());
    return r;
}
}  // namespace

std::string CompanyName(const CompanyRecord& d) {
    return std::string(GetPStr(d.data(), company::kName, company::kNameLength));
}
void SetCompanyName(CompanyRecord& d, std::string_view name) {
    // Clears the length byte and the full width, so that no rest of a longer old name stays behind
    // the new one.
    std::fill_n(d.begin() + company::kName, company::kNameLength + 1, 0);
    PutPStr(d.data(), company::kName, company::kNameLength, name);
}
std::string CompanyTaxNumber(const CompanyRecord& d) {
    return FixedField(d, company::kTaxNumber, company::kTaxNumberLength);
}
std::string CompanyTaxOffice(const CompanyRecord& d) {
    return FixedField(d, company::kTaxOffice, company::kTaxOfficeLength);
}
void SetFixedField(CompanyRecord& d, std::size_t off, std::size_t width, std::string_view text) {
    // The field has no length byte: short text is padded with blanks, long text is cut. Empty text
    // therefore reads back as a field of blanks, not as an empty string.
    std::fill_n(d.begin() + off, width, ' ');
    std::copy_n(text.begin(), std::min(width, text.size()), d.begin() + off);
}
std::string CompanyWarning(const CompanyRecord& d) {
    return std::string(GetPStr(d.data(), company::kWarning, company::kWarningLength));
}
void SetCompanyWarning(CompanyRecord& d, std::string_view text) {
    std::fill_n(d.begin() + company::kWarning, company::kWarningLength + 1, 0);
    PutPStr(d.data(), company::kWarning, company::kWarningLength, text);
}
std::int16_t CompanyNumberOf(const CompanyRecord& d) { return GetI16(d.data(), company::kNumber); }
double EuroRate(const CompanyRecord& d) { return GetF64(d.data(), company::kEuroRate); }
std::uint16_t EuroDate(const CompanyRecord& d) { return GetU16(d.data(), company::kEuroDate); }
std::uint8_t EuroDecimals(const CompanyRecord& d) { return d[company::kEuroDecimals]; }
void SetEuroData(CompanyRecord& d, double rate, std::uint16_t date, std::uint8_t decimals) {
    PutF64(d.data(), company::kEuroRate, rate);
    PutU16(d.data(), company::kEuroDate, date);
    d[company::kEuroDecimals] = decimals;
}

std::string ParameterCompanyName(const CompanyRecord& p) {
    return std::string(GetPStr(p.data(), kParameterName, company::kNameLength));
}
void SetParameterCompanyName(CompanyRecord& p, std::string_view name) {
    std::fill_n(p.begin() + kParameterName, company::kNameLength + 1, 0);
    PutPStr(p.data(), kParameterName, company::kNameLength, name);
}

// Works on a copy, so the caller's record stays readable. The name is scrambled before balancing
// because the sum must hold for the bytes as stored.
CompanyRecord CompanyDataToDisk(CompanyRecord d) {
    ScrambleCountedText(d.data(), company::kName, company::kNameLength);
    Balance(d);
    return d;
}
CompanyRecord CompanyDataFromDisk(const std::uint8_t* raw, std::size_t n) {
    CompanyRecord d = FromRaw(raw, n);
    // The same call serves both directions, so the code relies on scrambling twice giving the text
    // back.
    ScrambleCountedText(d.data(), company::kName, company::kNameLength);
    return d;
}
// A parameter record gets no balance byte, unlike a company record.
CompanyRecord ParametersToDisk(CompanyRecord p) {
    ScrambleCountedText(p.data(), kParameterName, company::kNameLength);
    return p;
}
CompanyRecord ParametersFromDisk(const std::uint8_t* raw, std::size_t n) {
    CompanyRecord p = FromRaw(raw, n);
    ScrambleCountedText(p.data(), kParameterName, company::kNameLength);
    return p;
}

std::string ParameterRecordFault(const std::uint8_t* raw, std::size_t n) {
    // The size must be tested first, since the tests below index raw directly.
    if (n < kCompanyRecordSize)
        return records::FaultWords("έχει %1 bytes μιας εγγραφής %2 bytes"_cp, "holds %1 bytes of a %2-byte record",
                                   {std::to_string(n), std::to_string(kCompanyRecordSize)});
    if (raw[kParameterName] > company::kNameLength)
        return records::FaultWords("όνομα εταιρίας %1 χαρακτήρων σε πεδίο %2"_cp,
                                   "company name of %1 characters in a field of %2",
                                   {std::to_string(raw[kParameterName]), std::to_string(company::kNameLength)});
    for (int slot = 1; slot <= kParameterSlots; ++slot) {
        // Slots are 18 bytes apart and start with a length byte; slot 1 lies at 128 + 18 = 146.
        const std::uint8_t* text = raw + 128 + 18 * static_cast<std::size_t>(slot);
        const std::size_t len = text[0];
        bool control = false;
        // The scan stops at kSlotLength, so a wrong length never leads it into the next slots; the
        // test below then reports that length. A length of 0 passes as an empty slot.
        for (std::size_t i = 1; i <= len && i <= kSlotLength; ++i) control = control || text[i] < 0x20;
        if (len > kSlotLength || control)
            return records::FaultWords("η θέση ονόματος αρχείου %1 δεν έχει όνομα έως %2 χαρακτήρων"_cp,
                                       "file name slot %1 is not a name of up to %2 characters",
                                       {std::to_string(slot), std::to_string(kSlotLength)});
    }
    return {};
}

bool CompanyNameReadable(const CompanyRecord& d) { return d[company::kName] <= company::kNameLength; }

// Each date is compared on its own, so the result may take one from d and the other from stored.
// Call it before CompanyDataToDisk, as a date changed later would upset the balance.
void KeepLaterDates(CompanyRecord& d, const CompanyRecord& stored) {
    for (std::size_t off : {company::kLastWorkDate, company::kSecondDate}) {
        // Packed dates order as numbers: year, then month, then day.
        PutU16(d.data(), off, std::max(GetU16(d.data(), off), GetU16(stored.data(), off)));
    }
}

}  // namespace vc::shell
