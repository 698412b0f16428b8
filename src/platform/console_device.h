// The console device: what the system needs of a text console, in the form
// the Windows console gives it. Two implementations stand behind it: the
// terminal (termios, escape sequences) and the headless console (cells in
// memory, keys from a script), chosen once at start-up.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace vc::platform {

inline constexpr int kScreenCols = 80;
inline constexpr int kScreenRows = 25;

// One screen cell: a code page 737 character and a PC text attribute
// (bits 0-2 foreground, 3 foreground intensity, 4-6 background, 7 background
// intensity).
struct Cell {
    std::uint8_t ch = ' ';
    std::uint8_t attr = 0x07;
    bool operator==(const Cell&) const = default;
};

// Modifier and toggle state, with the bit values of the Windows console.
enum ControlKeyState : std::uint32_t {
    kRightAltPressed = 0x0001,
    kLeftAltPressed = 0x0002,
    kRightCtrlPressed = 0x0004,
    kLeftCtrlPressed = 0x0008,
    kShiftPressed = 0x0010,
    kNumLockOn = 0x0020,
    kScrollLockOn = 0x0040,
    kCapsLockOn = 0x0080,
    kEnhancedKey = 0x0100,
};

// Mouse button and event flags, as the Windows console gives them.
enum MouseBits : std::uint32_t {
    kLeftButton = 0x0001,
    kRightButton = 0x0002,
    kMiddleButton = 0x0004,
    kMouseMoved = 0x0001,    // event flag
    kDoubleClick = 0x0002,   // event flag
    kMouseWheeled = 0x0004,  // event flag
};

struct KeyEvent {
    bool keyDown = true;
    std::uint16_t repeatCount = 1;
    std::uint16_t virtualKey = 0;    // Windows virtual-key code (VK_*)
    std::uint16_t scanCode = 0;      // PC keyboard scan code
    std::uint8_t ch = 0;             // character in code page 737, 0 for none
    std::uint32_t controlState = 0;  // ControlKeyState bits
};

struct MouseEvent {
    std::int16_t col = 0;
    std::int16_t row = 0;
    std::uint32_t buttons = 0;  // MouseBits buttons held
    std::uint32_t controlState = 0;
    std::uint32_t flags = 0;  // MouseBits event flags (0 = press or release)
};

struct InputEvent {
    enum class Type { Key, Mouse, Resize } type = Type::Key;
    KeyEvent key;
    MouseEvent mouse;
};

class ConsoleDevice {
public:
    virtual ~ConsoleDevice() = default;

    // Writes n cells as one run from (col, row) on the same row; the run is
    // one atomic output (the clock thread writes too).
    virtual void WriteCells(int col, int row, const Cell* cells, int n) = 0;
    // Reads n cells back from (col, row).
    virtual void ReadCells(int col, int row, Cell* out, int n) const = 0;
    // Fills the rectangle (inclusive corners) with one cell.
    virtual void FillRect(int left, int top, int right, int bottom, Cell fill) = 0;
    // Scrolls the rectangle up by lines (down when negative), filling the
    // freed rows.
    virtual void ScrollRect(int left, int top, int right, int bottom, int lines, Cell fill) = 0;

    virtual void SetCursorPos(int col, int row) = 0;
    virtual void GetCursorPos(int& col, int& row) const = 0;
    // size 1..100 percent of the cell; visible false hides the cursor.
    virtual void SetCursorShape(int size, bool visible) = 0;

    // Waits up to timeoutMs (-1: for ever) for the next input event.
    virtual bool ReadEvent(InputEvent& ev, int timeoutMs) = 0;
    // Number of input events waiting now.
    virtual int PendingEvents() = 0;
    // Current shift, ctrl and alt state (ControlKeyState bits).
    virtual std::uint32_t ModifierState() const = 0;

    // A tone; blocks for its length on a real console.
    virtual void Tone(int frequencyHz, int lengthMs) = 0;
};

// The console went away: the terminal was closed or hung up (end of file or
// an error on reading it, SIGHUP), or the program was asked to end (SIGTERM).
// ReadEvent and PendingEvents throw it, and keep throwing it, so that the
// program unwinds to main and ends as it does when its console window is
// closed. Deliberately not a std::exception, so that no handler for errors
// takes it by mistake.
struct ConsoleClosed {
    const char* what() const noexcept { return "console closed"; }
};

// A headless run's key script ran out while the program waited for a key.
// Thrown by ReadEvent; main turns it into exit code 2. Not a std::exception,
// for the same reason.
struct ScriptExhausted {
    const char* what() const noexcept { return "key script exhausted"; }
};

// The program's console. Set once at start-up; tests set a headless one.
ConsoleDevice& Console();
void SetConsole(std::unique_ptr<ConsoleDevice> device);
bool HasConsole();
// Ends the program's console: the terminal is restored and the screen at
// exit dumped. main calls it after the clock thread has stopped.
void CloseConsole();

}  // namespace vc::platform
