// Typed fields on the line editors: fixed texts, numbers, integers, yes/no,
// dates, times, sets, and the confirmation question. Each writes its final
// value after the prompt unless popupFields is set; Esc (when
// escEndsInput) empties the value: texts all zero bytes, numbers and dates 0.
#pragma once

#include "dialogs/char_sets.h"
#include "dialogs/dates.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vc::dialogs {

// A fixed field of length bytes (not length-prefixed).
void TextField(std::string_view prompt, void* field, int col, int row, int length, const CharSet& allowed,
               bool digitsOnly, bool keep);
void ScrollingTextField(std::string_view prompt, void* field, int col, int row, int visible, int length,
                        const CharSet& allowed, const CharSet& exitKeys, bool digitsOnly, bool keep, bool resume);

void NumberField(std::string_view prompt, double& number, int col, int row, int width, int decimals, double minimum,
                 double maximum, bool thousands, bool keep);
void SmallIntField(std::string_view prompt, std::int16_t& value, int col, int row, int width, int minimum, int maximum,
                   bool keep);
void LongIntField(std::string_view prompt, std::int32_t& value, int col, int row, int width, std::int32_t minimum,
                  std::int32_t maximum, bool keep);

// N (yes) or O (no), Latin or Greek, either case.
bool YesNoField(std::string_view prompt, bool& answer, int col, int row, bool keep);
// The question with " (N/O) : " in a popup at row 22; Esc answers no.
bool Confirm(std::string_view question);

void DateField(std::string_view prompt, PackedDate& date, int col, int row, bool weekday, bool keep);
void TimeField(std::string_view prompt, int& minutes, int col, int row, bool keep);
// Asks until the text is a valid set of lowest..highest; gives its count.
int SetField(std::string_view prompt, CharSet& set, int col, int row, int width, int lowest, int highest,
             std::string_view initialText);

// The text of a number as a field of width shows it: with the thousands
// separators when asked and room, without them otherwise, losing trailing
// zeros of the decimals (and then a bare separator) while too wide. Empty
// when it still does not fit.
std::string FitNumber(double x, int decimals, bool thousands, int width);

}  // namespace vc::dialogs
