#include "appfiles/upgrade_chain.h"

#include <gtest/gtest.h>

#include "appfiles/standin.h"
#include "appfiles/standin_ui.h"
#include "core/cp737.h"

namespace vc::appfiles {
namespace {

class UpgradeChainTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetVersionSteps();
        standin::ResetUi();
        standin::AccessLevel() = 0;
        for (const auto& e : UpgradeChain())
            RegisterVersionStep(e.version, [this, v = std::string(e.version)](int mode) {
                ran += v + "/" + std::to_string(mode) + " ";
                return true;
            });
    }
    void TearDown() override {
        ResetVersionSteps();
        standin::ResetUi();
        standin::AccessLevel() = -2;
    }
    int Questions() const {
        int n = 0;
        for (const auto& e : standin::UiLog()) n += e.kind == "confirm";
        return n;
    }
    std::string ran;
};

TEST_F(UpgradeChainTest, OlderFilesRunTheStepsFromTheirVersionOn) {
    standin::ConfirmAnswers() = {true, true, true};
    EXPECT_TRUE(RunUpgradeChain("(V.9.45)", 0));
    EXPECT_EQ(ran, "(V.9.59)/0 (V.9.60)/0 (V.9.65)/0 (V.9.70)/0 (V.9.71)/0 (V.9.74)/0 (V.9.75)/0 ");
    EXPECT_EQ(Questions(), 3);
    EXPECT_EQ(standin::UiLog()[1].text,
              std::string("Θα γίνει μια χρονοβόρα μετατροπή Αρχείων σε (V.9.70) Επιβεβαίωση"_cp));
}

TEST_F(UpgradeChainTest, ARefusedQuestionStopsTheWalk) {
    standin::ConfirmAnswers() = {false};
    EXPECT_FALSE(RunUpgradeChain("(V.9.45)", 1));
    EXPECT_EQ(ran, "(V.9.59)/1 (V.9.60)/1 (V.9.65)/1 ");
    EXPECT_EQ(Questions(), 1);
}

TEST_F(UpgradeChainTest, AFailedOrMissingStepStopsTheWalk) {
    RegisterVersionStep("(V.9.60)", [](int) { return false; });
    EXPECT_FALSE(RunUpgradeChain("(V.9.45)", 0));
    EXPECT_EQ(ran, "(V.9.59)/0 ");
    ran.clear();
    RegisterVersionStep("(V.9.60)", {});
    EXPECT_FALSE(RunUpgradeChain("(V.9.59)", 0));
    EXPECT_EQ(ran, "");
    EXPECT_EQ(standin::UiLog().back().kind, "box");
    EXPECT_NE(standin::UiLog().back().text.find("(V.9.60)"), std::string::npos);
}

TEST_F(UpgradeChainTest, TheFieldFilesComeFirst) {
    RegisterFieldNamesUpdate([] { return false; });
    EXPECT_FALSE(RunUpgradeChain("(V.9.74)", 0));
    EXPECT_EQ(ran, "");
}

TEST_F(UpgradeChainTest, NewerFilesEndTheProgramForAnOrdinaryOperator) {
    const std::string text = std::string("Εκδοση εφαρμογής (V.9.75) ασύμβατη με αρχεία "_cp) + "(V.9.76)";
    EXPECT_THROW(RunUpgradeChain("(V.9.76)", 0), standin::FatalStop);
    EXPECT_EQ(standin::UiLog().back().kind, "fatal");
    EXPECT_EQ(standin::UiLog().back().text, text);
    standin::ResetUi();
    standin::AccessLevel() = -1;
    EXPECT_TRUE(RunUpgradeChain("(V.9.76)", 0));
    EXPECT_EQ(standin::UiLog().back().kind, "box");
    EXPECT_EQ(standin::UiLog().back().text, text);
    EXPECT_EQ(ran, "");
}

}  // namespace
}  // namespace vc::appfiles
