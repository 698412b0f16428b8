// Eight workstations (processes, TASK=1..8) on one shared record file and
// its index for a bounded time: adds, rewrites and deletes of their own
// records with their keys, increments of one common record under its record
// lock, and walks of the index. Afterwards nothing is lost or duplicated,
// the common count is exact, the checker is clean, the lock protocol's wait
// box and warning come only after their 5 and 10 seconds, and no
// workstation is held for long.
// VATCONV_SOAK_SECONDS sets the time (default 20).
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <sstream>

#include "records/file_check.h"
#include "records/index_support.h"

namespace vc::records::testing {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kStations = 8;
constexpr int kRecordSize = 84;
constexpr int kKeyLength = 8;
constexpr int kCapacity = 60000;
constexpr int kCountAt = 20;  // the common record's count, 4 bytes
const std::string kCommonKey = "COMMON  ";

double SoakSeconds() {
    const char* s = std::getenv("VATCONV_SOAK_SECONDS");
    const double v = s ? std::atof(s) : 0;
    return v > 0 ? v : 20;
}

struct Files {
    UfHandle dh = 0, ih = 0;
    UfDescriptor dd, id;
    void Open(const std::string& base) {
        UfReset(dh, dd);
        UfReset(ih, id);
        UfOpen(dh, dd, records::OpenMode::kShared, base, 0);
        UfOpen(ih, id, records::OpenMode::kShared, base, 1);
    }
    void Close() {
        UfClose(ih, id);
        UfClose(dh, dd);
    }
};

// What one workstation tells at its end, one value a line.
struct Report {
    std::map<std::string, std::int32_t> mine;  // its live keys and records
    long increments = 0, operations = 0, lockRetries = 0, waitBoxes = 0, warnings = 0, problems = 0;
    long earlyBoxes = 0;       // wait boxes or warnings before their time
    std::string firstProblem;  // the first problem box's text, blanks as '_'

