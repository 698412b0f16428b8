/*
 * Checks the outermost layer of the program. RunMain reads the start-up environment, runs the
 * body, turns each way of leaving it into an exit code and runs the exit hooks, the last added
 * first. The hooks are kept in the core state, so the fixture resets it around each test, and it
 * removes TASK because RunMain would act on it.
 */
#include "core/run_main.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "core/core_state.h"
#include "core/labels.h"
#include "core/run_error.h"

namespace vc {
namespace {

class RunMainTest : public ::testing::Test {
protected:
    void SetUp() override {
        unsetenv("TASK");
        ResetCore();
    }
    void TearDown() override {
        unsetenv("TASK");
        ResetCore();
    }
};

TEST_F(RunMainTest, EveryWayOutGivesItsExitCodeAndRunsTheHooks) {
    struct Case {
        const char* name;
        // The bodies that only throw spell out the int return type, since the compiler would
        // otherwise deduce void and they would not fit this member.
        std::function<int()> body;
        int code;
        const char* stderrText;  // hooks write "restore" and "clock" on stderr
    } cases[] = {
        {"normal end", [] { return 0; }, 0, "clock\nrestore\n"},
        {"run-time error", []() -> int { RunError(203); }, 203, "clock\nrestore\nRuntime error 203\n"},
        {"end after a fatal box", []() -> int { EndProgram(1); }, 1, "clock\nrestore\n"},
        {"unmatched label", []() -> int { RaiseLabel("x9999"); }, 1, "clock\nrestore\nx9999\n"},
        {"other exception", []() -> int { throw std::runtime_error("bad free"); }, 1, "clock\nrestore\nbad free\n"},
    };
    for (const auto& c : cases) {
        ResetCore();
        // Added first, so it runs last: "clock" comes before "restore" in the expected text. An
        // error message follows both, as no message hook is set here.
        AddExitHook([] { std::fputs("restore\n", stderr); });
        AddExitHook([] { std::fputs("clock\n", stderr); });
        testing::internal::CaptureStderr();
        const int code = RunMain(c.body);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.stderrText) << c.name;
        EXPECT_EQ(code, c.code) << c.name;
        EXPECT_TRUE(Core().exitHooks.empty()) << c.name;
    }
}

TEST_F(RunMainTest, RunTimeErrorPassesHandlersOfOtherExceptions) {
    // The inner handler throws the error on, and the outer one would turn any std::exception into
    // exit code 0. A result of 254 shows that neither kept it.
    auto body = []() -> int {
        try {
            try {
                RunError(254);
            } catch (...) {
                CatchAnyLabel();
            }
        } catch (const std::exception&) {
            return 0;
        }
        return 0;
    };
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunMain(body), 254);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Runtime error 254\n");
}

TEST_F(RunMainTest, UnhandledMessageGoesThroughTheHookWhileTheConsoleIsUp) {
    std::string shown;
    bool restored = false;
    AddExitHook([&] { restored = true; });
    // With this hook set, the message goes to it instead of stderr, and before the exit hooks run,
    // so restored must still be false.
    SetUnhandledMessageHook([&](std::string_view m) {
        EXPECT_FALSE(restored);
        shown = m;
    });
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunMain([]() -> int { RaiseLabel("xedit"); }), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(shown, "xedit");
    EXPECT_TRUE(restored);
}

TEST_F(RunMainTest, WorkstationNumberAbove99EndsBeforeTheBody) {
    // One above the highest station number. The error arises inside RunMain before the body is
    // called and still becomes the exit code.
    setenv("TASK", "100", 1);
    bool ran = false;
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunMain([&] {
                  ran = true;
                  return 0;
              }),
              240);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Runtime error 240\n");
    EXPECT_FALSE(ran);
}

TEST_F(RunMainTest, RemovedHookDoesNotRunAndAFailingHookDoesNotStopTheOthers) {
    int ran = 0;
    AddExitHook([&] { ++ran; });
    // Adds 100 so that a wrong run can be told apart: a total of 101 would mean the removed hook
    // ran as well.
    const int id = AddExitHook([&] { ran += 100; });
    // Added last, so it runs first, and the counting hook must still get its turn after the
    // exception.
    AddExitHook([]() { throw std::runtime_error("hook"); });
    RemoveExitHook(id);
    RunExitHooks();
    EXPECT_EQ(ran, 1);
    RunExitHooks();  // once only
    EXPECT_EQ(ran, 1);
}

}  // namespace
}  // namespace vc
