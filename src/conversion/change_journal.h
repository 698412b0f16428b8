// The change journal of a conversion: one file per conversion (or undo of
// one) beside the item file, named after the item file's data file with
// ".VCJ" and a number of six digits (FFEID1.DAT.VCJ000001). No program of
// the suite reads or writes such a name; an import's files (".IMJ" and
// digits, ".IMP", ".IMT", ".IMD") and the upgrade's (".UPG") are others.
//
// Layout, little-endian (strings are counted texts of code page 737):
//   header, 256 bytes
//     0  8   "VCCHGJ1" and 0x1A
//     8  1   kind: 'C' a conversion, 'U' an undo of journal `undoes`
//     9  1   run by: 'P' the program, 'A' the installation tool
//     10 1   pairs in the mapping (1 to 10)
//     12 4   this journal's number
//     16 4   the journal an undo puts back (0 for a conversion)
//     20 2   workstation, 22 2 operator number (signed), 24 2 company
//     26 2   working date, 28 2 computer's date (packed), 30 2 minutes
//            since midnight, 32 1 seconds
//     34 8   operator name (string[7]); 42 33 user of the computer (string[32])
//     76 20  the pairs: 10 times old category, new category
//     96 12  from code, 108 12 to code, 120 12 mask (key form, as the pass
//            tests them), 132 32 item categories (one bit each)
//     164 4  records in use in the item file at the start
//     168 81 the item file (string[80])
//     252 4  check: FNV-1a (32 bits) of bytes 0 to 251
//   then entries of 32 bytes, one per record, in the order written:
//     0 1 'R'; 1 1 the record's VAT category before; 2 1 after; 4 4 record
//     number; 8 14 warehouse and code as the record holds them; 28 4 check
//     of bytes 0 to 27 (the bytes as four little-endian 64-bit words, the
//     last one's high half 0, each xor-ed in, multiplied by
//     0xFF51AFD7ED558CCD and xor-shifted right by 33, from
//     0x9E3779B97F4A7C15; the two halves of the result xor-ed)
//   and, when the pass has ended, one entry of 32 bytes:
//     0 1 'E'; 1 1 outcome ('C' whole, 'S' stopped, 'F' failed); 4 4 records
//     changed; 8 4 the last record the pass dealt with; 12 4 records seen;
//     16 2 date, 18 2 minutes, 20 1 seconds; 28 4 check.
// The space the entries can take is reserved when the file is made, so a
// full disk stops a conversion before it writes anything; what is not used
// is cut off when the journal is closed. Entries never straddle a page of
// the file. Reading stops at the first entry that is not whole (a kill
// leaves zeros after the last one).
//
// Journal first: every entry is written to the file before the record it
// names is; while a journal is written, the record files hand it their
// writes first (JournalFirst). A kill therefore never leaves a changed
// record that its journal does not name (an entry whose record was not yet
// written may be there: the record still holds its old category).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/conversion_state.h"
#include "dialogs/char_sets.h"

