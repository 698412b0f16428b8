// Drawing on the 80x25 console: runs of text and attributes, single cells
// read back, frames, boxes, shadows, the banner and the desktop, the cursor,
// the indicator cell and the tones. Positions are clamped into the screen;
// colours are colour numbers (palette entries, or -attribute).
#pragma once

#include <cstdint>
#include <string_view>

namespace vc::console {

inline constexpr int kCols = 80;
inline constexpr int kRows = 25;
inline constexpr int kStatusRow = 24;

int ClampCol(int col);
int ClampRow(int row);
// The attribute of a colour number.
std::uint8_t ColourAttr(int colour);

// Cursor and whole-screen operations.
void SetCursorShape(int mode);  // 0 hidden, 1 normal, other large
void GotoXY(int col, int row);
void WhereXY(int& col, int& row);
void ClearScreen();
void ClearRow(int row);

// Runs and cells.
void WriteText(std::string_view text, int col, int row, int colour);
void PaintAttribute(int col, int row, int length, int colour);
std::uint8_t ReadChar(int col, int row);
std::uint8_t ReadAttribute(int col, int row);
void ScrollArea(int left, int right, int top, int bottom, int lines, int colour, bool up);
void FlashRun(int col, int row, int length);

// Boxes.
void DrawFrame(int left, int right, int top, int bottom, int colour);
void FillBox(std::uint8_t ch, int left, int right, int top, int bottom, int colour);
void DrawShadow(int left, int right, int top, int bottom);
void DrawBanner(std::string_view title);
void PaintDesktop();

// Indicator cell and sounds.
void ShowIndicator();
void ResetIndicators();
void ErrorSound();
void AlarmSound();
void RefusalSound();
void Pause(int milliseconds);

}  // namespace vc::console
