// STAND-IN: services of lower libraries that have not been merged yet. Each
// is replaced by the real routine once its library lands; callers in this
// folder use only these names so that the swap happens here alone.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vc::appfiles::standin {


}  // namespace vc::appfiles::standin

#include <string>
#include <string_view>

namespace vc::appfiles::standin {

// The loaded application definition record (512 bytes) and the stored ones
// by name, as the company parameter loading keeps them.
std::array<std::uint8_t, 512>& LoadedDefinition();
std::array<std::uint8_t, 512>& StoredDefinition(std::string_view name);
void OpenCompanyParameters(std::string_view name);

}  // namespace vc::appfiles::standin

namespace vc::appfiles::standin {

// Packed dates: day bits 0-4, month bits 5-8, year - 1900 bits 9-15.
std::uint16_t PackDate(int day, int month, int year);
int DateDay(std::uint16_t d);
int DateMonth(std::uint16_t d);
int DateYear(std::uint16_t d);
bool IsLeapYear(int year);
int DaysInMonth(int month, int year);
// Days counted from 1 January 1900 (day 0).
long DayNumber(std::uint16_t d);
std::uint16_t DateFromDayNumber(long n);

// RoundTo: away from zero from 0.4999 of the last unit on.
double RoundTo(double x, int decimals);

}  // namespace vc::appfiles::standin

#include <utility>

namespace vc::appfiles::standin {

// Fixed-point text with the decimal separator, no thousands separators.
std::string FormatNumber(double x, int decimals);
// Last "," or "." is the decimal point; gives (value rounded, valid).
std::pair<double, bool> ParseNumber(std::string_view text, int decimals);

}  // namespace vc::appfiles::standin

namespace vc::appfiles::standin {

// Value of a table field (type 0 and 1 as a number, 2 as 1/0, 3 not here).
double TabNumber(const std::uint8_t* record, const std::uint8_t* descriptor);
std::string TabText(const std::uint8_t* record, const std::uint8_t* descriptor);

}  // namespace vc::appfiles::standin

