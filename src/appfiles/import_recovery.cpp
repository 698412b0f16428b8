#include "appfiles/import_recovery.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <thread>
#include <unordered_map>

#include "appfiles/app_file.h"
#include "appfiles/item_file.h"
#include "appfiles/item_index_rebuild.h"
#include "appfiles/state.h"
#include "console/file_spec.h"
#include "console/message_box.h"
#include "console/status_line.h"
#include "core/bytes.h"
#include "core/cp737.h"
#include "core/environment.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "records/os_error_text.h"
#include "records/records_state.h"
#include "records/uf_index.h"

namespace vc::appfiles {

using namespace records;

namespace {

constexpr int kItemIndexes = 2;

std::string Part(std::string_view base, int k) { return UfFileName(base, k); }
std::string CopyOf(const std::string& part) { return part + ".IMP"; }
std::string HalfCopyOf(const std::string& part) { return part + ".IMT"; }

void Hook(std::string_view stage) {
    if (App().importRecoveryHook) App().importRecoveryHook(stage);
}

std::string Number(std::int64_t n) { return std::to_string(n); }

// Blank-padded warehouse and code of a record, blanks at the end cut.
std::string ItemOf(const std::uint8_t* ident) {
    std::string s(reinterpret_cast<const char*>(ident), item::kWarehouseLen + item::kCodeLen);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
}

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

std::int64_t HostSize(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
}

// --- taking the copies ------------------------------------------------------

bool AllZero(const std::uint8_t* p, std::size_t n) {
    std::uint64_t any = 0;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        any |= w;
    }
    for (; i < n; ++i) any |= p[i];
    return any == 0;
}

// What a worker of CopyLeavingZeros copied of its part of the file: the end
// of the last piece written, or the errno that stopped it.
struct CopiedPart {
    std::int64_t end = 0;
    int error = 0;
};

// Copies bytes [from, to) of in to the same place of out, the 4 KiB pieces
// that are all zeros left out (neighbouring pieces in one write).
CopiedPart CopyPart(int in, int out, std::int64_t from, std::int64_t to) {
    constexpr std::size_t kBlock = 1 << 16, kPiece = 4096;
    std::vector<std::uint8_t> buf(kBlock);
    CopiedPart done;
    for (std::int64_t at = from; at < to;) {
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(kBlock, to - at));
        ssize_t got;
        do got = ::pread(in, buf.data(), want, static_cast<off_t>(at));
        while (got < 0 && errno == EINTR);
        if (got <= 0) {
            done.error = got < 0 ? errno : EIO;  // the file shorter than it was
            return done;
        }
        const auto n = static_cast<std::size_t>(got);
        const auto piece = [&](std::size_t p) { return std::min(kPiece, n - p); };
        std::size_t p = 0;
        while (p < n) {
            if (AllZero(buf.data() + p, piece(p))) {
                p += piece(p);
                continue;
            }
            std::size_t q = p + piece(p);
            while (q < n && !AllZero(buf.data() + q, piece(q))) q += piece(q);
            if (!WriteAt(out, buf.data() + p, q - p, at + static_cast<std::int64_t>(p))) {
                done.error = errno != 0 ? errno : ENOSPC;
                return done;
            }
            done.end = at + static_cast<std::int64_t>(q);
            p = q;
        }
        at += got;
    }
    return done;
}

