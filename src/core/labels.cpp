#include "core/labels.h"

namespace vc {

namespace {
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
}  // namespace

bool SameLabel(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
    return true;
}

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
