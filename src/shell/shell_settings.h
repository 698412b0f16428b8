// What the shell takes from the console configuration (the system record)
// and the name it records for an operator.
#pragma once

#include <cstdint>
#include <string>

namespace vc::shell {

// Byte 9, bit 3 of the system record switches the event log on.
inline constexpr std::size_t kLogSwitchByte = 9;
inline constexpr std::uint8_t kLogSwitchBit = 0x08;
// Byte 8, bit 7 switches the workstation markers off.
inline constexpr std::size_t kMarkerSwitchByte = 8;
inline constexpr std::uint8_t kMarkerSwitchBit = 0x80;

bool EventLogSwitchedOn();
bool MarkersSwitchedOff();

// The suite maker's name and its four-letter short form.
inline constexpr const char* kMakerName = "Vornekastilon";
inline constexpr const char* kMakerShortName = "VORN";

// The name of an operator number: the installation's name for 0 to 7,
// "VORN" for a service operator once someone has logged in, else empty.
std::string OperatorNameOf(int accessLevel);

}  // namespace vc::shell