// Copies each file from[i] to the new file to[i] (never through a link at
// either end), writing only the 4 KiB pieces that are not all zeros into a
// copy given the length of its file first: it reads back as the file. The
// files are read by a few workers at once, each taking the next share of
// whichever file is left (reading the host's cache is what takes the time),
// so that the small files do not wait for the large one. end[i] receives
// the end of the last piece written of file i. 0, or the error of the first
// file that failed (and no copy left of any).
std::uint16_t CopyLeavingZeros(const std::vector<std::string>& from, const std::vector<std::string>& to,
                               std::vector<std::int64_t>& end) {
    const std::size_t files = from.size();
    end.assign(files, 0);
    std::vector<Fd> in(files), out(files);
    std::vector<std::int64_t> size(files, 0);
    const auto removeMade = [&] {
        for (std::size_t i = 0; i < files; ++i)
            if (out[i].fd >= 0) RemoveName(to[i]);
    };
    const auto fail = [&](int e) {
        const std::uint16_t code = ImportFileError(e);
        removeMade();
        return code != 0 ? code : platform::kErrDiskFull;
    };
    for (std::size_t i = 0; i < files; ++i) {
        if (EntryKindOf(from[i]) == EntryKind::kLink) {
            removeMade();
            return platform::kErrLinkRefused;
        }
        std::uint16_t err = 0;
        in[i].fd = OpenForReading(from[i], err);
        if (in[i].fd >= 0) out[i].fd = CreateNewFile(to[i], err);
        if (out[i].fd < 0) {
            removeMade();
            return err;
        }
        size[i] = HostSize(in[i].fd);
        if (size[i] < 0) return fail(errno);
        if (::ftruncate(out[i].fd, static_cast<off_t>(size[i])) != 0) return fail(errno);
    }
    // Shares of kShare bytes (the last of a file shorter), taken in order.
    constexpr std::int64_t kShare = std::int64_t{4} << 20, kPerWorker = std::int64_t{16} << 20;
    struct Share {
        std::size_t file;
        std::int64_t from, to;
    };
    std::vector<Share> shares;
    std::int64_t total = 0;
    for (std::size_t i = 0; i < files; ++i) {
        total += size[i];
        for (std::int64_t at = 0; at < size[i]; at += kShare) shares.push_back({i, at, std::min(size[i], at + kShare)});
    }
    const auto workers = static_cast<int>(std::clamp<std::int64_t>(
        std::min<std::int64_t>(total / kPerWorker, std::thread::hardware_concurrency()), 1, 4));
    std::atomic<std::size_t> next{0};
    std::vector<CopiedPart> done(shares.size());
    const auto work = [&] {
        for (std::size_t s = next++; s < shares.size(); s = next++) {
            const Share& sh = shares[s];
            done[s] = CopyPart(in[sh.file].fd, out[sh.file].fd, sh.from, sh.to);
        }
    };
    std::vector<std::thread> threads;
    for (int w = 1; w < workers; ++w) threads.emplace_back(work);
    work();
    for (std::thread& t : threads) t.join();
    // Shares come file by file: the first error found is of the first file
    // that failed.
    for (std::size_t s = 0; s < shares.size(); ++s) {
        if (done[s].error != 0) return fail(done[s].error);
        end[shares[s].file] = std::max(end[shares[s].file], done[s].end);
    }
    return 0;
}

// --- putting the copies back ------------------------------------------------

struct Held {
    platform::FileHandle h = 0;
    ~Held() { platform::OsClose(h); }
};

// The check values the journal gives for each record it names.
std::unordered_map<std::int32_t, std::vector<std::uint64_t>> Named(const std::vector<JournalEntry>& entries) {
    std::unordered_map<std::int32_t, std::vector<std::uint64_t>> named;
    for (const JournalEntry& e : entries)
        if (e.event == JournalEvent::kAdding) named[e.record].push_back(e.check);
    return named;
}

