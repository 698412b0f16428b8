// STAND-IN: the table field values of the tables file, until the records
// library's TabValue is merged.
#pragma once

#include <cstdint>
#include <string>

namespace vc::appfiles::standin {

// Value of a table field: types 0 and 1 as a number, 2 as 1 or 0.
double TabNumber(const std::uint8_t* record, const std::uint8_t* descriptor);
// Type 3: the field's bytes.
std::string TabText(const std::uint8_t* record, const std::uint8_t* descriptor);

}  // namespace vc::appfiles::standin
