/*
 * Draws text, frames, shadows and the desktop on the console device, and makes its sounds. Most
 * drawing goes through ClampCol and ClampRow for its position and ColourAttr for its colour, then
 * hands cells to Dev(). Palette, frame characters and sound settings come from the system record;
 * the text attribute and the indicator's state come from Con(). The functions that change
 * attributes or shadows read the cells first and write them back, so what is not being changed
 * stays.
 */
#include "console/screen.h"
#include "console/keys.h"

#include "console/state.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace vc::console {

using platform::Cell;

int ClampCol(int col) { return std::clamp(col, 0, kCols - 1); }
int ClampRow(int row) { return std::clamp(row, 0, kRows - 1); }

std::uint8_t ColourAttr(int colour) {
    const auto n = static_cast<std::int16_t>(colour);
    // A negative colour is the attribute itself with its sign turned: -0x1F gives 0x1F. Others
    // choose one of 16 palette entries, so 18 reads entry 2.
    if (n < 0) return static_cast<std::uint8_t>(-n);
    return Sys().Byte(sysoff::kPalette + n % 16);
}

void SetCursorShape(int mode) {
    Con().cursorShape = mode;
    if (mode == 0)
        Dev().SetCursorShape(25, false);
    else
        Dev().SetCursorShape(mode == 1 ? 25 : 50, true);
}

void GotoXY(int col, int row) { Dev().SetCursorPos(ClampCol(col), ClampRow(row)); }

void WhereXY(int& col, int& row) { Dev().GetCursorPos(col, row); }

void ClearScreen() {
    Dev().FillRect(0, 0, kCols - 1, kRows - 1, Cell{' ', Con().textAttr});
    Dev().SetCursorPos(0, 0);
}

void ClearRow(int row) {
    row = ClampRow(row);
    Dev().FillRect(0, row, kCols - 1, row, Cell{' ', Con().textAttr});
}

void WriteText(std::string_view text, int col, int row, int colour) {
    col = ClampCol(col);
    row = ClampRow(row);
    // Text is cut at the right edge, not wrapped. A negative column has already been moved to 0,
    // so the text then starts there in full.
    const int n = std::min<int>(static_cast<int>(text.size()), kCols - col);
    if (n <= 0) return;
    const std::uint8_t attr = ColourAttr(colour);
    Cell cells[kCols];
    for (int i = 0; i < n; ++i) cells[i] = Cell{static_cast<std::uint8_t>(text[i]), attr};
    Dev().WriteCells(col, row, cells, n);
}

void PaintAttribute(int col, int row, int length, int colour) {
    col = ClampCol(col);
    row = ClampRow(row);
    const int n = std::min(length, kCols - col);
    if (n <= 0) return;
    Cell cells[kCols];
    Dev().ReadCells(col, row, cells, n);
    const std::uint8_t attr = ColourAttr(colour);
    for (int i = 0; i < n; ++i) cells[i].attr = attr;
    Dev().WriteCells(col, row, cells, n);
}

namespace {
Cell ReadCell(int col, int row) {
    Cell c;
    Dev().ReadCells(ClampCol(col), ClampRow(row), &c, 1);
    return c;
}
}  // namespace

std::uint8_t ReadChar(int col, int row) { return ReadCell(col, row).ch; }
std::uint8_t ReadAttribute(int col, int row) { return ReadCell(col, row).attr; }

void ScrollArea(int left, int right, int top, int bottom, int lines, int colour, bool up) {
    left = ClampCol(left);
    right = ClampCol(right);
    top = ClampRow(top);
    bottom = ClampRow(bottom);
    // Tested after clamping; zero or negative line counts do nothing, so the direction comes from
    // up alone.
    if (right < left || bottom < top || lines <= 0) return;
    Dev().ScrollRect(left, top, right, bottom, up ? lines : -lines, Cell{' ', ColourAttr(colour)});
}

void FlashRun(int col, int row, int length) {
    const std::uint8_t a = ReadAttribute(col, row);
    // Swaps the three-bit foreground and background and keeps bits 0x08 and 0x80 in place: 0x1F
    // becomes 112 + 1 + 8 = 0x79.
    const int swapped = 16 * (a & 7) + ((a / 16) & 7) + (a & 0x88);
    // Negated so that ColourAttr takes it as an attribute and not as a palette number. The second
    // paint gives the whole run the attribute of its first cell, so the run should have one
    // attribute throughout.
    PaintAttribute(col, row, length, -swapped);
    Pause(100);
    PaintAttribute(col, row, length, -a);
}

void DrawFrame(int left, int right, int top, int bottom, int colour) {
    const SystemRecord& s = Sys();
    const int w = right - left + 1;
    const char h = static_cast<char>(s.Frame(kHorizontal));
    const std::string v(1, static_cast<char>(s.Frame(kVertical)));
    if (w > 1) {
        std::string row(w, h);
        // A frame of one row is a plain line without corners, and one of a single column gets just
        // the side pieces between top and bottom.
        if (top < bottom) {
            row.front() = static_cast<char>(s.Frame(kTopLeft));
            row.back() = static_cast<char>(s.Frame(kTopRight));
        }
        WriteText(row, left, top, colour);
    }
    for (int r = top + 1; r <= bottom - 1; ++r) {
        WriteText(v, left, r, colour);
        if (w > 1) WriteText(v, right, r, colour);
    }
    if (w > 1 && top < bottom) {
        std::string row(w, h);
        row.front() = static_cast<char>(s.Frame(kBottomLeft));
        row.back() = static_cast<char>(s.Frame(kBottomRight));
        WriteText(row, left, bottom, colour);
    }
}

