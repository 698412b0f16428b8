// The mouse reduced to keys, and the on-screen key pad.
#include "console/keys.h"

#include "console/save_area.h"
#include "console/screen.h"
#include "console/state.h"
#include "core/cp737.h"

#include <algorithm>
#include <array>

namespace vc::console {

namespace {

constexpr std::uint16_t kEnter = 0x1C0D, kEsc = 0x011B, kF7 = 0x4100;
constexpr std::uint16_t kUp = 0x4800, kDown = 0x5000, kLeft = 0x4B00, kRight = 0x4D00;
constexpr std::uint16_t kPgUp = 0x4900, kPgDn = 0x5100;

// The key of a click on an arrow glyph or a frame corner, or 0.
std::uint16_t GlyphKey(std::uint8_t ch) {
    // These are code page 737 glyphs: arrows give their own direction, the single-line top corners
    // page up and the bottom corners page down.
    switch (ch) {
        case 0x10:
        case 0x1A:
            return kRight;
        case 0x11:
        case 0x1B:
            return kLeft;
        case 0x18:
            return kUp;
        case 0x19:
            return kDown;
        case 0x1E:
        case 0xBF:
        case 0xDA:
            return kPgUp;
        case 0x1F:
        case 0xC0:
        case 0xD9:
            return kPgDn;
        default:
            return 0;
    }
}

// The key of a click on the registered menu bar, or 0.
std::uint16_t MenuBarKey(const MenuBar& bar, int col, int row) {
    if (col < bar.left || col > bar.right || row < bar.top || row > bar.bottom) return 0;
    const int rel = col - bar.left;
    for (std::size_t i = 0; i < bar.items.size(); ++i) {
        const MenuBarItem& it = bar.items[i];
        if (!it.enabled) continue;
        // An item takes its text plus two more columns: start 10 with 4 characters covers 10 to
        // 15.
        if (rel >= it.startCol && rel <= it.startCol + static_cast<int>(it.text.size()) + 1)
            return i == 0 ? 0x8100 : static_cast<std::uint16_t>((0x76 + i + 1) << 8);
    }
    return 0;
}

std::uint16_t MovementKey(const MouseState& m, const platform::MouseEvent& ev) {
    // Rows are compared before columns, so a diagonal move gives a vertical key when both mode
    // bits are set. One event makes one key however far the mouse went, and -1 means there is no
    // earlier position to compare with.
    if ((m.mode & 4) && m.row != -1 && ev.row != m.row) return ev.row > m.row ? kDown : kUp;
    if ((m.mode & 2) && m.col != -1 && ev.col != m.col) return ev.col > m.col ? kRight : kLeft;
    return 0;
}

}  // namespace

std::int16_t MouseCol() { return Con().mouse.col; }
std::int16_t MouseRow() { return Con().mouse.row; }
std::uint8_t MouseAction() { return Con().mouse.action; }

// Gives true once a key word is in lastKeyWord. Clicks count when the last button is released, at
// the position of that release; movement and the wheel make keys only in the modes that ask for
// them.
bool HandleMouseEvent(const platform::MouseEvent& ev) {
    ConsoleState& st = Con();
    MouseState& m = st.mouse;
    if (st.macroMode == 1) return false;
    std::uint16_t key = 0;
    const bool moved = (ev.flags & platform::kMouseMoved) != 0;
    const bool wheeled = (ev.flags & platform::kMouseWheeled) != 0;
    if (moved && (m.mode & 6)) {
        key = MovementKey(m, ev);
        if (key) m.action = 8;
    }
    // The wheel scrolls where vertical movement makes keys (lists and
    // browsers): a notch away from the operator is Up, towards Down.
    if (wheeled && (m.mode & 4)) {
        // The upper half of buttons is the signed wheel distance: 120 gives Up, -120 gives Down.
        key = static_cast<std::int16_t>(ev.buttons >> 16) > 0 ? kUp : kDown;
        m.action = kWheelAction;
    }
    // Stored after MovementKey has compared the event with the old position, and before the click
    // lookups below, which need the new one.
    m.col = ev.col;
    m.row = ev.row;
    if (!moved && !wheeled) {
        const auto buttons = static_cast<std::int16_t>(ev.buttons & 7);
        if (buttons != 0) {
            // Collects every button pressed until all are up. Left, then right as well, gives 1 |
            // 2 = 3, whichever is released first.
            m.held |= buttons;
        } else {
            const std::int16_t held = m.held;
            // Cleared before the key pad can open, since the pad reads further mouse events
            // through this same function.
            m.held = 0;
            switch (held) {
                case 1:
                    key = kEnter;
                    m.action = 1;
                    break;
                case 2:
                    key = kEsc;
                    m.action = 2;
                    break;
                case 4:
                    key = kF7;
                    m.action = 4;
                    break;
                case 3:
                    // padShown keeps a second pad from opening inside the first. A chosen pad key
                    // is already in lastKeyWord, so nothing below may replace it.
                    if (!m.padShown && ShowKeyPad()) return true;
                    break;
                default:
                    break;
            }
        }
    }
    if (key == 0) return false;
    // A left click is Enter unless it hits something with a key of its own. The menu bar needs
    // mode bits 1 and 8 and goes before the glyphs, which need bit 1. A key found this way is
    // reported with action 0, as if typed.
    if (m.action == 1) {
        std::uint16_t k = 0;
        if ((m.mode & 1) && (m.mode & 8) && m.menuBar) k = MenuBarKey(*m.menuBar, m.col, m.row);
        if (k == 0 && (m.mode & 1)) k = GlyphKey(ReadChar(m.col, m.row));
        if (k != 0) {
            key = k;
            m.action = 0;
        }
    }
    st.keys.lastKeyWord = key;
    return true;
}

namespace {

constexpr int kPadWidth = 26, kPadHeight = 14;
// Rows and columns match the labels of kPadRow1 to kPadRow4, so the two must change together.
constexpr std::array<std::array<std::uint16_t, 4>, 4> kPadKeys = {{
    {0x4900, 0x5100, 0x5200, 0x5300},
    {0x4700, 0x4F00, 0x314E, 0x184F},
    {0x3B00, 0x3C00, 0x3F00, 0x4000},
    {0x4100, 0x4200, 0x4300, 0x4400},
}};

constexpr auto kPadBlock = "██████████████████████████"_cp;
constexpr auto kPadTop = "█┌────┐┌────┐┌────┐┌────┐█"_cp;
constexpr auto kPadBottom = "█└────┘└────┘└────┘└────┘█"_cp;
constexpr auto kPadRow1 = "█│PgUp││PgDn││ Ins││ Del│█"_cp;
constexpr auto kPadRow2 = "█│Home││ End││ Ναί││ Οχι│█"_cp;
constexpr auto kPadRow3 = "█│ F1 ││ F2 ││ F5 ││ F6 │█"_cp;
constexpr auto kPadRow4 = "█│ F7 ││ F8 ││ F9 ││ F10│█"_cp;

void DrawKeyPad(int col, int row) {
    const std::string_view block = kPadBlock, top = kPadTop, bottom = kPadBottom;
    const std::string_view labels[4] = {kPadRow1, kPadRow2, kPadRow3, kPadRow4};
    WriteText(block, col, row, 1);
    for (int k = 0; k < 4; ++k) {
        WriteText(top, col, row + 1 + 3 * k, 1);
        WriteText(labels[k], col, row + 2 + 3 * k, 1);
        WriteText(bottom, col, row + 3 + 3 * k, 1);
    }
    WriteText(block, col, row + 13, 1);
}

}  // namespace

bool ShowKeyPad() {
    MouseState& m = Con().mouse;
    // Keeps the whole pad in view: at most column 50 + 25 = 75 and row 10 + 13 = 23.
    const int col = std::clamp<int>(m.col, 0, 50);
    const int row = std::clamp<int>(m.row, 0, 10);
    m.padShown = true;
    SavedArea* area = SaveAreaMarked(col, col + kPadWidth - 1, row, row + kPadHeight - 1);
    DrawKeyPad(col, row);
    std::uint16_t chosen = 0;
    for (;;) {
        ReadKeyWithMouseMode(1);
        // A right click closes the pad without a key. Typed keys and clicks outside the buttons
        // are read and passed over.
        if (m.action == 2) break;
        if (m.action != 1) continue;
        // Position inside the border, where a button is 6 columns by 3 rows: c = 8 and r = 4 give
        // row 1, column 1, the End key.
        const int c = m.col - (col + 1), r = m.row - (row + 1);
        if (c >= 0 && c <= 23 && r >= 0 && r <= 11) {
            chosen = kPadKeys[r / 3][c / 6];
            break;
        }
    }
    RestoreAreaMarked(area);
    m.action = 0;
    m.padShown = false;
    // Set last, because the reads in the loop left the word of the click itself in lastKeyWord.
    if (chosen != 0) Con().keys.lastKeyWord = chosen;
    return chosen != 0;
}

}  // namespace vc::console
