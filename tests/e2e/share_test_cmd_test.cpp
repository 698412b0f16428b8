// vatconv-admin share-test on a local directory: runs find each other and
// pass, a run alone gives up after its wait, bad arguments are refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "admin_support.h"

namespace vc::admin::test {
namespace {

namespace fs = std::filesystem;

bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

TEST_F(AdminTest, ShareTestRunsFindEachOtherTakeTurnsAndPassOnALocalDisk) {
    fs::create_directories(Dir());
    // Two runs in Greek, the third in English.
    std::vector<int> pids;
    // The runs are started before the first wait, because each needs the other two alive to reach
    // its three hosts. Waiting inside this loop would leave the first run alone until it gave up.
    for (int i = 0; i < 3; ++i)
        pids.push_back(StartAdmin({"share-test", Dir(), "--hosts", "3", "--seconds", "1"},
                                  {i < 2 ? "LC_ALL=el_GR.UTF-8" : "LC_ALL=C.UTF-8"}, File("out" + std::to_string(i)),
                                  File("err" + std::to_string(i))));
    // Collects the station printed by each run, in either language, so the ids can be compared
    // across runs.
    std::set<std::string> stations;
    for (int i = 0; i < 3; ++i) {
        const RunResult r = WaitAdmin(pids[i], File("out" + std::to_string(i)), File("err" + std::to_string(i)));
        EXPECT_EQ(r.rc, 0) << r.out << r.err;
        if (i == 2) {
            EXPECT_TRUE(Has(r.out, "locks exclusive between stations: yes")) << r.out;
            EXPECT_TRUE(Has(r.out, "stale reads: 0 of")) << r.out;
            EXPECT_TRUE(Has(r.out, "verdict: the directory is safe to share")) << r.out;
            const auto at = r.out.find("station ");
            // The 8 skips "station " and the id runs up to the next blank.
            if (at != std::string::npos) stations.insert(r.out.substr(at + 8, r.out.find(' ', at + 8) - at - 8));
            continue;
        }
        EXPECT_TRUE(Has(r.out, "τοπικός δίσκος")) << r.out;
        EXPECT_TRUE(Has(r.out, "κλειδώματα αποκλειστικά μεταξύ σταθμών: ναι")) << r.out;
        EXPECT_TRUE(Has(r.out, "παλιές αναγνώσεις: 0 από")) << r.out;
        EXPECT_TRUE(Has(r.out, "αποτέλεσμα: ο κατάλογος μοιράζεται με ασφάλεια")) << r.out;
        const auto at = r.out.find("σταθμός ");
        // Offsets are in bytes: the Greek word has 7 letters of 2 bytes each in UTF-8, and with
        // the blank that makes 15.
        if (at != std::string::npos) stations.insert(r.out.substr(at + 15, r.out.find(' ', at + 15) - at - 15));
    }
    // A run that printed no station also leaves the set short, so this covers both a missing id
    // and a shared one.
    EXPECT_EQ(stations.size(), 3u) << "each run its own slot";
    // Meaningful only after the three waits, since a run still going may hold the file.
    EXPECT_FALSE(fs::exists(Dir() + "/VCSHARE.DAT")) << "the last run out takes its file away";
}

TEST_F(AdminTest, ShareTestAloneGivesUpAfterItsWaitAndBadArgumentsAreRefused) {
    fs::create_directories(Dir());
    const Env greek{"LC_ALL=el_GR.UTF-8"};
    // No second run is started, so the one-second wait runs out. The message counts the run
    // itself: 1 found of 2.
    const RunResult alone = RunAdmin({"share-test", Dir(), "--hosts", "2", "--wait", "1"}, greek);
    EXPECT_EQ(alone.rc, 1) << alone.out << alone.err;
    EXPECT_TRUE(Has(alone.out, "βρέθηκαν 1 από 2 δοκιμές μέσα σε 1 δευτερόλεπτα")) << alone.out;
    EXPECT_TRUE(Has(alone.out, "ΔΕΝ μοιράζεται")) << alone.out;

    // Each refusal is looked for on standard error, unlike the failed trial above, which reports
    // its verdict on standard output. Both exit with 1.
    struct Case {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {{"share-test", scratch_ + "/nowhere"}, "δεν υπάρχει"},
        {{"share-test", Dir(), "--hosts", "0"}, "--hosts"},
        {{"share-test", Dir(), "--seconds", "ten"}, "--seconds"},
        {{"share-test", Dir(), "--buffered", "yes"}, "χρήση"},
        {{"share-test"}, "χρήση"},
    };
    for (const Case& c : cases) {
        const RunResult r = RunAdmin(c.args, greek);
        // The last argument identifies the case in a failure message.
        EXPECT_EQ(r.rc, 1) << c.args.back();
        EXPECT_TRUE(Has(r.err, c.says)) << c.args.back() << ": " << r.err;
    }
    // Help that was asked for is a success: exit code 0, with the text on standard output.
    const RunResult help = RunAdmin({"share-test", "--help"}, greek);
    EXPECT_EQ(help.rc, 0);
    EXPECT_TRUE(Has(help.out, "--buffered")) << help.out;
}

}  // namespace
}  // namespace vc::admin::test
