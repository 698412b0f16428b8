// vatconv-admin check while another workstation imports items into the same
// company: each file is read while nobody changes it, and a key that does
// not match its record yet is looked at again until the import has put it
// in. The check reports no fault that is not there, still reports one that
// is, and says which files it could not reach and why.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/admin_support.h"
#include "rel_support.h"

namespace vc::reliability {
namespace {

using admin::test::Env;
using admin::test::RunAdmin;
using admin::test::RunResult;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

std::string Rows(int count) {
    std::string rows = "code,description,category,vat\n";
    for (int i = 0; i < count; ++i) rows += 'W' + std::to_string(10000 + i) + ",item " + std::to_string(i) + ",1,1\n";
    return rows;
}

class CheckDuringWork : public admin::test::AdminTest {
protected:
    void SetUp() override {
        AdminTest::SetUp();
        SetSanitizerExitCode();
        // Enough rows that a shared import lasts while several checks run
        // (an import among workstations writes some ten thousand rows in a
        // tenth of a second).
        Make(25000, 20000);
    }
    // Company 1 of that capacity with two items, and the rows to import.
    void Make(int capacity, int rows) {
        MakeCompany({"--capacity", std::to_string(capacity)});
        Write("two.csv", "code,description,category,vat\nA1,one,1,1\nA2,two,1,1\n");
        ASSERT_EQ(RunAdmin({"import-items", Dir(), "1", File("two.csv")}).rc, 0);
        Write("rows.csv", Rows(rows));
    }
    // The import, started as workstation `task` (none: exclusive).
    int StartImport(const Env& env) {
        return admin::test::StartAdmin({"import-items", Dir(), "1", File("rows.csv")}, env, File("imp.out"),
                                       File("imp.err"));
    }
    // Runs checks as `env` says while the import runs; each result goes to
    // look. Gives how many started while the import was running.
    template <class Look>
    int ChecksWhile(int pid, const Env& env, int most, Look look) {
        int during = 0, status = 0;
        bool ended = false;
        const auto running = [&] {
            ended = ended || ::waitpid(pid, &status, WNOHANG) == pid;
            return !ended;
        };
        for (int i = 0; i < most && running(); ++i) {
            ++during;
            look(RunAdmin({"check", Dir(), "1"}, env));
        }
        if (!ended) {
            const ChildEnd end = WaitWithin(pid, 120);
            EXPECT_TRUE(end.finished && !end.signalled && end.code == 0) << end.Describe() << ReadAll(File("imp.err"));
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadAll(File("imp.err"));
        }
        return during;
    }
};

TEST_F(CheckDuringWork, CheckBesideASharedImportReportsNoFaultThatIsNotThere) {
    const int pid = StartImport({"TASK=1"});
    const int during = ChecksWhile(pid, {"TASK=9"}, 60, [](const RunResult& r) {
        EXPECT_EQ(r.rc, 0) << r.err;
        EXPECT_TRUE(Has(r.out, "κανένα σφάλμα")) << r.out;
        EXPECT_EQ(r.err, "");
    });
    EXPECT_GE(during, 3) << "the checks ran after the import";
    const RunResult after = RunAdmin({"check", Dir(), "1"});
    EXPECT_EQ(after.rc, 0) << after.err;
}

// Record 2 changed behind the indexes' back: its keys are wrong whatever the
// import does, and each check says so, and nothing else.
TEST_F(CheckDuringWork, ARealFaultIsStillReportedBesideASharedImport) {
    {
        std::fstream f(Dir() + "/DATA/001/FFEID1.DAT", std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(2 * 2240 + 2);
        f.write("Z9", 2);
    }
    const int pid = StartImport({"TASK=1"});
    const int during = ChecksWhile(pid, {"TASK=9"}, 3, [](const RunResult& r) {
        EXPECT_EQ(r.rc, 1);
        EXPECT_TRUE(Has(r.err, "FFEID1.IN1: λείπει το κλειδί \"0100Z9") && Has(r.err, "της εγγραφής 2")) << r.err;
        EXPECT_TRUE(Has(r.err, "FFEID1.IN1: περιττό κλειδί \"0100A2")) << r.err;
        EXPECT_EQ(Count(r.err, "λείπει το κλειδί") + Count(r.err, "περιττό κλειδί"), 2u) << r.err;
    });
    EXPECT_GE(during, 1);
}

// An import without TASK takes no locks and writes its header at its end:
// a check beside it waits for it to end before it calls anything a fault.
TEST_F(CheckDuringWork, CheckBesideAnImportWithoutTaskWaitsForItBeforeItSpeaks) {
    TearDown();
    AdminTest::SetUp();
    Make(25000, 20000);
    const int pid = StartImport({});
    const int during = ChecksWhile(pid, {"TASK=9"}, 20, [](const RunResult& r) {
        EXPECT_EQ(r.rc, 0) << r.err;
        EXPECT_TRUE(Has(r.out, "κανένα σφάλμα")) << r.out;
    });
    EXPECT_GE(during, 1);
}

// Files another workstation has open are out of reach of a check that needs
// them to itself (no TASK); files a program holds alone are out of reach of
// any check. Either way the check says so and calls nothing a fault.
TEST_F(CheckDuringWork, FilesOutOfReachAreNamedNotTakenForFaults) {
    int seen = 0;
    const int pid = StartImport({"TASK=1"});
    // A check that held the item file alone before the import opened it
    // would refuse the import instead: the checks start once the import
    // has the file (its journal is made after the open) or has ended.
    const std::string journal = Dir() + "/DATA/001/FFEID1.DAT.IMJ1";
    const auto ended = [pid] {
        siginfo_t si{};
        return ::waitid(P_PID, static_cast<id_t>(pid), &si, WEXITED | WNOHANG | WNOWAIT) == 0 && si.si_pid == pid;
    };
    for (int i = 0; i < 1000 && !std::filesystem::exists(journal) && !ended(); ++i) ::usleep(10000);
    ChecksWhile(pid, {}, 20, [&](const RunResult& r) {
        if (r.rc == 0) return;  // ran before the import opened the item file
        ++seen;
        EXPECT_TRUE(Has(r.err, "FFEID1.DAT: δεν ελέγχθηκε, το έχει ανοικτό άλλος σταθμός ή πρόγραμμα")) << r.err;
        EXPECT_TRUE(Has(r.err, "δεν ελέγχθηκ")) << r.err;
        EXPECT_FALSE(Has(r.err, "σφάλματα σε") || Has(r.err, "σφάλμα σε")) << r.err;
    });
    EXPECT_GT(seen, 0);
}

}  // namespace
}  // namespace vc::reliability
