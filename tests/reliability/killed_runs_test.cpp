// vatconv and vatconv-admin killed (SIGKILL) at random moments, many times,
// and after each kill another program at work on the company before the
// killed job is recovered: the item file holds every record either as
// before or as converted, never torn; the checker is clean; running the job
// again finishes it; every write of the program in between survives. A
// killed import or file creation leaves nothing that later passes as whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <thread>

#include "core/bytes.h"
#include "e2e/conv_support.h"
#include "rel_support.h"

namespace vc::reliability {
namespace {

using admin::test::ConvRun;
using admin::test::Login;
using admin::test::Mapping;
using admin::test::RunAdmin;
using admin::test::RunResult;
using Clock = std::chrono::steady_clock;

namespace fs = std::filesystem;

constexpr int kItemCount = 3000;
// Bounds of every kill loop: rounds and seconds, whichever comes first.
constexpr int kRounds = 40;
constexpr double kSeconds = 15;

std::string ItemRows() {
    std::string rows;
    for (int i = 0; i < kItemCount; ++i)
        rows += 'I' + std::to_string(10000 + i) + ",item " + std::to_string(i) + "," + std::to_string(i % 9 + 1) + "," +
                (i % 3 ? "7" : "9") + "\n";
    return rows;
}

// The box of a take-back at the opening takes none of the script's keys.
const std::string kConvert = Login(1) + Mapping(7, 9) + "N{Enter}{Enter}{Esc}";
// The same when the killed run had converted every item: the preview says
// nothing would change, and Esc leaves.
const std::string kNothingLeft = Login(1) + Mapping(7, 9) + "{Esc}{Esc}";

class KilledRuns : public ConvRun {
protected:
    void SetUp() override {
        ConvRun::SetUp();
        SetSanitizerExitCode();
    }
    // Kills pid after a random delay between from and to seconds; gives
    // whether it had ended by itself.
    static bool KillAfter(int pid, double from, double to, std::mt19937& rng) {
        const auto delay = std::chrono::duration<double>(std::uniform_real_distribution<double>(from, to)(rng));
        std::this_thread::sleep_for(delay);
        const bool ended = ::waitpid(pid, nullptr, WNOHANG) == pid;
        if (!ended) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        return ended;
    }
    // The program run again with keys. A run killed after the login leaves
    // the workstation's mark: the next run tells that the previous one did
    // not end normally, and, its keys coming from a script, takes none of
    // them for it: the notice is on standard error at the end.
    ChildEnd RunAgain(const std::string& keys = kConvert) { return WaitWithin(Start(keys, 5, "again"), 60); }
    // Another workstation imports rows of its own (codes from prefix) between
    // a kill and the recovery; asserts that it works.
    void ImportOthers(const std::string& prefix, int count, int vat) {
        std::string csv = "code,description,category,vat\n";
        for (int i = 0; i < count; ++i)
            csv += prefix + std::to_string(i) + ",other " + std::to_string(i) + ",1," + std::to_string(vat) + "\n";
        Write("others.csv", csv);
        const RunResult r = RunAdmin({"import-items", Dir(), "1", File("others.csv")}, {"TASK=7"});
        ASSERT_EQ(r.rc, 0) << r.err;
    }
    // The vat column of the rows whose codes start with prefix, by code.
    std::map<std::string, std::string> VatsOf(const std::string& prefix) {
        std::map<std::string, std::string> out;
        const auto rows = Export();
        for (std::size_t i = 1; i < rows.size(); ++i)
            if (rows[i].at(2).rfind(prefix, 0) == 0) out[rows[i].at(2)] = rows[i].at(5);
        return out;
    }
    // A first turn at company 1 left at the mapping dialog: the program makes
    // the files it makes on a company's first use.
    void FirstUse() {
        const ChildEnd end = WaitWithin(Start(Login(1) + "{Esc}{Esc}", 5, "first"), 60);
        ASSERT_TRUE(end.finished && end.code == 0) << end.Describe();
    }
    static double Seconds(Clock::time_point since) {
        return std::chrono::duration<double>(Clock::now() - since).count();
    }
};

// Record n of a file of records of size r (record 0 is the header).
std::string RecordOf(const std::string& file, std::size_t r, std::size_t n) { return file.substr(n * r, r); }

TEST_F(KilledRuns, ConversionKilledAnywhereLeavesWholeRecordsAndFinishesWhenRunAgain) {
    // Room for the rows another workstation imports after each kill.
    MakeCompany({"--capacity", std::to_string(kItemCount + 20), "--vat", "7=17", "--vat", "9=24"});
    ASSERT_FALSE(HasFatalFailure());
    ImportItems(1, ItemRows());
    FirstUse();
    ASSERT_FALSE(HasFatalFailure());
    const std::string pristine = File("pristine");
    CopyTree(Dir(), pristine);
    const std::string before = ItemFile();
    const auto started = Clock::now();
    const ChildEnd full = WaitWithin(Start(kConvert, 5, "full"), 60);
    const double fullTime = Seconds(started);
    ASSERT_TRUE(full.finished && full.code == 0) << full.Describe();
    const std::string after = ItemFile();
    ASSERT_EQ(after.size(), before.size());
    const std::size_t r = GetU16(reinterpret_cast<const std::uint8_t*>(before.data()), 10);
    ASSERT_GT(r, 0u);
    const std::size_t records = static_cast<std::size_t>(kItemCount) + 1;  // the header and the items

    std::mt19937 rng(20261222);
    int rounds = 0, midway = 0;
    const auto loop = Clock::now();
    for (; rounds < kRounds && Seconds(loop) < kSeconds; ++rounds) {
        SCOPED_TRACE("round " + std::to_string(rounds));
        CopyTree(pristine, Dir());
        if (KillAfter(Start(kConvert, 5, "killed"), fullTime * 0.2, fullTime * 1.1, rng)) continue;
        const std::string now = ItemFile();
        ASSERT_EQ(now.size(), before.size());
        std::size_t converted = 0, kept = 0;
        for (std::size_t n = 1; n < records; ++n) {
            const std::string rec = RecordOf(now, r, n);
            const bool old = rec == RecordOf(before, r, n), conv = rec == RecordOf(after, r, n);
            ASSERT_TRUE(old || conv) << "record " << n << " is neither as before nor converted";
            if (old && !conv) ++kept;
            if (conv && !old) ++converted;
        }
        if (converted > 0 && kept > 0) ++midway;
        // Another workstation at work on the company before the recovery:
        // its rows (VAT 1, which the conversion leaves alone) survive it.
        ImportOthers("X", 10, 1);
        ASSERT_FALSE(HasFatalFailure());
        const RunResult check = RunAdmin({"check", Dir(), "1"});
        EXPECT_EQ(check.rc, 0) << check.err;
        EXPECT_TRUE(check.out.find("κανένα σφάλμα") != std::string::npos) << check.out;
        CopyTree(Dir(), File("killed"));
        const ChildEnd again = RunAgain(kept == 0 ? kNothingLeft : kConvert);
        EXPECT_TRUE(again.finished && again.code == 0) << again.Describe() << "\n" << ReadAll(File("again.err"));
        const std::string finished = ItemFile();
        std::size_t left = 0;
        for (std::size_t n = 1; n < records; ++n) left += RecordOf(finished, r, n) != RecordOf(after, r, n);
        EXPECT_EQ(left, 0u) << "records the run after the kill left unconverted; its last screen:\n"
                            << LastScreen(ScreensSoFar("again"));
        EXPECT_EQ(VatsOf("X").size(), 10u) << "rows imported between the kill and the recovery were lost";
        for (const auto& [code, vat] : VatsOf("X")) EXPECT_EQ(vat, "1") << code;
    }
    std::printf("conversion killed %d times (%d in the middle of the pass), a whole run %.3fs\n", rounds, midway,
                fullTime);
}

// On a company's first use the link parameter file "@FFANAL" + year +
// ".PRM" is made; a run killed at any point must not leave it empty, or
// every later run calls it damaged at every company turn.
TEST_F(KilledRuns, FirstUseKilledAnywhereLeavesNoDamagedParameterFile) {
    MakeCompany({"--vat", "7=17", "--vat", "9=24"});
    ASSERT_FALSE(HasFatalFailure());
    const std::string pristine = File("pristine");
    CopyTree(Dir(), pristine);
    const auto started = Clock::now();
    FirstUse();
    const double fullTime = Seconds(started);
    std::mt19937 rng(5);
    int rounds = 0;
    const auto loop = Clock::now();
    for (; rounds < kRounds && Seconds(loop) < kSeconds; ++rounds) {
        SCOPED_TRACE("round " + std::to_string(rounds));
        CopyTree(pristine, Dir());
        if (KillAfter(Start(Login(1) + "{Esc}{Esc}", 5, "killed"), 0, fullTime * 1.1, rng)) continue;
        const std::string link = Dir() + "/DATA/001/FFANAL1.PRM";
        EXPECT_TRUE(!fs::exists(link) || fs::file_size(link) > 0) << "an empty link parameter file was left";
        // Another workstation imports before the program is run again; the
        // next first use finishes and the rows stay.
        ImportOthers("X", 5, 7);
        ASSERT_FALSE(HasFatalFailure());
        CopyTree(Dir(), File("killed"));
        const ChildEnd again = RunAgain(Login(1) + "{Esc}{Esc}");
        EXPECT_TRUE(again.finished && again.code == 0) << again.Describe() << "\n" << LastScreen(ScreensSoFar("again"));
        EXPECT_TRUE(fs::exists(link) && fs::file_size(link) > 0);
        EXPECT_EQ(VatsOf("X").size(), 5u);
    }
}

std::string ImportRows(int from, int count) {
    std::string rows = "code,description,category,vat\n";
    for (int i = from; i < from + count; ++i) rows += 'N' + std::to_string(i) + ",new " + std::to_string(i) + ",1,7\n";
    return rows;
}

// A killed import is undone by whatever program opens the company next:
// one holding the file alone (no TASK) from the copies it took of the item
// file, one among workstations (TASK set) from its journal. Between the
// kill and the check, vatconv converts or another workstation imports (by
// turns): vatconv first takes the import back, the importer takes it back
// or leaves it to the check, and nothing either of them wrote is lost.
// The checker is then clean and the import runs again to the end.
TEST_F(KilledRuns, ImportKilledAnywhereLeavesTheCheckerCleanAndImportsWhenRunAgain) {
    MakeCompany({"--capacity", "3000", "--vat", "7=17", "--vat", "9=24"});
    ASSERT_FALSE(HasFatalFailure());
    // Items there before, which the conversion in between turns from 7 to 9.
    std::string old;
    for (int i = 0; i < 100; ++i) old += 'P' + std::to_string(i) + ",old " + std::to_string(i) + ",1,7\n";
    ImportItems(1, old);
    ASSERT_FALSE(HasFatalFailure());
    const std::string pristine = File("pristine");
    CopyTree(Dir(), pristine);
    // A shared import writes through: fewer rows give it as many rounds.
    for (const auto& [env, added] : {std::pair{admin::test::Env{}, 2000}, std::pair{admin::test::Env{"TASK=3"}, 200}}) {
        SCOPED_TRACE(env.empty() ? "exclusive" : "shared");
        Write("new.csv", ImportRows(50000, added));
        const std::vector<std::string> import{"import-items", Dir(), "1", File("new.csv")};
        CopyTree(pristine, Dir());
        const auto started = Clock::now();
        ASSERT_EQ(RunAdmin(import, env).rc, 0);
        const double fullTime = Seconds(started);
        const std::size_t rows = Export().size();
        std::mt19937 rng(7);
        int rounds = 0, done = 0;
        const auto loop = Clock::now();
        for (; rounds < kRounds && Seconds(loop) < kSeconds; ++rounds) {
            SCOPED_TRACE("round " + std::to_string(rounds));
            CopyTree(pristine, Dir());
            const int pid = admin::test::StartAdmin(import, env, File("imp.out"), File("imp.err"));
            if (KillAfter(pid, 0, fullTime * 1.1, rng)) continue;
            const bool convert = rounds % 2 == 0;
            std::size_t between = 0;
            if (convert) {
                CopyTree(Dir(), File("killed"));
                const ChildEnd conv = RunAgain();
                EXPECT_TRUE(conv.finished && conv.code == 0) << conv.Describe();
            } else {
                ImportOthers("Q", 10, 1);
                ASSERT_FALSE(HasFatalFailure());
                between = 10;
            }
            const RunResult check = RunAdmin({"check", Dir(), "1"});
            EXPECT_EQ(check.rc, 0) << check.err;
            EXPECT_NE(check.out.find("κανένα σφάλμα"), std::string::npos) << check.out;
            // What the program in between wrote is there.
            for (const auto& [code, vat] : VatsOf("P")) EXPECT_EQ(vat, convert ? "9" : "7") << code;
            EXPECT_EQ(VatsOf("Q").size(), between);
            // Killed on its way out, the import had done its work (then the
            // conversion in between converted its rows too).
            const std::size_t left = Export().size() - between;
            if (left == rows) {
                ++done;
                continue;
            }
            EXPECT_EQ(left, rows - static_cast<std::size_t>(added));
            const RunResult again = RunAdmin(import, env);
            EXPECT_EQ(again.rc, 0) << again.err;
            EXPECT_EQ(Export().size(), rows + between);
            EXPECT_EQ(VatsOf("N").size(), static_cast<std::size_t>(added));
            for (const auto& [code, vat] : VatsOf("P")) EXPECT_EQ(vat, convert ? "9" : "7") << code;
            EXPECT_EQ(RunAdmin({"check", Dir(), "1"}).rc, 0);
        }
        std::printf("import killed %d times (%d after it had done its work), a whole import %.3fs\n", rounds, done,
                    fullTime);
    }
}

// A check run while an import is under way leaves that import alone: the
// copies of a running exclusive import and the journal of a running shared
// one are not taken for an interrupted import's.
TEST_F(KilledRuns, CheckDuringAnImportLeavesItsCopiesAndJournalAlone) {
    MakeCompany({"--capacity", "3000"});
    ASSERT_FALSE(HasFatalFailure());
    const std::string pristine = File("pristine");
    CopyTree(Dir(), pristine);
    for (const auto& [env, added] : {std::pair{admin::test::Env{}, 2000}, std::pair{admin::test::Env{"TASK=3"}, 300}}) {
        SCOPED_TRACE(env.empty() ? "exclusive" : "shared");
        CopyTree(pristine, Dir());
        const std::size_t before = Export().size();
        Write("new.csv", ImportRows(60000, added));
        const int pid = admin::test::StartAdmin({"import-items", Dir(), "1", File("new.csv")}, env, File("imp.out"),
                                                File("imp.err"));
        int status = 0, checks = 0;
        bool ended = false;
        const auto running = [&] {
            ended = ended || ::waitpid(pid, &status, WNOHANG) == pid;
            return !ended;
        };
        // Without TASK a check holds each file alone while it reads it, and
        // an import that finds the item file so held is refused: the checks
        // begin once the import holds it (its copies are there).
        if (env.empty()) {
            const auto until = Clock::now() + std::chrono::seconds(10);
            while (!fs::exists(Dir() + "/DATA/001/FFEID1.DAT.IMP") && Clock::now() < until && running())
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        for (; checks < 20 && running(); ++checks) {
            const RunResult check = RunAdmin({"check", Dir(), "1"}, env);
            // A check during the import never takes it back and calls
            // nothing of it a fault: it finds the files clean, or (the
            // import holding the item file, the check wanting it alone)
            // says which file it could not check.
            EXPECT_EQ(check.err.find("αναιρέθηκ"), std::string::npos) << check.err;
            EXPECT_EQ(check.err.find("σφάλματα σε"), std::string::npos) << check.err;
            EXPECT_EQ(check.err.find("σφάλμα σε"), std::string::npos) << check.err;
            if (check.rc == 0) {
                EXPECT_NE(check.out.find("κανένα σφάλμα"), std::string::npos) << check.out;
            } else {
                EXPECT_EQ(check.rc, 1);
                EXPECT_NE(check.err.find("FFEID1.DAT: δεν ελέγχθηκε"), std::string::npos) << check.err;
                EXPECT_NE(check.err.find("1 αρχείο δεν ελέγχθηκε"), std::string::npos) << check.err;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (!ended) ::waitpid(pid, &status, 0);
        EXPECT_GT(checks, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadAll(File("imp.err"));
        EXPECT_EQ(Export().size(), before + static_cast<std::size_t>(added));
        const RunResult check = RunAdmin({"check", Dir(), "1"});
        EXPECT_EQ(check.rc, 0) << check.err;
    }
}

// The files of company 2 by name, with their sizes.
std::map<std::string, std::uintmax_t> FilesOf(const std::string& dir) {
    std::map<std::string, std::uintmax_t> files;
    if (fs::exists(dir))
        for (const auto& e : fs::directory_iterator(dir)) files[e.path().filename()] = e.file_size();
    return files;
}

// Keyed record files: the indexes and the data files that have one (the
// checker's ground; the fixed files and the company data file are not).
bool IsKeyedFile(const std::string& name, const std::map<std::string, std::uintmax_t>& whole) {
    if (name.find(".IN") != std::string::npos) return true;
    return name.ends_with(".DAT") && whole.count(name.substr(0, name.size() - 4) + ".IN1");
}

class KilledCreation : public KilledRuns {
protected:
    void SetUp() override {
        KilledRuns::SetUp();
        create = {"company", Dir(), "2", "--capacity", "2000"};
        company2 = Dir() + "/DATA/002";
        MakeCompany();
        ASSERT_FALSE(HasFatalFailure());
        pristine = File("pristine");
        CopyTree(Dir(), pristine);
        const auto started = Clock::now();
        ASSERT_EQ(RunAdmin(create).rc, 0);
        fullTime = Seconds(started);
        whole = FilesOf(company2);
    }
    // Runs the creation again and again, killed at random moments; body
    // looks at what each kill left.
    template <class Body>
    void KillRounds(std::uint32_t seed, Body body) {
        std::mt19937 rng(seed);
        int rounds = 0;
        const auto loop = Clock::now();
        for (; rounds < kRounds && Seconds(loop) < kSeconds; ++rounds) {
            SCOPED_TRACE("round " + std::to_string(rounds));
            CopyTree(pristine, Dir());
            const int pid = admin::test::StartAdmin(create, {}, File("c.out"), File("c.err"));
            if (KillAfter(pid, 0, fullTime * 1.1, rng)) continue;
            // Another program at work on the installation before the killed
            // creation is looked at and made again: its rows survive.
            ImportOthers("X", 5, 1);
            ASSERT_FALSE(HasFatalFailure());
            body();
            EXPECT_EQ(VatsOf("X").size(), 5u) << "rows imported into company 1 after the kill were lost";
        }
        std::printf("creation killed %d times, a whole creation %.3fs\n", rounds, fullTime);
    }
    std::vector<std::string> create;
    std::string pristine, company2;
    double fullTime = 0;
    std::map<std::string, std::uintmax_t> whole;
};

TEST_F(KilledCreation, NoFileCutShortPassesTheChecker) {
    KillRounds(11, [&] {
        const auto now = FilesOf(company2);
        std::string cut;
        for (const auto& [name, size] : now)
            if (IsKeyedFile(name, whole) && whole.count(name) && whole.at(name) != size)
                cut += " " + name + " (" + std::to_string(size) + " of " + std::to_string(whole.at(name)) + ")";
        if (!cut.empty()) {
            EXPECT_EQ(RunAdmin({"check", Dir(), "2"}).rc, 1) << "files cut short passed the checker:" << cut;
        }
    });
}

// A company whose creation was killed is either whole or not there at all
// (it is made beside its place and moved in last); `check DIR N` refuses
// anything else, and `company DIR N` makes it again.
TEST_F(KilledCreation, HalfMadeCompanyIsSeenAndCanBeMadeAgain) {
    KillRounds(12, [&] {
        if (FilesOf(company2) == whole) {
            // Killed after the move: the company is whole and stays.
            EXPECT_EQ(RunAdmin({"check", Dir(), "2"}).rc, 0);
            return;
        }
        EXPECT_EQ(RunAdmin({"check", Dir(), "2"}).rc, 1);
        const RunResult again = RunAdmin(create);
        EXPECT_EQ(again.rc, 0) << again.err;
        EXPECT_EQ(FilesOf(company2), whole);
        EXPECT_EQ(RunAdmin({"check", Dir(), "2"}).rc, 0);
    });
}

}  // namespace
}  // namespace vc::reliability
