#include "convert/system_link.h"

namespace vc::convert {

namespace {

char BuiltInDecimal() { return '.'; }
char BuiltInThousands() { return ','; }
std::uint16_t NoWorkDate() { return 0; }

// Constant-initialized, so that it holds the built-in readers before any
// code of the program runs.
constinit SystemLink link{BuiltInDecimal, BuiltInThousands, NoWorkDate};

}  // namespace

void SetSystemLink(const SystemLink& l) { link = l; }

char DecimalSeparator() { return link.decimalSeparator(); }
char ThousandsSeparator() { return link.thousandsSeparator(); }
std::uint16_t WorkDate() { return link.workDate(); }

}  // namespace vc::convert
