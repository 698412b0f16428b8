// STAND-IN: see standin.h.
#include "shell/standin.h"

namespace vc::shell {

std::string ProgramVersionText() { return "(V.9.75)"; }
bool TaxBookRulesOn() { return true; }

}  // namespace vc::shell
