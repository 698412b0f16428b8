// A conversion killed (SIGKILL) at random moments, by the program and by
// vatconv-admin convert in turn: whatever reached the item file, its journal
// names every record that changed, with the categories before and after;
// another program reads the journals before the undo; the undo then gives
// the item file back byte for byte.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <random>
#include <sstream>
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
using admin::test::StartAdmin;
using Clock = std::chrono::steady_clock;

constexpr int kItemCount = 15000;
constexpr int kRounds = 24;
constexpr double kSeconds = 15;

const std::string kConvert = Login(1) + "{F12}" + Mapping(7, 9) + "N{Enter}{Enter}{Esc}";

std::vector<std::vector<std::string>> CsvRows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> cells;
        std::string cell;
        bool quoted = false;
        for (char c : line) {
            if (c == '"')
                quoted = !quoted;
            else if (c == ',' && !quoted) {
                cells.push_back(cell);
                cell.clear();
            } else
                cell += c;
        }
        cells.push_back(cell);
        rows.push_back(cells);
    }
    return rows;
}

class KilledConversion : public ConvRun {
protected:
    void SetUp() override {
        ConvRun::SetUp();
        SetSanitizerExitCode();
    }
    int StartBatch() {
        return StartAdmin({"convert", Dir(), "1", "--map", "7=9"}, {}, File("batch.out"), File("batch.err"));
    }
    static double Seconds(Clock::time_point since) {
        return std::chrono::duration<double>(Clock::now() - since).count();
    }
};

TEST_F(KilledConversion, JournalNamesEveryChangedRecordAndUndoGivesTheFileBack) {
    MakeCompany({"--capacity", std::to_string(kItemCount + 10), "--vat", "7=17", "--vat", "9=24"});
    ASSERT_FALSE(HasFatalFailure());
    std::string rows;
    for (int i = 0; i < kItemCount; ++i)
        rows +=
            'I' + std::to_string(10000 + i) + ",item," + std::to_string(i % 9 + 1) + "," + (i % 3 ? "7" : "9") + "\n";
    ImportItems(1, rows);
    // A first turn makes the files the program makes on a company's first use.
    ASSERT_EQ(WaitWithin(Start(Login(1) + "{Esc}{Esc}", 5, "first"), 60).code, 0);
    const std::string pristine = File("pristine");
    CopyTree(Dir(), pristine);
    const std::string before = ItemFile();
    const std::size_t r = GetU16(reinterpret_cast<const std::uint8_t*>(before.data()), 10);
    ASSERT_EQ(r, 2240u);

    double full[2] = {0, 0};
    {
        auto t = Clock::now();
        ASSERT_EQ(WaitWithin(Start(kConvert, 5, "full"), 60).code, 0);
        full[0] = Seconds(t);
        CopyTree(pristine, Dir());
        t = Clock::now();
        ASSERT_EQ(WaitWithin(StartBatch(), 60).code, 0);
        full[1] = Seconds(t);
        CopyTree(pristine, Dir());
    }
    std::mt19937 rng(1225);
    int rounds = 0, midway = 0;
    const auto loop = Clock::now();
    for (; rounds < kRounds && Seconds(loop) < kSeconds; ++rounds) {
        const bool batch = rounds % 2 == 1;
        SCOPED_TRACE(std::string(batch ? "batch" : "program") + " round " + std::to_string(rounds));
        CopyTree(pristine, Dir());
        const int pid = batch ? StartBatch() : Start(kConvert, 5, "killed");
        std::this_thread::sleep_for(std::chrono::duration<double>(
            std::uniform_real_distribution<double>(0.3, 1.05)(rng) * full[batch ? 1 : 0]));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);

        const std::string now = ItemFile();
        ASSERT_EQ(now.size(), before.size());
        std::map<std::int32_t, std::pair<int, int>> changed;
        for (std::size_t n = 1; (n + 1) * r <= now.size(); ++n) {
            if (now.compare(n * r, r, before, n * r, r) == 0) continue;
            for (std::size_t i = 0; i < r; ++i) {
                if (i == 206) continue;
                ASSERT_EQ(now[n * r + i], before[n * r + i]) << "record " << n << " byte " << i;
            }
            changed[static_cast<std::int32_t>(n)] = {before[n * r + 206], now[n * r + 206]};
        }
        // Another program reads the journals before anything takes the
        // conversion back.
        const RunResult list = RunAdmin({"journal", Dir(), "1", "--csv"});
        ASSERT_EQ(list.rc, 0) << list.err;
        const auto journals = CsvRows(list.out);
        if (journals.size() < 2) {
            EXPECT_TRUE(changed.empty()) << changed.size() << " records changed without a journal";
            continue;
        }
        ASSERT_EQ(journals.size(), 2u) << list.out;
        const RunResult one = RunAdmin({"journal", Dir(), "1", journals[1][0], "--csv"});
        ASSERT_EQ(one.rc, 0) << one.err;
        std::map<std::int32_t, std::pair<int, int>> named;
        const auto entries = CsvRows(one.out);
        for (std::size_t i = 1; i < entries.size(); ++i)
            named[std::stoi(entries[i][0])] = {std::stoi(entries[i][3]), std::stoi(entries[i][4])};
        for (const auto& [n, vats] : changed) {
            const auto it = named.find(n);
            ASSERT_NE(it, named.end()) << "record " << n << " changed and its journal does not name it";
            EXPECT_EQ(it->second, vats) << "record " << n;
        }
        // Named and not changed: only records the kill came before.
        for (const auto& [n, vats] : named) {
            if (changed.count(n)) continue;
            EXPECT_EQ(static_cast<int>(now[static_cast<std::size_t>(n) * r + 206]), vats.first) << "record " << n;
        }
        if (!changed.empty() && changed.size() < kItemCount * 2 / 3) ++midway;  // two thirds have 7

        const RunResult undo = RunAdmin({"undo", Dir(), "1"});
        EXPECT_EQ(undo.rc, 0) << undo.out << undo.err;
        EXPECT_TRUE(ItemFile() == before) << "the undo did not give the item file back";
    }
    EXPECT_EQ(RunAdmin({"check", Dir(), "1"}).rc, 0);
    std::printf("conversion killed %d times (%d with part of the items converted); whole runs %.3fs, %.3fs\n", rounds,
                midway, full[0], full[1]);
}

