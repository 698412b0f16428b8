// Several workstations (processes) on one shared file at the same time.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "core/cp737.h"
#include "index_support.h"
#include "records/file_check.h"

namespace vc::records::testing {
namespace {

constexpr int kRecordSize = 84;
constexpr int kKeyLength = 8;

struct Shared {
    UfHandle dh = 0, ih = 0;
    UfDescriptor dd, id;
    void Open(const std::string& base) {
        UfReset(dh, dd);
        UfReset(ih, id);
        UfOpen(dh, dd, records::OpenMode::kShared, base, 0);
        if (UfStatus() != kUfOk) throw std::runtime_error("open data");
        UfOpen(ih, id, records::OpenMode::kShared, base, 1);
        if (UfStatus() != kUfOk) throw std::runtime_error("open index");
    }
    void Close() {
        UfClose(ih, id);
        UfClose(dh, dd);
    }
};

std::string KeyOf(int station, int i) {
    char k[16];
    std::snprintf(k, sizeof k, "%c%06d", 'A' + station, i);
    return std::string(k, kKeyLength);
}

// Runs body in a child process as workstation station; gives its pid.
template <class F>
pid_t Workstation(int station, F body) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    int code = 1;
    try {
        ResetRecords();
        Records().ui.fatal = [](std::string_view, int point) { ::_exit(100 + point); };
        UseWorkstation(station);
        code = body();
    } catch (...) {
        code = 3;
    }
    ::_exit(code);
}

int ExitCode(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class MultiUserTest : public RecordsTest {
protected:
    void SetUp() override {
        RecordsTest::SetUp();
        base = Path("SHARED");
        CreateDataFile(base, kRecordSize, 3000);
        CreateIndexFile(base, 1, kKeyLength, 1, 3000);
        ASSERT_EQ(UfStatus(), kUfOk);
    }
    std::string base;
};

TEST_F(MultiUserTest, ConcurrentAddsRewritesAndDeletesLoseNothing) {
    constexpr int kStations = 4;
    constexpr int kSteps = 150;
    std::vector<pid_t> pids;
    std::vector<int> pipes;
    for (int s = 0; s < kStations; ++s) {
        int fd[2];
        ASSERT_EQ(::pipe(fd), 0);
        pids.push_back(Workstation(s + 1, [&, s, out = fd[1]] {
            Shared f;
            f.Open(base);
            std::mt19937 rng(static_cast<unsigned>(s) * 7919u + 1);
            std::map<std::string, std::int32_t> mine;
            std::uint8_t rec[kRecordSize];
            for (int i = 0; i < kSteps; ++i) {
                const std::string key = KeyOf(s, i);
                std::memset(rec, 0, sizeof rec);
                std::memcpy(rec, key.data(), kKeyLength);
                rec[kKeyLength] = 0;
                std::int32_t n = 0;
                UfAddKeyed(f.dh, f.dd, f.ih, f.id, n, rec, sizeof rec, true, key.data());
                if (UfStatus() != kUfOk) return 10;
                mine[key] = n;
                if (i % 3 == 2) {  // rewrite one of ours under its record lock
                    auto it = std::next(mine.begin(), static_cast<long>(rng() % mine.size()));
                    UfReadRec(f.dh, f.dd, it->second, rec, sizeof rec, true);
                    if (UfStatus() != kUfOk || std::memcmp(rec, it->first.data(), kKeyLength) != 0) return 11;
                    rec[kKeyLength]++;
                    UfWriteRec(f.dh, f.dd, it->second, rec, sizeof rec, true);
                }
                if (i % 5 == 4) {  // free one of ours with its key
                    auto it = std::next(mine.begin(), static_cast<long>(rng() % mine.size()));
                    UfLockUpdate(f.dh, f.dd, true);
                    UfDeleteRec(f.dh, f.dd, it->second);
                    UfDeleteKey(f.ih, f.id, it->first.data(), it->second);
                    const bool ok = UfStatus() == kUfOk;
                    UfLockUpdate(f.dh, f.dd, false);
                    if (!ok) return 12;
                    mine.erase(it);
                }
            }
            f.Close();
            for (const auto& [k, n] : mine) {
                std::string line = k + " " + std::to_string(n) + "\n";
                if (::write(out, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return 13;
            }
            return 0;
        }));
        ::close(fd[1]);
        pipes.push_back(fd[0]);
    }
    // A fifth workstation walks the index meanwhile: keys always ascend.
    pids.push_back(Workstation(9, [&] {
        Shared f;
        f.Open(base);
        for (int pass = 0; pass < 30; ++pass) {
            std::string key(kKeyLength, '\0'), last;
            bool found = false;
            std::int32_t n = 0;
            UfFindKey(f.ih, f.id, key.data(), found, n);
            while (UfStatus() == kUfOk) {
                if (key < last) return 20;
                last = key;
                UfNextKey(f.ih, f.id, key.data(), found, n);
            }
        }
        f.Close();
        return 0;
    }));
    std::map<std::string, std::int32_t> expect;
    for (int fd : pipes) {
        std::string text;
        char buf[4096];
        ssize_t got;
        while ((got = ::read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(got));
        ::close(fd);
        std::istringstream in(text);
        std::string k;
        std::int32_t n;
        while (in >> k >> n) expect[k] = n;
    }
    for (pid_t p : pids) EXPECT_EQ(ExitCode(p), 0);
    EXPECT_EQ(expect.size(), static_cast<std::size_t>(kStations * (kSteps - kSteps / 5)));

    const auto faults = CheckRecordFile(base, 1);
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
    std::vector<IndexEntry> entries;
    DataFileFacts facts;
    CheckDataFile(base, &facts);
    CheckIndexFile(base, 1, &facts, &entries);
    std::map<std::string, std::int32_t> stored;
    for (const auto& e : entries) EXPECT_TRUE(stored.emplace(e.key, e.record).second) << "duplicate " << e.key;
    EXPECT_EQ(stored, expect);
    Shared f;
    f.Open(base);
    int live = 0;
    std::uint8_t rec[kRecordSize];
    for (std::int32_t n = 1; n <= f.dd.Count(); ++n) {
        UfReadRec(f.dh, f.dd, n, rec, sizeof rec, false);
        if (UfStatus() != kUfOk) continue;
        ++live;
        const std::string key(reinterpret_cast<char*>(rec), kKeyLength);
        ASSERT_TRUE(expect.count(key)) << key;
        EXPECT_EQ(expect[key], n);
    }
    EXPECT_EQ(live, static_cast<int>(expect.size()));
    f.Close();
}

// A walk holds no lock between its steps and goes on from the page it
// loaded. Meanwhile another workstation frees the last key of that page
// (a dead entry that keeps its key), a lower key takes the dead slot, and
// the keys between the two go to the next pages, which split. The walk
// reaches those pages with keys below the one it left its page at: that is
// no damaged index, and the walk still gives its keys in ascending order.
TEST_F(MultiUserTest, WalkGoesOnInOrderPastKeysAddedBehindItsPage) {
    UseWorkstation(1);
    auto numbered = [](const char* stem, int i) {
        char k[16];
        std::snprintf(k, sizeof k, "%s%02d", stem, i);
        return std::string(k);
    };
    const struct {
        const char* what;
        bool freedBeforeTheWalk;  // the walk loads its page with K20 dead, or live
    } cases[] = {{"dead last entry", true}, {"last entry freed during the walk", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log = {};
        TestIndex reader, writer;
        reader.Create(Path(c.freedBeforeTheWalk ? "WALK1" : "WALK2"), kKeyLength, 200);
        writer.base = reader.base;
        writer.k = reader.k;
        reader.Open(1);
        writer.Open(1);
        // K01..K20 on the first leaf, K21..K41 on the second.
        for (int i = 1; i <= 41; ++i) ASSERT_EQ(writer.Insert(numbered("K", i), i, true), kUfOk);
        if (c.freedBeforeTheWalk) {
            ASSERT_EQ(writer.Delete("K20", 20), kUfOk);
        }

        bool found = false;
        std::int32_t rec = 0;
        std::vector<std::string> walked{reader.Find("K00", found, rec)};
        ASSERT_EQ(walked[0], reader.Key("K01"));
        if (!c.freedBeforeTheWalk) {
            ASSERT_EQ(writer.Delete("K20", 20), kUfOk);
        }
        ASSERT_EQ(writer.Insert("K195", 100, true), kUfOk);  // takes the dead slot of K20
        for (int i = 0; i <= 20; ++i)                        // K19A00..K19A20 lie between K195 and K20
            ASSERT_EQ(writer.Insert(numbered("K19A", i), 101 + i, true), kUfOk);
        for (std::string k; !(k = reader.Next(rec)).empty();) walked.push_back(k);

        EXPECT_TRUE(log.warnings.empty()) << ::testing::PrintToString(log.warnings);
        EXPECT_TRUE(std::is_sorted(walked.begin(), walked.end())) << ::testing::PrintToString(walked);
        // Every key that was there for the whole walk is seen.
        for (int i = 1; i <= 41; ++i) {
            const std::string k = reader.Key(numbered("K", i));
            if (i != 20) {
                EXPECT_NE(std::find(walked.begin(), walked.end(), k), walked.end()) << k;
            }
        }
        // A walk started now sees the index as it is.
        walked = {reader.Find("K00", found, rec)};
        for (std::string k; !(k = reader.Next(rec)).empty();) walked.push_back(k);
        EXPECT_EQ(walked.size(), 40u + 22u);
        EXPECT_TRUE(std::is_sorted(walked.begin(), walked.end()));
        reader.Close();
        writer.Close();
        EXPECT_TRUE(CheckIndexFile(reader.base, 1).empty());
    }
}

// A walk of records by key reaches an entry of its loaded page whose key
// another workstation has since taken away with its record: the record
// reads as free, and that is no index to rebuild. A key left behind by a
// freed record still is.
TEST_F(MultiUserTest, RecordFreedWithItsKeyDuringAWalkIsNoDamage) {
    UseWorkstation(1);
    const struct {
        const char* what;
        bool keyToo;
        bool warned;
    } cases[] = {{"key deleted with the record", true, false}, {"key left behind", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log = {};
        const std::string name = Path(c.keyToo ? "FREED1" : "FREED2");
        CreateDataFile(name, kRecordSize, 100);
        CreateIndexFile(name, 1, kKeyLength, 1, 100);
        Shared reader, writer;
        writer.Open(name);
        reader.Open(name);
        std::uint8_t rec[kRecordSize] = {};
        for (int i = 1; i <= 5; ++i) {
            const std::string key = KeyOf(0, i);
            std::memcpy(rec, key.data(), kKeyLength);
            std::int32_t n = 0;
            UfAddKeyed(writer.dh, writer.dd, writer.ih, writer.id, n, rec, sizeof rec, true, key.data());
            ASSERT_EQ(UfStatus(), kUfOk);
        }
        std::string key = KeyOf(0, 1);
        bool found = false;
        std::int32_t n = 0;
        UfFindRead(reader.dh, reader.dd, reader.ih, reader.id, key.data(), rec, sizeof rec, n, false, found);
        ASSERT_EQ(UfStatus(), kUfOk);
        UfLockUpdate(writer.dh, writer.dd, true);
        UfDeleteRec(writer.dh, writer.dd, 3);
        if (c.keyToo) UfDeleteKey(writer.ih, writer.id, KeyOf(0, 3).data(), 3);
        UfLockUpdate(writer.dh, writer.dd, false);
        std::vector<std::int16_t> statuses;
        for (;;) {
            UfNextRead(reader.dh, reader.dd, reader.ih, reader.id, key.data(), found, n, rec, sizeof rec, false);
            if (!found) break;
            statuses.push_back(UfStatus());
        }
        EXPECT_EQ(statuses, (std::vector<std::int16_t>{kUfOk, kUfFree, kUfOk, kUfOk}));
        EXPECT_EQ(log.warnings.size(), c.warned ? 1u : 0u) << ::testing::PrintToString(log.warnings);
        reader.Close();
        writer.Close();
    }
}

// A pipe pair for telling a child when to go on.
struct Signal {
    int fd[2] = {-1, -1};
    Signal() { EXPECT_EQ(::pipe(fd), 0); }
    ~Signal() {
        ::close(fd[0]);
        ::close(fd[1]);
    }
    void Send() { EXPECT_EQ(::write(fd[1], "x", 1), 1); }
    void Wait() {
        char c;
        (void)!::read(fd[0], &c, 1);
    }
};

TEST_F(MultiUserTest, RecordLockedElsewhereGives253UntilReleased) {
    {
        UseWorkstation(1);
        Shared f;
        f.Open(base);
        std::uint8_t rec[kRecordSize] = {'R'};
        std::int32_t n = 0;
        UfAddRec(f.dh, f.dd, n, rec, sizeof rec);
        f.Close();
    }
    Signal locked, release, released;
    const pid_t editor = Workstation(2, [&] {
        Shared f;
        f.Open(base);
        std::uint8_t rec[kRecordSize];
        UfReadRec(f.dh, f.dd, 1, rec, sizeof rec, true);
        if (UfStatus() != kUfOk) return 30;
        locked.Send();
        release.Wait();
        UfWriteRec(f.dh, f.dd, 1, rec, sizeof rec, true);
        released.Send();
        release.Wait();
        f.Close();
        return 0;
    });
    UseWorkstation(1);
    Shared f;
    f.Open(base);
    std::uint8_t rec[kRecordSize];
    locked.Wait();
    UfReadRec(f.dh, f.dd, 1, rec, sizeof rec, true);
    EXPECT_EQ(UfStatus(), kUfLocked);
    UfReadRec(f.dh, f.dd, 1, rec, sizeof rec, false);  // reading without the lock still works
    EXPECT_EQ(UfStatus(), kUfOk);
    release.Send();
    released.Wait();
    UfReadRec(f.dh, f.dd, 1, rec, sizeof rec, true);
    EXPECT_EQ(UfStatus(), kUfOk);
    release.Send();
    f.Close();
    EXPECT_EQ(ExitCode(editor), 0);
}

// A workstation that holds the index for a run of inserts keeps its pages
// meanwhile and writes them back as it lets go: another workstation waits
// for the hold and then finds every key; left by an exception, the hold
// writes back what it kept all the same, and the tree is whole.
TEST_F(MultiUserTest, AHeldIndexIsWrittenBackWhenItIsLetGo) {
    UseWorkstation(1);
    Shared f;
    f.Open(base);
    Signal held, look;
    pid_t other = 0;
    {
        UfHold hold(f.ih, f.id);
        EXPECT_TRUE(f.id.held);
        for (int i = 0; i < 500; ++i) {
            UfInsertKey(f.ih, f.id, KeyOf(0, i).data(), i + 1, true);
            ASSERT_EQ(UfStatus(), kUfOk);
        }
        UfInsertKey(f.ih, f.id, KeyOf(0, 7).data(), 99, true);
        EXPECT_EQ(UfStatus(), kUfDuplicate) << "found on the held pages";
        other = Workstation(2, [&] {
            held.Send();
            Shared o;
            o.Open(base);  // the opening waits for the hold too
            std::string key = KeyOf(0, 499);
            bool found = false;
            std::int32_t rec = 0;
            UfFindKey(o.ih, o.id, key.data(), found, rec);  // waits for the hold
            look.Send();
            return found && rec == 500 ? 0 : 40;
        });
        held.Wait();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_FALSE(f.id.held);
    look.Wait();
    EXPECT_EQ(ExitCode(other), 0);
    try {
        UfHold hold(f.ih, f.id);
        for (int i = 500; i < 900; ++i) UfInsertKey(f.ih, f.id, KeyOf(0, i).data(), i + 1, true);
        throw std::runtime_error("stopped");
    } catch (const std::runtime_error&) {
    }
    f.Close();
    EXPECT_TRUE(CheckIndexFile(base, 1).empty()) << ::testing::PrintToString(CheckIndexFile(base, 1));
    f.Open(base);
    std::string key = KeyOf(0, 899);
    bool found = false;
    std::int32_t rec = 0;
    UfFindKey(f.ih, f.id, key.data(), found, rec);
    EXPECT_TRUE(found && rec == 900);
    f.Close();
}

// Among workstations each change is made durable once, as its update lock
// is let go, not at every write: an add with its key syncs the data file
// and the index once each; a run of them under one hold of each file
// syncs each file once in all; reading syncs nothing.
TEST_F(MultiUserTest, EachChangeIsMadeDurableOnceAsItsLockIsLetGo) {
    UseWorkstation(1);
    Shared f;
    f.Open(base);
    std::uint8_t rec[kRecordSize] = {'R'};
    const auto add = [&](int i) {
        std::int32_t n = 0;
        UfAddKeyed(f.dh, f.dd, f.ih, f.id, n, rec, sizeof rec, true, KeyOf(0, i).data());
        ASSERT_EQ(UfStatus(), kUfOk);
    };
    std::uint64_t before = platform::Platform().syncs;
    add(0);
    EXPECT_EQ(platform::Platform().syncs, before + 2);
    before = platform::Platform().syncs;
    {
        UfHold data(f.dh, f.dd), index(f.ih, f.id);
        for (int i = 1; i <= 300; ++i) add(i);
    }
    EXPECT_EQ(platform::Platform().syncs, before + 2);
    before = platform::Platform().syncs;
    std::string key = KeyOf(0, 150);
    bool found = false;
    std::int32_t n = 0;
    UfFindRead(f.dh, f.dd, f.ih, f.id, key.data(), rec, sizeof rec, n, false, found);
    EXPECT_TRUE(found);
    EXPECT_EQ(platform::Platform().syncs, before);
    f.Close();
    EXPECT_EQ(platform::Platform().syncs, before) << "nothing was left to sync at the close";
    EXPECT_TRUE(CheckIndexFile(base, 1).empty());
}

// The screen rows 18 to 22 as text.
std::string BoxRows(const platform::HeadlessConsole& screen) {
    std::string rows;
    for (int r = 18; r <= 22; ++r) {
        platform::Cell cells[80];
        screen.ReadCells(0, r, cells, 80);
        for (const auto& c : cells) rows += static_cast<char>(c.ch);
        rows += '\n';
    }
    return rows;
}

class LockWaitTest : public MultiUserTest {
protected:
    // A second workstation holds the update lock until told to let go.
    void HoldUpdateLock() {
        holder = Workstation(2, [this] {
            Shared f;
            f.Open(base);
            UfLockUpdate(f.dh, f.dd, true);
            holding.Send();
            letGo.Wait();
            f.Close();
            return 0;
        });
        holding.Wait();
        UseWorkstation(1);
        // Fifty milliseconds pass for every real one: the 5 and 10 second
        // marks come after 100 and 200 ms.
        const auto start = std::chrono::steady_clock::now();
        Records().tickCount = [start] {
            const auto ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
            return static_cast<std::uint32_t>(ms.count() * 50);
        };
        Records().ui.openWaitBox = RecordUiDefaults().openWaitBox;
        Records().ui.closeWaitBox = [this] {
            seen.push_back(BoxRows(*screen));
            RecordUiDefaults().closeWaitBox();
        };
    }
    Signal holding, letGo;
    pid_t holder = 0;
    std::vector<std::string> seen;
};

TEST_F(LockWaitTest, WaitBoxThenOnlineWarningThenTheScreenComesBack) {
    HoldUpdateLock();
    Shared f;
    f.Open(base);
    const std::string before = BoxRows(*screen);
    int warnings = 0;
    Records().ui.onlineWarning = [&](std::string_view text) {
        EXPECT_NE(text.find("Online"), std::string_view::npos);
        if (++warnings == 1) letGo.Send();
        return 'x';
    };
    std::uint8_t rec[kRecordSize] = {'R'};
    std::int32_t n = 0;
    UfAddRec(f.dh, f.dd, n, rec, sizeof rec);
    EXPECT_EQ(UfStatus(), kUfOk);
    EXPECT_EQ(n, 1);
    EXPECT_GE(warnings, 1);
    ASSERT_FALSE(seen.empty());
    const std::string box = seen.front();
    EXPECT_NE(box.find("Ενημέρωση Αρχείων από άλλο σταθμό εργασίας."_cp.str()), std::string::npos) << box;
    EXPECT_NE(box.find("Παρακαλώ περιμένετε..."_cp.str()), std::string::npos);
    EXPECT_EQ(BoxRows(*screen), before);  // restored
    platform::Cell c;
    screen->ReadCells(6, 21, &c, 1);
    EXPECT_EQ(c.attr & 0x80, 0);
    f.Close();
    EXPECT_EQ(ExitCode(holder), 0);
}

TEST_F(LockWaitTest, CtrlZAtTheOnlineWarningEndsWithNetworkDeadlock) {
    HoldUpdateLock();
    Records().ui.onlineWarning = [](std::string_view) { return 26; };
    Shared f;
    f.Open(base);
    std::uint8_t rec[kRecordSize] = {'R'};
    std::int32_t n = 0;
    try {
        UfAddRec(f.dh, f.dd, n, rec, sizeof rec);
        ADD_FAILURE() << "the add did not wait";
    } catch (const FatalSeen& fatal) {
        EXPECT_EQ(fatal.text, "Network Deadlock 33 at file : SHARED.DAT");
        EXPECT_EQ(fatal.point, 0);
    }
    EXPECT_EQ(seen.size(), 1u);  // the wait box went before the warning came
    letGo.Send();
    EXPECT_EQ(ExitCode(holder), 0);
}

}  // namespace
}  // namespace vc::records::testing
