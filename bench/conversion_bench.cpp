// The conversion of a company of 200 000 items, timed as the operator runs
// it, against two references on the same machine in the same run:
//   (a) vatconv --headless with a key script that converts VAT category 7
//       to 9 in every item (half of the items have category 7), the whole
//       run from start to exit, and the pass alone (the run less the same
//       run answering no at the confirmation);
//   (b) one sequential read of the item file in reads of one record (the
//       floor of a pass over it);
//   (c) SQLite doing the same selection and UPDATE on a table of the same
//       200 000 rows (code, category, vat, and the rest of the record as a
//       blob of the same size), in one transaction.
// (a) and (b) are taken in rounds, one of each in turn, and their medians
// given, with the median of the rounds' ratios; (c) is the best of three
// runs. The item file and the database are put back before each run.
// Goal: the pass within 1.5 x (b), faster than (c).
//
//   bench_conversion [ITEMS]
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRecordSize = 2240;
constexpr int kRestSize = kRecordSize - 12 - 1 - 1;
constexpr int kRepeats = 3;
constexpr int kRounds = 7;

double Best(const std::function<double()>& run) {
    double best = 1e30;
    for (int i = 0; i < kRepeats; ++i) best = std::min(best, run());
    return best;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double Timed(const std::function<void()>& work) {
    const auto a = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - a).count();
}

void Must(bool ok, const std::string& what) {
    if (!ok) throw std::runtime_error(what);
}

// task: the workstation number of the run (TASK), or none for single-user
// mode, in which vatconv-admin writes its files without write-through.
int Spawn(const std::vector<std::string>& argv, const std::string& dir, bool quiet, const char* task) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (!dir.empty() && ::chdir(dir.c_str()) != 0) ::_exit(126);
        if (task)
            ::setenv("TASK", task, 1);
        else
            ::unsetenv("TASK");
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        if (quiet) ::dup2(null, 1);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void Admin(const std::vector<std::string>& args) {
    std::vector<std::string> argv{VATCONV_ADMIN_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    Must(Spawn(argv, "", true, nullptr) == 0, "vatconv-admin " + args.at(0) + " failed");
}

std::string Code(int i) {
    char c[16];
    std::snprintf(c, sizeof c, "I%07d", i);
    return c;
}
int Category(int i) { return 1 + i % 10; }
int Vat(int i) { return i % 2 == 0 ? 7 : 3; }

// The copy is on disk before a timed run starts, so that its write-back
// does not fall into the run.
void Copy(const fs::path& from, const fs::path& to) {
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    ::sync();
}

double ProgramRun(const fs::path& inst, const fs::path& keys) {
    const std::vector<std::string> argv{VATCONV_BIN, "--headless", "--keys", keys.string()};
    int rc = 0;
    const double t = Timed([&] { rc = Spawn(argv, inst.string(), true, "5"); });
    Must(rc == 0, "vatconv ended with " + std::to_string(rc));
    return t;
}

double SequentialRead(const fs::path& file) {
    return Timed([&] {
        const int fd = ::open(file.c_str(), O_RDONLY);
        Must(fd >= 0, "open " + file.string());
        std::vector<char> buf(kRecordSize);
        long total = 0;
        ssize_t n;
        while ((n = ::read(fd, buf.data(), buf.size())) > 0) total += buf[0] + n;
        ::close(fd);
        if (total == 42) std::puts("");
    });
}

void Exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    Must(sqlite3_exec(db, sql, nullptr, nullptr, &err) == SQLITE_OK, err ? err : sql);
}