// Ctrl-C (SIGINT) during vatconv-admin convert stops the pass as Esc stops
// the program's: exit code 8, how far it got, the journal closed as stopped
// naming exactly the records changed; the same command then finishes.
TEST_F(KilledConversion, InterruptedBatchStopsLikeEscAndTheSameCommandFinishes) {
    MakeCompany({"--capacity", std::to_string(kItemCount + 10), "--vat", "7=17", "--vat", "9=24"});
    ASSERT_FALSE(HasFatalFailure());
    std::string rows;
    for (int i = 0; i < kItemCount; ++i) rows += 'I' + std::to_string(10000 + i) + ",item,1,7\n";
    ImportItems(1, rows);
    ASSERT_EQ(WaitWithin(Start(Login(1) + "{Esc}{Esc}", 5, "first"), 60).code, 0);
    const std::string pristine = File("pristine");
    CopyTree(Dir(), pristine);
    const std::string before = ItemFile();
    auto t = Clock::now();
    ASSERT_EQ(WaitWithin(StartBatch(), 60).code, 0);
    const double full = Seconds(t);
    bool stopped = false;
    // Sent too early, before the command has set its handler, SIGINT ends
    // it at once (nothing written yet); too late, the pass is done. The
    // pass is a small part of the run: the moment is looked for by halving
    // the span between a moment found too early and one found too late (a
    // span grown again where the run's own pace has moved it).
    double early = 0.0, late = 1.05;
    for (int attempt = 0; attempt < 24 && !stopped; ++attempt) {
        const double at = (early + late) / 2;
        CopyTree(pristine, Dir());
        const int pid = StartBatch();
        std::this_thread::sleep_for(std::chrono::duration<double>(at * full));
        ::kill(pid, SIGINT);
        const ChildEnd end = WaitWithin(pid, 60);
        ASSERT_TRUE(end.finished) << end.Describe();
        const auto tooEarly = [&] {
            early = at;
            if (late - early < 0.02) late = std::min(1.5, late + 0.15);
        };
        const auto tooLate = [&] {
            late = at;
            if (late - early < 0.02) early = std::max(0.0, early - 0.15);
        };
        if (end.signalled) {
            EXPECT_TRUE(ItemFile() == before) << "interrupted before its handler, yet it wrote";
            tooEarly();
            continue;
        }
        if (end.code == 0) {  // it had ended already
            tooLate();
            continue;
        }
        ASSERT_EQ(end.code, 8) << ReadAll(File("batch.err"));
        const std::string now = ItemFile();
        std::size_t changed = 0;
        for (std::size_t n = 1; (n + 1) * 2240 <= now.size(); ++n)
            changed += now.compare(n * 2240, 2240, before, n * 2240, 2240) != 0;
        if (changed == 0) {  // stopped before its first record
            tooEarly();
            continue;
        }
        stopped = true;
        const std::string out = ReadAll(File("batch.out"));
        EXPECT_NE(out.find("Εταιρία 1: διακόπηκε: άλλαξαν "), std::string::npos) << out;
        EXPECT_NE(out.find("ως την εγγραφή " + std::to_string(changed) + " από " + std::to_string(kItemCount)),
                  std::string::npos)
            << out;
        EXPECT_NE(ReadAll(File("batch.err")).find("αν ξανατρέξει, ολοκληρώνει την εργασία"), std::string::npos);
        const auto list = CsvRows(RunAdmin({"journal", Dir(), "1", "--csv"}).out);
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[1][16], std::to_string(changed));
        EXPECT_EQ(list[1][18], "stopped");
        const RunResult rest = RunAdmin({"convert", Dir(), "1", "--map", "7=9"});
        EXPECT_EQ(rest.rc, 0) << rest.err;
        // The count with the thousands separator of the installation.
        const std::string digits = std::to_string(kItemCount - changed);
        std::string said = "άλλαξαν ";
        for (std::size_t i = 0; i < digits.size(); ++i) {
            if (i > 0 && (digits.size() - i) % 3 == 0) said += ',';
            said += digits[i];
        }
        said += " είδη";
        EXPECT_NE(rest.out.find(said), std::string::npos) << rest.out;
        EXPECT_EQ(Vats(), std::vector<std::string>(kItemCount, "9"));
    }
    EXPECT_TRUE(stopped) << "the pass was never caught half-way";
}

}  // namespace
}  // namespace vc::reliability
