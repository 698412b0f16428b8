// vatconv-admin import-items, timed as an installer runs it (a process of
// its own reading a CSV file), against the hardest honest references on the
// same machine, in the same run:
//
//   exclusive: ROWS items (code, description, category, vat) into an empty
//     company of ROWS items' capacity, without TASK (the item file held
//     alone), against
//       SQLite narrow: a table of code, description, category and vat with
//         an index on code, as a user would build it;
//       SQLite wide: the same with a blob, so that a row is as large as our
//         record;
//     each loading the same rows from memory (no CSV to read) in one
//     transaction, taken two ways: into the table with its index made
//     already (as our item file has its indexes), and into the bare table
//     with the index made after the rows in the same transaction; the
//     faster of the two is the reference.
//   multi-user: TASK_ROWS items with TASK=1 (the item file opened shared,
//     with the lock protocol and the journal of a shared import) into the
//     same empty company on this machine's disk, against the same rows
//     imported without TASK.
//   memory: MEM_ROWS items into an empty company of that capacity; the
//     peak resident set of the process (the maximum resident set size, as
//     /usr/bin/time gives it; that program is needed for this figure).
//
// SQLite runs as a user tuning it for speed would: synchronous=OFF,
// journal_mode=OFF, locking_mode=EXCLUSIVE, a page cache larger than the
// database, temp_store=MEMORY; its time runs from BEGIN to the end of
// COMMIT on a database just made (the schema written before). Our runs
// start from the company's item files put back as they were before the
// first import, written to the disk beforehand and in the operating
// system's cache, as SQLite's file is.
//
// Every figure is taken once in each round, the runs of a round close
// together; the figures given are medians over the rounds, and so are the
// ratios.
//
//   bench_import [ROWS [ROUNDS [TASK_ROWS [MEM_ROWS]]]]   (MEM_ROWS 0: no memory run)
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
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_support.h"

