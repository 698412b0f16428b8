/*
 * Checks how the upgrade walk picks, orders and stops its version steps, without converting any
 * company files. The set-up replaces each step with one that appends its version and open mode to
 * a shared string, so a test reads the order of the calls from that text. A test queues the
 * operator's keys, runs the walk from a stored version, then compares the result and the text.
 */
#include "appfiles/upgrade_chain.h"

#include <gtest/gtest.h>

#include "app_fixture.h"
#include "console/message_box.h"
#include "console/state.h"
#include "core/cp737.h"
#include "platform/console_device.h"

namespace vc::appfiles {
namespace {

class UpgradeChainTest : public test::AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        console::Sys().SetAccessLevel(0);
        for (const auto& e : UpgradeChain())
            RegisterVersionStep(e.version, [this, v = std::string(e.version)](records::OpenMode mode) {
                ran += v + "/" + std::to_string(static_cast<int>(mode)) + " ";
                return true;
            });
    }
    std::string ran;
};

TEST_F(UpgradeChainTest, OlderFilesRunTheStepsFromTheirVersionOn) {
    Keys("N{Enter}ν{Enter}N{Enter}");  // the questions of 9.70, 9.71 and 9.75
    EXPECT_TRUE(RunUpgradeChain("(V.9.45)", records::OpenMode::kExclusive));
    EXPECT_EQ(ran, "(V.9.59)/0 (V.9.60)/0 (V.9.65)/0 (V.9.70)/0 (V.9.71)/0 (V.9.74)/0 (V.9.75)/0 ");
}

TEST_F(UpgradeChainTest, ARefusedQuestionStopsTheWalk) {
    // O refuses the first question met, that of 9.70, so 9.65 is the last step in the text.
    Keys("O{Enter}");
    EXPECT_FALSE(RunUpgradeChain("(V.9.45)", records::OpenMode::kShared));
    EXPECT_EQ(ran, "(V.9.59)/1 (V.9.60)/1 (V.9.65)/1 ");
}

TEST_F(UpgradeChainTest, AFailedOrMissingStepStopsTheWalk) {
    // Registering a version again replaces its step; this one fails and records nothing, so only
    // 9.59 shows.
    RegisterVersionStep("(V.9.60)", [](records::OpenMode) { return false; });
    EXPECT_FALSE(RunUpgradeChain("(V.9.45)", records::OpenMode::kExclusive));
    EXPECT_EQ(ran, "(V.9.59)/0 ");
    ran.clear();
    RegisterVersionStep("(V.9.60)", {});
    Keys("{Dump}{Enter}");  // the box naming the missing step
    EXPECT_FALSE(RunUpgradeChain("(V.9.59)", records::OpenMode::kExclusive));
    EXPECT_EQ(ran, "");
    EXPECT_NE(Dumps().find("(V.9.60)"), std::string::npos);
}

TEST_F(UpgradeChainTest, TheFieldFilesComeFirst) {
    RegisterFieldNamesUpdate([] { return false; });
    // Of the steps only 9.75 is due from here, and the failed update keeps even that one from
    // running.
    EXPECT_FALSE(RunUpgradeChain("(V.9.74)", records::OpenMode::kExclusive));
    EXPECT_EQ(ran, "");
}

TEST_F(UpgradeChainTest, NewerFilesEndTheProgramForAnOrdinaryOperator) {
    Keys("{Enter}{Enter}");
    EXPECT_THROW(RunUpgradeChain("(V.9.76)", records::OpenMode::kExclusive), console::FatalErrorExit);
    Keys("{Dump}{Enter}");
    // At level 0 the same files threw after two keys; at -1 one key passes the box and the walk
    // succeeds.
    console::Sys().SetAccessLevel(-1);
    EXPECT_TRUE(RunUpgradeChain("(V.9.76)", records::OpenMode::kExclusive));
    EXPECT_NE(Dumps().find(test::Utf8("Εκδοση εφαρμογής (V.9.75) ασύμβατη με αρχεία (V.9.76)"_cp)), std::string::npos);
    EXPECT_EQ(ran, "");
}

}  // namespace
}  // namespace vc::appfiles
