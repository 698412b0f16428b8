// Everything the record files show on the screen or ask the operator goes
// through these hooks. RecordUiDefaults() wires them to the console and the
// field input; tests replace single hooks to watch or drive them, and the
// shell sets the two hooks of its own (workstation list, event log).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vc::records {

struct RecordUi {
    // Warning box of code page 737 text ("|" separates lines); waits for a key.
    std::function<void(std::string_view text)> warning;
    // A notice that does not stop the work (code page 737, "|" separates
    // lines): the warning box in the program, which waits for a key; the
    // admin tool prints it.
    std::function<void(std::string_view text)> notice;
    // Fatal error box; ends the program (must not return).
    std::function<void(std::string_view text, int point)> fatal;
    // Status-line message with a standard message code and argument; waits
    // for a key when wait is set.
    std::function<void(int code, std::string_view arg, bool wait)> message;
    std::function<void()> resetIndicators;
    std::function<void()> alarmSound;
    std::function<void()> errorSound;
    // The lock wait box: opening saves rows 0 to 23, lists the active
    // workstations and draws the box; closing restores the saved rows.
    std::function<void(std::string_view fileName)> openWaitBox;
    std::function<void()> closeWaitBox;
    // The "Online" warning box; gives the code of the key that closed it.
    std::function<int(std::string_view text)> onlineWarning;
    // Progress display on the status line.
    std::function<void(std::string_view title, std::int32_t total)> progressStart;
    std::function<void(std::int32_t step)> progressStep;
    std::function<void()> spinner;
    std::function<void()> messageClear;
    // Whether the operator pressed Esc: the stop test of passes with nothing
    // else to check (false while there is no console).
    std::function<bool()> escPressed;
    // Yes/no question; true for yes.
    std::function<bool(std::string_view question)> confirm;
    // The record-count window of file creation: opened showing the free
    // bytes, the count edited (0 when left with Esc), the space shown.
    std::function<void(bool ask, double freeBytes)> createWindowOpen;
    std::function<std::int32_t(std::int32_t max)> askRecordCount;
    std::function<void(double bytes)> showSpaceNeeded;
    std::function<void()> createWindowClose;
    // The workstations that have the application open, listed on the
    // screen when the wait box opens (set by the shell; empty: none).
    std::function<void()> listActiveWorkstations;
    // Event log entry.
    std::function<void(std::string_view text, int code, std::int32_t subCode)> logEvent;
};

RecordUi RecordUiDefaults();

}  // namespace vc::records
