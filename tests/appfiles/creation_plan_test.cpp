/*
 * Checks the plan made before a company's files are created: which entries are wanted, on which
 * page they stand, how many records they get and what space that takes. Everything is filled in by
 * hand in memory. CreationWants draws on the shell options, the cash file name in the settings and
 * the names in a parameter block.
 */
#include "appfiles/creation_plan.h"

#include <gtest/gtest.h>

#include "appfiles/state.h"
#include "core/bytes.h"

namespace vc::appfiles {
namespace {

class CreationPlanTest : public ::testing::Test {
protected:
    // The tests write to the shared options and settings, so each starts from a reset.
    void SetUp() override {
        ResetAppFiles();
        shell::ResetShell();
    }
};

TEST_F(CreationPlanTest, PagesAndWantedEntries) {
    EXPECT_EQ(CreationPage(17), 1);
    EXPECT_EQ(CreationPage(18), 2);
    EXPECT_EQ(CreationPage(33), 2);
    EXPECT_EQ(CreationPage(34), 3);
    std::array<std::uint8_t, 512> kvt001{};
    PutPStr(kvt001.data(), 128 + 18 * 11, 17, "@FFCHQ");
    // A name of blanks counts as none: entry 33 is wanted below and entry 34 is not.
    PutPStr(kvt001.data(), 128 + 18 * 12, 17, "   ");
    struct Case {
        std::uint16_t options;
        std::string cash;
        std::string wanted;
    };
    // The first case lists the whole base set and must stay first; the later ones list only what
    // they add. The cash option adds entry 22 only when a name is set too.
    const Case cases[] = {
        {0, "", "1 2 3 4 5 7 8 9 10 11 12 13 14 16 17 18 19 23 25 26 27 33 37 38 39 40 "},
        {opt::kLots, "", "28 29 32 "},
        {opt::kSerials, "", "30 31 32 44 45 "},
        {opt::kCostElements | opt::kImportFolders, "", "41 42 43 "},
        {opt::kCash, "", ""},
        {opt::kCash, "@FFCASH", "22 "},
    };
    std::string base;
    for (const Case& c : cases) {
        shell::Shell().appOptions = c.options;
        Settings().cashMovementsName = c.cash;
        std::string got;
        for (int e = 1; e <= kCatalogueSize; ++e)
            if (CreationWants(e, kvt001.data())) got += std::to_string(e) + " ";
        if (base.empty()) {
            base = got;
            EXPECT_EQ(got, c.wanted);
            continue;
        }
        // Only the optional entries come in beyond the base set.
        std::string extra;
        for (int e = 1; e <= kCatalogueSize; ++e) {
            const std::string n = std::to_string(e) + " ";
            // The spaces on both sides keep 2 from being found inside 12.
            if (CreationWants(e, kvt001.data()) && (" " + base).find(" " + n) == std::string::npos) extra += n;
        }
        EXPECT_EQ(extra, c.wanted) << c.options;
    }
}

TEST_F(CreationPlanTest, CountsSpaceAndPairs) {
    FileCatalogue cat;
    for (int e = 1; e <= kCatalogueSize; ++e) cat[e].recordSize = 100;
    CreationPlan plan;
    for (int e : {3, 7, 8, 16, 23, 25}) plan.line[static_cast<std::size_t>(e)].state = LineState::Missing;
    plan.freeSpace = 1e6;
    // Entry 3 is raised from 5 to 99, entry 16 from 0 to 1, and entry 7 is cut to the maximum.
    SetCreationCount(plan, cat, 3, 5);
    SetCreationCount(plan, cat, 16, 0);
    SetCreationCount(plan, cat, 7, 1000000000);
    EXPECT_EQ(plan.line[3].count, 99);
    EXPECT_EQ(plan.line[16].count, 1);
    EXPECT_EQ(plan.line[7].count, kMaxCreationCount);
    // A file takes one record more than its count: 99 gives 100 records and 1 gives 2, at 100
    // bytes each. Entry 7 is not part of the reserve.
    EXPECT_DOUBLE_EQ(plan.Reserved(), 100 * 100 + 2 * 100);
    EXPECT_LT(plan.Remaining(), 0);
    // Entries 7 and 8 go together, as do 23 and 25; the answer is the one still without a count,
    // or 0.
    EXPECT_EQ(IncompletePair(plan), 8);
    SetCreationCount(plan, cat, 7, 0);
    EXPECT_EQ(IncompletePair(plan), 0);
    SetCreationCount(plan, cat, 25, 10);
    EXPECT_EQ(IncompletePair(plan), 23);
    SetCreationCount(plan, cat, 23, 10);
    EXPECT_EQ(IncompletePair(plan), 0);
    EXPECT_DOUBLE_EQ(plan.Needed(), 2 * 11 * 100);
    EXPECT_TRUE(plan.PageHasEntries(2));
    EXPECT_FALSE(plan.PageHasEntries(3));
}

}  // namespace
}  // namespace vc::appfiles
