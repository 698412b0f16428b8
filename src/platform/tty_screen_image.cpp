/*
 * Keeps the screen as one row-major array of cells and changes it by runs and rectangles. Writing
 * operations clip their coordinates first, then return the Span they touched, so a caller can tell
 * which part of the screen changed; an empty Span means nothing did. At itself checks no bounds
 * and relies on that clipping.
 */
#include "platform/tty_screen_image.h"

#include <algorithm>

#include "core/cp737.h"

namespace vc::platform {

namespace {

// Narrows the caller's variables in place, and returns false when nothing of the rectangle is left
// on the screen.
bool ClipRect(int& left, int& top, int& right, int& bottom) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, kScreenCols - 1);
    bottom = std::min(bottom, kScreenRows - 1);
    return left <= right && top <= bottom;
}

}  // namespace

ScreenImage::Span ScreenImage::WriteCells(int col, int row, const Cell* cells, int n) {
    if (row < 0 || row >= kScreenRows || n <= 0 || col >= kScreenCols) return {};
    int skip = 0;
    if (col < 0) {
        // Cells left of the screen are dropped from the source too: col -3 with n 10 skips 3 and
        // puts cells 3 to 9 in columns 0 to 6.
        skip = -col;
        col = 0;
    }
    const int count = std::min(n - skip, kScreenCols - col);
    if (count <= 0) return {};
    std::copy(cells + skip, cells + skip + count, &At(col, row));
    return {col, row, col + count - 1, row};
}

void ScreenImage::ReadCells(int col, int row, Cell* out, int n) const {
    for (int i = 0; i < n; ++i) {
        const int c = col + i;
        const bool on = row >= 0 && row < kScreenRows && c >= 0 && c < kScreenCols;
        out[i] = on ? At(c, row) : Cell{};
    }
}

ScreenImage::Span ScreenImage::FillRect(int left, int top, int right, int bottom, Cell fill) {
    if (!ClipRect(left, top, right, bottom)) return {};
    for (int r = top; r <= bottom; ++r) std::fill(&At(left, r), &At(left, r) + (right - left + 1), fill);
    return {left, top, right, bottom};
}

ScreenImage::Span ScreenImage::ScrollRect(int left, int top, int right, int bottom, int lines, Cell fill) {
    if (!ClipRect(left, top, right, bottom)) return {};
    const int height = bottom - top + 1;
    const int width = right - left + 1;
    if (lines >= height || -lines >= height) return FillRect(left, top, right, bottom, fill);
    if (lines > 0) {
        for (int r = top; r <= bottom - lines; ++r)
            std::copy(&At(left, r + lines), &At(left, r + lines) + width, &At(left, r));
        FillRect(left, bottom - lines + 1, right, bottom, fill);
    } else if (lines < 0) {
        const int down = -lines;
        // Downwards the order is reversed, for the same reason.
        for (int r = bottom; r >= top + down; --r)
            std::copy(&At(left, r - down), &At(left, r - down) + width, &At(left, r));
        FillRect(left, top, right, top + down - 1, fill);
    }
    return {left, top, right, bottom};
}

std::string ScreenImage::DumpText() const {
    std::string out;
    out.reserve(kScreenCols * kScreenRows * 2 + 32);
    for (int r = 0; r < kScreenRows; ++r) {
        for (int c = 0; c < kScreenCols; ++c) out += Cp737CharToUtf8(At(c, r).ch);
        out += '\n';
    }
    out += "----\n";
    return out;
}

}  // namespace vc::platform
