#include "platform/key_mouse.h"

#include <algorithm>

namespace vc::platform {

namespace {

// The report's button number (low two bits) as a Windows button bit.
std::uint32_t ButtonBit(int code) {
    switch (code & 3) {
        case 0:
            return kLeftButton;
        case 1:
            return kMiddleButton;
        case 2:
            return kRightButton;
        default:
            return 0;
    }
}

std::uint32_t ReportModifiers(int code) {
    std::uint32_t m = 0;
    if (code & 4) m |= kShiftPressed;
    if (code & 8) m |= kLeftAltPressed;
    if (code & 16) m |= kLeftCtrlPressed;
    return m;
}

std::int16_t CellIndex(int v, int limit) { return static_cast<std::int16_t>(std::clamp(v - 1, 0, limit - 1)); }

}  // namespace

std::optional<MouseEvent> MouseTracker::Report(int code, int col, int row, bool press, std::int64_t nowMs) {
    MouseEvent ev;
    col -= originCol_;
    row -= originRow_;
    const bool outside = col < 1 || col > kScreenCols || row < 1 || row > kScreenRows;
    if (outside && (press || (code & (32 | 64)))) return std::nullopt;
    ev.col = CellIndex(col, kScreenCols);
    ev.row = CellIndex(row, kScreenRows);
    ev.controlState = ReportModifiers(code);
    if (code & 64) {  // wheel: 64 up, 65 down; other wheel buttons are ignored
        if ((code & 3) > 1) return std::nullopt;
        ev.flags = kMouseWheeled;
        ev.buttons = held_ | ((code & 1) ? kWheelDown : kWheelUp);
        return ev;
    }
    const std::uint32_t bit = ButtonBit(code);
    if (code & 32) {  // motion, with or without a button down
        ev.flags = kMouseMoved;
        ev.buttons = held_;
        return ev;
    }
    if (!press) {
        held_ &= ~bit;
        if (bit == 0) held_ = 0;  // a release that does not say which: all up
        ev.buttons = held_;
        return ev;
    }
    held_ |= bit;
    ev.buttons = held_;
    const bool again = bit == lastPressButton_ && lastPressMs_ >= 0 && nowMs - lastPressMs_ <= kDoubleClickMs &&
                       ev.col == lastPressCol_ && ev.row == lastPressRow_;
    if (again) {
        ev.flags = kDoubleClick;
        lastPressMs_ = -1;  // a third press starts a new pair
    } else {
        lastPressMs_ = nowMs;
    }
    lastPressButton_ = bit;
    lastPressCol_ = ev.col;
    lastPressRow_ = ev.row;
    return ev;
}

}  // namespace vc::platform
