// The charge reformat, the rate of step 9.00, and the ways a step stops
// before it writes: a refused warning, a full tables file, files in use.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "appfiles/app_file.h"
#include "appfiles/opening.h"
#include "appfiles/params_load.h"
#include "appfiles/state.h"
#include "appfiles/upgrade_backup.h"
#include "appfiles/upgrade_steps.h"
#include "console/state.h"
#include "core/cp737.h"
#include "upgrade_fixture.h"

namespace vc::appfiles {
namespace {

using namespace test;

class UpgradeEdgeTest : public UpgradeFixture {};

TEST_F(UpgradeEdgeTest, ChargeColumnsAreWrittenWithFourDecimalsOnce) {
    MakeCompanyAt("(V.9.75)");
    PutTable(kTables, Table(43, ""));
    struct Charge {
        int table;
        std::string column, want;  // record offset 47, 7 characters; '.' stands for the separator
    };
    // The result is right-aligned in 7 characters: 3 gets one leading blank, 12.5 fills the field,
    // and 1234567 with its decimals would need 12, so they are cut off.
    const std::vector<Charge> charges = {
        {4300, "  12.50", "  12.50"},  // reached first, not reformatted
        {4301, "   12.5", "12.5000"}, {4302, "      3", " 3.0000"},
        {4303, "    abc", " 0.0000"},  // not a number: 0, and the walk goes on
        {4304, "1234567", "1234567"},  // a longer text keeps its first 7 characters
    };
    // The stored and the expected texts both take the configured separator, so the test holds for
    // a point or a comma.
    const char dec = console::Sys().DecimalSeparator();
    auto local = [dec](std::string s) {
        for (char& c : s)
            if (c == '.') c = dec;
        return s;
    };
    // The 43 blanks put the column at record offset 47, since the 4-character key comes before the
    // data.
    for (const Charge& c : charges) PutTable(kTables, Table(c.table, std::string(43, ' ') + local(c.column)));
    ASSERT_TRUE(OpenCompanyTables(records::OpenMode::kShared));
    ReformatChargeTables();
    for (const Charge& c : charges) {
        records::TableRecord r{};
        ASSERT_TRUE(GetTable(kTables, c.table, r));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data()) + 47, 7), local(c.want)) << c.table;
    }
    records::TableRecord def{};
    ASSERT_TRUE(GetTable(kTables, 43, def));
    EXPECT_EQ(def[59], 4);
    // Marked: a second run changes nothing.
    const auto once = Snapshot();
    ReformatChargeTables();
    EXPECT_EQ(Differences(once, Snapshot()), "");
    records::TabClose(Files().tables);
}

TEST_F(UpgradeEdgeTest, WithoutTable4300NoChargeTableChanges) {
    MakeCompanyAt("(V.9.75)");
    PutTable(kTables, Table(4301, std::string(43, ' ') + "   12.5"));
    ASSERT_TRUE(OpenCompanyTables(records::OpenMode::kShared));
    ReformatChargeTables();
    records::TabClose(Files().tables);
    records::TableRecord r{};
    ASSERT_TRUE(GetTable(kTables, 4301, r));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data()) + 47, 7), "   12.5");
    // The mark is set in the copy in memory although no charge table was converted.
    EXPECT_EQ(Params().tableCopy[43][59], 4);
}

TEST_F(UpgradeEdgeTest, RateOfStep900) {
    struct Case {
        std::int16_t u;
        double a, b, want;
    };
    // The rate is u * a / b to six decimals: 2 * 10 / 4 gives 5 and -3 * 2 / 3 gives -2. Units of
    // 0 count as 1, so 1 / 3 gives 0.333333. A divisor as close to zero as 1e-10, of either sign,
    // gives 0 instead of a huge rate.
    for (const Case& c :
         {Case{2, 10, 4, 5}, Case{0, 1, 3, 0.333333}, Case{-3, 2, 3, -2}, Case{5, 1, 1e-11, 0}, Case{1, 1, -1e-10, 0}})
        EXPECT_EQ(UpgradeRate(c.u, c.a, c.b), c.want) << c.u << " " << c.a << " " << c.b;
    Keys("{Enter}");  // the 15-digit message
    EXPECT_EQ(UpgradeRate(1, 1e16, 1), 0);
}

