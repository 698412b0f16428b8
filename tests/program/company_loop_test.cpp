/*
 * Drives CompanyTurn and CompanyLoop with scripted steps and checks the order of the calls, the
 * clean-up and the exit code. FakeSteps::Make builds callbacks that append their names to a log,
 * and the tests compare the joined log with the expected sequence. The callbacks point back to
 * their FakeSteps, which must therefore outlive the CompanySteps made from it. Program, dialog and
 * heap state is global, so the fixture resets it before each test and the table-driven tests reset
 * it again between cases.
 */
#include "program/company_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/core_state.h"
#include "core/heap.h"
#include "dialogs/state.h"
#include "program/program_state.h"
#include "records/userfields_files.h"

namespace vc::program {
namespace {

// Steps that write their names into a log; the failing step and the answers
// are set per case.
struct FakeSteps {
    std::vector<std::string> log;
    // Taken from the front, one for each selection. Once the list is used up the answer is false,
    // so a loop over these steps comes to an end.
    std::vector<bool> selections;  // the answers of company selection, in turn
    // Only the steps made with flag look at this. Naming a plain step such as "desktop" would make
    // nothing fail.
    std::string failing;           // the step that gives false
    bool confirmAnswer = true;
    // Copied while the confirm step runs, because the flag is expected to be off again when the
    // turn is over.
    bool escDuringConfirm = false;

