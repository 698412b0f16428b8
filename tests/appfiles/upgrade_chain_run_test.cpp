// The real steps walked by the opening: the questions, the stored tag, and
// the copies that put the files back when the walk does not end.
#include <gtest/gtest.h>

#include "appfiles/memory.h"
#include "appfiles/upgrade_backup.h"
#include "appfiles/upgrade_steps.h"
#include "core/bytes.h"
#include "upgrade_fixture.h"

namespace vc::appfiles {
namespace {

using namespace test;

class UpgradeWalkTest : public UpgradeFixture {};

// From 9.45 on: 9.59 has no warning, 9.60 and 9.65 a warning each; the walk
// asks before 9.70, 9.71 and 9.75, whose steps warn, and 9.75 confirms.
constexpr std::string_view kFrom945 =
    "{Enter}{Enter}"
    "N{Enter}{Enter}"
    "N{Enter}{Enter}"
    "N{Enter}{Enter}N{Enter}";

TEST_F(UpgradeWalkTest, FilesAt945AreAskedFirstAt970AndARefusalLeavesThemAsTheyWere) {
    MakeCompanyAt("(V.9.45)");
    const auto before = Snapshot();
    RegisterUpgradeSteps();
    EXPECT_FALSE(OpenCompany("{Enter}{Enter}O{Enter}"));
    EXPECT_EQ(StoredVersion(), "(V.9.45)");
    // The walk stopped after three steps had written: the next opening
    // finds their copies first and puts the files back.
    EXPECT_EQ(Record(kItems, 1).size(), 2240u);
    EXPECT_TRUE(UpgradeBackupExists());
    Keys("{Enter}");
    EXPECT_TRUE(RecoverInterruptedUpgrade());
    EXPECT_FALSE(UpgradeBackupExists());
    EXPECT_EQ(Differences(before, Snapshot()), "");

    // The next opening starts again at 9.59 and goes to the end.
    EXPECT_TRUE(OpenCompany(kFrom945));
    EXPECT_EQ(StoredVersion(), "(V.9.75)");
    const std::string item = Record(kItems, 2), old = Pattern(2224, 2, 2);
    ASSERT_EQ(item.size(), 2240u);
    EXPECT_EQ(item[2013], old[322]);
    EXPECT_EQ(item[2014], old[322]);
    EXPECT_EQ(item[2224], 0);
    EXPECT_EQ(GetI32(item.data(), 2225), 1);
    EXPECT_EQ(Header(kAccounts).substr(593, 24), std::string(24, '\0'));
    // The copies go once the files carry the system's tag.
    EXPECT_FALSE(RecoverInterruptedUpgrade());
    EXPECT_FALSE(UpgradeBackupExists());
}

}  // namespace
}  // namespace vc::appfiles
