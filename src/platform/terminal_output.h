// The bytes that bring a terminal from one screen image to the next: only
// the cells that changed, the cursor moved the shortest way, colour changes
// only where the attribute changes. The renderer remembers where the
// terminal's cursor is and which colours are set. The colours are written
// for what the terminal has (16, 8 or none), the characters in its
// encoding, and the screen may stand anywhere on a larger terminal.
#pragma once

#include <memory>
#include <string>

#include "platform/console_device.h"
#include "platform/tty_caps.h"
#include "platform/tty_charset.h"
#include "platform/tty_screen_image.h"

namespace vc::platform {

// The SGR sequence body ("37;44") of a PC attribute: PC colours swap blue
// and red against the ANSI order; intensity gives 90-97 and 100-107.
int AnsiForeground(std::uint8_t attr);
int AnsiBackground(std::uint8_t attr);

// How a PC attribute shows on a terminal of 8 colours: the colour of each
// half, the foreground's intensity as bold (a bright background has no
// counterpart and takes its plain colour).
struct EightColours {
    int foreground, background;
    bool bold;
};
EightColours EightColourAttr(std::uint8_t attr);

// How a PC attribute shows on a monochrome terminal. Text on a light ground
// or on a ground lighter than itself is reverse (windows, the status line,
// fields being typed, list bars); bright text is bold; text on a dark
// coloured ground and blue text are underlined (the bars and fields of
// coloured palettes, and what the monochrome adapter underlined); text in
// its own ground colour stays hidden.
struct MonoLook {
    bool reverse = false, bold = false, underline = false, hidden = false;
    bool operator==(const MonoLook&) const = default;
};
MonoLook MonoAttr(std::uint8_t attr);

struct RenderStyle {
    ColourDepth colours = ColourDepth::Sixteen;
    // Shared: renderers are copied to weigh one way of output against another.
    std::shared_ptr<const TerminalCharset> charset;  // none: UTF-8
    std::string enterAcs, leaveAcs;                  // the terminal's line drawing set
};

class TerminalRenderer {
public:
    TerminalRenderer() = default;
    explicit TerminalRenderer(RenderStyle style) : style_(std::move(style)) {}

    // The terminal's state is unknown (after a clear, a notice, a redraw).
    void Forget() {
        col_ = -1;
        row_ = -1;
        attr_ = -1;
        lineDrawing_ = false;
    }
    // Where the screen's top-left cell stands on the terminal (0-based).
    void SetOrigin(int col, int row) {
        originCol_ = col;
        originRow_ = row;
        Forget();
    }
    int OriginCol() const { return originCol_; }
    int OriginRow() const { return originRow_; }
    // Appends to out what turns was[0..n) into now[0..n) at (col, row);
    // nothing for cells that are equal unless all is set.
    void Row(int col, int row, const Cell* was, const Cell* now, int n, bool all, std::string& out);
    // Appends the cursor move to (col, row), nothing when it is there.
    void MoveTo(int col, int row, std::string& out);
    // Every cell of the image, after clearing the terminal.
    void Redraw(const ScreenImage& image, std::string& out);
    // Ends a batch of output: the terminal's own character set back.
    void Finish(std::string& out);

private:
    void Put(const Cell& c, std::string& out);
    void SetAttr(std::uint8_t attr, std::string& out);

    RenderStyle style_;
    int col_ = -1, row_ = -1;
    int attr_ = -1;
    bool lineDrawing_ = false;
    int originCol_ = 0, originRow_ = 0;
};

}  // namespace vc::platform
