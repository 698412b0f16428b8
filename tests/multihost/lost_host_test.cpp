// A host lost in the middle of an import (its GlusterFS client killed, as a
// power cut would): the others go on once the server has let its locks go,
// and the import it left is taken back from another host.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <thread>

#include "multihost/hosts_support.h"

namespace vc::multihost {
namespace {

std::vector<std::vector<std::string>> Rows(const std::string& prefix, int n) {
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < n; ++i) {
        char code[16];
        std::snprintf(code, sizeof code, "%s%04d", prefix.c_str(), i);
        rows.push_back({code, prefix + " " + std::to_string(i), "1", std::to_string(1 + i % 3)});
    }
    return rows;
}

class LostHost : public ::testing::Test {
protected:
    void SetUp() override {
        VC_NEED_BED();
        char tmpl[] = "/tmp/vc_lost_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        scratch_ = tmpl;
    }
    void TearDown() override {
        // The next tests want all three hosts.
        if (!scratch_.empty() && !Remount(3)) ADD_FAILURE() << "mount 3 did not come back";
        if (!scratch_.empty() && !HasFailure()) std::system(("rm -rf '" + scratch_ + "'").c_str());
    }
    std::string Dir(int mount) const { return Mounts().at(mount - 1) + "/lost"; }
    std::string scratch_;
};

TEST_F(LostHost, ImportOfAKilledClientIsTakenBackFromAnotherHostAndTheOthersGoOn) {
    const auto& s = scratch_;
    ASSERT_EQ(Admin(s, {"init", Dir(1), "--key", "ΚΛΕΙΔΙ"}).code, 0);
    const Ended company = Admin(s, {"company", Dir(1), "1", "--capacity", "2000"});
    ASSERT_EQ(company.code, 0) << company.err;
    const std::string data = Dir(1) + "/DATA/001/FFEID1.DAT";
    ASSERT_EQ(RecordCount(data), 0);

    const std::map<int, std::vector<std::vector<std::string>>> rows = {
        {1, Rows("A", 60)}, {2, Rows("B", 60)}, {3, Rows("K", 400)}};
    std::map<int, Started> runs;
    for (const auto& [task, r] : rows) {
        const std::string csv = s + "/items" + std::to_string(task) + ".csv";
        WriteAll(csv, ItemsCsv(r));
        runs.emplace(task, StartAdmin(s, "import" + std::to_string(task), {"import-items", Dir(task), "1", csv}, task));
    }
    // Host 3 is lost once its import has added some of its items (looked
    // at often: the imports are quick, and host 3's must not end first).
    bool started = false;
    for (int i = 0; i < 6000 && !started; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        started = RecordCount(data) >= 60;
    }
    ASSERT_TRUE(started) << "the imports did not get going";
    const int client = ClientPid(3);
    ASSERT_GT(client, 0);
    ASSERT_EQ(::kill(client, SIGKILL), 0);

    const Ended lost = runs.at(3).Wait(120);
    EXPECT_TRUE(lost.inTime) << "the import on the lost host hangs";
    EXPECT_NE(lost.code, 0) << "the import on the lost host reported success:\n" << lost.out;
    for (int task : {1, 2}) {
        const Ended e = runs.at(task).Wait(180);
        EXPECT_TRUE(e.inTime && e.code == 0) << "import " << task << ": " << e.code << "\n" << e.out << e.err;
        EXPECT_NE(e.out.find("εισήχθησαν 60 είδη"), std::string::npos) << e.out;
    }

    // From another host: the check takes back what the lost import added,
    // and is clean afterwards.
    const Ended recovered = Admin(s, {"check", Dir(2), "1"});
    EXPECT_EQ(recovered.code, 0) << recovered.out << recovered.err;
    const Ended again = Admin(s, {"check", Dir(1), "1"});
    EXPECT_EQ(again.code, 0) << again.out << again.err;
    EXPECT_NE(again.out.find("κανένα σφάλμα"), std::string::npos) << again.out;

    const Ended exported = Admin(s, {"export-items", Dir(1), "1"});
    ASSERT_EQ(exported.code, 0) << exported.err;
    std::map<std::string, int> seen;
    const auto out = ParseExport(exported.out);
    for (std::size_t i = 1; i < out.size(); ++i) ++seen[out[i].at(2)];
    for (int task : {1, 2})
        for (const auto& r : rows.at(task)) EXPECT_EQ(seen[r[0]], 1) << r[0];
    int leftOfLost = 0;
    for (const auto& r : rows.at(3)) leftOfLost += seen[r[0]];
    EXPECT_EQ(leftOfLost, 0) << "items of the lost import left after the take-back";
    EXPECT_EQ(out.size(), 1u + 120u);

    // The items of the lost host can be imported again, from another host.
    const Ended redo = Admin(s, {"import-items", Dir(2), "1", s + "/items3.csv"}, 4);
    EXPECT_EQ(redo.code, 0) << redo.out << redo.err;
}

}  // namespace
}  // namespace vc::multihost