// "" when the data file differs from its copy only in records the journal
// names, each as the import wrote it or freed (or, beyond the count the
// header now gives, anything: such a slot holds no record, whatever an
// import stopped half-way through its write left there), and in the
// header's counts; else why not.
std::string ChangedAfterTheImport(const std::string& data, const ImportJournal& journal,
                                  const std::vector<JournalEntry>& entries) {
    std::uint16_t err = 0;
    Fd live{OpenForReading(data, err)}, copy{OpenForReading(CopyOf(data), err)};
    if (live.fd < 0 || copy.fd < 0) return "δεν διαβάζεται το αντίγραφο ("_cp.str() + records::OsErrorCause(err) + ")";
    const std::int64_t size = HostSize(live.fd);
    const std::size_t r = kItemRecordSize;
    if (size != HostSize(copy.fd) || size < static_cast<std::int64_t>(r) || size % static_cast<std::int64_t>(r) != 0)
        return "το αντίγραφο δεν έχει το μέγεθος του αρχείου ειδών"_cp.str();
    const auto named = Named(entries);
    constexpr std::size_t kRun = 29;  // records read at once
    std::vector<std::uint8_t> a(kRun * r), b(kRun * r);
    const auto records = static_cast<std::int32_t>(size / static_cast<std::int64_t>(r));
    std::int32_t count = 0;  // the live header's
    for (std::int32_t first = 0; first < records; first += static_cast<std::int32_t>(kRun)) {
        const auto n =
            static_cast<std::size_t>(std::min<std::int32_t>(static_cast<std::int32_t>(kRun), records - first));
        const std::int64_t at = static_cast<std::int64_t>(first) * static_cast<std::int64_t>(r);
        if (ReadAt(live.fd, a.data(), n * r, at) != n * r || ReadAt(copy.fd, b.data(), n * r, at) != n * r)
            return "δεν διαβάζεται το αρχείο ειδών"_cp.str();
        if (std::memcmp(a.data(), b.data(), n * r) == 0) continue;
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint8_t* now = a.data() + i * r;
            const std::uint8_t* was = b.data() + i * r;
            const std::int32_t rec = first + static_cast<std::int32_t>(i);
            if (rec == 0) count = GetI32(now, 0);
            if (rec == 0) {
                if (std::memcmp(now + kHeaderSize, was + kHeaderSize, r - kHeaderSize) != 0)
                    return "η επικεφαλίδα του αρχείου ειδών άλλαξε μετά τη διακοπή"_cp.str();
                continue;
            }
            if (std::memcmp(now, was, r) == 0) continue;
            const auto it = named.find(rec);
            const bool ours = it != named.end() &&
                              (now[0] == 0 || rec > count ||
                               std::find(it->second.begin(), it->second.end(), journal.Check(now)) != it->second.end());
            if (!ours)
                return "η εγγραφή "_cp.str() + Number(rec) + " του αρχείου ειδών άλλαξε μετά τη διακοπή"_cp.str();
        }
    }
    return {};
}

// Puts the copies back as one step for every other workstation: the live
// parts and the copies are held alone while the copies take their places.
// "" when done; else why not (and nothing was changed).
std::string PutBackCopies(std::string_view base, const ImportJournal& journal,
                          const std::vector<JournalEntry>& entries) {
    const std::string data = Part(base, 0);
    if (EntryKindOf(CopyOf(data)) != EntryKind::kFile) return "δεν βρέθηκε το αντίγραφο του αρχείου ειδών"_cp.str();
    std::vector<int> parts;
    for (int k = kItemIndexes; k >= 0; --k) {
        const EntryKind kind = EntryKindOf(CopyOf(Part(base, k)));
        if (kind == EntryKind::kFile)
            parts.push_back(k);
        else if (kind != EntryKind::kNone)
            return "το "_cp.str() + console::FileNamePart(CopyOf(Part(base, k))) + " δεν είναι αντίγραφο"_cp.str();
    }
    std::vector<Held> live(kItemIndexes + 1), copies(kItemIndexes + 1);
    constexpr std::uint16_t kAlone = platform::kShareExclusive | platform::kAccessReadWrite;
    for (int k = 0; k <= kItemIndexes; ++k) {
        const std::uint16_t e = platform::OsOpen(live[static_cast<std::size_t>(k)].h, Part(base, k), kAlone, false);
        if (e == platform::kErrSharingViolation) return "το αρχείο ειδών το είχε ανοιχτό άλλος σταθμός"_cp.str();
        if (e != 0) return "το αρχείο ειδών δεν ανοίγει ("_cp.str() + records::OsErrorCause(e) + ")";
    }
    for (int k : parts)
        if (platform::OsOpen(copies[static_cast<std::size_t>(k)].h, CopyOf(Part(base, k)), kAlone, false) != 0 ||
            EntryKindOf(CopyOf(Part(base, k))) != EntryKind::kFile)
            return "το αντίγραφο "_cp.str() + console::FileNamePart(CopyOf(Part(base, k))) + " δεν ανοίγει"_cp.str();
    const std::string changed = ChangedAfterTheImport(data, journal, entries);
    if (!changed.empty()) return changed;
    Hook("exchange");
    for (int k : parts)
        if (const std::uint16_t e = ReplaceName(CopyOf(Part(base, k)), Part(base, k)); e != 0)
            return "το αντίγραφο δεν μπήκε στη θέση του ("_cp.str() + records::OsErrorCause(e) + ")";
    Hook("exchanged");
    return {};
}

