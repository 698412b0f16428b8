#include "admin/items.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <exception>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "admin/company.h"
#include "admin/csv.h"
#include "admin/disk_room.h"
#include "admin/import_undo.h"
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
#include "records/uf_file.h"
#include "records/records_state.h"
#include "records/uf_index.h"
#include "shell/company_data.h"
#include "shell/shell_state.h"

namespace vc::admin {

using platform::Words;

namespace {

// Seconds an import waits for another run's take-back of its workstation's
// earlier import.
constexpr double kTakeBackWait = 60;

std::string ReadWholeFile(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        throw AdminError(path + Words(": είναι κατάλογος, όχι αρχείο CSV", ": a directory, not a CSV file"));
    std::ifstream in(path, std::ios::binary);
    if (!in) throw AdminError(Words("δεν ανοίγει το αρχείο ", "cannot open the file ") + path + ": " + ErrnoCause(errno));
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);  // a byte-order mark
    return text;
}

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
    appfiles::KeyBuffer key = appfiles::ItemKeyFromText(1, 2, 0, alt);
    const appfiles::KeyBuffer want = key;
    bool found = false;
    std::int32_t rec = 0;
    records::UfFindKey(items.IndexH(1), items.Index(1), key.data(), found, rec);
    return records::UfStatus() == 0 && key == want;
}

