/*
 * Holds the one ShellState, built on first use. ResetShell assigns to it in place, so references
 * from Shell stay valid and see the defaults.
 */
#include "shell/shell_state.h"

#include "core/cp737.h"

namespace vc::shell {

namespace {
ShellState Fresh() {
    ShellState s;
    s.nounGenitive = "Εταιρίας"_cp;
    s.nounNominative = "Εταιρία"_cp;
    s.nounPlural = "Εταιρίες"_cp;
    s.nounWithArticle = "Η Εταιρία"_cp;
    return s;
}

ShellState& Instance() {
    static ShellState s = Fresh();
    return s;
}
}  // namespace

ShellState& Shell() { return Instance(); }

void ResetShell() { Instance() = Fresh(); }

}  // namespace vc::shell
