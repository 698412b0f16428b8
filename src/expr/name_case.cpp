// Upper-casing of names in formulas.
#include <string>
#include <string_view>

#include "core/greek.h"
#include "expr/formula.h"

namespace vc::expr {

std::string UpperName(std::string_view s) { return UpperCp737(s); }

}  // namespace vc::expr