    // The callbacks read failing and confirmAnswer when they run, not when they are made, so a
    // test may change them after Make or even between two turns.
    CompanySteps Make() {
        CompanySteps s;
        auto flag = [this](const char* name) {
            return [this, name] {
                log.push_back(name);
                // Nothing here frees the block, and the failing step allocates it too, so the
                // block counts in the tests also cover turns that stop early.
                TrackedAlloc(64);  // owned by the company's heap mark
                return failing != name;
            };
        };
        auto plain = [this](const char* name) { return [this, name] { log.push_back(name); }; };
        s.selectCompany = [this] {
            // The list is tested first because front() on an empty vector is undefined.
            const bool chosen = !selections.empty() && selections.front();
            if (!selections.empty()) selections.erase(selections.begin());
            log.push_back(chosen ? "select" : "leave");
            return chosen;
        };
        s.paintDesktop = plain("desktop");
        s.drawBanner = plain("banner");
        s.setUpFileVariables = plain("variables");
        s.loadDefinedFields = flag("fields");
        s.reserveOptionalBlocks = flag("blocks");
        s.loadSettings = plain("settings");
        s.recoverUpgrade = plain("recover");
        s.openTables = flag("tables");
        s.loadTableParameters = plain("parameters");
        s.openApplicationFiles = flag("open");
        s.askCategoryMapping = flag("mapping");
        s.confirm = [this] {
            log.push_back("confirm");
            escDuringConfirm = dialogs::Dialogs().escEndsInput;
            return confirmAnswer;
        };
        s.updateItems = plain("update");
        s.closeApplicationFiles = plain("close");
        return s;
    }
};

class CompanyLoop : public ::testing::Test {
protected:
    void SetUp() override {
        ResetCore();
        ResetProgram();
        dialogs::ResetDialogsState();
        records::ResetUserFields();
    }
};

std::string Joined(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& x : v) s += (s.empty() ? "" : " ") + x;
    return s;
}

// The failing step's own name is in the expected log, since a step logs before it answers. With
// "blocks" failing the log ends in "fields blocks close": settings and everything after it is
// skipped, but close still runs.
TEST_F(CompanyLoop, EachStepRunsOnlyWhileTheOnesBeforeSucceededAndTheTurnAlwaysCloses) {
    const std::string head = "select desktop banner variables fields";
    struct Case {
        const char* failing;
        bool confirm;
        std::string steps;
    } cases[] = {
        {"", true, head + " blocks settings recover tables parameters open mapping confirm update close"},
        {"", false, head + " blocks settings recover tables parameters open mapping confirm close"},
        {"mapping", true, head + " blocks settings recover tables parameters open mapping close"},
        {"open", true, head + " blocks settings recover tables parameters open close"},
        {"tables", true, head + " blocks settings recover tables close"},
        {"blocks", true, head + " blocks close"},
        {"fields", true, head + " close"},
    };
    for (const auto& c : cases) {
        ResetCore();
        FakeSteps fake;
        fake.selections = {true};
        fake.failing = c.failing;
        fake.confirmAnswer = c.confirm;
        // Taken before the turn as the baseline for the comparison after it.
        const auto blocks = TrackedBlockCount();
        // True even when a step fails: the result says that a company was chosen, not that the
        // work on it succeeded.
        EXPECT_TRUE(CompanyTurn(fake.Make())) << c.failing;
        EXPECT_EQ(Joined(fake.log), c.steps) << c.failing;
        // A no to the confirmation leaves stepOk true; only a step that gives false clears it.
        EXPECT_EQ(Program().stepOk, std::string(c.failing).empty()) << c.failing;
        // Everything allocated for the company went with its mark.
        EXPECT_EQ(TrackedBlockCount(), blocks) << c.failing;
        EXPECT_EQ(OpenMarkCount(), 0u) << c.failing;
        EXPECT_FALSE(dialogs::Dialogs().escEndsInput) << c.failing;
    }
}

TEST_F(CompanyLoop, ConfirmationIsAskedWithEscEndingInput) {
    FakeSteps fake;
    fake.selections = {true};
    CompanyTurn(fake.Make());
    EXPECT_TRUE(fake.escDuringConfirm);
}

TEST_F(CompanyLoop, LeavingSelectionEndsWithZeroAndEveryTurnStartsAfresh) {
    FakeSteps fake;
    fake.selections = {};
    // The qualification is needed: inside a TEST_F body the plain name CompanyLoop means the
    // fixture class, not the function.
    EXPECT_EQ(program::CompanyLoop(fake.Make()), 0);
    EXPECT_EQ(Joined(fake.log), "leave");

    // A failing first company does not hold back the second.
    FakeSteps two;
    two.selections = {true, true, false};
    two.failing = "fields";
    CompanySteps steps = two.Make();
    // Replaces the close step so that the failure is lifted at the end of the first turn. It has
    // to log "close" itself, because the callback from Make no longer runs.
    steps.closeApplicationFiles = [&] {
        two.log.push_back("close");
        two.failing.clear();
    };
    // The second company goes through completely, yet the exit code still reports the first: a
    // later success does not erase an earlier failure.
    EXPECT_EQ(program::CompanyLoop(steps), kCompanyNotConvertedExit);
    const std::string head = "select desktop banner variables fields";
    EXPECT_EQ(
        Joined(two.log),
        head + " close " + head + " blocks settings recover tables parameters open mapping confirm update close leave");
    EXPECT_EQ(OpenMarkCount(), 0u);
}

// A script that chose a company learns from the exit code whether its
// company could be worked on: a step that failed before the mapping dialog
// gives 3 at the end of the run; the operator's Esc in the dialog or no to
// the confirmation is no failure.
TEST_F(CompanyLoop, CompanyThatCouldNotBeWorkedOnGivesExitCode3) {
    struct Case {
        const char* failing;
        bool confirm;
        int exit;
    } cases[] = {
        {"", true, 0},       {"", false, 0},      {"mapping", true, 0}, {"open", true, 3},
        {"tables", true, 3}, {"blocks", true, 3}, {"fields", true, 3},  {"paths", true, 3},
    };
    for (const auto& c : cases) {
        ResetCore();
        // Program state is reset as well, so that the outcome of one case cannot reach the exit
        // code of the next.
        ResetProgram();
        FakeSteps fake;
        fake.selections = {true, false};
        fake.failing = c.failing;
        fake.confirmAnswer = c.confirm;
        CompanySteps steps = fake.Make();
        // Make leaves this step unset, and the other tests show that a turn runs without it.
        steps.companyPathsUsable = [&] {
            fake.log.push_back("paths");
            return fake.failing != "paths";
        };
        EXPECT_EQ(program::CompanyLoop(steps), c.exit) << c.failing;
        if (std::string(c.failing) == "paths") {
            // Variables are still set up after the unusable paths; the steps from "fields" onwards
            // are the ones skipped.
            EXPECT_EQ(Joined(fake.log), "select desktop banner paths variables close leave");
        }
    }
}

}  // namespace
}  // namespace vc::program
