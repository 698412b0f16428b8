/*
 * Keeps all state of a window in the caller's WindowRecord and draws through the screen and
 * save-area calls. OpenWindow fills the record; the functions that draw inside it add its corners
 * to the columns and rows they are given, which count from 0 at the inner top left cell, and take
 * its colour. OpenTitledBox adds a title and two rules to a plain window, so CloseWindow ends
 * either kind.
 */
#include "console/window.h"

#include "console/save_area.h"
#include "console/screen.h"
#include "console/state.h"
#include "core/cp737.h"

#include <string>

namespace vc::console {

namespace {

char FrameCh(FrameChar f) { return static_cast<char>(Sys().Frame(f)); }

std::string FooterText(int kind, std::string_view text) {
    switch (kind) {
        case 1:
            return "(\x11─┘,Esc,\x19\x18\x1B\x1A,PgUp,PgDn)"_cp;
        case 2:
            return "Παρακαλώ περιμένετε..."_cp;
        case 3:
            return "Δεν υπάρχουν εγγραφές \x11─┘"_cp;
        case 4:
            return "(\x11─┘,Esc,Ins,\x19\x18\x1B\x1A,PgUp,PgDn)"_cp;
        default:
            return std::string(text);
    }
}

// Spans the inner width and both frame cells, so the tees replace the frame's sides: left 10 and
// right 20 give 13 characters from column 9 to 21.
void Rule(const WindowRecord& w, int row) {
    std::string r(w.right - w.left + 3, FrameCh(kHorizontal));
    r.front() = FrameCh(kTeeRight);
    r.back() = FrameCh(kTeeLeft);
    WriteText(r, w.left - 1, row, w.colour);
}

}  // namespace

void OpenWindow(int left, int right, int top, int bottom, WindowRecord& w) {
    // Saved before anything is drawn, and one cell wider on each side, because the frame covers
    // those cells too.
    w.saved = SaveAreaMarked(left - 1, right + 1, top - 1, bottom + 1);
    w.left = static_cast<std::uint8_t>(left);
    w.right = static_cast<std::uint8_t>(right);
    w.top = static_cast<std::uint8_t>(top);
    w.bottom = static_cast<std::uint8_t>(bottom);
    w.colour = Sys().Byte(sysoff::kWindowColour);
    FillBox(' ', left, right, top, bottom, w.colour);
    DrawFrame(left - 1, right + 1, top - 1, bottom + 1, w.colour);
}

void CloseWindow(WindowRecord& w) {
    if (!w.IsOpen()) return;
    if (w.saved != nullptr)
        RestoreAreaMarked(w.saved);
    else
        FillBox(' ', w.left - 1, w.right + 1, w.top - 1, w.bottom + 1, 0);
    // Clearing the record makes a second close return at once instead of restoring the same area
    // twice.
    w = WindowRecord{};
}

void WindowWrite(std::string_view text, const WindowRecord& w, int col, int row) {
    // Cells left up to the inner right edge: left 10, right 19 and col 7 leave 3, and longer text
    // is cut there.
    const int room = w.right - w.left - col + 1;
    if (room <= 0) return;
    WriteText(text.substr(0, room), w.left + col, w.top + row, w.colour);
}

void WindowGotoXY(const WindowRecord& w, int col, int row) { GotoXY(w.left + col, w.top + row); }

void WindowClearRow(const WindowRecord& w, int row) {
    WriteText(std::string(w.right - w.left + 1, ' '), w.left, w.top + row, w.colour);
}

void WindowMarkRow(const WindowRecord& w, int row, int width, bool selected) {
    int colour = w.colour;
    // The bar takes colour 2, or 1 in a window that is itself in colour 2, where it would not
    // show.
    if (selected) colour = w.colour == 2 ? 1 : 2;
    PaintAttribute(w.left, w.top + row, width, colour);
}

void WindowScrollMarks(const WindowRecord& w, bool left, bool right, bool up, bool down) {
    const std::string h(1, FrameCh(kHorizontal)), v(1, FrameCh(kVertical));
    // Row bottom - 1 is the lower rule of a titled box, so a mark that is off puts the line back.
    WriteText(left ? "\x11" : h, w.left, w.bottom - 1, w.colour);
    WriteText(right ? "\x10" : h, w.right, w.bottom - 1, w.colour);
    WriteText(up ? "\x1E" : v, w.right + 1, w.top, w.colour);
    WriteText(down ? "\x1F" : v, w.right + 1, w.bottom, w.colour);
}

TitledBoxSize OpenTitledBox(std::string_view title, int left, int right, int top, int bottom, WindowRecord& w) {
    OpenWindow(left, right, top, bottom, w);
    const int width = right - left + 1;
    std::string t(1, ' ');
    t.append(title).push_back(' ');
    WriteText(t, left + (width - static_cast<int>(t.size())) / 2, top, 2);
    Rule(w, top + 1);
    Rule(w, bottom - 1);
    // The body lies between the rules: top 5 and bottom 20 leave rows 7 to 18, which is 12.
    return {width, bottom - top - 3};
}

void WindowFooter(const WindowRecord& w, int kind, std::string_view text) {
    WindowClearRow(w, w.bottom - w.top);
    std::string t = FooterText(kind, text);
    // One less than the inner width, because the text starts one column in; the resize pads or
    // cuts to it.
    const std::size_t width = w.right - w.left;
    t.resize(width, ' ');
    int attr = ColourAttr(w.colour);
    if (kind == 2) attr |= 0x80;
    WriteText(t, w.left + 1, w.bottom, -attr);
}

}  // namespace vc::console
