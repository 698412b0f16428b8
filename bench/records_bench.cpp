// Record files against SQLite on the same work: 100 000 records of 128
// bytes with a 16-byte key. Each benchmark does the record-file work and,
// in the same round, the same work done well in SQLite; it gives the
// medians over the rounds of both times (ms, sqlite_ms) and of the rounds'
// ratios (records/sqlite; below 1: the record files are faster).
//
// SQLite runs as a user tuning it for speed would: synchronous=OFF,
// journal_mode=OFF (like the record files, it keeps nothing to
// roll back), locking_mode=EXCLUSIVE (the database is the
// program's alone, as our files opened exclusive are), a page cache larger
// than the database, one transaction; and its cache is warm for every
// operation: the rows it reads were written or read by the same connection
// just before the timed work (the record files likewise). The work that
// writes ends with the files closed, so that everything written has reached
// the file, as it has at SQLite's COMMIT. The key inserts
// go into a table of (key, record) WITHOUT ROWID, one B-tree as our index
// is; the adds with a key go into a table of the records with an index on
// the key, two B-trees as our data file and index are.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "core/environment.h"
#include "platform/platform_state.h"
#include "platform/term_options.h"
#include "records/file_create.h"
#include "records/range.h"
#include "records/uf_index.h"

namespace {

using namespace vc::records;
using Clock = std::chrono::steady_clock;

constexpr int kRecords = 100000;
constexpr int kRecordSize = 128;
constexpr int kKey = 16;
constexpr int kRounds = 5;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

struct Workload {
    std::vector<std::string> keys;  // one per record, in record order
    std::vector<std::string> probes;
    Workload() {
        std::mt19937 rng(12345);
        for (int i = 0; i < kRecords; ++i) {
            char k[kKey + 1];
            std::snprintf(k, sizeof k, "%08X%08d", static_cast<unsigned>(rng()), i);
            keys.emplace_back(k, kKey);
        }
        for (int i = 0; i < kRecords; ++i) probes.push_back(keys[rng() % keys.size()]);
    }
    void Record(int i, std::uint8_t* r) const {
        std::memset(r, 'a' + i % 26, kRecordSize);
        std::memcpy(r, keys[static_cast<std::size_t>(i)].data(), kKey);
    }
};

const Workload& Work() {
    static Workload w;
    return w;
}

std::filesystem::path Scratch() {
    static std::filesystem::path dir = [] {
        char t[] = "/tmp/vc_bench_XXXXXX";
        return std::filesystem::path(::mkdtemp(t));
    }();
    return dir;
}

// --- the record files ------------------------------------------------------

struct RecordFiles {
    std::string base;
    UfHandle dh = 0, ih = 0;
    UfDescriptor dd, id;
    explicit RecordFiles(bool withIndex) {
        base = (Scratch() / "BENCH").string();
        Close();
        std::filesystem::remove(base + ".DAT");
        std::filesystem::remove(base + ".IN1");
        UfResult made = CreateDataFile(base, kRecordSize, kRecords);
        if (withIndex) made = CreateIndexFile(base, 1, kKey, 1, kRecords);
        if (!made.ok()) throw std::runtime_error("create");
        UfReset(dh, dd);
        UfReset(ih, id);
        (void)UfOpen(dh, dd, OpenMode::kExclusive, base, kDataPart);
        if (withIndex) (void)UfOpen(ih, id, OpenMode::kExclusive, base, 1);
    }
    ~RecordFiles() { Close(); }
    void Close() {
        UfClose(ih, id);
        UfClose(dh, dd);
    }
    void AddAll(bool keyed) {
        std::uint8_t r[kRecordSize];
        for (int i = 0; i < kRecords; ++i) {
            Work().Record(i, r);
            std::int32_t n = 0;
            if (keyed)
                (void)UfAddKeyed(dh, dd, ih, id, n, r, sizeof r, false,
                                 Work().keys[static_cast<std::size_t>(i)].data());
            else
                (void)UfAddRec(dh, dd, n, r, sizeof r);
        }
    }
    void InsertKeys() {
        for (int i = 0; i < kRecords; ++i)
            (void)UfInsertKey(ih, id, Work().keys[static_cast<std::size_t>(i)].data(), i + 1, false);
    }
};

// --- SQLite ----------------------------------------------------------------

struct Sqlite {
    sqlite3* db = nullptr;
    Sqlite() {
        const auto path = (Scratch() / "bench.db").string();
        std::filesystem::remove(path);
        std::filesystem::remove(path + "-journal");
        if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) throw std::runtime_error("sqlite open");
        Exec("PRAGMA synchronous=OFF");
        Exec("PRAGMA journal_mode=OFF");
        Exec("PRAGMA locking_mode=EXCLUSIVE");
        Exec("PRAGMA cache_size=-1048576");
        Exec("PRAGMA temp_store=MEMORY");
        Exec("CREATE TABLE items(rec INTEGER PRIMARY KEY, k BLOB, data BLOB)");
        Exec("CREATE INDEX items_k ON items(k)");
        Exec("CREATE TABLE keys(k BLOB, rec INTEGER, PRIMARY KEY(k, rec)) WITHOUT ROWID");
    }
    ~Sqlite() { sqlite3_close(db); }
    void Exec(const char* sql) {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
    }
    sqlite3_stmt* Prepare(const char* sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
        return s;
    }
    void AddAll() {
        Exec("BEGIN");
        sqlite3_stmt* s = Prepare("INSERT INTO items(rec, k, data) VALUES(?, ?, ?)");
        std::uint8_t r[kRecordSize];
        for (int i = 0; i < kRecords; ++i) {
            Work().Record(i, r);
            sqlite3_bind_int(s, 1, i + 1);
            sqlite3_bind_blob(s, 2, Work().keys[static_cast<std::size_t>(i)].data(), kKey, SQLITE_STATIC);
            sqlite3_bind_blob(s, 3, r, kRecordSize, SQLITE_TRANSIENT);
            sqlite3_step(s);
            sqlite3_reset(s);
        }
        sqlite3_finalize(s);
        Exec("COMMIT");
    }
    // Rows read one by one in the order of the statement; gives a checksum.
    long Walk(const char* sql) {
        sqlite3_stmt* s = Prepare(sql);
        long sum = 0;
        while (sqlite3_step(s) == SQLITE_ROW)
            sum += sqlite3_column_int(s, 0) + static_cast<const char*>(sqlite3_column_blob(s, 1))[0];
        sqlite3_finalize(s);
        return sum;
    }
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs the record-file work and the SQLite work once a round, in turns of
// which goes first; warmOurs and warmTheirs run untimed just before, so
// that both caches hold what the work reads.
template <class Prepare, class Ours, class PrepareSql, class Theirs, class WarmOurs, class WarmTheirs>
void Compare(benchmark::State& state, Prepare prep, Ours ours, PrepareSql prepSql, Theirs theirs, WarmOurs warmOurs,
             WarmTheirs warmTheirs) {
    std::vector<double> mine, sql, ratios;
    bool oursFirst = true;
    for (auto _ : state) {
        double a = 0, b = 0;
        const auto runOurs = [&] {
            auto files = prep();
            warmOurs(*files);
            const auto t0 = Clock::now();
            ours(*files);
            a = Seconds(t0, Clock::now());
        };
        const auto runTheirs = [&] {
            auto db = prepSql();
            warmTheirs(*db);
            const auto t0 = Clock::now();
            theirs(*db);
            b = Seconds(t0, Clock::now());
        };
        if (oursFirst) {
            runOurs();
            runTheirs();
        } else {
            runTheirs();
            runOurs();
        }
        oursFirst = !oursFirst;
        state.SetIterationTime(a);
        mine.push_back(a);
        sql.push_back(b);
        ratios.push_back(a / b);
    }
    state.counters["ms"] = 1000 * Median(mine);
    state.counters["sqlite_ms"] = 1000 * Median(sql);
    state.counters["records/sqlite"] = Median(ratios);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kRecords);
}

