// share-test on two hosts of the default volume: it passes with the
// program's I/O and fails, with the stale reads counted, with the local
// disks' buffered I/O.
#include <sys/stat.h>

#include <string>

#include "multihost/hosts_support.h"

namespace vc::multihost {
namespace {

struct Pair {
    Ended first, second;
};

// Starts both runs before waiting for either, so that they work on the same directory at the same
// time, each through its own mount.
Pair ShareTestOnTwoHosts(const std::string& scratch, const std::string& sub, const std::vector<std::string>& extra) {
    const auto m = Mounts();
    std::vector<Started> runs;
    for (int host : {0, 1}) {
        std::vector<std::string> args{"share-test", m[host] + "/" + sub, "--hosts", "2", "--seconds", "3"};
        args.insert(args.end(), extra.begin(), extra.end());
        // The host number in the tag keeps the two runs' output files apart.
        runs.push_back(StartAdmin(scratch, "share" + std::to_string(host), args, 0));
    }
    Pair p;
    p.first = runs[0].Wait(180);
    // This limit starts only when the first wait is over, so a pair can take up to 360 seconds.
    p.second = runs[1].Wait(180);
    return p;
}

class ShareTest : public ::testing::Test {
protected:
    void SetUp() override {
        VC_NEED_BED();
        char tmpl[] = "/tmp/vc_share_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        scratch_ = tmpl;
        // Made through the first mount only; the second host sees it through the volume. mkdir
        // fails if the directory already exists.
        ASSERT_EQ(::mkdir((Mounts()[0] + "/share").c_str(), 0755), 0);
    }
    void TearDown() override {
        // scratch_ is still empty when the test was skipped, and then there is nothing to remove.
        if (!scratch_.empty()) std::system(("rm -rf '" + scratch_ + "'").c_str());
    }
    std::string scratch_;
};

TEST_F(ShareTest, PassesWithTheProgramsIoAndCountsStaleReadsWithBufferedIo) {
    const Pair io = ShareTestOnTwoHosts(scratch_, "share", {});
    for (const Ended* e : {&io.first, &io.second}) {
        EXPECT_TRUE(e->inTime && e->code == 0) << e->code << "\n" << e->out << e->err;
        EXPECT_NE(e->out.find("GlusterFS"), std::string::npos) << e->out;
        EXPECT_NE(e->out.find("κλειδώματα αποκλειστικά μεταξύ σταθμών: ναι"), std::string::npos) << e->out;
        EXPECT_NE(e->out.find("παλιές αναγνώσεις: 0 από"), std::string::npos) << e->out;
        EXPECT_NE(e->out.find("χαμένες εγγραφές: 0"), std::string::npos) << e->out;
        EXPECT_NE(e->out.find("κύκλοι κλειδώματος: "), std::string::npos) << e->out;
        EXPECT_NE(e->out.find("αποτέλεσμα: ο κατάλογος μοιράζεται με ασφάλεια"), std::string::npos) << e->out;
    }

    // Same directory and same checks as before, with only the kind of I/O changed.
    const Pair buffered = ShareTestOnTwoHosts(scratch_, "share", {"--buffered"});
    for (const Ended* e : {&buffered.first, &buffered.second}) {
        // Checked apart from the code: exit code 1 is the tool's own verdict, while a run that
        // hangs is killed and gives 137.
        EXPECT_TRUE(e->inTime) << e->out << e->err;
        EXPECT_EQ(e->code, 1) << e->out << e->err;
        EXPECT_NE(e->out.find("δεδομένα συνεπή κάτω από τα κλειδώματα: όχι"), std::string::npos) << e->out;
        // The text must be absent here: a count of 0 stale reads would mean that buffered I/O went
        // unnoticed.
        EXPECT_EQ(e->out.find("παλιές αναγνώσεις: 0 από"), std::string::npos) << e->out;
        EXPECT_NE(e->out.find("ΔΕΝ μοιράζεται με ασφάλεια"), std::string::npos) << e->out;
        EXPECT_NE(e->out.find("τι να αλλάξετε: "), std::string::npos) << e->out;
    }
}

}  // namespace
}  // namespace vc::multihost