    double longestWait = 0;  // seconds, one operation
    int failure = 0;         // the step that went wrong, 0 none
};

std::string Encode(const Report& r) {
    std::ostringstream out;
    out << r.failure << ' ' << r.increments << ' ' << r.operations << ' ' << r.lockRetries << ' ' << r.waitBoxes << ' '
        << r.warnings << ' ' << r.longestWait << ' ' << r.earlyBoxes << ' ' << r.problems << ' '
        << (r.firstProblem.empty() ? "-" : r.firstProblem) << '\n';
    for (const auto& [k, n] : r.mine) out << k << ' ' << n << '\n';
    return out.str();
}

Report Decode(const std::string& text) {
    Report r;
    std::istringstream in(text);
    in >> r.failure >> r.increments >> r.operations >> r.lockRetries >> r.waitBoxes >> r.warnings >> r.longestWait >>
        r.earlyBoxes >> r.problems >> r.firstProblem;
    if (r.firstProblem == "-") r.firstProblem.clear();
    std::string k;
    std::int32_t n;
    while (in >> k >> n) r.mine[k] = n;
    return r;
}

std::string KeyOf(int station, int i) {
    char k[16];
    std::snprintf(k, sizeof k, "%c%07d", 'A' + station, i);
    return std::string(k, kKeyLength);
}

// One workstation's work until the deadline.
Report Work(const std::string& base, int station, std::int32_t common, Clock::time_point deadline) {
    Report rep;
    RecordUi& ui = Records().ui;
    ui.openWaitBox = [&](std::string_view) { ++rep.waitBoxes; };
    ui.closeWaitBox = [] {};
    ui.warning = [&](std::string_view text) {
        if (rep.problems++ == 0)
            for (char c : text) rep.firstProblem += c == ' ' || c == '\n' ? '_' : c;
    };
    ui.message = [](int, std::string_view, bool) {};
    ui.resetIndicators = [] {};
    ui.alarmSound = [] {};
    ui.errorSound = [] {};
    ui.spinner = [] {};
    ui.messageClear = [] {};
    ui.onlineWarning = [&](std::string_view) {
        ++rep.warnings;
        return 13;
    };
    Files f;
    f.Open(base);
    if (UfStatus() != kUfOk) return rep.failure = 1, rep;
    std::mt19937 rng(static_cast<unsigned>(station) * 104729u + 17);
    std::uint8_t rec[kRecordSize];
    int next = 0;
    while (Clock::now() < deadline) {
        const auto started = Clock::now();
        const long boxes = rep.waitBoxes, warnings = rep.warnings;
        const unsigned pick = rng() % 100;
        if (pick < 35 || rep.mine.empty()) {  // add one of ours with its key
            const std::string key = KeyOf(station, next++);
            std::memset(rec, 0, sizeof rec);
            std::memcpy(rec, key.data(), kKeyLength);
            std::int32_t n = 0;
            UfAddKeyed(f.dh, f.dd, f.ih, f.id, n, rec, sizeof rec, true, key.data());
            if (UfStatus() != kUfOk) return rep.failure = 2, rep;
            rep.mine[key] = n;
        } else if (pick < 55) {  // rewrite one of ours under its record lock
            auto it = std::next(rep.mine.begin(), static_cast<long>(rng() % rep.mine.size()));
            UfReadRec(f.dh, f.dd, it->second, rec, sizeof rec, true);
            if (UfStatus() != kUfOk || std::memcmp(rec, it->first.data(), kKeyLength) != 0) return rep.failure = 3, rep;
            rec[kKeyLength]++;
            UfWriteRec(f.dh, f.dd, it->second, rec, sizeof rec, true);
        } else if (pick < 70) {  // free one of ours with its key
            auto it = std::next(rep.mine.begin(), static_cast<long>(rng() % rep.mine.size()));
            UfLockUpdate(f.dh, f.dd, true);
            UfDeleteRec(f.dh, f.dd, it->second);
            UfDeleteKey(f.ih, f.id, it->first.data(), it->second);
            const bool ok = UfStatus() == kUfOk;
            UfLockUpdate(f.dh, f.dd, false);
            if (!ok) return rep.failure = 4, rep;
            rep.mine.erase(it);
        } else if (pick < 95) {  // the common record: wait for its lock, count one
            for (;;) {
                UfReadRec(f.dh, f.dd, common, rec, sizeof rec, true);
                if (UfStatus() != kUfLocked) break;
                ++rep.lockRetries;
                ::usleep(200);
            }
            if (UfStatus() != kUfOk) return rep.failure = 5, rep;
            PutI32(rec, kCountAt, GetI32(rec, kCountAt) + 1);
            UfWriteRec(f.dh, f.dd, common, rec, sizeof rec, true);
            ++rep.increments;
        } else {  // walk a stretch of the index: keys ascend
            std::string key(kKeyLength, '\0'), last;
            bool found = false;
            std::int32_t n = 0;
            UfFindKey(f.ih, f.id, key.data(), found, n);
            for (int i = 0; i < 200 && UfStatus() == kUfOk; ++i) {
                if (key < last) return rep.failure = 6, rep;
                last = key;
                UfNextKey(f.ih, f.id, key.data(), found, n);
            }
        }
        ++rep.operations;
        const double took = std::chrono::duration<double>(Clock::now() - started).count();
        rep.longestWait = std::max(rep.longestWait, took);
        // The wait box comes after 5 seconds of waiting, the warning after 10.
        if ((rep.waitBoxes > boxes && took < 5.0) || (rep.warnings > warnings && took < 10.0)) ++rep.earlyBoxes;
    }
    f.Close();
    return rep;
}

class Soak : public RecordsTest {};

TEST_F(Soak, EightWorkstationsLoseNothingAndWaitWithinTheLockProtocol) {
    const std::string base = Path("SOAK");
    CreateDataFile(base, kRecordSize, kCapacity);
    CreateIndexFile(base, 1, kKeyLength, 1, kCapacity);
    ASSERT_EQ(UfStatus(), kUfOk);
    std::int32_t common = 0;
    {
        UseWorkstation(9);
        Files f;
        f.Open(base);
        std::uint8_t rec[kRecordSize] = {};
        std::memcpy(rec, kCommonKey.data(), kKeyLength);
        UfAddKeyed(f.dh, f.dd, f.ih, f.id, common, rec, sizeof rec, true, kCommonKey.data());
        ASSERT_EQ(UfStatus(), kUfOk);
        f.Close();
    }
    const double seconds = SoakSeconds();
    const auto deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    std::vector<pid_t> pids;
    std::vector<int> pipes;
    for (int s = 1; s <= kStations; ++s) {
        int fd[2];
        ASSERT_EQ(::pipe(fd), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fd[0]);
            ResetRecords();
            Records().ui.fatal = [](std::string_view, int point) { ::_exit(100 + point); };
            UseWorkstation(s);
            std::string text;
            try {
                text = Encode(Work(base, s, common, deadline));
            } catch (...) {
                ::_exit(8);
            }
            const bool written = ::write(fd[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
            ::_exit(written ? 0 : 9);
        }
        ::close(fd[1]);
        pids.push_back(pid);
        pipes.push_back(fd[0]);
    }
    std::map<std::string, std::int32_t> expect;
    Report all;
    for (std::size_t i = 0; i < pipes.size(); ++i) {
        std::string text;
        char buf[65536];
        ssize_t got;
        while ((got = ::read(pipes[i], buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(got));
        ::close(pipes[i]);
        const Report r = Decode(text);
        EXPECT_EQ(r.failure, 0) << "workstation " << i + 1;
        EXPECT_EQ(r.problems, 0) << "workstation " << i + 1 << " was shown " << r.firstProblem;
        for (const auto& [k, n] : r.mine) EXPECT_TRUE(expect.emplace(k, n).second) << "record " << n << " twice";
        all.increments += r.increments;
        all.operations += r.operations;
        all.lockRetries += r.lockRetries;
        all.waitBoxes += r.waitBoxes;
        all.warnings += r.warnings;
        all.earlyBoxes += r.earlyBoxes;
        all.longestWait = std::max(all.longestWait, r.longestWait);
    }
    for (pid_t p : pids) {
        int status = 0;
        ::waitpid(p, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    // The protocol shows its wait box after 5 s of waiting and its warning
    // after 10 s: none before their time, and (on a loaded machine too) no
    // workstation held for long.
    EXPECT_EQ(all.earlyBoxes, 0);
    EXPECT_LT(all.longestWait, 30.0) << "a workstation was held";

    EXPECT_TRUE(CheckRecordFile(base, 1).empty()) << ::testing::PrintToString(CheckRecordFile(base, 1));
    std::vector<IndexEntry> entries;
    DataFileFacts facts;
    CheckDataFile(base, &facts);
    CheckIndexFile(base, 1, &facts, &entries);
    std::map<std::string, std::int32_t> stored;
    for (const auto& e : entries) EXPECT_TRUE(stored.emplace(e.key, e.record).second) << "key twice " << e.key;
    EXPECT_EQ(stored.erase(kCommonKey), 1u);
    EXPECT_TRUE(stored == expect) << stored.size() << " keys stored, " << expect.size() << " expected";

    UseWorkstation(9);
    Files f;
    f.Open(base);
    std::uint8_t rec[kRecordSize];
    UfReadRec(f.dh, f.dd, common, rec, sizeof rec, false);
    EXPECT_EQ(GetI32(rec, kCountAt), all.increments) << "increments of the common record lost";
    long live = 0;
    for (std::int32_t n = 1; n <= f.dd.Count(); ++n) {
        UfReadRec(f.dh, f.dd, n, rec, sizeof rec, false);
        if (UfStatus() != kUfOk || n == common) continue;
        ++live;
        const std::string key(reinterpret_cast<char*>(rec), kKeyLength);
        ASSERT_TRUE(expect.count(key)) << "record " << n << " holds " << key;
        EXPECT_EQ(expect[key], n);
    }
    EXPECT_EQ(live, static_cast<long>(expect.size()));
    f.Close();
    std::printf(
        "soak %.0fs: %ld operations, %zu records live, %ld common increments, %ld record-lock retries, "
        "longest operation %.3fs, %ld wait boxes, %ld warnings\n",
        seconds, all.operations, expect.size(), all.increments, all.lockRetries, all.longestWait, all.waitBoxes,
        all.warnings);
}

}  // namespace
}  // namespace vc::records::testing
