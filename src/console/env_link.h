// The workstation values the console shows and uses.
// STAND-IN until the core's environment is merged: the values live here.
#pragma once

#include <cstdint>

namespace vc::console {

struct EnvStandIn {
    std::int16_t workstationNumber = 0;
    std::uint8_t barcodePrefix = 7;
};
inline EnvStandIn& EnvValues() {
    static EnvStandIn e;
    return e;
}
inline std::uint8_t CurrentBarcodePrefix() { return EnvValues().barcodePrefix; }
inline std::int16_t CurrentWorkstation() { return EnvValues().workstationNumber; }

}  // namespace vc::console
