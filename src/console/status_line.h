// The status line on row 24: its fields, messages, the progress display and
// the spinner, all through one entry point; and the standard messages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vc::console {

// Modes of StatusLine.
enum StatusMode : int {
    kStatusClear = 0,
    kStatusFirstText = 1,
    kStatusSecondText = 2,
    kStatusCompany = 3,
    kStatusWorkstation = 4,
    kStatusDate = 5,
    kStatusClock = 6,
    kStatusWait = 10,
    kStatusMessage = 11,
    kStatusBlank = 12,
    kStatusUntilKey = 13,
    kStatusProgressStart = 20,
    kStatusProgressStep = 21,
    kStatusSpinner = 22,
    kStatusSpinnerOff = 23,
};

// The key code that ended a waiting message (mode 10), otherwise 0.
std::uint8_t StatusLine(int mode, std::string_view text, std::int32_t code);
// The standard message of the code with "#" replaced by the argument;
// code 0 gives the argument.
std::string MessageText(int code, std::string_view argument);
// The text of the continue prompt appended to waiting messages.
std::string_view ContinuePrompt();

// Small text helpers of the status line.
std::string DateText(std::uint16_t packedDate);    // dd/mm/yy
std::string ClockText(int minuteOfDay);            // hh:nn
std::string DurationText(int minutes, int width);  // h:mm right-aligned
int CurrentMinute();

}  // namespace vc::console
