// The screen side of the record files, wired to the console and the field
// input. This is the only file of the record files that draws or reads keys.
#include "records/record_ui.h"

#include "console/keys.h"
#include "console/message_box.h"
#include "console/save_area.h"
#include "console/screen.h"
#include "console/state.h"
#include "console/status_line.h"
#include "console/window.h"
#include "core/cp737.h"
#include "dialogs/fields.h"
#include "dialogs/numbers.h"
#include "dialogs/state.h"
#include "platform/console_device.h"
#include "records/records_state.h"

namespace vc::records {

namespace {

// Draws the record files' boxes and status messages and reads the operator's answers, behind the
// hooks that RecordUiDefaults fills in. Two things are kept from one hook call to the next: the
// screen saved under the wait box, and the window of file creation, which must be open before the
// count is asked or the space shown.
struct UiState {
    // Not null while the wait box is open: a second open then returns at once, rather than saving
    // the box as its own background.
    console::SavedArea* waitScreen = nullptr;
    console::WindowRecord createWindow;
};

UiState& Ui() {
    static UiState s;
    return s;
}

// A shorter number gets blanks in front (9 characters in a width of 15 get 6), so that a new
// figure covers the whole of the one before it.
std::string RightAligned(double bytes, int width) {
    std::string t = dialogs::FitNumber(bytes, 0, true, width);
    if (static_cast<int>(t.size()) < width) t.insert(0, static_cast<std::size_t>(width) - t.size(), ' ');
    return t;
}

void OpenWaitBox(std::string_view) {
    UiState& ui = Ui();
    if (ui.waitScreen) return;
    ui.waitScreen = console::SaveArea(0, 79, 0, 23);
    console::ErrorSound();
    // Comes after the save, so that closing the box also takes away what the list drew on the
    // saved rows. The hook may be empty, and calling an empty one would throw.
    if (Records().ui.listActiveWorkstations) Records().ui.listActiveWorkstations();
    const std::string t = "Ενημέρωση Αρχείων από άλλο σταθμό εργασίας."_cp;
    // Code page 737 has one byte per character, so the size is also the width on the screen, from
    // which the box and its frame are measured.
    const int len = static_cast<int>(t.size());
    const int colour = console::Sys().Byte(console::sysoff::kWindowColour);
    console::FillBox(' ', 5, len + 7, 19, 21, colour);
    console::DrawFrame(4, len + 8, 18, 22, colour);
    console::WriteText(t, 6, 19, colour);
    console::WriteText("Παρακαλώ περιμένετε..."_cp, 6, 21, -static_cast<int>(console::ColourAttr(colour) | 0x80));
    console::GotoXY(79, 24);
}

void CloseWaitBox() {
    UiState& ui = Ui();
    if (!ui.waitScreen) return;
    console::RestoreArea(ui.waitScreen);
    console::FreeArea(ui.waitScreen);
}

void OpenCreateWindow(bool ask, double freeBytes) {
    console::WindowRecord& w = Ui().createWindow;
    console::OpenWindow(22, 59, 12, 16, w);
    if (!ask) return;
    // The label takes 21 characters from column 1, so the figure starts at column 22, the column
    // showSpaceNeeded writes at two labels further down.
    console::WindowWrite("Διαθέσιμος χώρος   : "_cp.str() + RightAligned(freeBytes, 15), w, 1, 0);
    console::WindowWrite("Αριθμός Εγγραφών   : "_cp, w, 1, 2);
    console::WindowWrite("Απαιτούμενος χώρος : "_cp, w, 1, 4);
}

std::int32_t AskRecordCount(std::int32_t max) {
    const console::WindowRecord& w = Ui().createWindow;
    dialogs::DialogsState& ds = dialogs::Dialogs();
    // Put back after the field, as the caller may have had Esc switched on already.
    const bool esc = ds.escEndsInput;
    ds.escEndsInput = true;
    std::int32_t count = 0;
    dialogs::LongIntField("", count, w.left + 29, w.top + 2, 8, 0, max, false);
    ds.escEndsInput = esc;
    // Esc and an entered 0 give the caller the same answer.
    return ds.inputAborted ? 0 : count;
}

}  // namespace

// Runs while RecordsState is being built, as the initial value of its ui, so it must not call
// Records() itself: that would enter the static's initialisation a second time. The hooks may call
// it, since they run later.
RecordUi RecordUiDefaults() {
    RecordUi ui;
    ui.warning = [](std::string_view text) { console::MessageBox(text); };
    ui.notice = [](std::string_view text) { console::MessageBox(text); };
    ui.fatal = [](std::string_view text, int point) { console::FatalError(text, point); };
    ui.message = [](int code, std::string_view arg, bool wait) {
        console::StatusLine(wait ? console::kStatusWait : console::kStatusMessage, arg, code);
    };
    ui.resetIndicators = [] { console::ResetIndicators(); };
    ui.alarmSound = [] { console::AlarmSound(); };
    ui.errorSound = [] { console::ErrorSound(); };
    ui.openWaitBox = OpenWaitBox;
    ui.closeWaitBox = CloseWaitBox;
    ui.onlineWarning = [](std::string_view text) { return static_cast<int>(console::MessageBox(text)); };
    ui.progressStart = [](std::string_view title, std::int32_t total) {
        console::StatusLine(console::kStatusProgressStart, title, total);
    };
    ui.progressStep = [](std::int32_t step) { console::StatusLine(console::kStatusProgressStep, "", step); };
    ui.spinner = [] { console::StatusLine(console::kStatusSpinner, "", 0); };
    ui.messageClear = [] { console::StatusLine(console::kStatusClear, "", 0); };
    ui.escPressed = [] { return platform::HasConsole() && console::BreakCheck(); };
    ui.confirm = [](std::string_view question) { return dialogs::Confirm(question); };
    ui.createWindowOpen = OpenCreateWindow;
    ui.askRecordCount = AskRecordCount;
    ui.showSpaceNeeded = [](double bytes) { console::WindowWrite(RightAligned(bytes, 15), Ui().createWindow, 22, 4); };
    ui.createWindowClose = [] { console::CloseWindow(Ui().createWindow); };
    ui.logEvent = [](std::string_view, int, std::int32_t) {};
    return ui;
}

}  // namespace vc::records