// --- taking back by the journal ---------------------------------------------

struct Track {
    JournalEntry adding;
    bool added = false, keyed = false, removed = false;
};

// The records of one journal in the order they were begun.
std::vector<Track> Tracks(const std::vector<JournalEntry>& entries) {
    std::vector<Track> tracks;
    std::map<std::int32_t, std::size_t> at;
    for (const JournalEntry& e : entries) {
        if (e.event == JournalEvent::kAdding) {
            at[e.record] = tracks.size();
            tracks.push_back({e});
            continue;
        }
        const auto it = at.find(e.record);
        if (it == at.end()) continue;
        Track& t = tracks[it->second];
        if (e.event == JournalEvent::kAdded) t.added = true;
        if (e.event == JournalEvent::kKeyed) t.keyed = true;
        if (e.event == JournalEvent::kRemoved) t.removed = true;
    }
    return tracks;
}

// Warning boxes of the record files are counted instead of shown while a
// take-back deletes keys from an index that may be half updated: it is
// rebuilt afterwards.
class QuietWarnings {
public:
    QuietWarnings() : saved_(Records().ui.warning) {
        Records().ui.warning = [this](std::string_view) { ++count_; };
    }
    ~QuietWarnings() { Records().ui.warning = saved_; }
    int Count() const { return count_; }

private:
    std::function<void(std::string_view)> saved_;
    int count_ = 0;
};

struct UpdateLock {
    AppFile& f;
    explicit UpdateLock(AppFile& items) : f(items) { UfLockUpdate(f.DataH(), f.Data(), true); }
    ~UpdateLock() { UfLockUpdate(f.DataH(), f.Data(), false); }
};

