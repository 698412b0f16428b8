// The screen side of the record files. Until the console is wired in, the
// hooks show nothing, answer every question with no, and a fatal error ends
// the program with exit code 1.
#include "records/record_ui.h"

#include "core/run_error.h"

namespace vc::records {

RecordUi RecordUiDefaults() {
    RecordUi ui;
    ui.warning = [](std::string_view) {};
    ui.fatal = [](std::string_view, int) { throw RunTimeError(1); };
    ui.message = [](int, std::string_view, bool) {};
    ui.resetIndicators = [] {};
    ui.alarmSound = [] {};
    ui.errorSound = [] {};
    ui.openWaitBox = [](std::string_view) {};
    ui.closeWaitBox = [] {};
    ui.onlineWarning = [](std::string_view) { return 0; };
    ui.progressStart = [](std::string_view, std::int32_t) {};
    ui.progressStep = [](std::int32_t) {};
    ui.spinner = [] {};
    ui.messageClear = [] {};
    ui.confirm = [](std::string_view) { return false; };
    ui.createWindowOpen = [](bool, double) {};
    ui.askRecordCount = [](std::int32_t) { return std::int32_t{0}; };
    ui.showSpaceNeeded = [](double) {};
    ui.createWindowClose = [] {};
    ui.logEvent = [](std::string_view, int, std::int32_t) {};
    return ui;
}

}  // namespace vc::records
