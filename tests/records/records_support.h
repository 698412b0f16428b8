// Test support for the record files: a fresh program state, a scratch
// directory, and screen hooks that record what the operator would see.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "console/state.h"
#include "core/core_state.h"
#include "core/environment.h"
#include "dialogs/state.h"
#include "platform/platform_state.h"
#include "platform/term_options.h"
#include "records/records_state.h"
#include "records/uf_file.h"

namespace vc::records::testing {

// What a fatal error box would have shown; thrown by the fatal hook.
struct FatalSeen {
    std::string text;
    int point;
};

struct UiLog {
    std::vector<std::string> warnings;
    std::vector<std::string> notices;
    std::vector<std::pair<int, std::string>> messages;
    int indicatorResets = 0;
    int waitBoxes = 0;
};

// TASK set to a number gives multi-user mode; a negative one single-user.
inline void UseWorkstation(int task) {
    if (task >= 0)
        ::setenv("TASK", std::to_string(task).c_str(), 1);
    else
        ::unsetenv("TASK");
    StartupEnvironment();
}

class RecordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetCore();
        platform::ResetPlatform();
        console::ResetConsoleState();
        dialogs::ResetDialogsState();
        screen = &platform::InstallHeadlessConsole("");
        ResetRecords();
        UseWorkstation(-1);
        char tmpl[] = "/tmp/vc_records_XXXXXX";
        dir_ = ::mkdtemp(tmpl);
        RecordUi& ui = Records().ui;
        ui.warning = [this](std::string_view t) { log.warnings.emplace_back(t); };
        ui.notice = [this](std::string_view t) { log.notices.emplace_back(t); };
        ui.message = [this](int code, std::string_view arg, bool) { log.messages.emplace_back(code, arg); };
        ui.resetIndicators = [this] { ++log.indicatorResets; };
        ui.fatal = [](std::string_view t, int point) { throw FatalSeen{std::string(t), point}; };
        ui.openWaitBox = [this](std::string_view) { ++log.waitBoxes; };
    }
    void TearDown() override {
        platform::ResetPlatform();
        console::ResetConsoleState();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
        ::unsetenv("TASK");
    }
    std::string Path(std::string_view name) const { return dir_ + "/" + std::string(name); }

    std::string dir_;
    UiLog log;
    platform::HeadlessConsole* screen = nullptr;
};

// The problem box text of problem n, to look for in the warnings.
inline std::string ProblemMark(int n) { return ' ' + std::to_string(n) + ' '; }

}  // namespace vc::records::testing