// Rows whose code or alternative code the file holds already.
void CheckAgainstFile(appfiles::AppFile& items, const std::vector<ItemRow>& rows, std::vector<RowProblem>& problems) {
    appfiles::ItemRecord existing;
    for (const ItemRow& row : rows) {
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
}

int ReportProblems(const std::vector<RowProblem>& problems, const std::string& file) {
    std::fprintf(stderr, "vatconv-admin: %s: %s%s\n", file.c_str(),
                 Counted(static_cast<long long>(problems.size()), "λανθασμένη γραμμή", "λανθασμένες γραμμές", "bad line",
                         "bad lines")
                     .c_str(),
                 Words(", δεν γράφτηκε τίποτα:", ", nothing was written:").c_str());
    for (const RowProblem& p : problems) std::fprintf(stderr, "  %s\n", p.what.c_str());
    return 1;
}

void Noted(appfiles::ImportJournal& journal, std::uint16_t error) {
    if (error != 0)
        throw AdminError(Words("δεν γράφεται το ", "cannot write ") + Utf8(journal.Path()) + ": " + ErrorCause(error));
}

void Note(appfiles::ImportJournal& journal, appfiles::JournalEvent event, std::int32_t record,
          const appfiles::ItemRecord* rec = nullptr, const std::uint8_t* before = nullptr) {
    Noted(journal, journal.Note(event, record, rec, before));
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
int WriteItemRowsWhole(int company, const std::vector<ItemRow>& rows, const std::string& source) {
    const std::string base = ItemFilePath();
    appfiles::ImportJournal journal;
    CreateJournal(journal, appfiles::ImportKind::kCopies);
    int rc = 1;
    bool writing = false;
    std::exception_ptr failure;
    try {
        ScopedItems items;
        std::vector<std::string> parts;
        for (int k = 0; k <= 2; ++k) parts.push_back(HostPathOf(records::UfFileName(base, k)));
        RequireRoomForCopies(parts, Words("του αρχείου ειδών", "of the item file"));
        if (const std::uint16_t e = appfiles::TakeImportCopies(base); e != 0)
            throw AdminError(Words("δεν γράφεται αντίγραφο του αρχείου ειδών: ", "cannot write a copy of the item file: ") +
                             ErrorCause(e) + Words("· δεν γράφτηκε τίποτα", "; nothing was written"));
        Noted(journal, journal.SetStage(appfiles::ImportStage::kWriting));
        writing = true;
        rc = WriteItemRows(items.f, company, rows, source, &journal);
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
// that opens the company. One that fails by itself has mostly taken its
// records back already (WriteItemRows); what its journal still names (a
// note that could not be written) is taken back by it before it ends.
int WriteItemRowsShared(int company, const std::vector<ItemRow>& rows, const std::string& source) {
    ScopedItems items;
    appfiles::ImportJournal journal;
    CreateJournal(journal, appfiles::ImportKind::kRecords);
    Noted(journal, journal.SetStage(appfiles::ImportStage::kWriting));
    int rc = 1;
    try {
        rc = WriteItemRows(items.f, company, rows, source, &journal);
    } catch (const AdminError&) {
        const appfiles::ImportRecovery r = appfiles::TakeBackOwnImport(journal, ItemFilePath());
        if (!r.Complete()) PrintRecovery(r);
        throw;
    }
    journal.Remove();
    return rc;
}

// Writes the headers an exclusive descriptor keeps pending, so that the
// file on disk always holds what the journal says was written.
void HeadersNow(appfiles::AppFile& items) {
    for (int part = 0; part <= 2; ++part)
        if (items.d[static_cast<std::size_t>(part)].headerPending)
            records::UfWriteHeader(items.h[static_cast<std::size_t>(part)], items.d[static_cast<std::size_t>(part)]);
}

// Adds one record with its keys. With a journal, the number it will get is
// noted first, and each step after it is done; the data file's update lock
// is held from the note to the keys, so that nobody adds in between and a
// run that holds the lock (a take-back) sees every record with its keys.
std::int32_t AddNoted(appfiles::AppFile& items, const appfiles::ItemRecord& rec, appfiles::ImportJournal* journal) {
    if (journal == nullptr) return appfiles::AddItem(items, rec);
    using appfiles::JournalEvent;
    records::UfHandle& h = items.DataH();
    records::UfDescriptor& d = items.Data();
    struct Lock {
        records::UfHandle& h;
        records::UfDescriptor& d;
        bool held = false;
        void Take() {
            records::UfLockUpdate(h, d, true);
            held = true;
        }
        void Release() {
            if (held) records::UfLockUpdate(h, d, false);
            held = false;
        }
        ~Lock() { Release(); }
    } lock{h, d};
    std::int32_t next = 0;
    std::uint8_t before[8] = {};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kTakeBackWait);
    for (;;) {
        lock.Take();
        records::UfRefreshHeader(h, d);
        next = d.FreeHead() != 0 ? d.FreeHead() : d.Count() + 1;
        if (next >= 1 && next <= d.Capacity())
            records::UfReadAt(h, before, static_cast<std::int64_t>(next) * d.RecordSize(), sizeof before, 12);
        // A free chain that starts at a record in use is what an import
        // killed inside an add leaves (the record written, the header not
        // yet): its take-back gives the slot its marker back. Until then an
        // add would stop at the damaged chain.
        const bool chainBroken = d.FreeHead() != 0 && (GetU16(before, 0) != 0 || GetI32(before, 4) == 0);
        if (!chainBroken || !MultiUser() || std::chrono::steady_clock::now() >= deadline) break;
        lock.Release();
        const appfiles::ImportRecovery r = appfiles::RecoverInterruptedImports(ItemFilePath());
        PrintRecovery(r);
        if (r.takenBack == 0) platform::SleepMs(20);
    }
    Note(*journal, JournalEvent::kAdding, next, &rec, before);
    std::int32_t n = 0;
    records::UfAddRec(h, d, n, rec.data(), appfiles::kItemRecordSize);
    if (records::UfStatus() != records::kUfOk) return 0;
    HeadersNow(items);
    if (n != next) {  // a damaged free chain was passed by
        const std::uint8_t none[8] = {};
        Note(*journal, JournalEvent::kAdding, n, &rec, none);
    }
    Note(*journal, JournalEvent::kAdded, n);
    const bool keyed = appfiles::AddItemKeys(items, n, rec);
    const std::int16_t why = records::UfStatus();
    HeadersNow(items);
    Note(*journal, keyed ? JournalEvent::kKeyed : JournalEvent::kRemoved, n);
    records::UfStatus() = why;
    return keyed ? n : 0;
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
    const int mode = MultiUser() ? 1 : 0;
    KeptWarnings warnings(true);
    const auto damaged = [&](const std::string& fault) {
        appfiles::CloseAppFile(items);
        return DamagedItemFile(Words("το αρχείο ειδών ", "the item file ") + Utf8(ItemFilePath()) +
                               Words(" είναι κατεστραμμένο (", " is damaged (") + Utf8(fault) +
                               Words(")· τρέξτε vatconv-admin check για την εταιρία ",
                                     "); run vatconv-admin check for company ") +
                               std::to_string(console::Sys().CompanyNumber()) +
                               (writing ? Words("· δεν γράφτηκε τίποτα", "; nothing was written")
                                        : Words("· δεν εξήχθη τίποτα", "; nothing was exported")));
    };
    // A reader takes the records by number from the data file alone: a
    // damaged index changes nothing of what it reads.
    const int indexes = writing ? 2 : 0;
    if (appfiles::OpenAppFile(items, mode, ItemFilePath(), indexes, appfiles::ItemKeyLength) < 0) {
        // Nothing is written into a file the checker would call damaged,
        // and nothing read out of one: its records would be read at the
        // places a damaged header gives them.
        std::string fault = warnings.First();
        if (fault.empty())
            fault = appfiles::CheckAppFileAtOpen(items, 2, indexes, {.catalogueRecordSize = true, .leaves = writing});
        if (!fault.empty()) throw damaged(fault);
        return;
    }
    const int why = records::UfStatus();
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
    const std::string text = ReadWholeFile(file);
    std::vector<CsvRecord> records;
    CsvError err;
    if (!ParseCsv(text, records, &err)) {
        std::fprintf(stderr, "vatconv-admin: %s: %s %zu, %s %zu: %s%s\n", file.c_str(), Words("γραμμή", "line").c_str(),
                     err.line, Words("χαρακτήρας", "character").c_str(), err.column, err.what.c_str(),
                     Words("· δεν γράφτηκε τίποτα", "; nothing was written").c_str());
        return 1;
    }
    std::vector<RowProblem> problems;
    const std::vector<ItemRow> rows = CheckItemRows(records, problems);
    if (!problems.empty()) return ReportProblems(problems, file);

    LoadCompanyParameters(dir, company);
    if (!platform::OsExists(records::UfFileName(ItemFilePath(), 0)))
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
    if (!MultiUser()) return WriteItemRowsWhole(company, rows, file);
    return WriteItemRowsShared(company, rows, file);
}

int WriteItemRows(int company, const std::vector<ItemRow>& rows, const std::string& source) {
    ScopedItems items;
    return WriteItemRows(items.f, company, rows, source, nullptr);
}

int WriteItemRows(appfiles::AppFile& items, int company, const std::vector<ItemRow>& rows, const std::string& source,
                  appfiles::ImportJournal* journal) {
    std::vector<RowProblem> problems;
    CheckAgainstFile(items, rows, problems);
    if (!problems.empty()) return ReportProblems(problems, source);
    const int warehouses = ItemFileWarehouses(items);
    const std::int32_t perItem = ItemRecordsFor(1, warehouses);
    const std::int32_t room = items.Data().Capacity() - items.Data().Count() + items.Data().FreeCount();
    if (static_cast<std::int64_t>(rows.size()) * perItem > room)
        throw AdminError(Words("δεν χωρούν ", "") + Counted(static_cast<long long>(rows.size()), "είδος", "είδη", "item", "items") +
                         Words(" στο αρχείο ειδών (ελεύθερες εγγραφές: ", " do not fit in the item file (free records: ") +
                         std::to_string(room) + Words(")· δεν γράφτηκε τίποτα", "); nothing was written"));

    // What this run added, so that a failure half-way (another workstation
    // adding the same code meanwhile, the file filling up) takes it all back.
    std::vector<std::pair<std::int32_t, appfiles::ItemRecord>> added;
    added.reserve(rows.size() * static_cast<std::size_t>(perItem));
    for (const ItemRow& row : rows) {
        for (int w = 0; w < perItem; ++w) {
            const appfiles::ItemRecord rec = ItemRecordOf(row, w);
            const std::int32_t n = AddNoted(items, rec, journal);
            if (n != 0) {
                added.emplace_back(n, rec);
                continue;
            }
            const int why = records::UfStatus();
            for (auto it = added.rbegin(); it != added.rend(); ++it) {
                appfiles::RemoveItem(items, it->first, it->second);
                if (journal != nullptr) journal->Note(appfiles::JournalEvent::kRemoved, it->first);
            }
            throw AdminError(Words("γραμμή ", "line ") + std::to_string(row.line) +
                             Words(": η εγγραφή δεν προστέθηκε (", ": the record was not added (") +
                             (why == records::kUfDuplicate
                                  ? Words("ο κωδικός προστέθηκε μόλις από άλλο σταθμό",
                                          "another workstation has just added the code")
                                  : Words("κατάσταση ", "status ") + std::to_string(why)) +
                             Words(")· δεν γράφτηκε τίποτα", "); nothing was written"));
        }
    }
    const std::size_t written = rows.size();
    std::printf("%s %d: %s %s (%s) %s %s\n", Words("Εταιρία", "Company").c_str(), company,
                written == 1 ? Words("εισήχθη", "imported").c_str() : Words("εισήχθησαν", "imported").c_str(),
                Counted(static_cast<long long>(written), "είδος", "είδη", "item", "items").c_str(),
                Counted(static_cast<long long>(written) * perItem, "εγγραφή", "εγγραφές", "record", "records").c_str(),
                Words("από", "from").c_str(), source.c_str());
    return 0;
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