// Undoes what one journal says its import wrote; gives whether the indexes
// must be rebuilt.
bool UndoByJournal(AppFile& items, const ImportJournal& journal, const std::vector<JournalEntry>& entries,
                   ImportRecovery& r) {
    const std::vector<Track> tracks = Tracks(entries);
    bool rebuild = false;
    QuietWarnings quiet;
    std::vector<std::uint8_t> buf(kItemRecordSize);
    for (auto t = tracks.rbegin(); t != tracks.rend(); ++t) {
        const std::int32_t n = t->adding.record;
        if (t->removed) continue;
        UpdateLock lock(items);
        UfDescriptor& d = items.Data();
        UfRefreshHeader(items.DataH(), d);
        if (n < 1 || n > d.Capacity()) continue;
        const std::int64_t at = static_cast<std::int64_t>(n) * d.RecordSize();
        UfReadAt(items.DataH(), buf.data(), at, buf.size(), UfPoint::kReadRecord);
        const bool asWritten = buf[0] != 0 && journal.Check(buf.data()) == t->adding.check;
        const bool counted = n <= d.Count() && n != d.FreeHead();
        if (!asWritten && !t->added && !counted && buf[0] != 0) {
            // Cut short by the stop while it was written, the header never
            // took it in: the slot gets back the marker it had.
            UfWriteAt(items.DataH(), t->adding.before.data(), at, t->adding.before.size(), UfPoint::kWriteRecord);
            ++r.freed;
            continue;
        }
        if (!asWritten) {
            // Changed since: still the import's item (same warehouse and
            // code), it stays and is told; freed or reused, it is not ours.
            // (One whose add was noted but not its end is told as well: the
            // add may have ended before the kill.)
            if (buf[0] != 0 && n <= d.Count() && (t->added || n != d.FreeHead()) &&
                std::memcmp(buf.data(), t->adding.item.data(), t->adding.item.size()) == 0) {
                r.stayed.push_back({ItemOf(t->adding.item.data()), n});
                // A record that stays has its keys: the import may have
                // stopped before it put them in.
                if (!t->keyed) rebuild = true;
            }
            continue;
        }
        if (!t->added && (n > d.Count() || n == d.FreeHead())) {
            // Written, but the header never took it in: the slot gets back
            // the marker it had.
            UfWriteAt(items.DataH(), t->adding.before.data(), at, t->adding.before.size(), UfPoint::kWriteRecord);
            ++r.freed;
            continue;
        }
        for (int i = 1; i <= kItemIndexes; ++i)
            for (const KeyBuffer& key : ItemKeysOf(buf.data(), i)) {
                if (!UfDeleteKey(items.IndexH(i), items.Index(i), key.data(), n).ok() && t->keyed) rebuild = true;
            }
        UfDeleteRec(items.DataH(), items.Data(), n);
        ++r.freed;
        if (t->added && !t->keyed) rebuild = true;
    }
    return rebuild || quiet.Count() > 0;
}

// Takes back the journals held, writing ones first from copies where they
// can be, else by their entries; removes each journal that is done with.
void TakeBackHeld(std::vector<ImportJournal>& held, std::string_view base, ImportRecovery& r) {
    std::vector<ImportJournal*> undo;
    // A take-back that was itself stopped may have stopped inside its
    // rebuild of the indexes: they are rebuilt whatever the journal's
    // records say now.
    bool takenBackBefore = false;
    for (ImportJournal& j : held) {
        if (j.Stage() == ImportStage::kTakingBack) takenBackBefore = true;
        if (j.Stage() == ImportStage::kWriting || j.Stage() == ImportStage::kTakingBack) {
            // Marked, so that a new import of its workstation waits for the
            // take-back instead of taking it for an import under way.
            j.SetStage(ImportStage::kTakingBack);
            undo.push_back(&j);
            continue;
        }
        // Nothing written yet, or done and only its copies to remove.
        if (j.Kind() == ImportKind::kCopies) RemoveImportCopies(base);
        j.Remove();
    }
    if (undo.empty()) return;
    if (undo.size() == 1 && undo[0]->Kind() == ImportKind::kCopies && r.running == 0) {
        const std::string why = PutBackCopies(base, *undo[0], undo[0]->Entries());
        if (why.empty()) {
            RemoveImportCopies(base);
            undo[0]->SetStage(ImportStage::kTakenBack);
            undo[0]->Remove();
            ++r.takenBack;
            ++r.fromCopies;
            return;
        }
        r.copiesUnused = why;
    }
    AppFile items;
    AppFileOpening opened = OpenAppFile(items, records::OpenMode::kExclusive, base, kItemIndexes, ItemKeyLength);
    if (!opened.ok() && opened.status().Is(kUfUnavailable)) {  // others have it open: the lock protocol then
        CloseAppFile(items);
        opened = OpenAppFile(items, records::OpenMode::kShared, base, kItemIndexes, ItemKeyLength);
    }
    if (!opened.ok()) {
        CloseAppFile(items);
        r.failure = opened.status().Is(kUfMissing)
                        ? "το αρχείο ειδών δεν υπάρχει"_cp.str()
                        : "το αρχείο ειδών το χρησιμοποιεί άλλο πρόγραμμα αποκλειστικά"_cp.str();
        return;
    }
    if (items.Data().RecordSize() != kItemRecordSize) {
        CloseAppFile(items);
        r.failure = "το αρχείο ειδών δεν έχει εγγραφές ειδών (μέγεθος εγγραφής "_cp.str() +
                    Number(items.Data().RecordSize()) + ")";
        return;
    }
    bool rebuild = takenBackBefore;
    for (ImportJournal* j : undo) rebuild = UndoByJournal(items, *j, j->Entries(), r) || rebuild;
    if (rebuild) {
        UpdateLock lock(items);
        if (!RebuildItemIndexes(items))
            r.failure =
                "τα ευρετήρια του αρχείου ειδών δεν ξαναφτιάχτηκαν (κατάσταση "_cp.str() + Number(UfStatus()) + ")";
        else
            r.rebuilt = true;
    }
    CloseAppFile(items);
    if (!r.failure.empty()) return;
    for (ImportJournal* j : undo) {
        if (j->Kind() == ImportKind::kCopies) RemoveImportCopies(base);
        j->SetStage(ImportStage::kTakenBack);
        j->Remove();
        ++r.takenBack;
    }
}

}  // namespace