TEST_F(UpgradeEdgeTest, AnyKeyButEnterAtTheWarningStopsWithoutWriting) {
    MakeCompanyAt("(V.9.59)");
    const auto before = Snapshot();
    RegisterUpgradeSteps();
    EXPECT_FALSE(OpenCompany("{Dump}{Esc}"));
    EXPECT_NE(Dumps().find(Utf8("Τα αρχεία σας θα μετατραπούν σε Version 9.60"_cp)), std::string::npos);
    EXPECT_EQ(StoredVersion(), "(V.9.59)");
    // The refusal comes before the backup is made, so there is nothing to restore or remove.
    EXPECT_FALSE(UpgradeBackupExists());
    EXPECT_EQ(Differences(before, Snapshot()), "");
}

TEST_F(UpgradeEdgeTest, AFullTablesFileStopsStep971EvenWhenItsTablesAreDone) {
    MakeCompanyAt("(V.9.70)");
    // The tag says that the tables are already at 9.71, yet the check for room still runs: 106 are
    // free and the message reports 3 too few, so the step asks for 109.
    SetTablesTag(kTables, "(V.9.71)");
    for (int t = 2301; t <= 2344; ++t) PutTable(kTables, Table(t, ""));  // 106 free of 150
    const auto before = Snapshot();
    RegisterUpgradeSteps();
    EXPECT_FALSE(OpenCompany("N{Enter}{Enter}{Dump}{Enter}{Dump}{Enter}"));
    const std::string dumps = Dumps();
    EXPECT_NE(dumps.find(Utf8("κατά 3 εγγραφές."_cp)), std::string::npos);
    EXPECT_NE(dumps.find(Utf8("Η μετατροπή πινάκων απέτυχε"_cp)), std::string::npos);
    EXPECT_EQ(StoredVersion(), "(V.9.70)");
    EXPECT_EQ(Differences(before, Snapshot()), "");
}

TEST_F(UpgradeEdgeTest, SharedFilesHeldByAnotherWorkstationStopTheStep) {
    MakeCompanyAt("(V.9.45)");
    const auto before = Snapshot();
    RegisterUpgradeSteps();
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    // A second process holds the memory file. It reports through one pipe once its open has
    // finished, then blocks on the other, so the file stays open during the whole attempt of the
    // parent.
    const pid_t child = fork();
    if (child == 0) {
        AppFile m;
        char c = OpenAppFile(m, records::OpenMode::kShared, Path(kMemory), 0).ok() ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        (void)!read(done[0], &c, 1);
        // _exit skips the exit handlers and static destructors copied from the test process; the
        // end of the process closes the file.
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    EXPECT_FALSE(OpenCompany("{Dump}{Enter}", 1));
    (void)!write(done[1], "x", 1);
    // Waiting for the child to end makes sure that its hold on the file is gone before the second
    // opening.
    waitpid(child, nullptr, 0);
    EXPECT_NE(Dumps().find(Utf8("Τα αρχεία χρησιμοποιούνται"_cp)), std::string::npos);
    EXPECT_EQ(Differences(before, Snapshot()), "");

    // Alone, the same steps run in the shared mode.
    EXPECT_TRUE(OpenCompany("{Enter}{Enter}N{Enter}{Enter}N{Enter}{Enter}N{Enter}{Enter}N{Enter}", 1));
    // The keys are those of steps 9.60, 9.65, 9.70, 9.71 and 9.75 in turn; 9.59 and 9.74 wait for
    // none.
    EXPECT_EQ(StoredVersion(), "(V.9.75)");
}

TEST_F(UpgradeEdgeTest, InTheSharedModeAStepHandsTheFilesBackShared) {
    MakeCompanyAt("(V.9.59)");
    OnlyStep("(V.9.60)");
    // The first Enter passes the warning of 9.60. The three N answer the questions of 9.70, 9.71
    // and 9.75, which are asked although their steps do nothing here.
    Keys("{Enter}N{Enter}N{Enter}N{Enter}");
    ASSERT_TRUE(OpenCompanyTables(records::OpenMode::kShared));
    ASSERT_TRUE(OpenApplicationFiles(records::OpenMode::kShared));
    // Mode 1 is the shared mode the caller asked for; the step must not leave its own mode on the
    // files.
    EXPECT_EQ(Files().items.Data().mode, 1);
    EXPECT_EQ(Files().memory.Data().mode, 1);
    CloseApplicationFiles();
    // Byte 322 of item 1 is 1 + (322 * 7 + 2 * 31 + 13) % 250 = 80, while byte 2013 was made as
    // 167, so the copy can be seen.
    EXPECT_EQ(Record(kItems, 1)[2013], Pattern(2224, 2, 1)[322]);
}

}  // namespace
}  // namespace vc::appfiles
