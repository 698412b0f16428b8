// STAND-IN, to be removed: the conversions of the field-input library
// (dates, numbers, sets, trimming) and the system-record values (separators,
// working date, collating order) that the expression language uses. The names
// and behaviour are those of the dialogs and console libraries; once those are
// merged this header forwards to them and expr_support.cpp goes.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>

namespace vc::expr::conv {

// System record values (console). Tests set them through StandIn().
struct StandInValues {
    char decimalSeparator = '.';
    char thousandsSeparator = ',';
    std::uint16_t workDate = 0;
};
StandInValues& StandIn();
void ResetStandIn();

char DecimalSeparator();
char ThousandsSeparator();
std::uint16_t WorkDate();
// -1, 0 or 1 after passing both through the collating table.
int CompareCollated(std::string_view a, std::string_view b);

// Numbers.
double RoundTo(double x, int decimals);
std::string FormatNumber(double x, int decimals, bool thousands);
bool ParseNumber(std::string_view text, int decimals, double& x);
int TextToInt(std::string_view text, int onError = 0);

// Dates and times.
std::uint16_t PackDate(int day, int month, int year);
int DateDay(std::uint16_t d);
int DateMonth(std::uint16_t d);
int DateYear(std::uint16_t d);
bool IsValidDate(int day, int month, int fullYear);
long DayNumber(std::uint16_t d);
std::uint16_t DateFromDayNumber(long n);
std::string DateToText(std::uint16_t d, bool weekday);
bool TextToDate(std::string_view text, std::uint16_t& d);
std::string TimeToText(int minutes);
bool TextToTime(std::string_view text, int& minutes);
void Today(std::uint16_t& date, int& minutes);

// Texts and sets.
std::string Trim(std::string_view s, char c, bool leading, bool trailing);
using NumberSet = std::bitset<256>;
bool TextToSet(std::string_view text, int lowest, int highest, NumberSet& set, int& count);

}  // namespace vc::expr::conv
