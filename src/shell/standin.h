// STAND-IN: until the entry point's program-wide values land in the core.
#pragma once

#include <string>

namespace vc::shell {

std::string ProgramVersionText();
bool TaxBookRulesOn();

}  // namespace vc::shell
