// An in-memory console device for the console tests: cells, a queue of
// input events, the tones sounded, and counts of the runs written.
#pragma once

#include "platform/console_device.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vc::console::test {

// Thrown when the program waits for input that the test did not queue.
struct NoMoreInput : std::runtime_error {
    NoMoreInput() : std::runtime_error("no more input") {}
};

class FakeConsole : public platform::ConsoleDevice {
public:
    FakeConsole();

    void WriteCells(int col, int row, const platform::Cell* cells, int n) override;
    void ReadCells(int col, int row, platform::Cell* out, int n) const override;
    void FillRect(int left, int top, int right, int bottom, platform::Cell fill) override;
    void ScrollRect(int left, int top, int right, int bottom, int lines, platform::Cell fill) override;
    void SetCursorPos(int col, int row) override;
    void GetCursorPos(int& col, int& row) const override;
    void SetCursorShape(int size, bool visible) override;
    bool ReadEvent(platform::InputEvent& ev, int timeoutMs) override;
    int PendingEvents() override;
    std::uint32_t ModifierState() const override { return modifiers; }
    void Tone(int frequencyHz, int lengthMs) override;

    // Test side.
    void Queue(const platform::InputEvent& ev);
    platform::Cell At(int col, int row) const;
    std::string Row(int row) const;  // code page 737 characters of a row
    std::string Text(int col, int row, int n) const;
    std::vector<std::pair<int, int>> Tones() const;
    void Fill(std::uint8_t ch, std::uint8_t attr);
    struct Counts {
        int writes = 0;
        int cellsWritten = 0;
    };
    Counts TakeCounts();

    std::uint32_t modifiers = 0;
    int cursorCol = 0, cursorRow = 0, cursorSize = 25;
    bool cursorVisible = true;

private:
    mutable std::mutex mutex_;
    platform::Cell cells_[platform::kScreenRows][platform::kScreenCols];
    std::deque<platform::InputEvent> events_;
    std::vector<std::pair<int, int>> tones_;
    Counts counts_;
};

// Key and mouse events in the console's form.
platform::InputEvent KeyDown(std::uint16_t vk, std::uint16_t scan, std::uint8_t ch, std::uint32_t state = 0);
platform::InputEvent MouseAt(int col, int row, std::uint32_t buttons, std::uint32_t flags = 0);

// Installs a fresh FakeConsole as the program's device, resets the
// console state, and gives the device.
FakeConsole& InstallFakeConsole();

}  // namespace vc::console::test
