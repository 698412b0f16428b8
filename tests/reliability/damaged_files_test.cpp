// Every file the program reads, damaged in every way (cut, over-long,
// zero-filled, random with fixed seeds), under a whole conversion run of
// vatconv and under vatconv-admin check: the program ends with one of its
// own exit codes or goes on, never by a signal, a sanitizer report or a hang.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>

#include "e2e/conv_support.h"
#include "rel_support.h"

namespace vc::reliability {
namespace {

using admin::test::ConvRun;
using admin::test::Login;
using admin::test::Mapping;
using admin::test::RunAdmin;

namespace fs = std::filesystem;

const std::string kItems =
    "A100,one,1,7\n"
    "A101,two,2,7\n"
    "B100,three,1,9\n";

struct Target {
    const char* path;  // inside the installation
    bool planted;      // not made by init and company: put there by the test
    bool recordFile;   // the checker must see the damage (exit 1)
};

const Target kTargets[] = {
    {"SYSTEM.UIO", false, false},           {"SYSTEM.TAB", true, false},
    {"SYS/KVT.APL", false, false},          {"SYS/KVT.SYS", false, false},
    {"SYS/VORNEKAS.ERR", true, false},      {"FORMS/FL00.FRM", false, false},
    {"FORMS/FL616.FRM", false, false},      {"FORMS/FLSTART.FRM", false, false},
    {"DATA/FNAMES.DAT", false, false},      {"DATA/FADDER.DAT", false, false},
    {"DATA/DEFNAMES.DAT", false, false},    {"DATA/DEFADDER.DAT", false, false},
    {"DATA/GALARMS.DAT", true, false},      {"DATA/001/CMPEXTRA.DAT", false, false},
    {"DATA/001/KVT000.PGF", false, false},  {"DATA/001/KVT001.PGF", false, false},
    {"DATA/001/FPRMAX", false, false},      {"DATA/001/FFMEM1.DAT", false, false},
    {"DATA/001/FFMEM11.DAT", false, false}, {"DATA/001/FFCURR.DAT", false, false},
    {"DATA/001/FFCURD.DAT", true, false},   {"DATA/001/FFPIN.DAT", false, false},
    {"DATA/001/FFPIN.IN1", false, false},   {"DATA/001/FFEID1.DAT", false, true},
    {"DATA/001/FFEID1.IN1", false, true},   {"DATA/001/FFEID1.IN2", false, true},
};

struct Tally;

class DamagedFiles : public ConvRun {
protected:
    void RunCase(const Target& t, Damage d, const std::string& bytes, Tally& tally);
    void SetUp() override {
        ConvRun::SetUp();
        SetSanitizerExitCode();
    }
    // The pristine installation with company 1 and its items.
    std::string Pristine() {
        MakeItems(kItems);
        const std::string pristine = File("pristine");
        CopyTree(Dir(), pristine);
        return pristine;
    }
};

// A failing case's installation is kept under the build directory.
void KeepForInspection(const std::string& dir, const std::string& path, Damage d) {
    std::string name = "rel-damaged-" + path + "-" + DamageName(d);
    for (char& c : name)
        if (c == '/' || c == ' ') c = '_';
    CopyTree(dir, std::string(VATCONV_BUILD_DIR) + "/" + name);
}

const std::string kOnlineWarning = "Κάποιος σταθμός εργασίας κάνει Online ενημερώσεις";

std::string ConversionKeys() { return WithDumps(Login(1) + Mapping(7, 9) + "N{Enter}{Enter}{Esc}"); }

// Every damaged file of the table, in a fixed order with fixed seeds.
template <class Visit>
void ForEachCase(const std::string& pristine, Visit visit) {
    std::uint32_t seed = 1;
    for (const Target& t : kTargets) {
        const std::string original = t.planted ? std::string() : ReadAll(pristine + "/" + t.path);
        ASSERT_TRUE(t.planted || !original.empty()) << t.path;
        std::mt19937 rng(seed);
        std::string base = original;
        if (t.planted)
            for (int i = 0; i < 4096; ++i) base.push_back(static_cast<char>(rng() & 0xFF));
        for (Damage d : kAllDamage) visit(t, d, Damaged(base, d, ++seed));
    }
}

// Cases that met a fault once; they run in a test of their own.
//  - FFPIN.IN1 (the tables file's index) with a random head: its key length
//    came from the damaged header while TablesFileWalk hands UfScanKeyRange
//    keys of 4 bytes, so the range start read past them.
bool KnownFault(const Target& t, Damage d) {
    return std::string(t.path) == "DATA/001/FFPIN.IN1" && d == Damage::RandomHead;
}

struct Tally {
    std::map<int, int> codes;
    int lockWarnings = 0;
};

void DamagedFiles::RunCase(const Target& t, Damage d, const std::string& bytes, Tally& tally) {
    SCOPED_TRACE(std::string(t.path) + ", " + DamageName(d));
    CopyTree(File("pristine"), Dir());
    WriteAll(Dir() + "/" + t.path, bytes);
    const ChildEnd end = WaitWithin(Start(ConversionKeys(), 5, "run"), 15);
    // A header whose lock area lies beyond 2 GB puts the update and access
    // bytes on one position: the workstation waits on its own lock and the
    // lock protocol's warning comes every 10 seconds (see LockBase).
    if (!end.finished && ScreensSoFar("run").find(kOnlineWarning) != std::string::npos) {
        ++tally.lockWarnings;
        return;
    }
    EXPECT_TRUE(end.finished && !end.signalled && end.code != kSanitizerExit && end.code != 127)
        << end.Describe() << "\n"
        << ReadAll(File("run.err"));
    if (end.finished && !end.signalled) ++tally.codes[end.code];
    if (!end.finished || end.signalled || end.code == kSanitizerExit) KeepForInspection(Dir(), t.path, d);
    if (end.finished && !end.signalled && end.code != 0 && end.code != 2) {
        EXPECT_FALSE(ScreensSoFar("run").empty() && ReadAll(File("run.err")).empty())
            << "ended with " << end.code << " and said nothing";
    }
    if (t.recordFile) {
        const int pid = admin::test::StartAdmin({"check", Dir(), "1"}, {}, File("check.out"), File("check.err"));
        const ChildEnd check = WaitWithin(pid, 30);
        EXPECT_TRUE(check.finished && !check.signalled && check.code == 1) << "check: " << check.Describe() << "\n"
                                                                           << ReadAll(File("check.err"));
    }
}

TEST_F(DamagedFiles, EveryFileInEveryDamageEndsTheRunCleanly) {
    const std::string pristine = Pristine();
    ASSERT_FALSE(HasFatalFailure());
    Tally tally;
    ForEachCase(pristine, [&](const Target& t, Damage d, const std::string& bytes) {
        if (!KnownFault(t, d)) RunCase(t, d, bytes, tally);
    });
    std::string summary;
    for (auto [code, n] : tally.codes) summary += " exit " + std::to_string(code) + ": " + std::to_string(n) + ";";
    summary += " waiting on its own lock: " + std::to_string(tally.lockWarnings) + ";";
    RecordProperty("exit_codes", summary);
    std::printf("exit codes of the damaged runs:%s\n", summary.c_str());
}

TEST_F(DamagedFiles, KnownFaultsEndTheRunCleanly) {
    const std::string pristine = Pristine();
    ASSERT_FALSE(HasFatalFailure());
    Tally tally;
    ForEachCase(pristine, [&](const Target& t, Damage d, const std::string& bytes) {
        if (KnownFault(t, d)) RunCase(t, d, bytes, tally);
    });
}

// Key scripts and item CSV files, damaged: the program takes the keys it can
// read and ends; the import reports the bad rows or the bad text, writes
// nothing and ends with 1, and the checker stays clean.
TEST_F(DamagedFiles, KeyScriptsAndItemFilesInEveryDamage) {
    const std::string pristine = Pristine();
    ASSERT_FALSE(HasFatalFailure());
    const std::string keys = Login(1) + Mapping(7, 9) + "N{Enter}{Enter}{Esc}";
    const std::string csv = "code,description,category,vat\nX100,new one,1,7\nX101,\"new, two\",2,9\n";
    const std::string items = ItemFile();
    std::uint32_t seed = 1000;
    for (Damage d : kAllDamage) {
        SCOPED_TRACE(DamageName(d));
        CopyTree(pristine, Dir());
        const int pid = Start(Damaged(keys, d, ++seed), 5, "keys");
        const ChildEnd run = WaitWithin(pid, 30);
        EXPECT_TRUE(run.finished && !run.signalled && run.code != kSanitizerExit) << run.Describe();

        CopyTree(pristine, Dir());
        const std::string damaged = Damaged(csv, d, ++seed);
        Write("items.csv", damaged);
        const int imp = admin::test::StartAdmin({"import-items", Dir(), "1", File("items.csv")}, {}, File("imp.out"),
                                                File("imp.err"));
        const ChildEnd import = WaitWithin(imp, 30);
        ASSERT_TRUE(import.finished && !import.signalled && (import.code == 0 || import.code == 1))
            << import.Describe() << "\n"
            << ReadAll(File("imp.err"));
        if (import.code == 1) {
            EXPECT_FALSE(ReadAll(File("imp.err")).empty());
            EXPECT_EQ(ItemFile(), items) << "a refused import changed the item file";
        }
        EXPECT_EQ(RunAdmin({"check", Dir(), "1"}).rc, 0);
    }
}

}  // namespace
}  // namespace vc::reliability
