// The VAT conversion of a company's items, timed as the operator runs it
// (vatconv --headless with a key script, as workstation 5), against the
// hardest honest references on the same machine, in the same run:
//
//   whole file: VAT category 7 becomes 9 in every item (half of the items
//   have 7, so every block of the item file is rewritten). The pass is
//   timed in this process (the program's UpdateItems over the item file
//   opened as the program opens it), and in the program as the whole run
//   less the same run answering no at the confirmation.
//     (b1) one sequential read of the item file in large blocks;
//     (b2) the same blocks read and written back in place (the floor of a
//          pass that rewrites the whole file, dd conv=notrunc);
//     each in blocks of the pass (232 records, 519 680 bytes) and of 29
//     records (64 960 bytes, the most whole records one 16-bit transfer
//     moves), the faster of the two taken in each round;
//     (b2j) (b2) in the pass's blocks with the change journal's writes a
//          pass that keeps one must make: a new file with room for an entry
//          per record, its header on the disk first, and before each block
//          is written, the 32-byte entries of the block's changed records
//          (the bench's share of them, half) written at the journal's end;
//     SQLite narrow: a table of code, description, category and vat with
//          an index on code, as a user would build it;
//     SQLite wide: the same with a blob, so that a row is as large as our
//          record.
//   narrow range: 10 % of the code range and 3 item categories, against
//     SQLite narrow doing the same UPDATE through its index on code, and
//     (r2) the range's records read and rewritten in place in the pass's
//     blocks (the item category lies in no index: any pass over the range
//     reads every record of it).
//
// SQLite runs as a user tuning it for speed would: synchronous=OFF,
// journal_mode=OFF (like the record files, it keeps nothing to roll back),
// locking_mode=EXCLUSIVE (the database is the program's alone, as our item
// file is during the pass), a page cache larger than the database, and the
// whole UPDATE in one transaction. Its time runs from BEGIN to the end of
// COMMIT on a database just opened, whose file is in the operating
// system's cache, as our item file is.
//
// Every figure is taken once in each round, the runs of a round close
// together so that a round's ratios compare figures taken under the same
// load; the figures given are medians over the rounds, and so are the
// ratios. The item file is put back before each run that converts.
//
//   bench_conversion [ITEMS [ROUNDS]]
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
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "appfiles/app_file.h"
#include "appfiles/state.h"
#include "console/file_spec.h"
#include "console/state.h"
#include "conversion/conversion_state.h"
#include "conversion/update_pass.h"
#include "core/core_state.h"
#include "core/environment.h"
#include "dialogs/state.h"
#include "platform/headless_console.h"
#include "platform/key_script.h"
#include "platform/platform_state.h"
#include "records/records_state.h"
#include "records/uf_file.h"
#include "shell/shell_state.h"

#include "bench_support.h"

