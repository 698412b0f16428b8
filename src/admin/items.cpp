#include "admin/items.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "admin/company.h"
#include "admin/csv.h"
#include "admin/disk_room.h"
#include "admin/import_undo.h"
#include "admin/item_load.h"
#include "admin/item_rows.h"
#include "admin/session.h"
#include "appfiles/catalogue.h"
#include "appfiles/item_file.h"
#include "appfiles/open_check.h"
#include "console/state.h"
#include "core/bytes.h"
#include "core/cp737.h"
#include "core/environment.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/host_locale.h"
#include "records/range.h"
#include "records/records_state.h"
#include "records/uf_file.h"
#include "records/uf_index.h"
#include "shell/company_data.h"
#include "shell/shell_state.h"

namespace vc::admin {

using platform::Words;

namespace {

// Seconds an import waits for another run's take-back of its workstation's
// earlier import.
constexpr double kTakeBackWait = 60;

// Rows read once more for the writing: the checked CSV file, or rows in
// memory.
class RowSource {
public:
    virtual ~RowSource() = default;
    // The next row; false at the end.
    virtual bool Next(ItemRow& row) = 0;
    virtual std::size_t Count() const = 0;
};

class MemoryRows : public RowSource {
public:
    explicit MemoryRows(const std::vector<ItemRow>& rows) : rows_(rows) {}
    bool Next(ItemRow& row) override {
        if (at_ >= rows_.size()) return false;
        row = rows_[at_++];
        return true;
    }
    std::size_t Count() const override { return rows_.size(); }

private:
    const std::vector<ItemRow>& rows_;
    std::size_t at_ = 0;
};

struct FileDescriptor {
    int fd = -1;
    ~FileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// Checked rows kept packed in memory, up to a bound: a file of no more
// rows than fit is not read a second time.
class KeptRows : public RowSource {
public:
    static constexpr std::size_t kBound = std::size_t{8} << 20;  // bytes

    // False, with nothing kept any more, once the rows pass the bound.
    bool Keep(const ItemRow& row) {
        if (!keeping_) return false;
        const std::size_t need = 4 + 2 + 3 + row.code.size() + row.description.size() + row.altCode.size() + 16;
        if (used_ + need > kBound) {
            keeping_ = false;
            bytes_.reset();
            return false;
        }
        // Left unset: the system gives the room only as it is written.
        if (!bytes_) bytes_.reset(new std::uint8_t[kBound]);
        std::uint8_t* p = bytes_.get() + used_;
        used_ += need;
        PutU32(p, 0, static_cast<std::uint32_t>(row.line));
        p[4] = static_cast<std::uint8_t>(row.category);
        p[5] = static_cast<std::uint8_t>(row.vat);
        p += 6;
        for (const std::string* t : {&row.code, &row.description, &row.altCode}) {
            *p++ = static_cast<std::uint8_t>(t->size());
            std::memcpy(p, t->data(), t->size());
            p += t->size();
        }
        PutF64(p, 0, row.wholesale);
        PutF64(p, 8, row.retail);
        ++count_;
        return true;
    }
    bool Kept() const { return keeping_; }