namespace {

namespace fs = std::filesystem;
using namespace vc::bench;

struct Run {
    int rc = -1;
    double seconds = 0;
};

// task: the workstation number (TASK), or none for single-user mode.
Run Spawn(const std::vector<std::string>& argv, const char* task) {
    Run r;
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (task)
            ::setenv("TASK", task, 1);
        else
            ::unsetenv("TASK");
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

void Admin(const std::vector<std::string>& args) {
    std::vector<std::string> argv{VATCONV_ADMIN_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    Must(Spawn(argv, nullptr).rc == 0, "vatconv-admin " + args.at(0) + " failed");
}

void WriteCsv(const fs::path& path, int rows) {
    std::ofstream csv(path);
    csv << "code,description,category,vat\n";
    for (int i = 0; i < rows; ++i)
        csv << Code(i) << "," << Description(i) << "," << Category(i) << "," << Vat(i) << "\n";
}

// The company's item files as they were made, and putting them back.
struct ItemFiles {
    fs::path dir, saved;
    static constexpr const char* kParts[] = {"FFEID1.DAT", "FFEID1.IN1", "FFEID1.IN2"};
    void Save() {
        fs::create_directories(saved);
        for (const char* p : kParts) fs::copy_file(dir / p, saved / p, fs::copy_options::overwrite_existing);
    }
    // Written to the disk before a timed run starts, so that its write-back
    // does not fall into the run.
    void PutBack() {
        for (const char* p : kParts) fs::copy_file(saved / p, dir / p, fs::copy_options::overwrite_existing);
        ::sync();
    }
};

Run Import(const fs::path& inst, const fs::path& csv, const char* task) {
    const Run r = Spawn({VATCONV_ADMIN_BIN, "import-items", inst.string(), "1", csv.string()}, task);
    Must(r.rc == 0, "import-items ended with " + std::to_string(r.rc));
    return r;
}

// --- SQLite ------------------------------------------------------------------

struct Row {
    std::string code, description;
    int category, vat;
};

// The rows loaded into a new database in one transaction; indexFirst: the
// index on code is there before the rows, else it is made after them in
// the same transaction.
double SqliteLoad(const fs::path& path, const std::vector<Row>& rows, bool wide, bool indexFirst) {
    fs::remove(path);
    sqlite3* db = nullptr;
    Must(sqlite3_open(path.c_str(), &db) == SQLITE_OK, "sqlite open");
    Exec(db, kSpeedSettings);
    Exec(db, std::string("CREATE TABLE items(code TEXT, description TEXT, category INTEGER, vat INTEGER") +
                 (wide ? ", rest BLOB)" : ")"));
    if (indexFirst) Exec(db, "CREATE INDEX items_code ON items(code)");
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, wide ? "INSERT INTO items VALUES(?,?,?,?,?)" : "INSERT INTO items VALUES(?,?,?,?)", -1, &ins,
                       nullptr);
    const std::vector<char> rest(kRestSize, ' ');
    const double t = Timed([&] {
        Exec(db, "BEGIN");
        for (const Row& r : rows) {
            sqlite3_bind_text(ins, 1, r.code.c_str(), static_cast<int>(r.code.size()), SQLITE_STATIC);
            sqlite3_bind_text(ins, 2, r.description.c_str(), static_cast<int>(r.description.size()), SQLITE_STATIC);
            sqlite3_bind_int(ins, 3, r.category);
            sqlite3_bind_int(ins, 4, r.vat);
            if (wide) sqlite3_bind_blob(ins, 5, rest.data(), kRestSize, SQLITE_STATIC);
            Must(sqlite3_step(ins) == SQLITE_DONE, "sqlite insert");
            sqlite3_reset(ins);
        }
        if (!indexFirst) Exec(db, "CREATE INDEX items_code ON items(code)");
        Exec(db, "COMMIT");
    });
    sqlite3_finalize(ins);
    sqlite3_close(db);
    fs::remove(path);
    return t;
}

fs::path MakeCompany(const fs::path& work, const std::string& name, int capacity) {
    const fs::path inst = work / name;
    Admin({"init", inst.string(), "--key", "ΚΛΕΙΔΙ"});
    Admin({"company", inst.string(), "1", "--capacity", std::to_string(capacity), "--vat", "7=17", "--vat", "9=24"});
    return inst;
}

}  // namespace

int main(int argc, char** argv) {
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const int taskRows = argc > 3 ? std::max(1, std::min(rows, std::atoi(argv[3]))) : rows;
    const int memRows = argc > 4 ? std::atoi(argv[4]) : 479000;
    const fs::path work = fs::temp_directory_path() / ("vc_bench_import_" + std::to_string(::getpid()));
    fs::create_directories(work);
    try {
        std::printf("building an empty company of %d items...\n", rows);
        std::fflush(stdout);
        const fs::path inst = MakeCompany(work, "inst", rows);
        ItemFiles files{inst / "DATA" / "001", work / "saved"};
        files.Save();
        const fs::path csv = work / "items.csv", taskCsv = work / "task.csv";
        WriteCsv(csv, rows);
        WriteCsv(taskCsv, taskRows);
        std::vector<Row> loaded;
        for (int i = 0; i < rows; ++i) loaded.push_back({Code(i), Description(i), Category(i), Vat(i)});
        const fs::path db = work / "load.db";

        Figures f;
        for (int round = 0; round < rounds; ++round) {
            std::printf("round %d of %d\n", round + 1, rounds);
            std::fflush(stdout);
            files.PutBack();
            f.Add("exclusive", Import(inst, csv, nullptr).seconds);
            ::sync();
            f.Add("narrow, index first", SqliteLoad(db, loaded, false, true));
            f.Add("narrow, index after", SqliteLoad(db, loaded, false, false));
            ::sync();
            f.Add("wide, index first", SqliteLoad(db, loaded, true, true));
            f.Add("wide, index after", SqliteLoad(db, loaded, true, false));
            ::sync();
            files.PutBack();
            f.Add("task", Import(inst, taskCsv, "1").seconds);
            files.PutBack();
            f.Add("task rows exclusive", Import(inst, taskCsv, nullptr).seconds);

            f.Add("narrow", std::min(f.Last("narrow, index first"), f.Last("narrow, index after")));
            f.Add("wide", std::min(f.Last("wide, index first"), f.Last("wide, index after")));
            f.Add("exclusive/narrow", f.Last("exclusive") / f.Last("narrow"));
            f.Add("exclusive/wide", f.Last("exclusive") / f.Last("wide"));
            f.Add("task/exclusive", f.Last("task") / f.Last("task rows exclusive"));
        }

        std::printf("\n%d rows into an empty company of %d items; multi-user run: %d rows\n", rows, rows, taskRows);
        std::printf("medians of %d rounds, ms\n", rounds);
        const auto line = [&](const char* what, const std::string& name) {
            std::printf("  %-56s %9.1f   (%.1f to %.1f)\n", what, f[name] * 1e3, f.Low(name) * 1e3, f.High(name) * 1e3);
        };
        line("import-items, exclusive (no TASK)", "exclusive");
        line("SQLite narrow, index made first", "narrow, index first");
        line("SQLite narrow, index made after the rows", "narrow, index after");
        line("SQLite wide, index made first", "wide, index first");
        line("SQLite wide, index made after the rows", "wide, index after");
        line("import-items, TASK=1 (multi-user), the multi-user rows", "task");
        line("import-items, exclusive, the same rows", "task rows exclusive");
        std::printf("ratios, medians of the rounds' ratios (below 1: ours is faster)\n");
        const auto ratio = [&](const char* what, const std::string& name, const char* goal) {
            std::printf("  %-40s %6.2f   (%.2f to %.2f)  %s\n", what, f[name], f.Low(name), f.High(name), goal);
        };
        ratio("exclusive / SQLite narrow (faster way)", "exclusive/narrow", "goal <= 2");
        ratio("exclusive / SQLite wide (faster way)", "exclusive/wide", "goal < 1");
        ratio("TASK=1 / exclusive, the same rows", "task/exclusive", "goal <= 5");

        if (memRows > 0) {
            std::printf("\nmemory: building an empty company of %d items...\n", memRows);
            std::fflush(stdout);
            const fs::path big = MakeCompany(work, "big", memRows);
            const fs::path bigCsv = work / "big.csv";
            WriteCsv(bigCsv, memRows);
            ::sync();
            // The peak as /usr/bin/time -v gives it: a child forked from this
            // process starts with this process's resident pages (SQLite's
            // cache by now), and its own peak would count them.
            const fs::path peak = work / "peak.txt";
            const Run r = Spawn({"/usr/bin/time", "-f", "%M", "-o", peak.string(), VATCONV_ADMIN_BIN, "import-items",
                                 big.string(), "1", bigCsv.string()},
                                nullptr);
            Must(r.rc == 0, "/usr/bin/time import-items ended with " + std::to_string(r.rc));
            long kb = 0;
            std::ifstream(peak) >> kb;
            std::printf(
                "  import-items of %d rows, exclusive: %.1f ms, maximum resident set size %ld kB (%.1f MB)  "
                "goal < 64 MB\n",
                memRows, r.seconds * 1e3, kb, static_cast<double>(kb) / 1024.0);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_import: %s\n", e.what());
        fs::remove_all(work);
        return 1;
    }
    fs::remove_all(work);
    return 0;
}
