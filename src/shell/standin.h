// STAND-IN: until the console and dialogs libraries are merged, the few of
// their routines that the shell's file code needs. Replaced by the real ones
// when they land.
#pragma once

#include <cstdint>
#include <string>

#include "platform/clock.h"

namespace vc::shell {

std::uint8_t CollateByte(std::uint8_t c);
bool PackedDateValid(std::uint16_t date);
std::int32_t PackedDayNumber(std::uint16_t date);
std::string PackedDateText(std::uint16_t date);
std::string MinutesText(std::uint16_t minutes);
std::uint16_t PackDateParts(int day, int month, int year);
std::uint16_t PackToday(const platform::LocalDateTime& now);

// Until the entry point's program-wide values land in the core.
std::string ProgramVersionText();
bool TaxBookRulesOn();

}  // namespace vc::shell
