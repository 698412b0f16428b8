/*
 * Stands in for the console device with a cell grid, an event queue, a tone list and write counts
 * held in memory, so a test can script input and inspect output. The program draws and takes
 * events through the device interface; the test queues events beforehand and then reads cells,
 * tones and counts back. Installing makes a fresh device, so a test must install it before it
 * queues anything.
 */
#include "fake_console.h"

#include "console/state.h"

#include <algorithm>
#include <memory>

namespace vc::console::test {

using platform::Cell;
using platform::kScreenCols;
using platform::kScreenRows;

// A read before the first write gives blanks with attribute 0x07.
FakeConsole::FakeConsole() { Fill(' ', 0x07); }

// Leaves the counts alone, so a test can lay down a background and still measure just the
// program's writes.
void FakeConsole::Fill(std::uint8_t ch, std::uint8_t attr) {
    std::lock_guard lock(mutex_);
    for (auto& row : cells_)
        for (auto& c : row) c = Cell{ch, attr};
}

void FakeConsole::WriteCells(int col, int row, const Cell* cells, int n) {
    std::lock_guard lock(mutex_);
    // A bad position throws instead of being clipped, so a drawing error fails the test.
    if (row < 0 || row >= kScreenRows || col < 0) throw std::logic_error("write outside the screen");
    // A run never wraps to the next row: from column 78 of 80, two cells fit and a third throws
    // before any cell or count changes.
    if (col + n > kScreenCols) throw std::logic_error("run past the right edge");
    for (int i = 0; i < n; ++i) cells_[row][col + i] = cells[i];
    ++counts_.writes;
    counts_.cellsWritten += n;
}

void FakeConsole::ReadCells(int col, int row, Cell* out, int n) const {
    std::lock_guard lock(mutex_);
    if (row < 0 || row >= kScreenRows || col < 0 || col + n > kScreenCols)
        throw std::logic_error("read outside the screen");
    for (int i = 0; i < n; ++i) out[i] = cells_[row][col + i];
}

void FakeConsole::FillRect(int left, int top, int right, int bottom, Cell fill) {
    std::lock_guard lock(mutex_);
    if (left < 0 || top < 0 || right >= kScreenCols || bottom >= kScreenRows)
        throw std::logic_error("fill outside the screen");
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c) cells_[r][c] = fill;
    ++counts_.writes;
    // Both bounds are inclusive: columns 2 to 5 on rows 1 to 3 count 4 * 3 = 12 cells. Reversed
    // bounds fill nothing and add 0 here, though the call still counts as one write.
    counts_.cellsWritten += std::max(0, right - left + 1) * std::max(0, bottom - top + 1);
}

void FakeConsole::ScrollRect(int left, int top, int right, int bottom, int lines, Cell fill) {
    std::lock_guard lock(mutex_);
    const int h = bottom - top + 1;
    std::vector<std::vector<Cell>> copy;
    // The old cells are copied out first, since a downward scroll in place would overwrite rows
    // that later rows still need as their source.
    for (int r = top; r <= bottom; ++r) copy.emplace_back(&cells_[r][left], &cells_[r][left] + (right - left + 1));
    for (int r = 0; r < h; ++r) {
        // Positive lines move the content up, negative ones down. With h = 4 and lines = 1, row 0
        // takes old row 1, while row 3 has source 4, outside the copy, and gets fill.
        const int src = r + lines;
        for (int c = left; c <= right; ++c) cells_[top + r][c] = (src >= 0 && src < h) ? copy[src][c - left] : fill;
    }
    ++counts_.writes;
}

void FakeConsole::SetCursorPos(int col, int row) {
    cursorCol = col;
    cursorRow = row;
}

void FakeConsole::GetCursorPos(int& col, int& row) const {
    col = cursorCol;
    row = cursorRow;
}

void FakeConsole::SetCursorShape(int size, bool visible) {
    cursorSize = size;
    cursorVisible = visible;
}

bool FakeConsole::ReadEvent(platform::InputEvent& ev, int timeoutMs) {
    std::lock_guard lock(mutex_);
    if (events_.empty()) {
        // A negative timeout means waiting without end, which would hang the test; zero or more
        // reports "no event" at once, without sleeping.
        if (timeoutMs < 0) throw NoMoreInput();
        return false;
    }
    ev = events_.front();
    events_.pop_front();
    return true;
}

int FakeConsole::PendingEvents() {
    std::lock_guard lock(mutex_);
    return static_cast<int>(events_.size());
}

void FakeConsole::Tone(int frequencyHz, int lengthMs) {
    std::lock_guard lock(mutex_);
    tones_.emplace_back(frequencyHz, lengthMs);
}

void FakeConsole::Queue(const platform::InputEvent& ev) {
    std::lock_guard lock(mutex_);
    events_.push_back(ev);
}

Cell FakeConsole::At(int col, int row) const {
    std::lock_guard lock(mutex_);
    return cells_[row][col];
}

std::string FakeConsole::Text(int col, int row, int n) const {
    std::lock_guard lock(mutex_);
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>(cells_[row][col + i].ch);
    return s;
}

// Takes no lock itself, because Text locks the mutex and it is not recursive.
std::string FakeConsole::Row(int row) const { return Text(0, row, kScreenCols); }

std::vector<std::pair<int, int>> FakeConsole::Tones() const {
    std::lock_guard lock(mutex_);
    return tones_;
}

FakeConsole::Counts FakeConsole::TakeCounts() {
    std::lock_guard lock(mutex_);
    // Returns and zeroes the counts under one lock, so each call covers just the writes since the
    // previous one.
    return std::exchange(counts_, Counts{});
}

platform::InputEvent KeyDown(std::uint16_t vk, std::uint16_t scan, std::uint8_t ch, std::uint32_t state) {
    platform::InputEvent ev;
    ev.type = platform::InputEvent::Type::Key;
    ev.key.keyDown = true;
    ev.key.virtualKey = vk;
    ev.key.scanCode = scan;
    ev.key.ch = ch;
    ev.key.controlState = state;
    return ev;
}

platform::InputEvent MouseAt(int col, int row, std::uint32_t buttons, std::uint32_t flags) {
    platform::InputEvent ev;
    ev.type = platform::InputEvent::Type::Mouse;
    ev.mouse.col = static_cast<std::int16_t>(col);
    ev.mouse.row = static_cast<std::int16_t>(row);
    ev.mouse.buttons = buttons;
    ev.mouse.flags = flags;
    return ev;
}

FakeConsole& InstallFakeConsole() {
    ResetConsoleState();
    auto dev = std::make_unique<FakeConsole>();
    // Taken before the move, which leaves dev null; the object keeps its address when its
    // ownership passes on.
    FakeConsole& ref = *dev;
    platform::SetConsole(std::move(dev));
    return ref;
}

}  // namespace vc::console::test
