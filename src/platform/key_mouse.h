// Turns the terminal's mouse reports (xterm SGR form: a button number with
// modifier bits, a cell, press or release) into mouse events of the Windows
// console form: the buttons held after the event, MOUSE_MOVED for motion,
// DOUBLE_CLICK for a second press of a button within 500 ms on the same
// cell, MOUSE_WHEELED with the wheel delta in the high word of the buttons.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/console_device.h"

namespace vc::platform {

inline constexpr int kDoubleClickMs = 500;
inline constexpr std::uint32_t kWheelUp = 0x00780000;    // +120 in the high word
inline constexpr std::uint32_t kWheelDown = 0xFF880000;  // -120 in the high word

class MouseTracker {
public:
    // Where the screen's top-left cell stands on the terminal (0-based).
    // Presses, motion and the wheel outside the screen are not reported;
    // a release is, at the nearest cell, so that a button is never left
    // held.
    void SetOrigin(int col, int row) {
        originCol_ = col;
        originRow_ = row;
    }
    // code, col and row as the report gives them (col and row from 1);
    // press is false for the release form. nowMs is a monotonic time.
    std::optional<MouseEvent> Report(int code, int col, int row, bool press, std::int64_t nowMs);

private:
    int originCol_ = 0, originRow_ = 0;
    std::uint32_t held_ = 0;
    std::uint32_t lastPressButton_ = 0;
    std::int64_t lastPressMs_ = -1;
    int lastPressCol_ = -1;
    int lastPressRow_ = -1;
};

}  // namespace vc::platform
