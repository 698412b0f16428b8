/*
 * Holds the single shared state; a reset assigns into it, so references from App stay valid.
 */
#include "appfiles/state.h"

namespace vc::appfiles {

namespace {
AppFilesState& Instance() {
    static AppFilesState s;
    return s;
}
}  // namespace

AppFilesState& App() { return Instance(); }

void ResetAppFiles() { Instance() = AppFilesState{}; }

}  // namespace vc::appfiles