void FillBox(std::uint8_t ch, int left, int right, int top, int bottom, int colour) {
    // Tested before clamping, which could otherwise turn a reversed box into a valid one at the
    // screen's edge.
    if (bottom < top || right < left) return;
    Dev().FillRect(ClampCol(left), ClampRow(top), ClampCol(right), ClampRow(bottom), Cell{ch, ColourAttr(colour)});
}

namespace {
// One run of shadow cells on a row, cut to the screen.
void ShadowRun(int col, int row, int n, std::uint8_t ch, std::uint8_t colour) {
    if (row < 0 || row >= kRows) return;
    // Cut rather than clamped: cells beyond the edge vanish instead of moving onto the screen.
    const int from = std::max(col, 0);
    const int to = std::min(col + n - 1, kCols - 1);
    if (to < from) return;
    Cell cells[kCols];
    const int len = to - from + 1;
    Dev().ReadCells(from, row, cells, len);
    const std::uint8_t attr = ColourAttr(colour);
    for (int i = 0; i < len; ++i) {
        // A shadow character or colour of 0 leaves that part of the cell as it was.
        if (ch != 0) cells[i].ch = ch;
        if (colour != 0) cells[i].attr = attr;
    }
    Dev().WriteCells(from, row, cells, len);
}
}  // namespace

void DrawShadow(int left, int right, int top, int bottom) {
    const std::uint8_t ch = Sys().Byte(sysoff::kShadowChar);
    const std::uint8_t colour = Sys().Byte(sysoff::kShadowColour);
    if (ch == 0 && colour == 0) return;
    left = ClampCol(left);
    right = ClampCol(right);
    top = ClampRow(top);
    bottom = ClampRow(bottom);
    // The shadow lies two columns right and one row down: a box over columns 10 to 20 with bottom
    // row 8 darkens columns 12 to 22 of row 9, and columns 21 and 22 beside it from the second row
    // on.
    ShadowRun(left + 2, bottom + 1, right - left + 1, ch, colour);
    for (int r = top + 1; r <= bottom; ++r) ShadowRun(right + 1, r, 2, ch, colour);
}

void DrawBanner(std::string_view title) {
    const std::string t(title.empty() ? std::string_view(Con().applicationTitle) : title);
    FillBox(' ', 6, 73, 4, 20, 0);
    DrawFrame(5, 74, 3, 21, 0);
    // Centred with a blank on each side: a title of 10 characters starts at (78 - 10) / 2 = 34 and
    // fills columns 34 to 45.
    WriteText(" " + t + " ", (78 - static_cast<int>(t.size())) / 2, 4, 2);
    std::string rule(70, static_cast<char>(Sys().Frame(kHorizontal)));
    rule.front() = static_cast<char>(Sys().Frame(kTeeRight));
    rule.back() = static_cast<char>(Sys().Frame(kTeeLeft));
    WriteText(rule, 5, 5, 0);
}

void PaintDesktop() {
    FillBox(' ', 0, kCols - 1, 0, 0, Sys().Byte(sysoff::kTitleRowColour));
    FillBox(Sys().Byte(sysoff::kDesktopChar), 0, kCols - 1, 1, 23, Sys().Byte(sysoff::kDesktopColour));
}

void ShowIndicator() {
    const ConsoleState& st = Con();
    std::uint8_t ch = ' ';
    // A raw read or a macro pause hides the macro letters, so K or E returns when the read ends.
    if (st.rawReadDepth != 0 || st.macroPause)
        ch = 0x8F;  // Π
    else if (st.macroMode == 1)
        ch = 'K';
    else if (st.macroMode == 2)
        ch = 'E';
    // Keeps the attribute already in that cell, so the indicator takes on the colour of the status
    // row.
    const Cell c{ch, ReadAttribute(79, kStatusRow)};
    Dev().WriteCells(79, kStatusRow, &c, 1);
}

void ResetIndicators() {
    ConsoleState& st = Con();
    st.rawReadDepth = 0;
    st.macroMode = 0;
    st.macroPause = false;
    ShowIndicator();
}

namespace {
void Tone(std::size_t freqOff, std::size_t lenOff) { Dev().Tone(Sys().U16(freqOff), Sys().U16(lenOff)); }
}  // namespace

void AlarmSound() {
    if (Sys().SoundOff()) return;
    Tone(sysoff::kAlarmFreq, sysoff::kAlarmLength);
}

void ErrorSound() {
    if (Sys().Byte(sysoff::kErrorIsAlarm) != 0) {
        AlarmSound();
        return;
    }
    // The alarm branch above needs no such test, as AlarmSound makes it itself.
    if (Sys().SoundOff()) return;
    Dev().Tone(600, 200);
    Dev().Tone(900, 400);
}

void RefusalSound() {
    // Keys made by mouse movement or the wheel are refused silently; clicks and typed keys still
    // sound.
    if (Sys().SoundOff() || Con().mouse.action == 8 || Con().mouse.action == kWheelAction) return;
    Tone(sysoff::kRefusalFreq, sysoff::kRefusalLength);
}

void Pause(int milliseconds) {
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace vc::console
