// The company data file @CMPEXTRA.DAT and the application's parameter file
// @<definition>.PGF of a company: layouts, reading, writing and keeping the
// company name the same in both.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "shell/shell_state.h"

namespace vc::shell {

inline constexpr std::string_view kCompanyDataSpec = "@CMPEXTRA.DAT";
// The sum of the 512 bytes of the company data as stored, modulo 256.
inline constexpr std::uint8_t kCompanyDataCheck = 0xA7;

// Fields of the company data (name unscrambled, as held in memory).
namespace company {
inline constexpr std::size_t kName = 0;  // string[31]
inline constexpr std::size_t kBookRegime = 62;
inline constexpr std::size_t kWarehouseBookMode = 63;
inline constexpr std::size_t kTaxOffice = 64;  // 20 characters
inline constexpr std::size_t kLastWorkDate = 250;
inline constexpr std::size_t kSecondDate = 252;
inline constexpr std::size_t kRegimeSetting = 254;
inline constexpr std::size_t kBalance = 255;
inline constexpr std::size_t kNumber = 288;
inline constexpr std::size_t kCreatedDate = 290;
inline constexpr std::size_t kCreatedTime = 292;
inline constexpr std::size_t kWarning = 361;    // string[80]
inline constexpr std::size_t kTaxNumber = 432;  // 12 characters
inline constexpr std::size_t kEuroRate = 444;
inline constexpr std::size_t kEuroDate = 452;
inline constexpr std::size_t kEuroDecimals = 454;
inline constexpr std::size_t kNameLength = 31;
inline constexpr std::size_t kTaxOfficeLength = 20;
inline constexpr std::size_t kTaxNumberLength = 12;
inline constexpr std::size_t kWarningLength = 80;
}  // namespace company

// The parameter record keeps the company name at its start.
inline constexpr std::size_t kParameterName = 0;

std::string CompanyName(const CompanyRecord& data);
void SetCompanyName(CompanyRecord& data, std::string_view name);
std::string CompanyTaxNumber(const CompanyRecord& data);  // 12 characters
std::string CompanyTaxOffice(const CompanyRecord& data);  // 20 characters
void SetFixedField(CompanyRecord& data, std::size_t off, std::size_t width, std::string_view text);
std::string CompanyWarning(const CompanyRecord& data);
void SetCompanyWarning(CompanyRecord& data, std::string_view text);
std::int16_t CompanyNumberOf(const CompanyRecord& data);
double EuroRate(const CompanyRecord& data);
std::uint16_t EuroDate(const CompanyRecord& data);
std::uint8_t EuroDecimals(const CompanyRecord& data);
void SetEuroData(CompanyRecord& data, double rate, std::uint16_t date, std::uint8_t decimals);

// The name held in a parameter record (unscrambled in memory).
std::string ParameterCompanyName(const CompanyRecord& params);
void SetParameterCompanyName(CompanyRecord& params, std::string_view name);

// Between memory and disk: the name's characters scrambled; on the way out
// the balancing byte set first.
CompanyRecord CompanyDataToDisk(CompanyRecord data);
CompanyRecord CompanyDataFromDisk(const std::uint8_t* raw, std::size_t n);
CompanyRecord ParametersToDisk(CompanyRecord params);
CompanyRecord ParametersFromDisk(const std::uint8_t* raw, std::size_t n);

// Each of the two dates of `data` becomes the later of its own and `stored`'s.
void KeepLaterDates(CompanyRecord& data, const CompanyRecord& stored);

// A company data file or a parameter file at a path: false when it can't be
// opened (the record is then clear). fault (optional) receives why a
// parameter file that opened cannot be used (ParameterRecordFault).
bool ReadCompanyDataFile(std::string_view path, CompanyRecord& out);
bool ReadParameterFile(std::string_view path, CompanyRecord& out, std::string* fault = nullptr);

// File-name slots 1 to 15 of a parameter record: counted texts of up to 17
// characters at 128 + 18 × n.
inline constexpr int kParameterSlots = 15;
inline constexpr std::size_t kSlotLength = 17;
// Why n bytes read from a parameter file are not a parameter record: fewer
// than a record, a company name or a file-name slot whose length byte runs
// past its field, or a name slot holding control characters. Empty when
// they are.
std::string ParameterRecordFault(const std::uint8_t* raw, std::size_t n);
// A company name whose length byte fits its field.
bool CompanyNameReadable(const CompanyRecord& data);

// Files of the current company (its directory from the console's company
// number).
void ReadCompanyData();
void WriteCompanyData();
// A parameter file that is missing or cannot be used stops the program with
// a fatal error naming it; nothing is written then.
void OpenCompanyParameters(std::string_view definitionName);
std::uint16_t LastWorkingDate(bool readFirst);

// Whole files at a path, for the installation tool: the company data
// (balanced, name scrambled) and a parameter file. 0 or an error number.
int WriteCompanyDataFile(std::string_view path, const CompanyRecord& data);
int WriteParameterFile(std::string_view path, const CompanyRecord& params);

}  // namespace vc::shell
