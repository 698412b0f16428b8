/*
 * Checks that CheckDigitLimit accepts 1e15 and refuses larger magnitudes of either sign.
 */
#include "dialogs/numbers.h"
#include "dialogs_fixture.h"

#include <gtest/gtest.h>

namespace vc::dialogs {
namespace {

class DigitLimit : public DialogsFixture {};

TEST_F(DigitLimit, AnAmountBeyondFifteenDigitsIsShownOnTheStatusLineAndRefused) {
    // The dump catches the first refusal's message; each refused amount then takes one Enter, and
    // the accepted one takes none.
    Keys("{Dump}{Enter}{Enter}");
    double x = 1e15 + 0.004;
    EXPECT_TRUE(CheckDigitLimit(2, x));
    EXPECT_EQ(x, 1e15);
    x = 1e15 + 1;
    EXPECT_FALSE(CheckDigitLimit(0, x));
    ASSERT_EQ(Dumps().size(), 1u);
    EXPECT_NE(Dumps()[0].find("1000000000000001 Υπέρβαση ορίου 15 ψηφίων"), std::string::npos) << Dumps()[0];
    x = -2e15;
    EXPECT_FALSE(CheckDigitLimit(-1, x));
}

}  // namespace
}  // namespace vc::dialogs