std::uint16_t TakeImportCopies(std::string_view itemBase, std::int64_t* dataEnd) {
    // A link or anything but a file under a copy's name is not ours to
    // remove or to write through: the import is refused.
    for (int k = 0; k <= kItemIndexes; ++k)
        for (const std::string& name : {HalfCopyOf(Part(itemBase, k)), CopyOf(Part(itemBase, k))})
            if (const EntryKind kind = EntryKindOf(name); kind == EntryKind::kLink || kind == EntryKind::kOther)
                return kind == EntryKind::kLink ? platform::kErrLinkRefused : platform::kErrAccessDenied;
    RemoveImportCopies(itemBase);
    std::vector<std::string> parts, halves;
    for (int k = 0; k <= kItemIndexes; ++k) {
        parts.push_back(Part(itemBase, k));
        halves.push_back(HalfCopyOf(parts.back()));
    }
    std::vector<std::int64_t> ends;
    std::uint16_t e = CopyLeavingZeros(parts, halves, ends);
    for (int k = 0; k <= kItemIndexes && e == 0; ++k)
        e = platform::OsRename(halves[static_cast<std::size_t>(k)], CopyOf(parts[static_cast<std::size_t>(k)]));
    if (e == 0 && dataEnd != nullptr) *dataEnd = ends[0];
    if (e != 0) RemoveImportCopies(itemBase);
    return e;
}

void RemoveImportCopies(std::string_view itemBase) {
    for (int k = 0; k <= kItemIndexes; ++k) {
        const std::string part = Part(itemBase, k);
        for (const std::string& name : {HalfCopyOf(part), CopyOf(part), part + ".IMD"})
            if (EntryKindOf(name) == EntryKind::kFile) RemoveName(name);
    }
}

ImportRecovery RecoverInterruptedImports(std::string_view itemBase) {
    ImportRecovery r;
    const std::vector<std::string> journals = FindImportJournals(itemBase);
    Hook("listed");
    std::vector<ImportJournal> held;
    for (const std::string& path : journals) {
        ImportJournal j;
        switch (j.TakeOver(path)) {
            case ImportJournal::Claim::kClaimed:
                held.push_back(std::move(j));
                break;
            case ImportJournal::Claim::kHeld:
                ++r.running;
                break;
            case ImportJournal::Claim::kGone:
                break;
            case ImportJournal::Claim::kLink:
                r.failure = "το "_cp.str() + console::FileNamePart(path) + " "_cp.str() +
                            records::OsErrorCause(platform::kErrLinkRefused) + "· σβήστε το"_cp.str();
                break;
            case ImportJournal::Claim::kNotAJournal:
                r.failure = "το "_cp.str() + console::FileNamePart(path) +
                            " δεν είναι ημερολόγιο εισαγωγής· σβήστε το"_cp.str();
                break;
        }
    }
    if (!r.failure.empty()) return r;
    // Copies without a journal are left to the next import that takes
    // copies: removing them here could race with an import just begun.
    TakeBackHeld(held, itemBase, r);
    return r;
}

