// Framed windows that save and restore what lies under them, titled boxes
// with rules and a footer, and the marks and selection bars drawn on them.
#pragma once

#include <cstdint>
#include <string_view>

namespace vc::console {

struct SavedArea;

// The inner rectangle of a window; the frame lies one cell outside it.
// A record whose four coordinates are all 0 is closed.
struct WindowRecord {
    std::uint8_t left = 0, right = 0, top = 0, bottom = 0;
    std::uint8_t colour = 0;
    SavedArea* saved = nullptr;
    bool IsOpen() const { return left != 0 || right != 0 || top != 0 || bottom != 0; }
};

void OpenWindow(int left, int right, int top, int bottom, WindowRecord& w);
void CloseWindow(WindowRecord& w);
void WindowWrite(std::string_view text, const WindowRecord& w, int col, int row);
void WindowGotoXY(const WindowRecord& w, int col, int row);
void WindowClearRow(const WindowRecord& w, int row);
void WindowMarkRow(const WindowRecord& w, int row, int width, bool selected);
void WindowScrollMarks(const WindowRecord& w, bool left, bool right, bool up, bool down);

struct TitledBoxSize {
    int width = 0;
    int bodyRows = 0;
};
TitledBoxSize OpenTitledBox(std::string_view title, int left, int right, int top, int bottom, WindowRecord& w);
// Footer kinds: 1 list keys, 2 wait, 3 no records, 4 list keys with Ins;
// any other kind shows the text.
void WindowFooter(const WindowRecord& w, int kind, std::string_view text);

}  // namespace vc::console
