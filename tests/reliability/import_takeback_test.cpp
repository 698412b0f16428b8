// Imports killed half-way, then another program at work on the company, then
// the take-back: nothing that program wrote is lost, what stayed of the
// import is told, and a killed import holds up no other workstation.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "e2e/conv_support.h"
#include "rel_support.h"

namespace vc::reliability {
namespace {

using admin::test::ConvRun;
using admin::test::Env;
using admin::test::Login;
using admin::test::Mapping;
using admin::test::ProgramRun;
using admin::test::RunAdmin;
using admin::test::RunResult;
using admin::test::StartAdmin;
using admin::test::WaitAdmin;
using Clock = std::chrono::steady_clock;

namespace fs = std::filesystem;

constexpr int kOld = 1500;        // items there before, VAT category 1
constexpr std::size_t kR = 2240;  // item record size

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string Rows(const std::string& prefix, int from, int count, int vat) {
    std::string rows;
    for (int i = from; i < from + count; ++i) {
        char code[16];
        std::snprintf(code, sizeof code, "%s%05d", prefix.c_str(), i);
        rows += std::string(code) + ",item " + std::to_string(i) + ",1," + std::to_string(vat) + "\n";
    }
    return rows;
}

// A conversion of VAT category 1 to 2 over every item. The box of a
// take-back at the opening takes none of the script's keys.
const std::string kConvert = Login(1) + "{Dump}" + Mapping(1, 2) + "N{Enter}{Dump}{Enter}{Esc}";

// Another workstation holding a file (or byte ranges of it) open until Release.
class Holder {
public:
    Holder(const std::string& dir, const std::string& path, const std::string& mode,
           const std::vector<std::string>& ranges, int task) {
        int in[2], out[2];
        // Not inherited by the programs the test starts meanwhile: the
        // holder sees the end of its input when Release closes it here.
        EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
        EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::close(in[1]);
            ::close(out[0]);
            if (::chdir(dir.c_str()) != 0) ::_exit(126);
            ::setenv("TASK", std::to_string(task).c_str(), 1);
            const std::string tool = std::string(VATCONV_BUILD_DIR) + "/fs_hold";
            std::vector<char*> argv{const_cast<char*>(tool.c_str()), const_cast<char*>(path.c_str()),
                                    const_cast<char*>(mode.c_str())};
            for (const std::string& r : ranges) argv.push_back(const_cast<char*>(r.c_str()));
            argv.push_back(nullptr);
            ::execv(tool.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        stdin_ = in[1];
        std::string said;
        char c;
        while (said.find("ready") == std::string::npos && ::read(out[0], &c, 1) == 1) said += c;
        ::close(out[0]);
        EXPECT_TRUE(Has(said, "open 0") && Has(said, "ready")) << said;
    }
    ~Holder() { Release(); }
    void Release() {
        if (stdin_ < 0) return;
        ::close(stdin_);
        stdin_ = -1;
        ::waitpid(pid_, nullptr, 0);
    }

private:
    pid_t pid_ = -1;
    int stdin_ = -1;
};

class ImportTakeBack : public ConvRun {
protected:
    void SetUp() override {
        ConvRun::SetUp();
        SetSanitizerExitCode();
    }
    std::string DataFile() const { return Dir() + "/DATA/001/FFEID1.DAT"; }
    void MakeOldItems() {
        MakeCompany({"--capacity", "8000"});
        ASSERT_FALSE(HasFatalFailure());
        ImportItems(1, Rows("A", 0, kOld, 1));
    }
    // Whether record n of the item file holds a record.
    bool InUse(std::int32_t n) const {
        std::ifstream f(DataFile(), std::ios::binary);
        f.seekg(static_cast<std::streamoff>(n) * static_cast<std::streamoff>(kR));
        char c = 0;
        return f.get(c) && c != 0;
    }
    // Starts an import of count new rows and kills it once record `upTo`
    // is written, while it still runs.
    void KillImportAt(const Env& env, int count, std::int32_t upTo) {
        Write("new.csv", "code,description,category,vat\n" + Rows("B", 0, count, 1));
        const int pid =
            StartAdmin({"import-items", Dir(), "1", File("new.csv")}, env, File("imp.out"), File("imp.err"));
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while (!InUse(upTo) && Clock::now() < deadline && ::waitpid(pid, nullptr, WNOHANG) == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        const bool running = ::kill(pid, SIGKILL) == 0 && ::waitpid(pid, nullptr, WNOHANG) != pid;
        ::waitpid(pid, nullptr, 0);
        ASSERT_TRUE(running) << "the import had ended before the kill:\n" << ReadAll(File("imp.err"));
        ASSERT_TRUE(InUse(upTo)) << "the import had not written record " << upTo;
    }
    // Record n's VAT category changed in place, as another program of the
    // suite that knows nothing of imports would change it.
    void ChangeVat(std::int32_t n, char vat) {
        std::fstream f(DataFile(), std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(static_cast<std::streamoff>(n) * static_cast<std::streamoff>(kR) + 206);
        f.put(vat);
    }
    // Export rows by code: {vat}.
    std::map<std::string, std::string> VatByCode() {
        std::map<std::string, std::string> out;
        const auto rows = Export();
        for (std::size_t i = 1; i < rows.size(); ++i) out[rows[i].at(2)] = rows[i].at(5);
        return out;
    }
    static std::map<std::string, std::string> OldItemsAt(const std::string& vat) {
        std::map<std::string, std::string> out;
        for (int i = 0; i < kOld; ++i) {
            char code[16];
            std::snprintf(code, sizeof code, "A%05d", i);
            out[code] = vat;
        }
        return out;
    }
};

// The order that lost the operator's conversion: an import killed, vatconv
// converting, then a check. vatconv takes the import back first and says
// so; the check then finds nothing to put back, and the conversion stays.
TEST_F(ImportTakeBack, AConversionAfterAKilledImportSurvivesTheCheck) {
    for (const Env& env : {Env{}, Env{"TASK=1"}}) {
        SCOPED_TRACE(env.empty() ? "import holding the file alone" : "import among workstations");
        MakeOldItems();
        ASSERT_FALSE(HasFatalFailure());
        KillImportAt(env, 6000, kOld + 300);
        ASSERT_FALSE(HasFatalFailure());
        const ProgramRun conv = Run(kConvert);
        EXPECT_EQ(conv.rc, 0) << conv.err;
        EXPECT_TRUE(Has(conv.err, "vatconv: ΠΡΟΣΟΧΗ : Μια εισαγωγή ειδών που διακόπηκε αναιρέθηκε.")) << conv.err;
        EXPECT_TRUE(conv.Shows("Η εργασία ολοκληρώθηκε επιτυχώς")) << LastScreen(ScreensSoFar("run"));
        const RunResult check = RunAdmin({"check", Dir(), "1"});
        EXPECT_EQ(check.rc, 0) << check.err;
        EXPECT_TRUE(Has(check.out, "κανένα σφάλμα")) << check.out;
        EXPECT_FALSE(Has(check.err, "αναιρέθηκ")) << check.err;
        EXPECT_EQ(VatByCode(), OldItemsAt("2")) << "the conversion was undone, or rows of the killed import stayed";
        fs::remove_all(Dir());
    }
}

// A conversion's journal and an interrupted import's take-back: the undo
// of a conversion holds the company as the conversion does, so it takes
// the killed import back first (from its copies, or by its journal) and
// then puts back exactly what the conversion changed; neither undoes the
// other's work.
TEST_F(ImportTakeBack, AnUndoAfterAKilledImportTakesTheImportBackFirstAndThenTheConversion) {
    for (const Env& env : {Env{}, Env{"TASK=1"}}) {
        SCOPED_TRACE(env.empty() ? "import holding the file alone" : "import among workstations");
        MakeOldItems();
        ASSERT_FALSE(HasFatalFailure());
        const std::string original = ReadAll(DataFile());
        const RunResult conv = RunAdmin({"convert", Dir(), "1", "--map", "1=2", "--to", "A00499"});
        ASSERT_EQ(conv.rc, 0) << conv.err;
        KillImportAt(env, 6000, kOld + 300);
        ASSERT_FALSE(HasFatalFailure());
        const RunResult undo = RunAdmin({"undo", Dir(), "1"});
        EXPECT_EQ(undo.rc, 0) << undo.out << undo.err;
        EXPECT_TRUE(Has(undo.err, "εισαγωγή ειδών που διακόπηκε αναιρέθηκε") || Has(undo.err, "αναιρέθηκαν"))
            << undo.err;
        EXPECT_TRUE(Has(undo.out, "πήραν πίσω την παλαιά κατηγορία 500 είδη")) << undo.out;
        EXPECT_EQ(VatByCode(), OldItemsAt("1"));
        if (env.empty()) {
            EXPECT_TRUE(ReadAll(DataFile()) == original) << "not the item file of before the conversion";
        }
        EXPECT_EQ(RunAdmin({"check", Dir(), "1"}).rc, 0);
        fs::remove_all(Dir());
    }
}

// Another program of the suite writes after the kill: the copies of the
// import are older than that write and are not put back over it; the
// import's own records go, the other program's change stays.
TEST_F(ImportTakeBack, CopiesAreNeverPutBackOverAWriteMadeAfterThem) {
    MakeOldItems();
    ASSERT_FALSE(HasFatalFailure());
    KillImportAt({}, 6000, kOld + 300);
    ASSERT_FALSE(HasFatalFailure());
    ChangeVat(7, 3);
    const RunResult check = RunAdmin({"check", Dir(), "1"});
    EXPECT_EQ(check.rc, 0) << check.err;
    EXPECT_TRUE(Has(check.err, "δεν επανήλθαν, γιατί η εγγραφή 7 του αρχείου ειδών άλλαξε μετά τη διακοπή"))
        << check.err;
    EXPECT_TRUE(Has(check.err, "αναιρέθηκαν")) << check.err;
    auto expect = OldItemsAt("1");
    expect["A00006"] = "3";
    EXPECT_EQ(VatByCode(), expect);
    for (const char* copy : {"FFEID1.DAT.IMP", "FFEID1.IN1.IMP", "FFEID1.IN2.IMP", "FFEID1.DAT.IMJ0"})
        EXPECT_FALSE(fs::exists(Dir() + "/DATA/001/" + copy)) << copy;
}

// Rows of the killed import that another program changed afterwards stay:
// the take-back says how many, which and why, and the check fails once.
TEST_F(ImportTakeBack, ATakeBackTellsWhichRowsStayedAndWhy) {
    MakeOldItems();
    ASSERT_FALSE(HasFatalFailure());
    KillImportAt({"TASK=1"}, 6000, kOld + 200);
    ASSERT_FALSE(HasFatalFailure());
    std::int32_t written = kOld + 200;
    while (InUse(written + 1)) ++written;
    for (std::int32_t n : {kOld + 1, kOld + 2, kOld + 150}) ChangeVat(n, 3);
    const RunResult check = RunAdmin({"check", Dir(), "1"});
    EXPECT_EQ(check.rc, 1) << check.err;
    EXPECT_TRUE(Has(check.err, "αναιρέθηκαν " + std::to_string(written - kOld - 3) + " εγγραφές")) << check.err;
    EXPECT_TRUE(Has(check.err, "έμειναν στο αρχείο ειδών 3 εγγραφές της εισαγωγής, γιατί άλλαξαν μετά τη διακοπή"))
        << check.err;
    for (const char* line : {"εγγραφή 1501: αποθήκη 00, κωδικός B00000", "εγγραφή 1502: αποθήκη 00, κωδικός B00001",
                             "εγγραφή 1650: αποθήκη 00, κωδικός B00149"})
        EXPECT_TRUE(Has(check.err, line)) << check.err;
    auto expect = OldItemsAt("1");
    for (const char* code : {"B00000", "B00001", "B00149"}) expect[code] = "3";
    EXPECT_EQ(VatByCode(), expect);
    const RunResult again = RunAdmin({"check", Dir(), "1"});
    EXPECT_EQ(again.rc, 0) << again.err;
    EXPECT_TRUE(again.err.empty()) << again.err;
}

// A killed import among workstations while another workstation merely has
// the item file open: the next import takes it back under the lock protocol
// and goes on, every time; an export meanwhile works.
TEST_F(ImportTakeBack, AKilledImportHoldsUpNoWorkstationThatHasTheCompanyOpen) {
    MakeOldItems();
    ASSERT_FALSE(HasFatalFailure());
    KillImportAt({"TASK=3"}, 6000, kOld + 200);
    ASSERT_FALSE(HasFatalFailure());
    Holder other(Dir(), "DATA\\001\\FFEID1.DAT", "$42", {}, 5);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("import " + std::to_string(i));
        Write("one.csv", "code,description,category,vat\n" + Rows("C", i, 1, 1));
        const RunResult r = RunAdmin({"import-items", Dir(), "1", File("one.csv")}, {"TASK=2"});
        EXPECT_EQ(r.rc, 0) << r.err;
        EXPECT_EQ(Has(r.err, "αναιρέθηκαν"), i == 0) << r.err;
    }
    const RunResult exported = RunAdmin({"export-items", Dir(), "1"}, {"TASK=6"});
    EXPECT_EQ(exported.rc, 0) << exported.err;
    auto expect = OldItemsAt("1");
    for (const char* code : {"C00000", "C00001", "C00002"}) expect[code] = "1";
    EXPECT_EQ(VatByCode(), expect);
    other.Release();
    const RunResult check = RunAdmin({"check", Dir(), "1"});
    EXPECT_EQ(check.rc, 0) << check.err;
}

// A workstation that holds the item file alone for a moment (as one taking
// back a killed import does) makes a shared import wait, not fail; one that
// keeps holding it makes the import fail after a few seconds, saying so.
TEST_F(ImportTakeBack, ASharedImportWaitsOutAShortHoldOfTheItemFile) {
    MakeOldItems();
    ASSERT_FALSE(HasFatalFailure());
    Write("one.csv", "code,description,category,vat\n" + Rows("C", 0, 1, 1));
    {
        Holder alone(Dir(), "DATA\\001\\FFEID1.DAT", "$12", {}, 5);
        const int pid =
            StartAdmin({"import-items", Dir(), "1", File("one.csv")}, {"TASK=2"}, File("short.out"), File("short.err"));
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        alone.Release();
        const RunResult r = WaitAdmin(pid, File("short.out"), File("short.err"));
        EXPECT_EQ(r.rc, 0) << r.err;
    }
    auto expect = OldItemsAt("1");
    expect["C00000"] = "1";
    EXPECT_EQ(VatByCode(), expect);

    Write("two.csv", "code,description,category,vat\n" + Rows("D", 0, 1, 1));
    Holder alone(Dir(), "DATA\\001\\FFEID1.DAT", "$12", {}, 5);
    const auto began = Clock::now();
    const RunResult refused = RunAdmin({"import-items", Dir(), "1", File("two.csv")}, {"TASK=2"});
    EXPECT_GE(Clock::now() - began, std::chrono::seconds(4));
    EXPECT_NE(refused.rc, 0);
    EXPECT_TRUE(Has(refused.err, "αποκλειστικά")) << refused.err;
    alone.Release();
    EXPECT_EQ(VatByCode(), expect);
}

// vatconv does not open a company while an import is under way there (its
// journal held), nor while an interrupted one cannot be taken back; it
// converts nothing, says why, and ends with the exit code of a company
// that was not converted.
TEST_F(ImportTakeBack, TheProgramRefusesACompanyItCannotSettle) {
    MakeOldItems();
    ASSERT_FALSE(HasFatalFailure());
    const std::string journal = Dir() + "/DATA/001/FFEID1.DAT.IMJ4";
    struct Case {
        std::string what, says;
        bool running;
    };
    for (const Case& c : {Case{"an import under way", "Μια εισαγωγή ειδών είναι σε εξέλιξη στην εταιρία.", true},
                          Case{"a journal that is no journal", "δεν είναι ημερολόγιο εισαγωγής", false}}) {
        SCOPED_TRACE(c.what);
        WriteAll(journal, std::string(64, 'x'));
        std::unique_ptr<Holder> import;
        if (c.running)
            import = std::make_unique<Holder>(Dir(), "DATA\\001\\FFEID1.DAT.IMJ4", "$42",
                                              std::vector<std::string>{"0", "1"}, 4);
        const ProgramRun conv = Run(Login(1) + "{Dump}{Enter}{Dump}{Esc}");
        EXPECT_EQ(conv.rc, 3) << "the exit code of a company not converted\n" << conv.err;
        EXPECT_TRUE(conv.Shows(c.says)) << ScreensSoFar("run");
        EXPECT_EQ(VatByCode(), OldItemsAt("1"));
        EXPECT_TRUE(fs::exists(journal));
        import.reset();
        fs::remove(journal);
    }
}

// A link planted as an import's journal is not read as one: the check
// says what it is and fails, and its target stays as it was.
TEST_F(ImportTakeBack, ACheckTellsOfALinkWhereAJournalGoes) {
    MakeOldItems();
    ASSERT_FALSE(HasFatalFailure());
    const std::string target = File("elsewhere");
    WriteAll(target, "someone else's file");
    fs::create_symlink(target, Dir() + "/DATA/001/FFEID1.DAT.IMJ0");
    const RunResult check = RunAdmin({"check", Dir(), "1"});
    EXPECT_EQ(check.rc, 1);
    EXPECT_TRUE(Has(check.err, "FFEID1.DAT.IMJ0 είναι σύνδεσμος (symbolic link)")) << check.err;
    EXPECT_EQ(ReadAll(target), "someone else's file");
    EXPECT_EQ(VatByCode(), OldItemsAt("1"));
}

// Eight workstations import small files over and over while imports are
// killed at random: every import that is not killed succeeds, whatever the
// killed ones left; each import's rows are in the file whole or not at all;
// the checker is clean at the end.
TEST_F(ImportTakeBack, EightWorkstationsImportWhileImportsAreKilled) {
    MakeCompany({"--capacity", "20000"});
    ASSERT_FALSE(HasFatalFailure());
    constexpr int kStations = 8, kRowsEach = 40;
    constexpr double kSeconds = 8;
    struct Run {
        int pid = 0, station = 0, file = 0;
        bool killed = false;
    };
    std::vector<Run> running;
    std::map<int, int> outcome;  // file: exit code, -1 killed
    std::mt19937 rng(918);
    int files = 0, killed = 0;
    const auto start = [&](int station) {
        const int f = files++;
        Write("f" + std::to_string(f) + ".csv",
              "code,description,category,vat\n" + Rows("S" + std::to_string(f) + "-", 0, kRowsEach, 1));
        const std::string tag = "f" + std::to_string(f);
        running.push_back({StartAdmin({"import-items", Dir(), "1", File(tag + ".csv")},
                                      {"TASK=" + std::to_string(station)}, File(tag + ".out"), File(tag + ".err")),
                           station, f});
    };
    for (int s = 1; s <= kStations; ++s) start(s);
    const auto begun = Clock::now();
    auto nextKill = begun + std::chrono::milliseconds(300);
    while (!running.empty()) {
        // New imports while the item file has room for all that run.
        const bool more = std::chrono::duration<double>(Clock::now() - begun).count() < kSeconds &&
                          (files + kStations) * kRowsEach <= 20000;
        if (more && Clock::now() >= nextKill) {
            Run& victim = running[rng() % running.size()];
            ::kill(victim.pid, SIGKILL);
            victim.killed = true;
            nextKill = Clock::now() + std::chrono::milliseconds(60 + rng() % 180);
        }
        for (std::size_t i = 0; i < running.size();) {
            int status = 0;
            if (::waitpid(running[i].pid, &status, WNOHANG) != running[i].pid) {
                ++i;
                continue;
            }
            const Run done = running[i];
            running.erase(running.begin() + static_cast<long>(i));
            const bool byKill = done.killed && WIFSIGNALED(status);
            killed += byKill;
            outcome[done.file] = byKill ? -1 : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            EXPECT_TRUE(byKill || outcome[done.file] == 0)
                << "import " << done.file << " of workstation " << done.station << " failed:\n"
                << ReadAll(File("f" + std::to_string(done.file) + ".err"));
            if (more) start(done.station);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The last killed import is taken back by the check.
    const RunResult check = RunAdmin({"check", Dir(), "1"}, {"TASK=9"});
    EXPECT_EQ(check.rc, 0) << check.err;
    std::map<int, int> rowsOf;
    const auto rows = Export();
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const std::string& code = rows[i].at(2);
        rowsOf[std::stoi(code.substr(1, code.find('-') - 1))]++;
    }
    for (const auto& [file, code] : outcome) {
        if (code == 0) {
            EXPECT_EQ(rowsOf[file], kRowsEach) << "import " << file << " succeeded";
        } else {
            EXPECT_TRUE(rowsOf[file] == 0 || rowsOf[file] == kRowsEach)
                << "killed import " << file << " left " << rowsOf[file] << " rows";
        }
    }
    EXPECT_GT(killed, 5);
    std::printf("%d imports, %d killed\n", files, killed);
}

}  // namespace
}  // namespace vc::reliability