ImportRecovery TakeBackOwnImport(ImportJournal& own, std::string_view itemBase) {
    ImportRecovery r;
    std::vector<ImportJournal> held;
    held.push_back(std::move(own));
    TakeBackHeld(held, itemBase, r);
    return r;
}

bool ImportJournalsPresent(std::string_view itemBase) { return !FindImportJournals(itemBase).empty(); }

bool ImportTakeBackPending(std::string_view itemBase) {
    for (const std::string& path : FindImportJournals(itemBase)) {
        ImportStage stage = ImportStage::kPreparing;
        if (!JournalHeld(path) || (PeekImportStage(path, stage) && stage == ImportStage::kTakingBack)) return true;
    }
    return false;
}

bool ImportUnderWay(std::string_view itemBase) {
    for (const std::string& path : FindImportJournals(itemBase))
        if (JournalHeld(path)) return true;
    return false;
}

bool AwaitTakeBackOf(std::string_view itemBase, int workstation, ImportRecovery& r, double seconds) {
    const std::string path = ImportJournalPath(itemBase, workstation);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // A take-back holds a journal a moment before it marks it as being taken
    // back: a journal held and still marked preparing or writing for longer
    // than these turns is an import of this workstation under way.
    constexpr int kTurnsToMark = 10;
    int heldTurns = 0;
    for (;;) {
        if (EntryKindOf(path) == EntryKind::kNone) return true;
        ImportStage stage = ImportStage::kPreparing;
        const bool marked =
            PeekImportStage(path, stage) && stage != ImportStage::kPreparing && stage != ImportStage::kWriting;
        // Neither marked nor held: the journal of a run that stopped, which
        // the turn below takes back.
        if (marked || !JournalHeld(path))
            heldTurns = 0;
        else if (++heldTurns > kTurnsToMark)
            return false;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        platform::SleepMs(20);
        // A take-back that stopped itself left the journal to the next one.
        const ImportRecovery again = RecoverInterruptedImports(itemBase);
        r.takenBack += again.takenBack;
        r.fromCopies += again.fromCopies;
        r.freed += again.freed;
        r.rebuilt = r.rebuilt || again.rebuilt;
        r.stayed.insert(r.stayed.end(), again.stayed.begin(), again.stayed.end());
        if (!again.failure.empty()) r.failure = again.failure;
        if (!again.copiesUnused.empty()) r.copiesUnused = again.copiesUnused;
    }
}

std::vector<std::string> RecoveryLines(const ImportRecovery& r) {
    std::vector<std::string> lines;
    if (r.fromCopies > 0)
        lines.push_back(
            "μια εισαγωγή ειδών που διακόπηκε αναιρέθηκε: το αρχείο ειδών επανήλθε όπως ήταν πριν από αυτήν"_cp.str());
    if (!r.copiesUnused.empty())
        lines.push_back("τα αντίγραφα μιας εισαγωγής ειδών που διακόπηκε δεν επανήλθαν, γιατί "_cp.str() +
                        r.copiesUnused);
    if (r.takenBack > r.fromCopies || r.freed > 0)
        lines.push_back("αναιρέθηκαν "_cp.str() + Number(r.freed) +
                        " εγγραφές μιας εισαγωγής ειδών που διακόπηκε"_cp.str() +
                        (r.rebuilt ? " και τα ευρετήρια του αρχείου ειδών ξαναφτιάχτηκαν"_cp.str() : std::string()));
    if (!r.stayed.empty()) {
        lines.push_back("έμειναν στο αρχείο ειδών "_cp.str() + Number(static_cast<std::int64_t>(r.stayed.size())) +
                        " εγγραφές της εισαγωγής, γιατί άλλαξαν μετά τη διακοπή (π.χ. από μετατροπή ΦΠΑ)· "
                        "ελέγξτε τις και σβήστε όσες δεν πρέπει να μείνουν:"_cp.str());
        for (const StayedRecord& s : r.stayed)
            lines.push_back("  εγγραφή "_cp.str() + Number(s.record) + ": αποθήκη "_cp.str() + s.item.substr(0, 2) +
                            ", κωδικός "_cp.str() + (s.item.size() > 2 ? s.item.substr(2) : std::string()));
    }
    if (!r.failure.empty()) lines.push_back("μια εισαγωγή ειδών που διακόπηκε δεν αναιρέθηκε: "_cp.str() + r.failure);
    return lines;
}

