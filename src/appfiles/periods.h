// The fiscal periods of a year: the table kept in the item file's header,
// its automatic distributions and its validation.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vc::appfiles {

inline constexpr std::size_t kPeriodTableSize = 210;
inline constexpr int kPeriodEntries = 13;  // entry 0 is the opening inventory

enum class PeriodKind : std::uint8_t { Arbitrary = 0, Monthly = 1, Weeks445 = 2 };

// 13 entries of 16 bytes (a counted name of up to 13 characters and a packed
// end date), the period count at 208 and the kind at 209.
struct PeriodTable {
    std::array<std::uint8_t, kPeriodTableSize> bytes{};

    std::string Name(int k) const;
    void SetName(int k, std::string_view name);
    std::uint16_t Date(int k) const;
    void SetDate(int k, std::uint16_t date);
    int Count() const { return bytes[208]; }
    void SetCount(int n) { bytes[208] = static_cast<std::uint8_t>(n); }
    PeriodKind Kind() const { return static_cast<PeriodKind>(bytes[209]); }
    void SetKind(PeriodKind k) { bytes[209] = static_cast<std::uint8_t>(k); }
    void ClearEntry(int k);
};

// Fills entries 1 to 12 from the date of entry 0 (monthly or 4-4-5 weeks).
void FillPeriods(PeriodKind kind, PeriodTable& table);

// The starting table of the entry form: a year that follows a defined one
// opens at the end date of its last period; a new table opens with the
// inventory of 31 December before the working year, distributed monthly.
void PreparePeriods(PeriodTable& table, std::uint16_t workDate);

enum class PeriodField : std::uint8_t { Name, Date };

struct PeriodCheck {
    bool ok = true;
    int row = 0;
    PeriodField field = PeriodField::Name;
    std::string message;  // code page 737
};

// Checks the table; on success sets the count (and kind 0 below 12 periods).
PeriodCheck ValidatePeriods(PeriodTable& table);

// The month's name as a period name: cut to 10 characters with a full stop.
std::string PeriodMonthName(int month);

}  // namespace vc::appfiles
