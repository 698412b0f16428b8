// The company's euro data form (FL00 form 9907): the rate, the changeover
// date and the decimals of euro amounts, kept in the company data file.
#pragma once

#include <string_view>

namespace vc::shell {

inline constexpr int kEuroForm = 9907;
inline constexpr int kEuroItemDrachma = 8;
inline constexpr int kEuroItemPound = 9;  // bit 15 of the application options
inline constexpr int kEuroDecimalsField = 3;
inline constexpr int kMaxEuroDecimals = 5;

// Edits the euro data of the current company until F10 (saved: true) or
// Esc (nothing saved: false). A missing form changes nothing.
bool EditEuroData(std::string_view definitionName);

}  // namespace vc::shell