namespace {

namespace fs = std::filesystem;
using namespace vc::bench;

constexpr std::size_t kSmallBlock = 29 * kRecordSize;  // 64 960 bytes
const std::size_t kPassBlock = static_cast<std::size_t>(vc::records::UfPassBlockRecords(kRecordSize)) * kRecordSize;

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

// The narrow selection: codes from 45 % to 55 % of the range, item
// categories 1, 3 and 5 (all of them items of VAT category 7).
struct Range {
    std::string from, to;
};
Range NarrowRange(int items) { return {Code(items * 45 / 100), Code(items * 55 / 100 - 1)}; }
constexpr const char* kNarrowSet = "1,3,5";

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

// The journal of (b2j): made with room for `room` entries, its header
// synced with its directory, as a pass's journal is before its first change.
struct FloorJournal {
    int fd = -1;
    off_t end = 0;
    std::vector<char> entries;
    FloorJournal(const fs::path& path, long room) {
        fs::remove(path);
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        Must(fd >= 0, "open " + path.string());
        Must(::fallocate(fd, 0, 0, static_cast<off_t>(256 + (room + 1) * 32)) == 0, "fallocate");
        const std::vector<char> header(256, 'H');
        Must(::pwrite(fd, header.data(), header.size(), 0) == 256, "journal header");
        Must(::fdatasync(fd) == 0, "fdatasync");
        const int dir = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        Must(dir >= 0 && ::fsync(dir) == 0, "directory sync");
        ::close(dir);
        end = 256;
    }
    // The entries of `changes` records, at the end.
    void Write(long changes) {
        entries.assign(static_cast<std::size_t>(changes) * 32, 'E');
        if (entries.empty()) return;
        Must(::pwrite(fd, entries.data(), entries.size(), end) == static_cast<ssize_t>(entries.size()), "journal");
        end += static_cast<off_t>(entries.size());
    }
    ~FloorJournal() {
        (void)::ftruncate(fd, end);
        ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
        ::close(fd);
    }
    FloorJournal(const FloorJournal&) = delete;
    FloorJournal& operator=(const FloorJournal&) = delete;
};

// (b1) and (b2): the file in blocks of `block` bytes, read, and with rewrite
// each block written back where it was read.
// from and to: the bytes of the file walked (to 0: its end).
// journal, for (b2j): where its journal goes (empty: none).
double BlockPass(const fs::path& file, bool rewrite, std::size_t block, off_t from = 0, off_t to = 0,
                 const fs::path& journal = {}) {
    return Timed([&] {
        const int fd = ::open(file.c_str(), rewrite ? O_RDWR : O_RDONLY);
        Must(fd >= 0, "open " + file.string());
        std::optional<FloorJournal> j;
        long changesBefore = 0;  // of the records before `at`: one in two
        const auto records = [](off_t bytes) { return static_cast<long>(bytes / static_cast<off_t>(kRecordSize)); };
        if (!journal.empty()) j.emplace(journal, records(::lseek(fd, 0, SEEK_END)));
        // Each block placed in memory at its offset within a page of the
        // file, as the pass places its blocks (the copies run page against
        // page).
        std::vector<char> storage(block + 2 * 4096);
        char* const page = storage.data() + (4096 - reinterpret_cast<std::uintptr_t>(storage.data()) % 4096) % 4096;
        long total = 0;
        off_t at = from;
        ssize_t n;
        for (;;) {
            char* const buf = page + at % 4096;
            const std::size_t want = to > 0 ? std::min<std::size_t>(block, static_cast<std::size_t>(to - at)) : block;
            if (want == 0 || (n = ::pread(fd, buf, want, at)) <= 0) break;
            total += buf[0] + n;
            if (j) {
                const long changes = records(at + n) / 2;
                j->Write(changes - changesBefore);
                changesBefore = changes;
            }
            if (rewrite) Must(::pwrite(fd, buf, static_cast<std::size_t>(n), at) == n, "pwrite");
            at += n;
        }
        ::close(fd);
        if (total == 42) std::puts("");
    });
}

// --- SQLite ------------------------------------------------------------------

void BuildDatabase(const fs::path& path, int items, bool wide) {
    fs::remove(path);
    sqlite3* db = nullptr;
    Must(sqlite3_open(path.c_str(), &db) == SQLITE_OK, "sqlite open");
    Exec(db, kSpeedSettings);
    Exec(db, std::string("CREATE TABLE items(code TEXT, description TEXT, category INTEGER, vat INTEGER") +
                 (wide ? ", rest BLOB)" : ")"));
    Exec(db, "BEGIN");
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, wide ? "INSERT INTO items VALUES(?,?,?,?,?)" : "INSERT INTO items VALUES(?,?,?,?)", -1, &ins,
                       nullptr);
    const std::vector<char> rest(kRestSize, ' ');
    for (int i = 0; i < items; ++i) {
        const std::string code = Code(i), description = Description(i);
        sqlite3_bind_text(ins, 1, code.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 2, description.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(ins, 3, Category(i));
        sqlite3_bind_int(ins, 4, Vat(i));
        if (wide) sqlite3_bind_blob(ins, 5, rest.data(), kRestSize, SQLITE_STATIC);
        Must(sqlite3_step(ins) == SQLITE_DONE, "sqlite insert");
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    Exec(db, "CREATE INDEX items_code ON items(code)");
    Exec(db, "COMMIT");
    sqlite3_close(db);
}

// The UPDATE of the conversion from category from to category to; gives
// the time and the rows changed.
double SqliteUpdate(const fs::path& path, int from, int to, const std::string& where, int& changed) {
    sqlite3* db = nullptr;
    Must(sqlite3_open(path.c_str(), &db) == SQLITE_OK, "sqlite open");
    Exec(db, kSpeedSettings);
    const std::string sql =
        "UPDATE items SET vat = " + std::to_string(to) + " WHERE " + where + " AND vat = " + std::to_string(from);
    const double t = Timed([&] {
        Exec(db, "BEGIN");
        Exec(db, sql);
        changed = sqlite3_changes(db);
        Exec(db, "COMMIT");
    });
    sqlite3_close(db);
    ::sync();
    return t;
}

// --- the pass in this process ------------------------------------------------

// The pass of the program (UpdateItems) over the company's item file opened
// as the program opens it (exclusive, workstation 5, both indexes), timed
// from its start to its final message; the opening and closing are not
// timed. from and to empty: the whole code range.
double InProcessPass(const fs::path& itemBase, int oldCat, int newCat, const Range& range,
                     const std::vector<int>& set) {
    using namespace vc;
    auto& items = appfiles::Files().items;
    Must(appfiles::OpenAppFile(items, records::OpenMode::kExclusive, itemBase.string(), 2).ok(),
         "the item file did not open");
    conversion::ResetConversion();
    auto& c = conversion::Conversion();
    c.oldCategory[1] = static_cast<std::uint8_t>(oldCat);
    c.newCategory[1] = static_cast<std::uint8_t>(newCat);
    c.itemFileBase = itemBase.string();  // its journal beside it, as the program's
    const auto key = [](const std::string& code, conversion::ItemCodeKey& k) {
        k.fill(' ');
        std::copy(code.begin(), code.end(), k.begin());
        console::CollateText(reinterpret_cast<char*>(k.data()), 0, conversion::kCodeLength);
    };
    if (range.from.empty())
        c.itemCodeFrom.fill(0x00);
    else
        key(range.from, c.itemCodeFrom);
    if (range.to.empty())
        c.itemCodeTo.fill(0xFF);
    else
        key(range.to, c.itemCodeTo);
    c.itemCodeMask.fill('*');
    c.itemCategorySet.Clear();
    for (int n : set) c.itemCategorySet.Add(static_cast<std::uint8_t>(n));
    // The final message waits for a key.
    platform::SetConsole(
        std::make_unique<platform::HeadlessConsole>(platform::ParseKeyScript("{Enter}"), platform::DumpSink{}));
    const double t = Timed([] { conversion::UpdateItems(); });
    Must(c.itemsChanged, "the pass changed no item");
    appfiles::CloseAppFile(items);
    return t;
}

void StartInProcess() {
    using namespace vc;
    ::setenv("TASK", "5", 1);  // as the program runs: exclusive opens of a workstation
    ResetCore();
    platform::ResetPlatform();
    console::ResetConsoleState();
    dialogs::ResetDialogsState();
    records::ResetRecords();
    shell::ResetShell();
    appfiles::ResetAppFiles();
    StartupEnvironment();
    ::unsetenv("TASK");
}

std::string Keys(int oldCat, int newCat, const Range& range, const std::string& set, bool yes) {
    std::string k = "ΚΛΕΙΔΙ{Enter}{F6}1{Enter}" + std::to_string(oldCat) + "{Enter}" + std::to_string(newCat) +
                    "{Enter}" + range.from + "{Enter}" + range.to + "{Enter}{Enter}" +
                    (set.empty() ? "" : "{End}" + set) + "{Enter}";
    return k + (yes ? "N{Enter}{Enter}{Esc}" : "O{Enter}{Esc}");
}

}  // namespace

int main(int argc, char** argv) {
    const int items = argc > 1 ? std::atoi(argv[1]) : 200000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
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
            for (int i = 0; i < items; ++i)
                csv << Code(i) << "," << Description(i) << "," << Category(i) << "," << Vat(i) << "\n";
        }
        Admin({"import-items", inst.string(), "1", (work / "items.csv").string()});
        const fs::path itemFile = inst / "DATA" / "001" / "FFEID1.DAT";
        const fs::path saved = work / "FFEID1.saved";
        Copy(itemFile, saved);
        std::printf("building the SQLite databases...\n");
        std::fflush(stdout);
        const fs::path narrowSaved = work / "narrow.db.saved", narrow = work / "narrow.db";
        const fs::path wide = work / "wide.db";
        BuildDatabase(narrowSaved, items, false);
        BuildDatabase(wide, items, true);
        ::sync();

