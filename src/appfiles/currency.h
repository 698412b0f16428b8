// The company's currency table ("@FFCURR.DAT", 99 records of 64 bytes), its
// rules, the currency state and the conversion to the second currency.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vc::appfiles {

inline constexpr std::size_t kCurrencyRecordSize = 64;
inline constexpr int kCurrencyCount = 99;
inline constexpr std::size_t kCurrencyFileSize = kCurrencyRecordSize * kCurrencyCount;  // 6,336
inline constexpr std::size_t kRoundingFileSize = 8 * kCurrencyCount;                    // 792

namespace cur {
inline constexpr std::size_t kCode = 0, kName = 1, kNameLen = 12, kIsEuro = 13, kInEmu = 14, kEuroFactor = 15,
                             kEmuDate = 23, kEmuWord = 25, kRate1 = 27, kRate2 = 35, kRate3 = 43, kDecimals = 51,
                             kRateDate = 53, kEuroLock = 55, kIsNational = 56, kEmuLock = 57, kEuroLock2 = 58,
                             kNationalLock = 59, kColumn14 = 60;
}  // namespace cur

struct CurrencyRecord {
    std::array<std::uint8_t, kCurrencyRecordSize> bytes{};

    std::uint8_t Code() const { return bytes[cur::kCode]; }
    void SetCode(std::uint8_t c) { bytes[cur::kCode] = c; }
    std::string_view Name() const { return {reinterpret_cast<const char*>(&bytes[cur::kName]), cur::kNameLen}; }
    std::string TrimmedName() const;  // trailing blanks removed
    void SetName(std::string_view name);
    bool IsEuro() const { return bytes[cur::kIsEuro] != 0; }
    bool InEmu() const { return bytes[cur::kInEmu] != 0; }
    bool IsNational() const { return bytes[cur::kIsNational] != 0; }
    double EuroFactor() const;
    void SetEuroFactor(double f);
    std::uint16_t EmuDate() const;
    void SetEmuDate(std::uint16_t d);
    std::uint16_t RateDate() const;
    void SetRateDate(std::uint16_t d);
    std::int16_t Decimals() const;
    void SetDecimals(std::int16_t d);
    std::uint16_t EmuWord() const;
    void SetEmuWord(std::uint16_t w);
};

using CurrencyTable = std::array<CurrencyRecord, kCurrencyCount>;  // code n at n - 1

// Whether the record of code n (1..99) is in use: its first byte equals n.
bool CurrencyInUse(const CurrencyRecord& r, int n);

// The first rule of the table that the records break, as the text of its
// message (code page 737); empty when the table is valid. Rows with code 0
// or an empty name are not checked for decimals and euro zone values.
std::string CheckCurrencyTable(const CurrencyTable& table);

struct CurrencyState {
    int euroCode = 0;
    int nationalCode = 0;
    bool bookIsEuro = false;
    bool twoCurrencies = false;
    std::string secondName;
    int secondDecimals = 0;
    std::string bookName;
};

// The state of a table for the year's book currency.
CurrencyState ComputeCurrencyState(const CurrencyTable& table, int bookCurrency);

// Company euro data (company record).
struct EuroData {
    double euroRate = 0;
    std::uint16_t euroDate = 0;
    int euroDecimals = 0;
};

// The amount in the second currency, rounded to its decimals; 0 without a
// rate. overLimit is set when the rounded value exceeds 15 digits.
double ToSecondCurrency(double amount, const CurrencyState& state, const EuroData& euro, bool* overLimit = nullptr);

// Year data of the accounts header (offsets in its application area).
namespace yeardata {
inline constexpr std::size_t kBookCurrency = 580, kPriceDecimals = 581, kValueDecimals = 583, kQtyADecimals = 585,
                             kQtyBDecimals = 587, kSpecDecimals = 589, kIntermediate = 591, kDefined = 592;
}  // namespace yeardata

struct YearData {
    int bookCurrency = 1;
    int priceDecimals = 0, valueDecimals = 0, qtyADecimals = 0, qtyBDecimals = 0, specDecimals = 0;
    bool intermediate = false;
    bool defined = false;
};

YearData ReadYearData(const std::uint8_t* accountsHeader);
// Writes the values and marks the year data defined.
void WriteYearData(std::uint8_t* accountsHeader, const YearData& y);

}  // namespace vc::appfiles
