// The journal an import of items keeps beside the item file, and the small
// file services of an import's own files (its journal, its copies): every
// one is created new and never opened through a symbolic link, so that a
// link planted under one of their names can neither be written through
// nor be read as a journal. The design of imports and their take-back is
// told at the top of import_recovery.h.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "appfiles/item_record.h"

namespace vc::appfiles {

// Which way an import can be undone: from copies of the item file taken
// before it wrote (an import that holds the file alone), or from its
// journal alone (an import among other workstations).
enum class ImportKind : std::uint8_t { kCopies = 'C', kRecords = 'R' };

// How far the import got. Only an import stopped while writing has
// anything to undo; one stopped while preparing wrote nothing, and one
// that was done had only its copies left to remove. kTakingBack: a
// take-back holds it (still to undo, should that take-back stop too).
enum class ImportStage : std::uint8_t { kPreparing = 0, kWriting = 1, kDone = 2, kTakenBack = 3, kTakingBack = 4 };

// The events of one record, each noted as it happens:
//   kAdding   before the record is added: the number it will get, a check
//             value of its bytes, the first 8 bytes of that slot as they
//             are (a free record's marker), the warehouse and code;
//   kAdded    the record and the data file's header are written;
//   kKeyed    every key of the record is in both indexes;
//   kRemoved  the import took the record back itself (keys and record).
enum class JournalEvent : std::uint8_t { kAdding = 'A', kAdded = 'W', kKeyed = 'K', kRemoved = 'R' };

struct JournalEntry {
    JournalEvent event = JournalEvent::kAdding;
    std::int32_t record = 0;
    std::uint64_t check = 0;
    std::array<std::uint8_t, 8> before{};
    std::array<std::uint8_t, item::kWarehouseLen + item::kCodeLen> item{};
};

// The check value of a record's 2,240 bytes that a journal of the version
// notes: 1, 64-bit FNV-1a over the bytes; 2, the sum (mod 2^64) over its
// 280 words (little-endian) of a bijective mix of each word with a
// constant of its place, which tells apart any two records that differ in
// one word and is cheap enough to be taken of every record an import
// writes (a word of zeros adds a known amount, and most words of an item
// record are zeros).
std::uint64_t ItemCheck(const std::uint8_t* record, int version);
// The version new journals are made with.
inline constexpr int kJournalVersion = 2;
// The check of version 2 of a record known to hold zeros in every 8-byte
// word but those listed (word w: bytes 8w to 8w + 7): the words listed are
// all that is read.
std::uint64_t ItemCheckOfWords(const std::uint8_t* record, const std::size_t* words, std::size_t count);

// The journal of a workstation: the item file's data file name + ".IMJ" +
// the workstation number (one per workstation, so that several import at
// once; 0 without TASK).
std::string ImportJournalPath(std::string_view itemBase, int workstation);
// The names of the journals beside the item file (suite paths), found by
// listing its directory: ".IMJ" followed by digits only.
std::vector<std::string> FindImportJournals(std::string_view itemBase);

// Whether a run holds the journal at path now (without taking it).
bool JournalHeld(const std::string& path);
// The stage a journal's header gives, read without taking it; false when
// there is no such journal.
bool PeekImportStage(const std::string& path, ImportStage& stage);

// A journal this run holds: the one its import writes, or one left by a run
// that did not end and taken over for its take-back. It is held by a lock
// on its first byte for as long as this object has it open: a journal that
// can be locked belongs to nobody. Closing without Remove leaves the file
// for the next run to take back.
class ImportJournal {
public:
    ImportJournal() = default;
    ~ImportJournal();
    ImportJournal(ImportJournal&& other) noexcept;
    ImportJournal& operator=(ImportJournal&& other) noexcept;
    ImportJournal(const ImportJournal&) = delete;
    ImportJournal& operator=(const ImportJournal&) = delete;