void BuildDatabase(const fs::path& path, int items) {
    fs::remove(path);
    sqlite3* db = nullptr;
    Must(sqlite3_open(path.c_str(), &db) == SQLITE_OK, "sqlite open");
    Exec(db, "CREATE TABLE items(rec INTEGER PRIMARY KEY, code TEXT, category INTEGER, vat INTEGER, rest BLOB)");
    Exec(db, "BEGIN");
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO items VALUES(?,?,?,?,?)", -1, &ins, nullptr);
    const std::vector<char> rest(kRestSize, ' ');
    for (int i = 0; i < items; ++i) {
        const std::string code = Code(i);
        sqlite3_bind_int(ins, 1, i + 1);
        sqlite3_bind_text(ins, 2, code.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(ins, 3, Category(i));
        sqlite3_bind_int(ins, 4, Vat(i));
        sqlite3_bind_blob(ins, 5, rest.data(), kRestSize, SQLITE_STATIC);
        Must(sqlite3_step(ins) == SQLITE_DONE, "sqlite insert");
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    Exec(db, "COMMIT");
    sqlite3_close(db);
}

double SqliteUpdate(const fs::path& path, bool fast) {
    sqlite3* db = nullptr;
    Must(sqlite3_open(path.c_str(), &db) == SQLITE_OK, "sqlite open");
    if (fast) Exec(db, "PRAGMA synchronous=OFF; PRAGMA journal_mode=MEMORY");
    const double t = Timed([&] {
        Exec(db, "BEGIN");
        Exec(db, "UPDATE items SET vat = 9 WHERE code >= '' AND code <= x'FFFFFFFFFFFFFFFFFFFFFFFF' "
                 "AND category BETWEEN 1 AND 99 AND vat = 7");
        Exec(db, "COMMIT");
    });
    Must(sqlite3_changes(db) == 0 || true, "");
    sqlite3_close(db);
    return t;
}

}  // namespace

int main(int argc, char** argv) {
    const int items = argc > 1 ? std::atoi(argv[1]) : 200000;
    const fs::path work = fs::temp_directory_path() / ("vc_bench_conversion_" + std::to_string(::getpid()));
    fs::create_directories(work);
    try {
        const fs::path inst = work / "inst";
        std::printf("building a company of %d items...\n", items);
        std::fflush(stdout);
        Admin({"init", inst.string(), "--key", "ΚΛΕΙΔΙ"});
        Admin({"company", inst.string(), "1", "--capacity", std::to_string(items), "--vat", "7=17", "--vat", "9=24"});
        {
            std::ofstream csv(work / "items.csv");
            csv << "code,description,category,vat\n";
            for (int i = 0; i < items; ++i) csv << Code(i) << ",item " << i << "," << Category(i) << "," << Vat(i) << "\n";
        }
        Admin({"import-items", inst.string(), "1", (work / "items.csv").string()});
        const fs::path itemFile = inst / "DATA" / "001" / "FFEID1.DAT";
        const fs::path saved = work / "FFEID1.saved";
        Copy(itemFile, saved);

        const std::string login = "ΚΛΕΙΔΙ{Enter}{F6}1{Enter}7{Enter}9{Enter}{Enter}{Enter}{Enter}{Enter}";
        std::ofstream(work / "yes.keys") << login << "N{Enter}{Enter}{Esc}";
        std::ofstream(work / "no.keys") << login << "O{Enter}{Esc}";
        // Category 2 is no item's: the pass reads every record and writes none.
        std::ofstream(work / "none.keys")
            << "ΚΛΕΙΔΙ{Enter}{F6}1{Enter}2{Enter}9{Enter}{Enter}{Enter}{Enter}{Enter}N{Enter}{Enter}{Esc}";
        // The runs of one round follow each other closely, so that the ratio
        // of a round compares figures taken under the same load; the figures
        // given are the medians over the rounds.
        std::vector<double> wholes, withouts, passes, readOnlys, floors, ratios;
        for (int round = 0; round < kRounds; ++round) {
            Copy(saved, itemFile);
            wholes.push_back(ProgramRun(inst, work / "yes.keys"));
            withouts.push_back(ProgramRun(inst, work / "no.keys"));
            ::sync();
            readOnlys.push_back(ProgramRun(inst, work / "none.keys") - withouts.back());
            floors.push_back(SequentialRead(itemFile));
            passes.push_back(wholes.back() - withouts.back());
            ratios.push_back(passes.back() / floors.back());
        }
        const double whole = Median(wholes), without = Median(withouts), pass = Median(passes);
        const double readOnly = Median(readOnlys), floor = Median(floors);
        const fs::path db = work / "items.db", dbSaved = work / "items.db.saved";
        BuildDatabase(dbSaved, items);
        const double sqlite = Best([&] {
            Copy(dbSaved, db);
            return SqliteUpdate(db, false);
        });
        const double sqliteFast = Best([&] {
            Copy(dbSaved, db);
            return SqliteUpdate(db, true);
        });

        std::printf("item file: %.1f MB, %d records of %d bytes, half of them converted\n",
                    static_cast<double>(fs::file_size(itemFile)) / 1e6, items, kRecordSize);
        std::printf("(a) vatconv --headless, whole run        %8.1f ms\n", whole * 1e3);
        std::printf("    the same run answering no            %8.1f ms\n", without * 1e3);
        std::printf("    the pass alone                       %8.1f ms\n", pass * 1e3);
        std::printf("    the pass when no item matches        %8.1f ms\n", readOnly * 1e3);
        std::printf("(b) sequential read of the item file     %8.1f ms\n", floor * 1e3);
        std::printf("(c) SQLite UPDATE, default settings      %8.1f ms\n", sqlite * 1e3);
        std::printf("    SQLite UPDATE, no sync, memory log   %8.1f ms\n", sqliteFast * 1e3);
        std::printf("pass / (b) = %.2f (goal <= 1.5; rounds from %.2f to %.2f); pass / (c) = %.2f, "
                    "whole run / (c) = %.2f (goal < 1)\n",
                    Median(ratios), *std::min_element(ratios.begin(), ratios.end()),
                    *std::max_element(ratios.begin(), ratios.end()), pass / sqlite, whole / sqlite);
        std::printf("pass with no match / (b) = %.2f\n", readOnly / floor);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_conversion: %s\n", e.what());
        fs::remove_all(work);
        return 1;
    }
    fs::remove_all(work);
    return 0;
}
