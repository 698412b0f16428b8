// The console's program-wide values: the system record, the screen and
// indicator state, the keyboard and mouse state, the status line and the
// clock. One instance; ResetConsoleState() gives the state of a fresh program.
#pragma once

#include "console/system_record.h"
#include "platform/console_device.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace vc::console {

struct SavedArea;

// A menu bar registered by the menu code: its rectangle and its items.
struct MenuBarItem {
    int startCol = 0;  // within the bar
    std::string text;
    bool enabled = true;
};
struct MenuBar {
    int left = 0, top = 0, right = 0, bottom = 0;
    std::vector<MenuBarItem> items;
};

struct KeyboardState {
    std::uint16_t lastKeyWord = 0;
    std::array<std::uint16_t, 41> pushed{};  // slots 1..40
    int pushedCount = 0;
    // The raw reader; empty means the console reader.
    std::function<void()> rawReader;
    // Events taken from the device but not used yet (looked at by KeyPressed).
    std::deque<platform::InputEvent> waiting;
    // SYSTEM.TAB: bytes 0-127 translate typed characters 128-255, bytes
    // 128-255 the echoed ones.
    std::optional<std::array<std::uint8_t, 256>> translation;
};

struct MouseState {
    std::int16_t col = -1, row = -1;
    std::uint8_t action = 0;  // 0 keyboard, 1 left, 2 right, 4 middle, 8 movement
    std::int16_t held = 0;
    std::uint8_t mode = 0;
    bool padShown = false;
    const MenuBar* menuBar = nullptr;
};

struct StatusState {
    std::string firstText;  // set to the maker's name by ResetConsoleState
    std::string secondText;
    bool redrawAtNextKey = false;
    std::int32_t total = 0;
    std::int32_t counter = 0;
    std::int32_t counterAtBar = 0;
    int lastBarPos = -1;
    int startMinute = 0;
    bool estimateShown = false;
    int spinner = 0;
};

// Calls into the libraries above the console, set by them at start-up.
struct ConsoleHooks {
    // The key field of Alt-F1: asks for the key and gives the text typed
    // (empty after Esc).
    std::function<std::string()> askAccessKey;
    // The access-code check of login: an access level, positive when the key
    // matched nobody.
    std::function<int(std::string_view)> checkAccessCode;
    // Registers the built-in functions of the expression language.
    std::function<void()> registerFunctions;
    // Minutes since midnight of the local clock; tests set their own.
    std::function<int()> minuteOfDay;
};

struct ClockState {
    std::atomic<bool> enabled{false};
    std::atomic<bool> running{false};
    int intervalMs = 1000;
    // The auto-reset event that ends the thread.
    std::mutex mutex;
    std::condition_variable event;
    bool signalled = false;
    std::thread thread;
    // A clock still running at the end of the program is stopped here.
    ~ClockState();
};

struct ConsoleState {
    SystemRecord sys = SystemRecord::BuiltIn();
    SystemRecord builtIn = SystemRecord::BuiltIn();
    bool saveSuppressed = true;
    std::uint8_t textAttr = 0x07;
    int cursorShape = 1;

    // Indicator state.
    int rawReadDepth = 0;
    int macroMode = 0;  // 0 none, 1 recording, 2 playing back
    bool macroPause = false;

    std::string applicationTitle;  // the banner's title when it is given none

    // The keys come from a script (--keys): a notice that comes unasked
    // takes none of them (Notice); what such notices said, for the end of
    // the run.
    bool scriptedKeys = false;
    std::vector<std::string> passedNotices;

    // Separators of the expression language, adjusted to the decimal
    // separator at start-up; the expression library reads them here.
    char exprArgSeparator = ',';
    std::string exprDelimiters = "()[]^&\\=<>!$+-*/%~,;";

    KeyboardState keys;
    MouseState mouse;
    StatusState status;
    ConsoleHooks hooks;
    ClockState clock;
};

ConsoleState& Con();
// Stops the clock and starts again from the state of a fresh program.
void ResetConsoleState();

// Shorthands.
inline SystemRecord& Sys() { return Con().sys; }
inline platform::ConsoleDevice& Dev() { return platform::Console(); }

}  // namespace vc::console
