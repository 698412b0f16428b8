// Every dialogs test starts from the state of a fresh program.
#pragma once

#include "dialogs/state.h"

#include <gtest/gtest.h>

namespace vc::dialogs {

class DialogsFixture : public ::testing::Test {
protected:
    void SetUp() override { ResetDialogsState(); }
    void TearDown() override { ResetDialogsState(); }
};

}  // namespace vc::dialogs
