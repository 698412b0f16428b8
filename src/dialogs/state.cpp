/*
 * Holds the single dialogs state, built on first use and shared by its callers.
 */
#include "dialogs/state.h"

namespace vc::dialogs {

namespace {
DialogsState& Instance() {
    static DialogsState s;
    return s;
}
}  // namespace

DialogsState& Dialogs() { return Instance(); }

void ResetDialogsState() { Instance() = DialogsState{}; }

}  // namespace vc::dialogs
