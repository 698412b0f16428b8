// The 80x25 screen image that both console devices keep: cells written,
// read back, filled and scrolled with every position clipped to the screen,
// and the screen as text for dumps.
#pragma once

#include <array>
#include <string>

#include "platform/console_device.h"

namespace vc::platform {

class ScreenImage {
public:
    // What an operation changed: rows top..bottom, columns left..right
    // (empty when left > right).
    struct Span {
        int left = 1, top = 0, right = 0, bottom = 0;
        bool empty() const { return left > right || top > bottom; }
    };

    ScreenImage() { cells_.fill(Cell{}); }

    const Cell& At(int col, int row) const { return cells_[row * kScreenCols + col]; }
    Cell& At(int col, int row) { return cells_[row * kScreenCols + col]; }
    const Cell* Row(int row) const { return &cells_[row * kScreenCols]; }

    // The run is cut at the right edge; a run off the screen writes nothing.
    Span WriteCells(int col, int row, const Cell* cells, int n);
    // Cells off the screen read as blanks in attribute 0x07.
    void ReadCells(int col, int row, Cell* out, int n) const;
    Span FillRect(int left, int top, int right, int bottom, Cell fill);
    Span ScrollRect(int left, int top, int right, int bottom, int lines, Cell fill);

    // 25 lines of 80 characters in UTF-8, then a line "----".
    std::string DumpText() const;

private:
    std::array<Cell, kScreenCols * kScreenRows> cells_;
};

}  // namespace vc::platform
