#include "admin/import_undo.h"

#include <cstdio>
#include <filesystem>

#include "admin/disk_room.h"
#include "admin/items.h"
#include "admin/session.h"
#include "appfiles/app_file.h"
#include "appfiles/item_file.h"
#include "appfiles/item_index_rebuild.h"
#include "core/environment.h"
#include "core/bytes.h"
#include "records/records_state.h"
#include "records/uf_file.h"

namespace vc::admin {

namespace fs = std::filesystem;

ImportCopies::ImportCopies(const std::string& base) {
    for (int k = 0; k <= 9; ++k) {
        const std::string name = HostPathOf(records::UfFileName(base, k));
        if (fs::exists(name)) files_.push_back(name);
    }
}

bool ImportCopies::AnyLeft() const {
    for (const auto& f : files_)
        if (fs::exists(f + ".IMP")) return true;
    return false;
}

void ImportCopies::Take() {
    RequireRoomForCopies(files_, "του αρχείου ειδών");
    try {
        for (const auto& f : files_) {
            // Never through a link planted at either name (refused, 1921).
            if (const std::uint16_t e = platform::OsCopyFile(f, f + ".IMT"))
                throw AdminError("δεν γράφεται αντίγραφο του αρχείου ειδών " + f + ".IMT: " + ErrorCause(e) + "· δεν γράφτηκε τίποτα");
            fs::rename(f + ".IMT", f + ".IMP");
        }
    } catch (const AdminError&) {
        Discard();
        throw;
    } catch (const fs::filesystem_error& e) {
        Discard();
        throw AdminError(std::string("δεν γράφεται αντίγραφο του αρχείου ειδών (") + e.what() + ")· δεν γράφτηκε τίποτα");
    }
}

void ImportCopies::Restore() {
    for (const auto& f : files_)
        if (fs::exists(f + ".IMP")) fs::rename(f + ".IMP", f);
    Discard();
}

// The data file's copy is renamed to NAME.IMD first: from then on the
// copies are stale, and a run that stops half-way through removing them
// leaves a mark that tells the next one to finish removing, not to put
// back a mixture of old and new files.
void ImportCopies::Discard() {
    std::error_code ec;
    if (files_.empty()) return;
    const std::string mark = files_[0] + ".IMD";
    if (fs::exists(files_[0] + ".IMP")) fs::rename(files_[0] + ".IMP", mark, ec);
    for (const auto& f : files_) {
        fs::remove(f + ".IMP", ec);
        fs::remove(f + ".IMT", ec);
    }
    fs::remove(mark, ec);
}

bool ImportCopies::Discarding() const { return !files_.empty() && fs::exists(files_[0] + ".IMD"); }

namespace {

constexpr std::uint16_t kEntrySize = 8;

// One journal per workstation, so that imports of several run at once.
std::string JournalPrefix() { return records::UfFileName(ItemFilePath(), 0) + ".IMJ"; }
std::string JournalPath() { return JournalPrefix() + std::to_string(WorkstationNumber()); }

// The suite paths of every journal beside the item file.
std::vector<std::string> Journals() {
    const std::string prefix = JournalPrefix();
    const std::string dir = prefix.substr(0, prefix.find_last_of('\\') + 1);
    const std::string name = prefix.substr(dir.size());
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(HostPathOf(dir.empty() ? "." : dir), ec)) {
        const std::string f = e.path().filename().string();
        if (f.size() > name.size() && f.compare(0, name.size(), name) == 0) found.push_back(dir + f);
    }
    return found;
}

// FNV-1a over the record's bytes.
std::uint32_t RecordCheck(const appfiles::ItemRecord& rec) {
    std::uint32_t h = 2166136261u;
    for (std::uint8_t b : rec.bytes) h = (h ^ b) * 16777619u;
    return h;
}

const std::string kRunning =
    "μια εισαγωγή ειδών είναι σε εξέλιξη· μια διακομμένη εισαγωγή θα αναιρεθεί όταν δεν τρέχει καμία";

struct JournalEntry {
    std::int32_t record;
    std::uint32_t check;
};

// The entries of a journal no import holds; false while an import holds it.
bool ReadJournal(const std::string& path, std::vector<JournalEntry>& entries) {
    platform::FileHandle h = 0;
    const std::uint16_t e =
        platform::OsOpen(h, path, platform::kAccessRead | platform::kShareExclusive | platform::kOpenNoFollow, false);
    if (e == platform::kErrSharingViolation) return false;
    if (e != 0) throw AdminError("δεν ανοίγει το " + Utf8(path) + ": " + ErrorCause(e));
    std::uint8_t b[kEntrySize];
    std::uint16_t done = 0;
    for (std::int32_t at = 0; platform::OsRead(h, b, at, done, kEntrySize) == 0 && done == kEntrySize;
         at += kEntrySize)
        entries.push_back({GetI32(b, 0), GetU32(b, 4)});
    platform::OsClose(h);
    return true;
}

struct ExclusiveItems {
    appfiles::AppFile f;
    ExclusiveItems() {
        if (appfiles::OpenAppFile(f, 0, ItemFilePath(), 2, appfiles::ItemKeyLength) < 0) return;
        appfiles::CloseAppFile(f);
        throw AdminError("το αρχείο ειδών " + ItemFilePath() +
                         " το χρησιμοποιεί άλλο πρόγραμμα· μια διακομμένη εισαγωγή αναιρείται μόνο όταν κανείς "
                         "άλλος δεν το χρησιμοποιεί");
    }
    ~ExclusiveItems() { appfiles::CloseAppFile(f); }
};

void TakeBack(const std::vector<JournalEntry>& entries) {
    int freed = 0;
    ExclusiveItems items;
    appfiles::ItemRecord rec;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (it->record < 1 || it->record > items.f.Data().Count()) continue;
        appfiles::ReadItem(items.f, it->record, rec);
        if (records::UfStatus() != records::kUfOk || RecordCheck(rec) != it->check) continue;
        records::UfDeleteRec(items.f.DataH(), items.f.Data(), it->record);
        ++freed;
    }
    if (!appfiles::RebuildItemIndexes(items.f, ItemFilePath()))
        throw AdminError("τα ευρετήρια του αρχείου ειδών δεν ξαναφτιάχτηκαν (κατάσταση " +
                         std::to_string(records::UfStatus()) + ")· η διακομμένη εισαγωγή μένει να αναιρεθεί");
    std::fprintf(stderr,
                 "vatconv-admin: αναιρέθηκαν %d εγγραφές μιας διακομμένης εισαγωγής και τα ευρετήρια του αρχείου "
                 "ειδών ξαναφτιάχτηκαν\n",
                 freed);
}