    // Creates and holds this workstation's journal for an import of the
    // kind (stage kPreparing). 0, or an error number: 80 when a file of
    // that name is there, 32 when another run took it the moment it was
    // made, else the file system's. Nothing is left behind on an error.
    std::uint16_t Create(std::string_view itemBase, int workstation, ImportKind kind);

    enum class Claim { kClaimed, kHeld, kGone, kLink, kNotAJournal };
    // Takes over the journal at path: kHeld when its import (or another
    // take-back) holds it, kGone when it is no longer there (its owner
    // finished and removed it), kLink for a symbolic link, kNotAJournal for
    // a directory or a file that does not read as a journal (both left as
    // they are).
    Claim TakeOver(const std::string& path);

    std::uint16_t SetStage(ImportStage stage);
    // rec and before (8 bytes) for kAdding; ignored for the other events.
    std::uint16_t Note(JournalEvent event, std::int32_t record, const ItemRecord* rec = nullptr,
                       const std::uint8_t* before = nullptr) {
        Queue(event, record, rec ? rec->data() : nullptr, before);
        return Write();
    }
    // The same entries made one at a time and written together by Write,
    // in the order queued (rec: the record's bytes).
    void Queue(JournalEvent event, std::int32_t record, const std::uint8_t* rec = nullptr,
               const std::uint8_t* before = nullptr);
    // kAdding of rec whose check value (Check) the caller took.
    void QueueAdding(std::int32_t record, const std::uint8_t* rec, std::uint64_t check, const std::uint8_t* before);
    std::uint16_t Write();
    // The check value of a record as this journal notes it.
    std::uint64_t Check(const std::uint8_t* record) const { return ItemCheck(record, version_); }
    // Every whole entry of the file, in the order noted.
    std::vector<JournalEntry> Entries() const;

    bool Held() const { return fd_ >= 0; }
    const std::string& Path() const { return path_; }
    ImportKind Kind() const { return kind_; }
    ImportStage Stage() const { return stage_; }
    int Workstation() const { return workstation_; }
    int Version() const { return version_; }

    // Removes the file while still holding it, then lets it go.
    void Remove();
    // Lets the file go as it is.
    void LetGo();

private:
    int fd_ = -1;
    std::string path_;
    ImportKind kind_ = ImportKind::kRecords;
    ImportStage stage_ = ImportStage::kPreparing;
    int workstation_ = 0;
    int version_ = kJournalVersion;
    std::int64_t end_ = 0;
    std::vector<std::uint8_t> queued_;
};

// --- the files of an import, by suite path ---------------------------------

// The host name of a suite path.
std::string ImportHostPath(std::string_view suitePath);
// Kind of directory entry a name has, without following a link.
enum class EntryKind { kNone, kFile, kLink, kOther };
EntryKind EntryKindOf(std::string_view suitePath);
// Creates a new regular file for writing (never over anything there, never
// through a link) and gives its descriptor, or -1 with err set.
int CreateNewFile(std::string_view suitePath, std::uint16_t& err);
// Opens a regular file for reading without following a link; -1 with err.
int OpenForReading(std::string_view suitePath, std::uint16_t& err);
// Removes the name (a link itself, never its target); 0 or the error.
std::uint16_t RemoveName(std::string_view suitePath);
// Renames, replacing the name to when it exists; 0 or the error.
std::uint16_t ReplaceName(std::string_view from, std::string_view to);
// The error number of a file-system errno.
std::uint16_t ImportFileError(int err);
// All n bytes at offset at, whatever the system gives at a time (an
// interrupted call is made again): false, with errno, when they could not
// all be written.
bool WriteAt(int fd, const void* buf, std::size_t n, std::int64_t at);
// Up to n bytes at offset at, fewer at the end of the file or at an error:
// how many were read.
std::size_t ReadAt(int fd, void* buf, std::size_t n, std::int64_t at);

}  // namespace vc::appfiles