template <class Prepare, class Ours, class PrepareSql, class Theirs>
void Compare(benchmark::State& state, Prepare prep, Ours ours, PrepareSql prepSql, Theirs theirs) {
    Compare(
        state, prep, ours, prepSql, theirs, [](RecordFiles&) {}, [](Sqlite&) {});
}

auto EmptyFiles(bool index) {
    return [index] { return std::make_unique<RecordFiles>(index); };
}
auto FilledFiles() {
    return [] {
        auto f = std::make_unique<RecordFiles>(true);
        f->AddAll(true);
        return f;
    };
}
auto EmptyDb() {
    return [] { return std::make_unique<Sqlite>(); };
}
auto FilledDb() {
    return [] {
        auto d = std::make_unique<Sqlite>();
        d->AddAll();
        return d;
    };
}

void BM_AddRecords(benchmark::State& state) {
    Compare(
        state, EmptyFiles(false),
        [](RecordFiles& f) {
            f.AddAll(false);
            f.Close();
        },
        EmptyDb(),
        [](Sqlite& d) {
            d.Exec("DROP INDEX items_k");
            d.AddAll();
        });
}

void BM_InsertKeys(benchmark::State& state) {
    Compare(
        state, EmptyFiles(true),
        [](RecordFiles& f) {
            f.InsertKeys();
            f.Close();
        },
        EmptyDb(),
        [](Sqlite& d) {
            d.Exec("BEGIN");
            sqlite3_stmt* s = d.Prepare("INSERT INTO keys(k, rec) VALUES(?, ?)");
            for (int i = 0; i < kRecords; ++i) {
                sqlite3_bind_blob(s, 1, Work().keys[static_cast<std::size_t>(i)].data(), kKey, SQLITE_STATIC);
                sqlite3_bind_int(s, 2, i + 1);
                sqlite3_step(s);
                sqlite3_reset(s);
            }
            sqlite3_finalize(s);
            d.Exec("COMMIT");
        });
}