namespace {

const std::string& ImportUnderWayText() {
    static const std::string text =
        "ΠΡΟΣΟΧΗ : Μια εισαγωγή ειδών είναι σε εξέλιξη στην εταιρία.|───────   Η εταιρία ανοίγει μόλις τελειώσει."_cp
            .str();
    return text;
}

}  // namespace

bool SettleInterruptedImports(std::string_view itemBase) {
    if (!ImportJournalsPresent(itemBase)) return true;
    console::StatusLine(console::kStatusMessage, "- Αναίρεση εισαγωγής ειδών που διακόπηκε..."_cp, 18);
    const ImportRecovery r = RecoverInterruptedImports(itemBase);
    console::StatusLine(console::kStatusMessage, "- Ελεγχος Αρχείων Εφαρμογής..."_cp, 18);
    if (!r.failure.empty()) {
        console::MessageBox("ΠΡΟΣΟΧΗ : Μια εισαγωγή ειδών που διακόπηκε δεν αναιρέθηκε:|───────   "_cp.str() +
                            r.failure + ".|          Η εταιρία δεν ανοίγει πριν αναιρεθεί."_cp.str());
        return false;
    }
    if (r.takenBack > 0) {
        std::string text = "ΠΡΟΣΟΧΗ : Μια εισαγωγή ειδών που διακόπηκε αναιρέθηκε.|───────   "_cp.str();
        if (r.fromCopies > 0)
            text += "Το αρχείο ειδών επανήλθε όπως ήταν πριν από αυτήν."_cp.str();
        else
            text += "Αφαιρέθηκαν οι "_cp.str() + Number(r.freed) + " εγγραφές της"_cp.str() +
                    (r.rebuilt ? " και τα ευρετήρια ξαναφτιάχτηκαν."_cp.str() : std::string("."));
        if (!r.copiesUnused.empty())
            text += "|          Τα αντίγραφά της δεν επανήλθαν, γιατί "_cp.str() + r.copiesUnused + ".";
        if (!r.stayed.empty()) {
            text += "|          Έμειναν "_cp.str() + Number(static_cast<std::int64_t>(r.stayed.size())) +
                    " εγγραφές της, που άλλαξαν μετά τη διακοπή:|          "_cp.str();
            for (std::size_t i = 0; i < r.stayed.size() && i < 4; ++i)
                text += (i ? ", " : "") + r.stayed[i].item.substr(std::min<std::size_t>(2, r.stayed[i].item.size()));
            if (r.stayed.size() > 4) text += " ...";
        }
        console::Notice(text);
    }
    if (r.running > 0) {
        console::MessageBox(ImportUnderWayText());
        return false;
    }
    return true;
}

bool NoImportBeganMeanwhile(std::string_view itemBase) {
    if (!ImportJournalsPresent(itemBase)) return true;
    console::MessageBox(ImportUnderWayText());
    return false;
}

}  // namespace vc::appfiles