    bool Next(ItemRow& row) override {
        if (at_ >= used_) return false;
        const std::uint8_t* p = bytes_.get() + at_;
        row.line = GetU32(p, 0);
        row.category = p[4];
        row.vat = p[5];
        p += 6;
        for (std::string* t : {&row.code, &row.description, &row.altCode}) {
            const std::size_t n = *p++;
            t->assign(reinterpret_cast<const char*>(p), n);
            p += n;
        }
        row.wholesale = GetF64(p, 0);
        row.retail = GetF64(p, 8);
        at_ = static_cast<std::size_t>(p + 16 - bytes_.get());
        return true;
    }
    std::size_t Count() const override { return count_; }

private:
    std::unique_ptr<std::uint8_t[]> bytes_;
    std::size_t used_ = 0, at_ = 0, count_ = 0;
    bool keeping_ = true;
};

// What the first reading of a CSV file found: its rows are right, so many,
// their codes, a check value of its bytes, and the rows themselves while
// they fit the bound.
struct CheckedCsv {
    std::size_t rows = 0;
    std::uint64_t fingerprint = 0;
    std::uint64_t bytes = 0;
    std::unique_ptr<ItemCodes> codes;
    KeptRows kept;
};

void SyntaxError(const std::string& file, const CsvError& err) {
    std::fprintf(stderr, "vatconv-admin: %s: %s %zu, %s %zu: %s%s\n", file.c_str(), Words("γραμμή", "line").c_str(),
                 err.line, Words("χαρακτήρας", "character").c_str(), err.column, err.what.c_str(),
                 Words("· δεν γράφτηκε τίποτα", "; nothing was written").c_str());
}

[[noreturn]] void Unreadable(const std::string& file, int err) {
    throw AdminError(Words("δεν διαβάζεται το αρχείο ", "cannot read the file ") + file + ": " +
                     ErrorCause(appfiles::ImportFileError(err)) +
                     Words("· δεν γράφτηκε τίποτα", "; nothing was written"));
}

int ReportProblems(const std::vector<RowProblem>& problems, const std::string& file) {
    std::fprintf(stderr, "vatconv-admin: %s: %s%s\n", file.c_str(),
                 Counted(static_cast<long long>(problems.size()), "λανθασμένη γραμμή", "λανθασμένες γραμμές",
                         "bad line", "bad lines")
                     .c_str(),
                 Words(", δεν γράφτηκε τίποτα:", ", nothing was written:").c_str());
    for (const RowProblem& p : problems) std::fprintf(stderr, "  %s\n", p.what.c_str());
    return 1;
}

// The first reading: the syntax, the header, every row by itself and the
// codes that repeat, one record at a time. 0, or the exit code after the
// problems are printed.
int CheckCsv(int fd, const std::string& file, CheckedCsv& out) {
    CsvReader reader(fd);
    CsvRecord rec;
    CsvError err;
    ItemRowChecker checker;
    std::vector<RowProblem> problems;
    out.codes = std::make_unique<ItemCodes>();
    bool header = false, headerRight = false;
    while (reader.Next(rec, &err)) {
        if (!header) {
            header = true;
            headerRight = checker.Header(rec, problems);
            continue;
        }
        if (!headerRight) continue;  // read on for the syntax only
        ItemRow row;
        if (!checker.Row(rec, row, problems)) continue;
        out.codes->Add(row, checker.CodeColumn(rec), checker.AltCodeColumn(rec));
        out.kept.Keep(row);
        ++out.rows;
    }
    if (reader.ReadError() != 0) Unreadable(file, reader.ReadError());
    if (reader.Failed()) {
        SyntaxError(file, err);
        return 1;
    }
    if (!header)
        problems.push_back({1, Words("γραμμή 1: λείπει η γραμμή επικεφαλίδας", "line 1: the header line is missing") +
                                   " (code,description,category,vat[,alt_code,wholesale,retail])"});
    if (headerRight) out.codes->Repeats(problems);
    SortByLine(problems);
    if (!problems.empty()) return ReportProblems(problems, file);
    out.fingerprint = reader.Fingerprint();
    out.bytes = reader.BytesRead();
    return 0;
}

// The second reading of the checked file, for the writing: the same rows,
// or an error when the file changed in between.
class CsvRows : public RowSource {
public:
    CsvRows(int fd, const std::string& file, const CheckedCsv& checked) : reader_(fd), file_(file), checked_(checked) {}
    bool Next(ItemRow& row) override {
        CsvRecord rec;
        CsvError err;
        std::vector<RowProblem> problems;
        for (;;) {
            if (!reader_.Next(rec, &err)) {
                if (reader_.ReadError() != 0) Unreadable(file_, reader_.ReadError());
                if (reader_.Failed() || read_ != checked_.rows || reader_.Fingerprint() != checked_.fingerprint ||
                    reader_.BytesRead() != checked_.bytes)
                    Changed();
                return false;
            }
            if (!header_) {
                header_ = true;
                if (!checker_.Header(rec, problems)) Changed();
                continue;
            }
            if (!checker_.Row(rec, row, problems) || ++read_ > checked_.rows) Changed();
            return true;
        }
    }
    std::size_t Count() const override { return checked_.rows; }

private:
    [[noreturn]] void Changed() const {
        throw AdminError(Words("το αρχείο ", "the file ") + file_ +
                         Words(" άλλαξε όσο γινόταν η εισαγωγή· δεν γράφτηκε τίποτα",
                               " changed while the import was under way; nothing was written"));
    }
    CsvReader reader_;
    const std::string& file_;
    const CheckedCsv& checked_;
    ItemRowChecker checker_;
    bool header_ = false;
    std::size_t read_ = 0;
};

// Opens the item file for an import. A file an interrupted import left
// half updated (an index stopped inside a key insertion) is what the open's
// checks call damaged until that import is taken back: it is taken back
// here, or waited for while another run takes it back.
void OpenForImport(appfiles::AppFile& items) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kTakeBackWait);
    for (;;) {
        try {
            OpenItemFile(items, true);
            return;
        } catch (const DamagedItemFile&) {
            if (!appfiles::ImportTakeBackPending(ItemFilePath()) || std::chrono::steady_clock::now() >= deadline) throw;
        }
        if (RecoverInterruptedImport().takenBack == 0) platform::SleepMs(20);
    }
}

struct ScopedItems {
    appfiles::AppFile f;
    explicit ScopedItems(bool writing = true) {
        if (writing)
            OpenForImport(f);
        else
            OpenItemFile(f, false);
    }
    ~ScopedItems() { appfiles::CloseAppFile(f); }
};

bool AltCodeTaken(appfiles::AppFile& items, const std::string& alt) {
    appfiles::KeyBuffer key =
        appfiles::ItemKeyFromText(appfiles::itemkey::kByCode, appfiles::itemkey::kAltCode, 0, alt);
    const appfiles::KeyBuffer want = key;
    bool found = false;
    std::int32_t rec = 0;
    const records::UfResult s = records::UfFindKey(items.IndexH(appfiles::itemkey::kByCode),
                                                   items.Index(appfiles::itemkey::kByCode), key.data(), found, rec);
    return s.ok() && key == want;
}

// A problem when the row's code, or else its alternative code, is in the
// item file.
void CheckAgainstFile(appfiles::AppFile& items, const ItemRow& row, std::vector<RowProblem>& problems) {
    appfiles::ItemRecord existing;
    if (appfiles::FindItem(items, row.code, 0, existing) != 0)
        problems.push_back({row.line, Words("γραμμή ", "line ") + std::to_string(row.line) +
                                          Words(": ο κωδικός \"", ": the code \"") + Cp737ToUtf8(row.code) +
                                          Words("\" υπάρχει ήδη στο αρχείο ειδών", "\" is in the item file already")});
    else if (!row.altCode.empty() && AltCodeTaken(items, row.altCode))
        problems.push_back({row.line, Words("γραμμή ", "line ") + std::to_string(row.line) +
                                          Words(": ο εναλλακτικός κωδικός \"", ": the alternative code \"") +
                                          Cp737ToUtf8(row.altCode) +
                                          Words("\" υπάρχει ήδη στο αρχείο ειδών", "\" is in the item file already")});
}

// How the rows go into the open item file.
struct ImportPlan {
    int perItem = 1;
    ItemLoad::Keys keys = ItemLoad::Keys::kInsert;
};

// Keys are loaded into an item file held alone that holds no more items
// than the import adds (a new company's, or one begun): writing both
// indexes anew costs no more than the keys that go in.
ImportPlan PlanImport(appfiles::AppFile& items, std::size_t rows) {
    ImportPlan plan;
    const int warehouses = ItemFileWarehouses(items);
    plan.perItem = ItemRecordsFor(1, warehouses);
    const records::UfDescriptor& d = items.Data();
    const std::int32_t room = d.Capacity() - d.Count() + d.FreeCount();
    const std::int64_t adding = static_cast<std::int64_t>(rows) * plan.perItem;
    if (adding > room)
        throw AdminError(
            Words("δεν χωρούν ", "") + Counted(static_cast<long long>(rows), "είδος", "είδη", "item", "items") +
            Words(" στο αρχείο ειδών (ελεύθερες εγγραφές: ", " do not fit in the item file (free records: ") +
            std::to_string(room) + Words(")· δεν γράφτηκε τίποτα", "); nothing was written"));
    const std::int64_t live = static_cast<std::int64_t>(d.Count()) - d.FreeCount();
    if (d.mode == 0 && adding > 0 && live <= adding) {
        // Room for every key: two a record in index 1, three in index 2 at
        // most, and what the indexes hold, bounded by their records.
        const auto most = [&](int kinds) { return static_cast<std::size_t>((live + adding) * kinds); };
        if (ItemLoad::LoadFits(items.Index(appfiles::itemkey::kByCode), most(2)) &&
            ItemLoad::LoadFits(items.Index(appfiles::itemkey::kByText), most(3)))
            plan.keys = ItemLoad::Keys::kLoad;
    }
    return plan;
}

// Writes the rows; 0, or 1 after the rows whose codes the item file holds
// are printed (what was written then is the caller's to take back).
int WriteRows(appfiles::AppFile& items, int company, RowSource& source, const ImportPlan& plan,
              appfiles::ImportJournal* journal, std::int64_t zerosFrom, const std::string& name) {
    ItemLoad load(items, journal, plan.keys, zerosFrom);
    ItemRow row;
    while (source.Next(row))
        if (!load.Add(row, plan.perItem)) break;
    if (!load.Failed()) load.Finish();
    if (load.Failed()) {
        // Every row the import has not looked at yet is looked up, so that
        // all of them are told at once.
        std::vector<RowProblem> problems = load.Problems();
        if (plan.keys == ItemLoad::Keys::kInsert) {
            for (const ItemRow& r : load.Unchecked()) CheckAgainstFile(items, r, problems);
            while (source.Next(row)) CheckAgainstFile(items, row, problems);
        }
        SortByLine(problems);
        return ReportProblems(problems, name);
    }
    const std::size_t written = load.Rows();
    std::printf(
        "%s %d: %s %s (%s) %s %s\n", Words("Εταιρία", "Company").c_str(), company,
        written == 1 ? Words("εισήχθη", "imported").c_str() : Words("εισήχθησαν", "imported").c_str(),
        Counted(static_cast<long long>(written), "είδος", "είδη", "item", "items").c_str(),
        Counted(static_cast<long long>(written) * plan.perItem, "εγγραφή", "εγγραφές", "record", "records").c_str(),
        Words("από", "from").c_str(), name.c_str());
    return 0;
}

// Codes the item file holds, when the keys are loaded: found before
// anything is written (inserted keys find them on their way in).
bool CodesInFile(appfiles::AppFile& items, ItemCodes& codes, const std::string& name) {
    std::vector<RowProblem> problems;
    appfiles::KeyBuffer key{};
    bool found = false;
    std::int32_t rec = 0;
    const records::UfResult s = records::UfFindKey(items.IndexH(appfiles::itemkey::kByCode),
                                                   items.Index(appfiles::itemkey::kByCode), key.data(), found, rec);
    bool more = s.ok() && rec != 0;
    bool first = true;
    codes.InFile(
        [&](std::uint8_t* out) {
            if (!first)
                (void)records::UfNextKey(items.IndexH(appfiles::itemkey::kByCode),
                                         items.Index(appfiles::itemkey::kByCode), key.data(), more, rec);
            first = false;
            if (more) std::memcpy(out, key.data(), appfiles::ItemKeyLength(appfiles::itemkey::kByCode));
            return more;
        },
        problems);
    if (problems.empty()) return false;
    SortByLine(problems);
    ReportProblems(problems, name);
    return true;
}

void Noted(appfiles::ImportJournal& journal, std::uint16_t error) {
    if (error != 0)
        throw AdminError(Words("δεν γράφεται το ", "cannot write ") + Utf8(journal.Path()) + ": " + ErrorCause(error));
}

// This workstation's journal, made new; an import of the same workstation
// that runs already holds it.
void CreateJournal(appfiles::ImportJournal& journal, appfiles::ImportKind kind) {
    const std::string path = appfiles::ImportJournalPath(ItemFilePath(), WorkstationNumber());
    const std::uint16_t e = journal.Create(ItemFilePath(), WorkstationNumber(), kind);
    if (e == platform::kErrFileExists || e == platform::kErrSharingViolation)
        throw AdminError(Words("μια άλλη εισαγωγή ειδών από τον ίδιο σταθμό είναι σε εξέλιξη (υπάρχει το ",
                               "another import of items from the same workstation is under way (there is ") +
                         Utf8(path) + Words(")· δεν γράφτηκε τίποτα", "); nothing was written"));
    if (e != 0)
        throw AdminError(Words("δεν γράφεται το ", "cannot write ") + Utf8(path) + ": " + ErrorCause(e) +
                         Words("· δεν γράφτηκε τίποτα", "; nothing was written"));
}

// An import that holds the item file alone is all or nothing: its files are
// copied first, and a failure (a fatal stop of the record layer included)
// takes the import back as if it had been killed: from the copies when
// nothing else wrote meanwhile, else by its journal.
int WriteItemRowsWhole(int company, CheckedCsv& checked, RowSource& rows, const std::string& source) {
    const std::string base = ItemFilePath();
    appfiles::ImportJournal journal;
    CreateJournal(journal, appfiles::ImportKind::kCopies);
    int rc = 1;
    bool writing = false;
    std::exception_ptr failure;
    try {
        ScopedItems items;
        const ImportPlan plan = PlanImport(items.f, rows.Count());
        if (plan.keys == ItemLoad::Keys::kLoad && checked.codes && CodesInFile(items.f, *checked.codes, source)) {
            rc = 1;
        } else {
            checked.codes.reset();
            std::vector<std::string> parts;
            for (int k = 0; k <= 2; ++k) parts.push_back(HostPathOf(records::UfFileName(base, k)));
            RequireRoomForCopies(parts, Words("του αρχείου ειδών", "of the item file"));
            std::int64_t zerosFrom = -1;
            if (const std::uint16_t e = appfiles::TakeImportCopies(base, &zerosFrom); e != 0)
                throw AdminError(
                    Words("δεν γράφεται αντίγραφο του αρχείου ειδών: ", "cannot write a copy of the item file: ") +
                    ErrorCause(e) + Words("· δεν γράφτηκε τίποτα", "; nothing was written"));
            Noted(journal, journal.SetStage(appfiles::ImportStage::kWriting));
            writing = true;
            rc = WriteRows(items.f, company, rows, plan, &journal, zerosFrom, source);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!writing || (!failure && rc == 0)) {
        if (writing) journal.SetStage(appfiles::ImportStage::kDone);
        appfiles::RemoveImportCopies(base);
        journal.Remove();
    } else {
        const appfiles::ImportRecovery r = appfiles::TakeBackOwnImport(journal, base);
        if (!r.Complete()) PrintRecovery(r);
    }
    if (failure) std::rethrow_exception(failure);
    return rc;
}

// An import among other workstations notes in its journal every record it
// adds, so that one that is killed or stopped is taken back by the next run
// that opens the company. One that fails by itself takes back what its
// journal names before it ends.
int WriteItemRowsShared(int company, RowSource& rows, const std::string& source) {
    ScopedItems items;
    appfiles::ImportJournal journal;
    CreateJournal(journal, appfiles::ImportKind::kRecords);
    Noted(journal, journal.SetStage(appfiles::ImportStage::kWriting));
    int rc = 1;
    const auto takeBack = [&] {
        const appfiles::ImportRecovery r = appfiles::TakeBackOwnImport(journal, ItemFilePath());
        if (!r.Complete()) PrintRecovery(r);
    };
    try {
        rc = WriteRows(items.f, company, rows, PlanImport(items.f, rows.Count()), &journal, -1, source);
    } catch (const AdminError&) {
        takeBack();
        throw;
    }
    if (rc != 0)
        takeBack();
    else
        journal.Remove();
    return rc;
}

void LoadCompanyParameters(const std::string& dir, int company) {
    EnterInstallation(dir, false);
    RequireCompany(company);
    shell::OpenCompanyParameters(kDefinitionName);
}

}  // namespace

std::string ItemFilePath() {
    return appfiles::AppFilePath(appfiles::DefinitionSlot(shell::Shell().parameters.data(), 2), 1, true);
}

namespace {

// The warnings the record files give while the item file is opened (a
// damaged header or index page), kept instead of shown so that a refusal to
// write can name them.
class KeptWarnings {
public:
    explicit KeptWarnings(bool keep) : keep_(keep), saved_(records::Records().ui.warning) {
        if (keep_)
            records::Records().ui.warning = [this](std::string_view text) {
                if (first_.empty()) first_ = text;
            };
    }
    ~KeptWarnings() {
        if (keep_) records::Records().ui.warning = saved_;
    }
    KeptWarnings(const KeptWarnings&) = delete;
    KeptWarnings& operator=(const KeptWarnings&) = delete;
    // The first warning as one line of text.
    std::string First() const {
        std::string t = first_;
        for (char& c : t)
            if (c == '|') c = ' ';
        return t;
    }

private:
    bool keep_;
    std::function<void(std::string_view)> saved_;
    std::string first_;
};

}  // namespace

void OpenItemFile(appfiles::AppFile& items, bool writing) {
    const records::OpenMode mode = MultiUser() ? records::OpenMode::kShared : records::OpenMode::kExclusive;
    KeptWarnings warnings(true);
    const auto damaged = [&](const std::string& fault) {
        appfiles::CloseAppFile(items);
        return DamagedItemFile(
            Words("το αρχείο ειδών ", "the item file ") + Utf8(ItemFilePath()) +
            Words(" είναι κατεστραμμένο (", " is damaged (") + Utf8(fault) +
            Words(")· τρέξτε vatconv-admin check για την εταιρία ", "); run vatconv-admin check for company ") +
            std::to_string(console::Sys().CompanyNumber()) +
            (writing ? Words("· δεν γράφτηκε τίποτα", "; nothing was written")
                     : Words("· δεν εξήχθη τίποτα", "; nothing was exported")));
    };
    // A reader takes the records by number from the data file alone: a
    // damaged index changes nothing of what it reads.
    const int indexes = writing ? 2 : 0;
    appfiles::AppFileOpening opened =
        appfiles::OpenAppFile(items, mode, ItemFilePath(), indexes, appfiles::ItemKeyLength);
    // Another workstation taking back a killed import holds the file alone
    // for a moment: a shared open is tried again for a few seconds before
    // the file counts as held by another program.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!opened.ok() && mode == records::OpenMode::kShared && opened.status().Is(records::kUfUnavailable) &&
           warnings.First().empty() && std::chrono::steady_clock::now() < until) {
        appfiles::CloseAppFile(items);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        opened = appfiles::OpenAppFile(items, mode, ItemFilePath(), indexes, appfiles::ItemKeyLength);
    }
    if (opened.ok()) {
        // Nothing is written into a file the checker would call damaged,
        // and nothing read out of one: its records would be read at the
        // places a damaged header gives them.
        std::string fault = warnings.First();
        if (fault.empty())
            fault = appfiles::CheckAppFileAtOpen(items, 2, indexes, {.catalogueRecordSize = true, .leaves = writing});
        if (!fault.empty()) throw damaged(fault);
        return;
    }
    const int why = opened.status().status();
    if (!warnings.First().empty()) throw damaged(warnings.First());
    appfiles::CloseAppFile(items);
    if (why == records::kUfMissing)
        throw AdminError(Words("το αρχείο ειδών ", "the item file ") + Utf8(ItemFilePath()) +
                         Words(" δεν υπάρχει", " does not exist"));
    throw AdminError(Words("το αρχείο ειδών ", "the item file ") + Utf8(ItemFilePath()) +
                     Words(" δεν είναι διαθέσιμο: το χρησιμοποιεί άλλο πρόγραμμα αποκλειστικά (π.χ. το vatconv)",
                           " is not available: another program holds it alone (vatconv, say)") +
                     (MultiUser() ? std::string() : Words(" ή χωρίς TASK", " or without TASK")));
}

