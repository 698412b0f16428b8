// The real steps walked by the opening: the questions, the stored tag, and
// the copies that put the files back when the walk does not end.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "appfiles/memory.h"
#include "appfiles/upgrade_backup.h"
#include "appfiles/upgrade_frame.h"
#include "appfiles/upgrade_steps.h"
#include "console/message_box.h"
#include "core/bytes.h"
#include "core/cp737.h"
#include "records/records_state.h"
#include "upgrade_fixture.h"

namespace vc::appfiles {
namespace {

using namespace test;

// The questions of every step from 9.00 to 9.75.
constexpr std::string_view kWholeChain =
    "N{Enter}{Enter}N{Enter}"         // 9.00
    "N{Enter}{Enter}N{Enter}"         // 9.04
    "N{Enter}{Enter}"                 // 9.08
    "N{Enter}{Enter}N{Enter}{Esc}"    // 9.20, the indicative prices left
    "N{Enter}{Enter}N{Enter}"         // 9.30
    "N{Enter}{Enter}"                 // 9.45
    "{Enter}{Enter}"                  // 9.60, 9.65
    "N{Enter}{Enter}N{Enter}{Enter}"  // 9.70, 9.71
    "N{Enter}{Enter}N{Enter}";        // 9.75

class UpgradeWalkTest : public UpgradeFixture {
protected:
    // Files at 8.50 with what the steps need: the print form, the currency
    // tables, the master's groups; the currency definition taken as saved.
    void MakeWholeChainCompany() {
        MakeCompanyAt("(V.8.50)");
        WriteHostFile("KVT061.pgf", "form");
        records::TableRecord def63 = Table(63, "");
        const std::uint8_t units[4] = {0, 20, 3, 0};
        std::copy(units, units + 4, def63.begin() + 52);
        PutTable(kTables, def63);
        PutTable(kTables, Table(6301, std::string(20, ' ') + "  7"));
        for (int t : {30, 3001, 40, 4001, 13, 68}) PutTable(kMasterTables, Table(t, "M"));
        PutTable(kTables, Table(1100, ""));
        PutTable(kTables, Table(1102, ""));
        PutTable(kTables, Table(2301, ""));  // the one warehouse
        Upgrade().defineCurrencies = [] { return true; };
    }
};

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
    EXPECT_FALSE(OpenCompany("{Enter}{Enter}{Dump}O{Enter}"));
    EXPECT_NE(Dumps().find(Utf8("Θα γίνει μια χρονοβόρα μετατροπή Αρχείων σε (V.9.70)"_cp)), std::string::npos);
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
    // The opening that stored the system's tag removed the copies and lists.
    EXPECT_FALSE(UpgradeBackupExists());
    for (const auto& [name, bytes] : Snapshot()) {
        EXPECT_EQ(name.find(".UPG"), std::string::npos) << name;
        EXPECT_EQ(name.find("@UPGRADE."), std::string::npos) << name;
    }
    EXPECT_FALSE(RecoverInterruptedUpgrade());
}

// Runs the opening in a child process after setUp; gives its exit status.
int InChild(const std::function<void()>& setUp, const std::function<bool()>& open) {
    const pid_t child = fork();
    if (child == 0) {
        setUp();
        _exit(open() ? 0 : 3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

TEST_F(UpgradeWalkTest, ADiskThatFillsDuringAStepPutsTheFilesBackAtOnce) {
    MakeCompanyAt("(V.9.45)");
    const auto before = Snapshot();
    RegisterUpgradeSteps();
    // Every file fits under the limit, the item file grown by 9.65 does not.
    const rlim_t limit = static_cast<rlim_t>(Record(kItems, 0).size()) * 21 + 100;
    const int status = InChild(
        [limit] {
            signal(SIGXFSZ, SIG_IGN);
            const rlimit lim{limit, limit};
            setrlimit(RLIMIT_FSIZE, &lim);
        },
        [this] {
            // 9.60 and 9.65 warn; then the conversion's box, the step's
            // message and the box saying that the files were put back.
            return OpenCompany("{Enter}{Enter}{Enter}{Enter}{Dump}{Enter}");
        });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_NE(Dumps().find(Utf8("Τα αρχεία της εταιρίας επανήλθαν"_cp)), std::string::npos);
    EXPECT_FALSE(UpgradeBackupExists());
    EXPECT_EQ(Differences(before, Snapshot()), "");
}

TEST_F(UpgradeWalkTest, AnErrorThatEndsTheProgramInAStepPutsTheFilesBackFirst) {
    MakeCompanyAt("(V.9.45)");
    const auto before = Snapshot();
    RegisterUpgradeSteps();
    // A fatal error half-way through the conversion of the item file.
    records::Records().ui.progressStep = [n = 0](std::int32_t) mutable {
        if (++n == 8) throw console::FatalErrorExit("disk");
    };
    EXPECT_THROW(OpenCompany("{Enter}{Enter}"), console::FatalErrorExit);
    EXPECT_FALSE(UpgradeBackupExists());
    EXPECT_EQ(Differences(before, Snapshot()), "");
}

TEST_F(UpgradeWalkTest, NoRoomForTheCopiesStopsTheStepBeforeItWrites) {
    MakeCompanyAt("(V.9.45)");
    const auto before = Snapshot();
    RegisterUpgradeSteps();
    // The item file, the largest, can't be copied.
    const rlim_t limit = static_cast<rlim_t>(Record(kItems, 0).size()) * 21 - 1;
    const int status = InChild(
        [limit] {
            signal(SIGXFSZ, SIG_IGN);
            const rlimit lim{limit, limit};
            setrlimit(RLIMIT_FSIZE, &lim);
        },
        [this] { return OpenCompany("{Dump}{Enter}"); });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_NE(Dumps().find(Utf8("Δεν υπάρχει χώρος στον δίσκο για τα αντίγραφα"_cp)), std::string::npos);
    EXPECT_EQ(Differences(before, Snapshot()), "");
}

// Without the recovery at the start of the opening, the first step of the
// next walk finds the copies, puts the files back and asks for the company
// to be opened again.
TEST_F(UpgradeWalkTest, CopiesOfAnUnfinishedWalkAreFoundByTheNextWalk) {
    MakeCompanyAt("(V.9.45)");
    const auto before = Snapshot();
    RegisterUpgradeSteps();
    EXPECT_FALSE(OpenCompany("{Enter}{Enter}O{Enter}"));
    EXPECT_FALSE(OpenCompany("{Dump}{Enter}"));
    EXPECT_NE(Dumps().find(Utf8("Τα αρχεία της εταιρίας επανήλθαν"_cp)), std::string::npos);
    EXPECT_EQ(Differences(before, Snapshot()), "");
    EXPECT_TRUE(OpenCompany(kFrom945));
    EXPECT_EQ(StoredVersion(), "(V.9.75)");
}

TEST_F(UpgradeWalkTest, AProcessKilledHalfWayIsPutBackByTheNextOpening) {
    MakeCompanyAt("(V.9.45)");
    const auto before = Snapshot();
    RegisterUpgradeSteps();
    // Killed while 9.65 converts the item file, after 9.59, 9.60 and the
    // accounts pass of 9.65 have written.
    const int status = InChild(
        [] {
            records::Records().ui.progressStep = [n = 0](std::int32_t) mutable {
                if (++n == 8) raise(SIGKILL);
            };
        },
        [this] { return OpenCompany("{Enter}{Enter}"); });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_NE(Differences(before, Snapshot()), "");
    EXPECT_TRUE(UpgradeBackupExists());
    Keys("{Enter}");
    EXPECT_TRUE(RecoverInterruptedUpgrade());
    EXPECT_EQ(Differences(before, Snapshot()), "");
    EXPECT_TRUE(OpenCompany(kFrom945));
    EXPECT_EQ(StoredVersion(), "(V.9.75)");
    EXPECT_EQ(Record(kItems, 1).size(), 2240u);
}

TEST_F(UpgradeWalkTest, TheWholeChainFrom900To975) {
    MakeWholeChainCompany();
    const auto before = Snapshot();
    RegisterUpgradeSteps();
    EXPECT_TRUE(OpenCompany(kWholeChain));  // 9.75
    EXPECT_EQ(StoredVersion(), "(V.9.75)");
    EXPECT_EQ(TablesTag(kTables), "(V.9.71)");
    EXPECT_EQ(GetI16(ReadHostFile("@FFCURR.DAT").data(), 25), 7);
    records::TableRecord t{};
    EXPECT_TRUE(GetTable(kTables, 3001, t));
    EXPECT_TRUE(GetTable(kTables, 4001, t));
    EXPECT_TRUE(GetTable(kTables, 1302, t));
    const std::string oldItem = RecordIn(before, kItems, 1), item = Record(kItems, 1);
    ASSERT_EQ(item.size(), 2240u);
    EXPECT_EQ(item.substr(648, 2), oldItem.substr(2214, 2));  // 9.20
    EXPECT_EQ(item[2015], 0);                                 // 9.45
    EXPECT_EQ(item[2013], oldItem[322]);                      // 9.60
    EXPECT_EQ(GetI32(item.data(), 2225), 1);                  // 9.65
    EXPECT_EQ(Record(kBarcodes, 1).substr(0, 2), "00");       // 9.04
    EXPECT_EQ(Record(kSalesDocs, 1).size(), 1384u);           // 9.70
    const std::string account = Record(kAccounts, 1), oldAccount = RecordIn(before, kAccounts, 1);
    EXPECT_EQ(account[1279], 3);                              // 9.08
    EXPECT_EQ(account[1338], oldAccount[277]);                // 9.30
    EXPECT_EQ(GetI32(account.data(), 1340), 1);               // 9.65
    EXPECT_EQ(account.substr(226, 4), std::string(4, '\0'));  // 9.75
    EXPECT_EQ(Header(kAccounts)[1205], 3);                    // 9.74
    EXPECT_FALSE(RecoverInterruptedUpgrade());
    EXPECT_FALSE(UpgradeBackupExists());
}

}  // namespace
}  // namespace vc::appfiles

#include <spawn.h>

namespace vc::appfiles {
namespace {

// The program's conversion in a process of its own on a company that the
// whole chain has just upgraded.
TEST_F(UpgradeWalkTest, TheVatConversionRunsOnTheUpgradedCompany) {
    MakeWholeChainCompany();
    const char vat[] = {1, 1, 3};
    for (int n = 1; n <= 3; ++n) {
        std::string r = Record(kItems, n);
        r[203] = 5;  // item category
        r[206] = vat[n - 1];
        WriteRecord(kItems, n, r);
    }
    // The chain, then the conversion's closing message.
    const std::string keys = std::string(kWholeChain) + "{Enter}";
    const std::string tool = std::string(VATCONV_BUILD_DIR) + "/upg_convert";
    const char* argv[] = {tool.c_str(), keys.c_str(), "1", "2", "5", nullptr};
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, tool.c_str(), nullptr, nullptr, const_cast<char* const*>(argv), environ), 0);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(StoredVersion(), "(V.9.75)");
    const char want[] = {2, 2, 3};
    for (int n = 1; n <= 3; ++n) {
        const std::string r = Record(kItems, n);
        ASSERT_EQ(r.size(), 2240u);
        EXPECT_EQ(r[206], want[n - 1]) << n;
        EXPECT_EQ(GetI32(r.data(), 2225), 1) << n;
    }
}

}  // namespace
}  // namespace vc::appfiles
