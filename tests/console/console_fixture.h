// The fixture of the console tests: a fresh core, a fresh console state and
// an in-memory device.
#pragma once

#include "fake_console.h"

#include "console/state.h"
#include "core/core_state.h"
#include "platform/platform_state.h"

#include <gtest/gtest.h>

namespace vc::console::test {

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        vc::ResetCore();
        vc::platform::ResetPlatform();
        dev = &InstallFakeConsole();
    }
    void TearDown() override { ResetConsoleState(); }

    FakeConsole* dev = nullptr;
};

}  // namespace vc::console::test