int ItemFileWarehouses(appfiles::AppFile& items) {
    std::array<std::uint8_t, appfiles::kItemHeaderSize> area{};
    appfiles::AppHeader(items, area.data(), area.size(), false);
    return GetI16(area.data(), appfiles::itemhdr::kWarehouseCount);
}

int ImportItems(const std::string& dir, int company, const std::string& file) {
    // Read from this descriptor twice (the checks, then the writing), so
    // that both readings are of the same file.
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec))
        throw AdminError(file + Words(": είναι κατάλογος, όχι αρχείο CSV", ": a directory, not a CSV file"));
    FileDescriptor csv{::open(file.c_str(), O_RDONLY | O_CLOEXEC)};
    if (csv.fd < 0)
        throw AdminError(Words("δεν ανοίγει το αρχείο ", "cannot open the file ") + file + ": " + ErrnoCause(errno));
    CheckedCsv checked;
    if (const int rc = CheckCsv(csv.fd, file, checked); rc != 0) return rc;

    LoadCompanyParameters(dir, company);
    if (!platform::OsExists(records::UfFileName(ItemFilePath(), records::kDataPart)))
        throw AdminError(Words("το αρχείο ειδών ", "the item file ") + Utf8(ItemFilePath()) +
                         Words(" δεν υπάρχει· δεν γράφτηκε τίποτα", " does not exist; nothing was written"));
    // Nothing is written over what an interrupted import left. An earlier
    // import of this workstation that another run is taking back is waited
    // for: its journal has the name this import's takes.
    if (!RecoverInterruptedImport().failure.empty())
        throw AdminError(Words("η εισαγωγή δεν έγινε πριν αναιρεθεί εκείνη· δεν γράφτηκε τίποτα",
                               "the import is not done before that one is taken back; nothing was written"));
    appfiles::ImportRecovery waited;
    appfiles::AwaitTakeBackOf(ItemFilePath(), WorkstationNumber(), waited, kTakeBackWait);
    PrintRecovery(waited);
    if (!waited.failure.empty())
        throw AdminError(Words("η εισαγωγή δεν έγινε πριν αναιρεθεί εκείνη· δεν γράφτηκε τίποτα",
                               "the import is not done before that one is taken back; nothing was written"));
    // The rows come from memory when they were kept, else from the file
    // read again.
    CsvRows again(csv.fd, file, checked);
    RowSource& rows = checked.kept.Kept() ? static_cast<RowSource&>(checked.kept) : again;
    if (!MultiUser()) return WriteItemRowsWhole(company, checked, rows, file);
    return WriteItemRowsShared(company, rows, file);
}

int WriteItemRows(int company, const std::vector<ItemRow>& rows, const std::string& source) {
    ScopedItems items;
    MemoryRows memory(rows);
    return WriteRows(items.f, company, memory, PlanImport(items.f, rows.size()), nullptr, -1, source);
}

int ExportItems(const std::string& dir, int company) {
    LoadCompanyParameters(dir, company);
    ScopedItems items(false);
    std::string out = CsvLine(ExportHeader());
    appfiles::ItemRecord rec;
    std::int32_t n = 0;
    records::UfScanRecords(
        items.f.DataH(), items.f.Data(), rec.data(), rec.bytes.size(), n, [&] { out += CsvLine(ExportFields(n, rec)); },
        [] { return false; });
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0)
        throw AdminError(Words("τα είδη δεν γράφτηκαν στην έξοδο: ", "the items were not written out: ") +
                         ErrnoCause(errno));
    return 0;
}

}  // namespace vc::admin