namespace vc::conversion {

inline constexpr std::size_t kJournalHeaderSize = 256;
inline constexpr std::size_t kJournalEntrySize = 32;
inline constexpr std::size_t kItemIdentLength = 14;  // warehouse and code
using ItemIdent = std::array<std::uint8_t, kItemIdentLength>;

enum class JournalKind : std::uint8_t { kConversion = 'C', kUndo = 'U' };
enum class JournalOutcome : std::uint8_t { kCompleted = 'C', kStopped = 'S', kFailed = 'F' };

struct CategoryPair {
    std::uint8_t oldCategory = 0, newCategory = 0;
    bool operator==(const CategoryPair&) const = default;
};

struct JournalHeader {
    JournalKind kind = JournalKind::kConversion;
    char runBy = 'P';
    std::int32_t number = 0;
    std::int32_t undoes = 0;
    std::int16_t workstation = 0, operatorNumber = 0, company = 0;
    std::uint16_t workDate = 0, date = 0, time = 0;
    std::uint8_t seconds = 0;
    std::string operatorName;  // code page 737
    std::string hostUser;
    std::vector<CategoryPair> pairs;
    ItemCodeKey from{}, to{}, mask{};
    dialogs::CharSet categories;
    std::int32_t recordsAtStart = 0;
    std::string itemFile;
};

struct JournalChange {
    std::int32_t record = 0;
    ItemIdent item{};
    std::uint8_t before = 0, after = 0;
};

struct JournalEnd {
    JournalOutcome outcome = JournalOutcome::kCompleted;
    std::int32_t changed = 0, lastRecord = 0, seen = 0;
    std::uint16_t date = 0, time = 0;
    std::uint8_t seconds = 0;
};

struct JournalContents {
    JournalHeader header;
    std::vector<JournalChange> changes;
    std::optional<JournalEnd> end;  // none: the run did not end (killed)
};

// The journal of that number beside the item file (suite path).
std::string ChangeJournalPath(std::string_view itemBase, std::int32_t number);
// The numbers of the journals beside the item file, ascending.
std::vector<std::int32_t> ChangeJournalNumbers(std::string_view itemBase);
// The number a name gives ("3", "000003" or the journal's file name, with
// or without its directory); 0 when it names none.
std::int32_t ChangeJournalNumberOf(std::string_view itemBase, std::string_view name);

// Reads a journal; false with why (code page 737) when it is missing,
// not a journal (a link included) or its header is not whole.
bool ReadChangeJournal(const std::string& path, JournalContents& out, std::string& why);

// Whether the run that writes the journal has it open now (it holds a lock
// on its first byte while it does): a journal without an end that nobody
// holds was left by a run that stopped.
bool ChangeJournalHeld(const std::string& path);

// The header as the file holds it, and back (for tests of the layout).
std::array<std::uint8_t, kJournalHeaderSize> EncodeJournalHeader(const JournalHeader& h);
bool DecodeJournalHeader(const std::uint8_t* bytes, JournalHeader& h);

// A journal this run writes.
class ChangeJournal {
public:
    ChangeJournal() = default;
    ~ChangeJournal();
    ChangeJournal(const ChangeJournal&) = delete;
    ChangeJournal& operator=(const ChangeJournal&) = delete;

    // Makes the next journal beside the item file (one above the highest
    // number there; never over a file or through a link), with the header
    // (its number filled in) and room for `room` entries, the header on the
    // disk before it returns. 0 or the error (disk full when the room could
    // not be reserved); nothing is left behind on an error.
    std::uint16_t Create(std::string_view itemBase, JournalHeader header, std::int32_t room);

    // Notes the change of a record (held until Flush, which the record
    // files ask for before they write).
    void Note(std::int32_t record, const std::uint8_t* recordBytes, std::uint8_t before, std::uint8_t after);
    // Writes what Note holds; 0 or the error.
    std::uint16_t Flush();
    // Flushes, writes the end entry, cuts off the unused room and starts
    // the file's writing to the disk (not awaited); 0 or the error.
    std::uint16_t Close(const JournalEnd& end);

    bool IsOpen() const { return fd_ >= 0; }
    const std::string& Path() const { return path_; }
    std::int32_t Number() const { return number_; }
    std::int32_t Noted() const { return noted_; }
    // Changes whose entries are on the file.
    std::int32_t Written() const { return written_; }
    // The error of a write that failed (from then on nothing more is
    // written, and the record files' writes fail with it); 0 if none.
    std::uint16_t Failure() const { return failed_; }

private:
    int fd_ = -1;
    std::string path_;
    std::int32_t number_ = 0;
    std::int32_t noted_ = 0;
    std::int32_t written_ = 0;
    std::int64_t end_ = 0;  // where the next entry goes
    // Entries noted and not yet written: the first pendingSize_ bytes.
    std::vector<std::uint8_t> pending_;
    std::size_t pendingSize_ = 0;
    std::uint16_t failed_ = 0;
};

// While it lives, every write of the record files first writes what the
// journal holds back, so that no record reaches its file before its entry.
class JournalFirst {
public:
    explicit JournalFirst(ChangeJournal& journal);
    ~JournalFirst();
    JournalFirst(const JournalFirst&) = delete;
    JournalFirst& operator=(const JournalFirst&) = delete;
};

// Warehouse and code of a record.
ItemIdent IdentOf(const std::uint8_t* record);

// The clock now as the journal holds it.
void StampNow(std::uint16_t& date, std::uint16_t& time, std::uint8_t& seconds);

}  // namespace vc::conversion