        const Range all{"", ""}, range = NarrowRange(items);
        const auto script = [&](const std::string& name, const std::string& keys) {
            std::ofstream(work / name) << keys;
            return work / name;
        };
        const fs::path yes = script("yes.keys", Keys(7, 9, all, "", true));
        const fs::path no = script("no.keys", Keys(7, 9, all, "", false));
        const fs::path rangeYes = script("range_yes.keys", Keys(7, 9, range, kNarrowSet, true));
        const fs::path rangeNo = script("range_no.keys", Keys(7, 9, range, kNarrowSet, false));
        // The whole code range is no condition on the code.
        const std::string everything = "category BETWEEN 1 AND 99";
        const std::string selection =
            "code BETWEEN '" + range.from + "' AND '" + range.to + "' AND category IN (" + kNarrowSet + ")";

        StartInProcess();
        const fs::path itemBase = inst / "DATA" / "001" / "FFEID1";
        std::vector<int> everyCategory;
        for (int n = 1; n <= 99; ++n) everyCategory.push_back(n);
        Figures f;
        int changedAll = 0, changedRange = 0;
        for (int round = 0; round < rounds; ++round) {
            std::printf("round %d of %d\n", round + 1, rounds);
            std::fflush(stdout);
            // Every timed run starts from pages on the disk (a sync before
            // it), and the whole pass and the floors take turns going first.
            const auto floors = [&] {
                ::sync();
                f.Add("b1 large", BlockPass(itemFile, false, kPassBlock));
                f.Add("b1 small", BlockPass(itemFile, false, kSmallBlock));
                ::sync();
                f.Add("b2 large", BlockPass(itemFile, true, kPassBlock));
                ::sync();
                f.Add("b2j", BlockPass(itemFile, true, kPassBlock, 0, 0, itemFile.parent_path() / "FLOOR.VCJ"));
                ::sync();
                f.Add("b2 small", BlockPass(itemFile, true, kSmallBlock));
                ::sync();
                for (const char* b : {"b1", "b2"}) {
                    const std::string name(b);
                    f.Add(name, std::min(f.v.at(name + " large").back(), f.v.at(name + " small").back()));
                }
            };
            if (round % 2 == 1) floors();
            Copy(saved, itemFile);
            ::sync();
            f.Add("pass", InProcessPass(itemBase, 7, 9, all, everyCategory));
            if (round % 2 == 0) floors();
            Copy(saved, itemFile);
            ::sync();
            f.Add("range pass", InProcessPass(itemBase, 7, 9, range, {1, 3, 5}));
            // (r2): the range's records (consecutive here: imported in code
            // order) read and rewritten in place in the pass's blocks, the
            // floor of any pass that tests every record of the range.
            ::sync();
            f.Add("r2", BlockPass(itemFile, true, kPassBlock, static_cast<off_t>(items * 45 / 100 + 1) * kRecordSize,
                                  static_cast<off_t>(items * 55 / 100 + 1) * kRecordSize));
            ::sync();

            Copy(saved, itemFile);
            const double whole = ProgramRun(inst, yes);
            // The run answering no counts the same changes first.
            Copy(saved, itemFile);
            ::sync();
            const double without = ProgramRun(inst, no);
            f.Add("whole", whole);
            f.Add("without", without);
            f.Add("program pass", whole - without);
            Copy(saved, itemFile);
            const double rangeWhole = ProgramRun(inst, rangeYes);
            Copy(saved, itemFile);
            ::sync();
            const double rangeWithout = ProgramRun(inst, rangeNo);
            f.Add("program range pass", rangeWhole - rangeWithout);

            Copy(narrowSaved, narrow);
            f.Add("sqlite narrow", SqliteUpdate(narrow, 7, 9, everything, changedAll));
            Copy(narrowSaved, narrow);
            f.Add("sqlite narrow range", SqliteUpdate(narrow, 7, 9, selection, changedRange));
            // The wide database is not copied (it is as large as the item
            // file): the rounds turn 7 into 9 and back, the same rows each time.
            const bool there = round % 2 == 0;
            int changedWide = 0;
            f.Add("sqlite wide", SqliteUpdate(wide, there ? 7 : 9, there ? 9 : 7, everything, changedWide));
            Must(changedWide == changedAll, "the wide table changed other rows");

            const auto last = [&](const char* name) { return f.v.at(name).back(); };
            f.Add("pass/b2", last("pass") / last("b2"));
            f.Add("pass/b2j", last("pass") / last("b2j"));
            f.Add("b2j/b2", last("b2j") / last("b2"));
            f.Add("pass/b1", last("pass") / last("b1"));
            f.Add("pass/narrow", last("pass") / last("sqlite narrow"));
            f.Add("pass/wide", last("pass") / last("sqlite wide"));
            f.Add("range/narrow", last("range pass") / last("sqlite narrow range"));
            f.Add("r2/narrow", last("r2") / last("sqlite narrow range"));
            f.Add("range/r2", last("range pass") / last("r2"));
            f.Add("program pass/b2", last("program pass") / last("b2"));
        }

