/*
 * Holds the single conversion state and resets it to the widest code range, 0x00 through 0xFF.
 */
#include "conversion/conversion_state.h"

namespace vc::conversion {

namespace {
ConversionState g_state;
}

ConversionState& Conversion() { return g_state; }

void ResetConversion() {
    g_state = ConversionState{};
    g_state.itemCodeTo.fill(0xFF);
    g_state.itemCodeMask.fill('*');
}

}  // namespace vc::conversion
