/*
 * Keeps the single CoreState, created on first use, and resets it.
 */
#include "core/core_state.h"

#include "core/heap.h"

namespace vc {

CoreState& Core() {
    static CoreState state;
    return state;
}

void ResetCore() {
    // Must come first: the assignment below drops the list of blocks.
    ReleaseAllBlocks();
    Core() = CoreState{};
}

}  // namespace vc
