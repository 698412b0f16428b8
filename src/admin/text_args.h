// Values given on the command line, checked and turned into the forms the
// files hold. Each throws AdminError with a message naming the value.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vc::admin {

// UTF-8 text as code page 737, at most maxLength characters.
std::string CodePageText(std::string_view utf8, std::size_t maxLength, std::string_view what);

// An operator key: 1 to 7 characters of code page 737, no blanks.
std::string OperatorKeyText(std::string_view utf8);

// A whole number from min to max.
int WholeNumber(std::string_view text, int min, int max, std::string_view what);

// A number with "." or "," as the decimal point, 0 to max.
double DecimalNumber(std::string_view text, double max, std::string_view what);

// "N=VALUE": the number (min to max) and the value.
int NumberedValue(std::string_view text, int min, int max, std::string_view what, std::string& value);

}  // namespace vc::admin