        std::printf(
            "\nitem file: %.1f MB, %d records of %d bytes; %d items converted by the whole pass, %d by the "
            "narrow range (%s to %s, categories %s)\n",
            static_cast<double>(fs::file_size(itemFile)) / 1e6, items, kRecordSize, changedAll, changedRange,
            range.from.c_str(), range.to.c_str(), kNarrowSet);
        std::printf("medians of %d rounds, ms\n", rounds);
        const auto line = [&](const char* what, const std::string& name) {
            std::printf("  %-52s %9.1f   (%.1f to %.1f)\n", what, f[name] * 1e3, f.Low(name) * 1e3, f.High(name) * 1e3);
        };
        line("the pass (UpdateItems), whole file", "pass");
        line("(b1) sequential read, blocks of 519 680 bytes", "b1 large");
        line("(b1) sequential read, blocks of 64 960 bytes", "b1 small");
        line("(b2) read and rewrite in place, 519 680 bytes", "b2 large");
        line("(b2) read and rewrite in place, 64 960 bytes", "b2 small");
        line("(b1), the faster block of each round", "b1");
        line("(b2), the faster block of each round", "b2");
        line("(b2j) (b2) with a journal's writes, 519 680 bytes", "b2j");
        line("SQLite narrow, the same UPDATE", "sqlite narrow");
        line("SQLite wide, the same UPDATE", "sqlite wide");
        line("the pass, 10 % of the code range, 3 categories", "range pass");
        line("(r2) the range's records read and rewritten in place", "r2");
        line("SQLite narrow, the same UPDATE through its index", "sqlite narrow range");
        line("vatconv --headless, whole file, whole run", "whole");
        line("the same run answering no", "without");
        line("  the difference: the pass in the program", "program pass");
        line("  the same for the narrow range", "program range pass");
        std::printf("ratios, medians of the rounds' ratios (below 1: ours is faster)\n");
        const auto ratio = [&](const char* what, const std::string& name, const char* goal) {
            std::printf("  %-36s %6.2f   (%.2f to %.2f)  %s\n", what, f[name], f.Low(name), f.High(name), goal);
        };
        ratio("whole pass / (b2)", "pass/b2", "goal <= 1.1");
        ratio("whole pass / (b2j)", "pass/b2j", "");
        ratio("(b2j) / (b2): the journal's writes", "b2j/b2", "");
        ratio("whole pass / (b1)", "pass/b1", "");
        ratio("whole pass / SQLite narrow", "pass/narrow", "");
        ratio("whole pass / SQLite wide", "pass/wide", "");
        ratio("range pass / SQLite narrow range", "range/narrow", "goal <= 2");
        ratio("range pass / (r2)", "range/r2", "");
        ratio("(r2) / SQLite narrow range", "r2/narrow", "");
        ratio("the pass in the program / (b2)", "program pass/b2", "");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_conversion: %s\n", e.what());
        fs::remove_all(work);
        return 1;
    }
    fs::remove_all(work);
    return 0;
}
