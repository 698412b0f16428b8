// What the conversions read of the system record: the separators of
// formatted numbers and the working date. The console, which holds the
// record, installs the readers when it is linked in (console/system_record.cpp);
// without it the values are those of the built-in record: "." for decimals,
// "," for thousands, no working date.
#pragma once

#include <cstdint>

namespace vc::convert {

struct SystemLink {
    char (*decimalSeparator)();
    char (*thousandsSeparator)();
    std::uint16_t (*workDate)();
};
void SetSystemLink(const SystemLink& link);

char DecimalSeparator();
char ThousandsSeparator();
std::uint16_t WorkDate();

}  // namespace vc::convert
