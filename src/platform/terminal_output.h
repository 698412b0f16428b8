// The bytes that bring a terminal from one screen image to the next: only
// the cells that changed, the cursor moved the shortest way, colour changes
// only where the attribute changes. The renderer remembers where the
// terminal's cursor is and which colours are set.
#pragma once

#include <string>

#include "platform/console_device.h"
#include "platform/tty_screen_image.h"

namespace vc::platform {

// The SGR sequence body ("37;44") of a PC attribute: PC colours swap blue
// and red against the ANSI order; intensity gives 90-97 and 100-107.
int AnsiForeground(std::uint8_t attr);
int AnsiBackground(std::uint8_t attr);

class TerminalRenderer {
public:
    // The terminal's state is unknown (after a clear, a notice, a redraw).
    void Forget() {
        col_ = -1;
        row_ = -1;
        attr_ = -1;
    }
    // Appends to out what turns was[0..n) into now[0..n) at (col, row);
    // nothing for cells that are equal unless all is set.
    void Row(int col, int row, const Cell* was, const Cell* now, int n, bool all, std::string& out);
    // Appends the cursor move to (col, row), nothing when it is there.
    void MoveTo(int col, int row, std::string& out);
    // Every cell of the image, after clearing the terminal.
    void Redraw(const ScreenImage& image, std::string& out);

private:
    void Put(const Cell& c, std::string& out);
    void SetAttr(std::uint8_t attr, std::string& out);

    int col_ = -1, row_ = -1;
    int attr_ = -1;
};

}  // namespace vc::platform