void BM_AddKeyedRecords(benchmark::State& state) {
    Compare(
        state, EmptyFiles(true),
        [](RecordFiles& f) {
            f.AddAll(true);
            f.Close();
        },
        EmptyDb(), [](Sqlite& d) { d.AddAll(); });
}

void OurFinds(RecordFiles& f) {
    std::string k(kKey, '\0');
    bool found = false;
    std::int32_t rec = 0;
    for (const auto& p : Work().probes) {
        std::memcpy(k.data(), p.data(), kKey);
        (void)UfFindKey(f.ih, f.id, k.data(), found, rec);
        benchmark::DoNotOptimize(rec);
    }
}

void TheirFinds(Sqlite& d) {
    d.Exec("BEGIN");
    sqlite3_stmt* s = d.Prepare("SELECT rec FROM items WHERE k >= ? ORDER BY k LIMIT 1");
    for (const auto& p : Work().probes) {
        sqlite3_bind_blob(s, 1, p.data(), kKey, SQLITE_STATIC);
        if (sqlite3_step(s) == SQLITE_ROW) benchmark::DoNotOptimize(sqlite3_column_int(s, 0));
        sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    d.Exec("COMMIT");
}

void OurWalk(RecordFiles& f) {
    std::string k(kKey, '\0');
    bool found = false;
    std::int32_t rec = 0;
    long sum = 0;
    (void)UfFindKey(f.ih, f.id, k.data(), found, rec);
    while (UfStatus() == 0) {
        sum += rec + k[0];
        (void)UfNextKey(f.ih, f.id, k.data(), found, rec);
    }
    benchmark::DoNotOptimize(sum);
}

void TheirWalk(Sqlite& d) { benchmark::DoNotOptimize(d.Walk("SELECT rec, k FROM items ORDER BY k")); }

void OurScan(RecordFiles& f) {
    std::uint8_t r[kRecordSize];
    std::int32_t n = 0;
    long sum = 0;
    UfScanRecords(
        f.dh, f.dd, r, sizeof r, n, [&] { sum += n + r[0]; }, [] { return false; });
    benchmark::DoNotOptimize(sum);
}

void TheirScan(Sqlite& d) { benchmark::DoNotOptimize(d.Walk("SELECT rec, data FROM items ORDER BY rec")); }

void BM_FindKeys(benchmark::State& state) {
    Compare(state, FilledFiles(), OurFinds, FilledDb(), TheirFinds, OurFinds, TheirFinds);
}

void BM_WalkKeys(benchmark::State& state) {
    Compare(state, FilledFiles(), OurWalk, FilledDb(), TheirWalk, OurWalk, TheirWalk);
}

void BM_ScanRecords(benchmark::State& state) {
    Compare(state, FilledFiles(), OurScan, FilledDb(), TheirScan, OurScan, TheirScan);
}

BENCHMARK(BM_AddRecords)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRounds);
BENCHMARK(BM_InsertKeys)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRounds);
BENCHMARK(BM_AddKeyedRecords)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRounds);
BENCHMARK(BM_FindKeys)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRounds);
BENCHMARK(BM_WalkKeys)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRounds);
BENCHMARK(BM_ScanRecords)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kRounds);

}  // namespace

int main(int argc, char** argv) {
    ::unsetenv("TASK");  // one workstation: the files are the program's alone
    vc::StartupEnvironment();
    vc::platform::InstallHeadlessConsole("");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(Scratch(), ec);
    return 0;
}