void RestoreCopies() {
    ImportCopies copies(ItemFilePath());
    if (copies.Discarding()) return copies.Discard();  // the import had ended
    if (!copies.AnyLeft()) return;
    {
        ExclusiveItems items;  // no import is running
    }
    copies.Restore();
    std::fprintf(stderr, "vatconv-admin: το αρχείο ειδών επανήλθε όπως ήταν πριν από μια διακομμένη εισαγωγή\n");
}

}  // namespace

ImportJournal::ImportJournal() {
    const std::uint16_t e = platform::OsOpen(h_, JournalPath(), platform::kAccessReadWrite | platform::kOpenNoFollow, true);
    if (e == platform::kErrSharingViolation)
        throw AdminError("μια άλλη εισαγωγή ειδών από τον ίδιο σταθμό είναι σε εξέλιξη· δεν γράφτηκε τίποτα");
    if (e != 0)
        throw AdminError("δεν γράφεται το " + Utf8(JournalPath()) + ": " + ErrorCause(e) + "· δεν γράφτηκε τίποτα");
}

ImportJournal::~ImportJournal() { platform::OsClose(h_); }

void ImportJournal::Note(std::int32_t record, const appfiles::ItemRecord& rec) {
    std::uint8_t b[kEntrySize];
    PutI32(b, 0, record);
    PutU32(b, 4, RecordCheck(rec));
    std::uint16_t done = 0;
    const std::uint16_t e = platform::OsWrite(h_, b, entries_ * kEntrySize, done, kEntrySize);
    if (e != 0) throw AdminError("δεν γράφεται το " + Utf8(JournalPath()) + ": " + ErrorCause(e));
    ++entries_;
}

void ImportJournal::Finish() {
    platform::OsClose(h_);
    platform::OsDelete(JournalPath());
}

void RecoverInterruptedImport() {
    // A journal that an import still holds is a running import's: while one
    // runs, nothing is taken back (its copies and records would be).
    std::vector<std::string> stale;
    std::vector<JournalEntry> entries;
    bool running = false;
    for (const std::string& j : Journals()) {
        if (ReadJournal(j, entries))
            stale.push_back(j);
        else
            running = true;
    }
    if (running) {
        if (!stale.empty() || ImportCopies(ItemFilePath()).AnyLeft())
            std::fprintf(stderr, "vatconv-admin: %s\n", kRunning.c_str());
        return;
    }
    RestoreCopies();
    if (!entries.empty()) TakeBack(entries);
    for (const std::string& j : stale) platform::OsDelete(j);
}

bool ImportRunning() {
    for (const std::string& j : Journals()) {
        platform::FileHandle h = 0;
        const std::uint16_t e = platform::OsOpen(h, j, platform::kAccessRead | platform::kShareExclusive, false);
        if (e == platform::kErrSharingViolation) return true;
        if (e == 0) platform::OsClose(h);
    }
    return false;
}

}  // namespace vc::admin
