/*
 * Both handlers rethrow the current exception to learn its type, so a call with no exception being
 * handled ends in std::terminate.
 */
#include "core/labels.h"

#include "core/ascii_case.h"

namespace vc {

bool SameLabel(std::string_view a, std::string_view b) { return SameAsciiCaseBlind(a, b); }

void RaiseLabel(std::string_view label) { throw EJmp(label); }

void CatchLabel(std::string_view label) {
    try {
        throw;
    } catch (const EJmp& e) {
        if (!SameLabel(e.label(), label)) throw;
    }
}

void CatchAnyLabel() {
    try {
        throw;
    } catch (const EJmp&) {
    }
}

}  // namespace vc
