/*
 * Writes the journals of category changes, finds them beside the item file and reads them back. A
 * writer calls Create, which reserves the file and stores the header, then Note for each change
 * and Close at the end. Note gathers entries in memory and Flush appends them at end_, either when
 * the buffer is full or when the record files are about to write, since JournalFirst hangs Flush
 * on their beforeWrite hook through the global g_first. Reading checks the header first and then
 * takes entries until one fails its check, has an unknown tag or is the end entry.
 */
#include "conversion/change_journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "appfiles/import_journal.h"
#include "appfiles/item_record.h"
#include "core/bytes.h"
#include "core/cp737.h"
#include "dialogs/dates.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/host_path.h"
#include "records/records_state.h"
#include "records/uf_file.h"

namespace vc::conversion {

namespace {

constexpr char kMagic[8] = {'V', 'C', 'C', 'H', 'G', 'J', '1', 0x1A};
constexpr std::string_view kMark = ".VCJ";
constexpr std::size_t kDigits = 6;
constexpr std::uint8_t kChangeTag = 'R';
constexpr std::uint8_t kEndTag = 'E';
// Entries written at once while a pass runs (a block of the pass holds 232
// items, whose entries go in one write before the block's).
constexpr std::size_t kPendingLimit = 1024 * kJournalEntrySize;

std::uint32_t Fnv32(const std::uint8_t* p, std::size_t n) {
    std::uint32_t h = 2166136261u;
    for (std::size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
    return h;
}

// The separator stays in the result, so cutting off that many characters leaves the bare name. A
// drive colon counts as one: "C:X.DAT" gives "C:".
std::string DirectoryOf(const std::string& suitePath) {
    const auto at = suitePath.find_last_of("\\/:");
    return at == std::string::npos ? std::string() : suitePath.substr(0, at + 1);
}

// The name before the number: the data file's name and ".VCJ".
std::string Prefix(std::string_view itemBase) {
    const std::string data = records::UfFileName(itemBase, 0);
    return data.substr(DirectoryOf(data).size()) + std::string(kMark);
}

// The number of a journal's file name; 0 when it is none.
std::int32_t NumberOfName(std::string_view prefix, std::string_view name) {
    // The exact length is tested first, so names with fewer or more digits are refused and the six
    // digits cannot overflow n. A number of 000000 also comes out as 0 and so counts as no
    // journal.
    if (name.size() != prefix.size() + kDigits || !platform::SameNameCaseBlind(name.substr(0, prefix.size()), prefix))
        return 0;
    std::int32_t n = 0;
    for (char c : name.substr(prefix.size())) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    return n;
}

// Reads errno, so it must run right after the call that failed. A cause that maps to 0 is reported
// as disk full, because 0 would tell the caller that all went well.
std::uint16_t ErrorNow() {
    const std::uint16_t e = appfiles::ImportFileError(errno);
    return e != 0 ? e : platform::kErrDiskFull;
}

bool SyncData(int fd) {
    int rc;
    do rc = ::fdatasync(fd);
    while (rc != 0 && errno == EINTR);
    return rc == 0;
}

// The directory's entry of a new file reaches the disk with the directory.
void SyncDirectoryOf(const std::string& hostPath) {
    const auto at = hostPath.find_last_of('/');
    // A name without a slash lies in the current directory, and one directly under the root needs
    // "/" itself, since cutting at position 0 would leave an empty path.
    const std::string dir = at == std::string::npos ? "." : at == 0 ? "/" : hostPath.substr(0, at);
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The check of an entry whose bytes 0 to 27 are the little-endian words
// w[0] to w[2] and the 32-bit w[3] (one for each record the pass changes,
// so it is kept cheap).
std::uint32_t CheckOfWords(const std::uint64_t (&w)[4]) {
    std::uint64_t h = 0x9E3779B97F4A7C15ull;
    for (const std::uint64_t word : w) {
        h ^= word;
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 33;
    }
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}
// Leaves out bytes 28 to 31, which hold the check itself. Note calls CheckOfWords directly with
// the same four words, so both ways must keep giving the same value.
std::uint32_t EntryCheck(const std::uint8_t* e) {
    return CheckOfWords({GetU64(e, 0), GetU64(e, 8), GetU64(e, 16), GetU32(e, 24)});
}
// The writer's lock on the first byte, held while it has the journal open:
// a journal without an end that nobody holds belongs to a run that stopped.
bool LockFirstByte(int fd, short type, bool test) {
    // The zeros matter: open file description locks require l_pid to be 0.
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 1;
    int rc;
    // These locks belong to the open file, not to the process. ChangeJournalHeld can therefore
    // open and close the journal within the writing process without dropping the writer's lock,
    // and still sees it as held.
    do rc = ::fcntl(fd, test ? F_OFD_GETLK : F_OFD_SETLK, &fl);
    while (rc != 0 && errno == EINTR);
    // A query sets the type to F_UNLCK when nothing stands in the way, so any other type means
    // that somebody holds the byte. A query that fails counts as not held.
    return test ? rc == 0 && fl.l_type != F_UNLCK : rc == 0;
}

void Seal(std::uint8_t* entry) { PutU32(entry, 28, EntryCheck(entry)); }
bool Sealed(const std::uint8_t* entry) { return GetU32(entry, 28) == EntryCheck(entry); }

// The journal this run writes, for the record files' hook.
ChangeJournal* g_first = nullptr;

}  // namespace

ItemIdent IdentOf(const std::uint8_t* record) {
    ItemIdent id{};
    std::memcpy(id.data(), record + appfiles::item::kWarehouse, id.size());
    return id;
}

void StampNow(std::uint16_t& date, std::uint16_t& time, std::uint8_t& seconds) {
    // The clock is read once for all three values, so they cannot fall on two sides of a minute or
    // of midnight. 14:05:09 gives time 845 and seconds 9.
    const platform::LocalDateTime now = platform::LocalNow();
    date = dialogs::PackDate(now.day, now.month, now.year - 1900);
    time = static_cast<std::uint16_t>(now.hour * 60 + now.minute);
    seconds = static_cast<std::uint8_t>(now.second);
}

std::string ChangeJournalPath(std::string_view itemBase, std::int32_t number) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%06d", number);
    return records::UfFileName(itemBase, 0) + std::string(kMark) + digits;
}

std::vector<std::int32_t> ChangeJournalNumbers(std::string_view itemBase) {
    const std::string data = records::UfFileName(itemBase, 0);
    const std::string dir = DirectoryOf(data);
    const std::string prefix = Prefix(itemBase);
    std::vector<std::int32_t> found;
    const platform::HostPath host = platform::ResolveHostPath(dir.empty() ? "." : dir);
    // A directory that is missing or cannot be resolved gives an empty list, which makes Create
    // begin at number 1.
    if (host.error != 0 || !host.exists) return found;
    DIR* d = ::opendir(host.path.c_str());
    if (d == nullptr) return found;
    while (const dirent* e = ::readdir(d))
        if (const std::int32_t n = NumberOfName(prefix, e->d_name); n > 0) found.push_back(n);
    ::closedir(d);
    std::sort(found.begin(), found.end());
    // Names that differ only in case can give the same number twice. The sort has to come first,
    // as unique drops only equal neighbours.
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

std::int32_t ChangeJournalNumberOf(std::string_view itemBase, std::string_view name) {
    // Up to six digits are taken as the number itself, without looking whether that journal
    // exists. Longer digit strings fall through and are refused as file names.
    if (!name.empty() && name.size() <= kDigits &&
        std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        std::int32_t n = 0;
        for (char c : name) n = n * 10 + (c - '0');
        return n;
    }
    // A file name only: a path could lead to another company's journals.
    if (name.find_first_of("\\/:") != std::string_view::npos) return 0;
    return NumberOfName(Prefix(itemBase), name);
}

std::array<std::uint8_t, kJournalHeaderSize> EncodeJournalHeader(const JournalHeader& h) {
    std::array<std::uint8_t, kJournalHeaderSize> b{};
    std::memcpy(b.data(), kMagic, sizeof kMagic);
    b[8] = static_cast<std::uint8_t>(h.kind);
    b[9] = static_cast<std::uint8_t>(h.runBy);
    // Pairs beyond the limit are dropped, because ten of them fill bytes 76 to 95 and the from
    // code starts at 96. The stored count is the reduced one.
    const std::size_t pairs = std::min<std::size_t>(h.pairs.size(), kMaxPairs);
    b[10] = static_cast<std::uint8_t>(pairs);
    PutI32(b.data(), 12, h.number);
    PutI32(b.data(), 16, h.undoes);
    PutI16(b.data(), 20, h.workstation);
    PutI16(b.data(), 22, h.operatorNumber);
    PutI16(b.data(), 24, h.company);
    PutU16(b.data(), 26, h.workDate);
    PutU16(b.data(), 28, h.date);
    PutU16(b.data(), 30, h.time);
    b[32] = h.seconds;
    PutPStr(b.data(), 34, 7, h.operatorName);
    PutPStr(b.data(), 42, 32, h.hostUser);
    for (std::size_t i = 0; i < pairs; ++i) {
        b[76 + 2 * i] = h.pairs[i].oldCategory;
        b[77 + 2 * i] = h.pairs[i].newCategory;
    }
    std::memcpy(b.data() + 96, h.from.data(), kCodeLength);
    std::memcpy(b.data() + 108, h.to.data(), kCodeLength);
    std::memcpy(b.data() + 120, h.mask.data(), kCodeLength);
    std::memcpy(b.data() + 132, h.categories.bits.data(), h.categories.bits.size());
    PutI32(b.data(), 164, h.recordsAtStart);
    PutPStr(b.data(), 168, 80, h.itemFile);
    // Comes last, since it covers every byte before it, the zeros in the gaps between fields
    // included.
    PutU32(b.data(), 252, Fnv32(b.data(), 252));
    return b;
}

// Needs kJournalHeaderSize readable bytes at b. Every test comes before h is touched, so a refused
// header leaves the caller's h as it was.
bool DecodeJournalHeader(const std::uint8_t* b, JournalHeader& h) {
    if (std::memcmp(b, kMagic, sizeof kMagic) != 0 || GetU32(b, 252) != Fnv32(b, 252)) return false;
    // The pair count is tested even when the check is right, because it bounds the loop that reads
    // the pairs below.
    if ((b[8] != 'C' && b[8] != 'U') || b[10] < 1 || b[10] > kMaxPairs) return false;
    h = JournalHeader{};
    h.kind = static_cast<JournalKind>(b[8]);
    h.runBy = static_cast<char>(b[9]);
    h.number = GetI32(b, 12);
    h.undoes = GetI32(b, 16);
    h.workstation = GetI16(b, 20);
    h.operatorNumber = GetI16(b, 22);
    h.company = GetI16(b, 24);
    h.workDate = GetU16(b, 26);
    h.date = GetU16(b, 28);
    h.time = GetU16(b, 30);
    h.seconds = b[32];
    h.operatorName = std::string(GetPStr(b, 34, 7));
    h.hostUser = std::string(GetPStr(b, 42, 32));
    for (std::size_t i = 0; i < b[10]; ++i) h.pairs.push_back({b[76 + 2 * i], b[77 + 2 * i]});
    std::memcpy(h.from.data(), b + 96, kCodeLength);
    std::memcpy(h.to.data(), b + 108, kCodeLength);
    std::memcpy(h.mask.data(), b + 120, kCodeLength);
    std::memcpy(h.categories.bits.data(), b + 132, h.categories.bits.size());
    h.recordsAtStart = GetI32(b, 164);
    h.itemFile = std::string(GetPStr(b, 168, 80));
    return true;
}

bool ChangeJournalHeld(const std::string& path) {
    std::uint16_t err = 0;
    const int fd = appfiles::OpenForReading(path, err);
    if (fd < 0) return false;
    const bool held = LockFirstByte(fd, F_WRLCK, true);
    ::close(fd);
    return held;
}

bool ReadChangeJournal(const std::string& path, JournalContents& out, std::string& why) {
    std::uint16_t err = 0;
    const int fd = appfiles::OpenForReading(path, err);
    if (fd < 0) {
        why = err == platform::kErrFileNotFound ? "δεν υπάρχει"_cp.str() : "δεν διαβάζεται"_cp.str();
        return false;
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[65536];
    for (;;) {
        const ssize_t r = ::read(fd, chunk, sizeof chunk);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        bytes.insert(bytes.end(), chunk, chunk + r);
    }
    ::close(fd);
    // Reached only once the file was opened: a file that cannot be opened leaves out untouched,
    // while a bad header leaves it emptied.
    out = JournalContents{};
    if (bytes.size() < kJournalHeaderSize || !DecodeJournalHeader(bytes.data(), out.header)) {
        why = "δεν είναι ημερολόγιο μετατροπής ή δεν γράφτηκε ολόκληρο (τίποτα δεν άλλαξε με αυτό)"_cp.str();
        return false;
    }
    // Only whole entries are looked at: in a file of 300 bytes the one at 256 is read, and the 12
    // bytes from 288 are passed over.
    for (std::size_t at = kJournalHeaderSize; at + kJournalEntrySize <= bytes.size(); at += kJournalEntrySize) {
        const std::uint8_t* e = bytes.data() + at;
        if (!Sealed(e)) break;  // the end of what was written
        if (e[0] == kChangeTag) {
            JournalChange c;
            c.before = e[1];
            c.after = e[2];
            c.record = GetI32(e, 4);
            std::memcpy(c.item.data(), e + 8, c.item.size());
            out.changes.push_back(c);
        } else if (e[0] == kEndTag) {
            JournalEnd end;
            end.outcome = static_cast<JournalOutcome>(e[1]);
            end.changed = GetI32(e, 4);
            end.lastRecord = GetI32(e, 8);
            end.seen = GetI32(e, 12);
            end.date = GetU16(e, 16);
            end.time = GetU16(e, 18);
            end.seconds = e[20];
            out.end = end;
            // Nothing after the end entry is read. When the loop stops without one, the function
            // still returns true and out.end stays empty, which is how the caller knows a run that
            // was cut short.
            break;
        } else {
            break;
        }
    }
    return true;
}

// --- writing ------------------------------------------------------------------

ChangeJournal::~ChangeJournal() {
    // After Close the descriptor is -1 and nothing is left to do. Otherwise closing it releases
    // the lock, so the journal then reads as one without an end that nobody holds.
    if (fd_ < 0) return;
    // Left as a kill would leave it: what was noted, without an end.
    Flush();
    ::close(fd_);
}

std::uint16_t ChangeJournal::Create(std::string_view itemBase, JournalHeader header, std::int32_t room) {
    if (fd_ >= 0) return platform::kErrInvalidHandle;
    const std::vector<std::int32_t> there = ChangeJournalNumbers(itemBase);
    // Follows the highest number and leaves gaps alone: with 1, 2 and 5 there, the next is 6. The
    // number must stay within six digits, or NumberOfName would not find the file again.
    std::int32_t number = there.empty() ? 1 : there.back() + 1;
    for (int attempt = 0; attempt < 100; ++attempt, ++number) {
        if (number > 999999) return platform::kErrFileExists;
        const std::string path = ChangeJournalPath(itemBase, number);
        std::uint16_t err = 0;
        const int fd = appfiles::CreateNewFile(path, err);
        if (fd < 0) {
            if (err == platform::kErrFileExists) continue;  // made meanwhile: the next number
            return err;
        }
        const std::string host = appfiles::ImportHostPath(path);
        // The error is worked out as the argument, before unlink and close can change errno. The
        // name is removed while the descriptor is still open.
        const auto fail = [&](std::uint16_t e) {
            ::unlink(host.c_str());
            ::close(fd);
            return e;
        };
        LockFirstByte(fd, F_WRLCK, false);
        header.number = number;
        const auto bytes = EncodeJournalHeader(header);
        // One entry more than asked for, for the end entry: a room of 1000 takes 256 + 1001 * 32 =
        // 32288 bytes. The product is made in 64 bits, and a negative room counts as 0.
        const std::int64_t size = static_cast<std::int64_t>(kJournalHeaderSize) +
                                  (static_cast<std::int64_t>(std::max(room, 0)) + 1) * kJournalEntrySize;
        // The room for every entry, so that a full disk shows now.
        int rc;
        do rc = ::fallocate(fd, 0, 0, static_cast<off_t>(size));
        while (rc != 0 && errno == EINTR);
        // A file system that cannot reserve space is accepted; there a full disk shows only when
        // entries are written.
        if (rc != 0 && errno != EOPNOTSUPP && errno != ENOSYS) return fail(ErrorNow());
        if (!appfiles::WriteAt(fd, bytes.data(), bytes.size(), 0)) return fail(ErrorNow());
        if (!SyncData(fd)) return fail(ErrorNow());
        SyncDirectoryOf(host);
        // The members are set only when every step has succeeded, so a failed Create leaves the
        // object closed and it can be called again.
        fd_ = fd;
        path_ = path;
        number_ = number;
        noted_ = 0;
        written_ = 0;
        end_ = kJournalHeaderSize;
        pending_.assign(kPendingLimit, 0);
        pendingSize_ = 0;
        failed_ = 0;
        return 0;
    }
    return platform::kErrFileExists;
}

void ChangeJournal::Note(std::int32_t record, const std::uint8_t* rec, std::uint8_t before, std::uint8_t after) {
    // The buffer that Create makes is enough while flushes succeed. After a failed one the entries
    // stay in it, and it grows by one entry for each further change.
    if (pendingSize_ + kJournalEntrySize > pending_.size())
        pending_.resize(std::max(kPendingLimit, pendingSize_ + kJournalEntrySize));
    // The entry made as whole words in registers and stored once: bytes
    // put one by one, or words put in memory and read back at another
    // width, stall the processor on every entry. The unused bytes (3 and
    // 22 to 27) are zeros.
    static_assert(appfiles::item::kWarehouse + 16 <= appfiles::kItemRecordSize);
    static_assert(kItemIdentLength == 14);
    // Lays out bytes 0 to 7: record 5 going from category 2 to 3 becomes 'R', 2, 3, 0, 5, 0, 0, 0.
    const std::uint64_t w0 = kChangeTag | std::uint64_t{before} << 8 | std::uint64_t{after} << 16 |
                             std::uint64_t{static_cast<std::uint32_t>(record)} << 32;
    const std::uint64_t w1 = GetU64(rec, appfiles::item::kWarehouse);                          // ident 0 to 7
    // Eight bytes are read but only six belong to the identity, so the mask clears the other two.
    // The assertions above keep the read inside the record and tie the mask to a length of 14.
    const std::uint64_t w2 = GetU64(rec, appfiles::item::kWarehouse + 8) & 0xFFFFFFFFFFFFull;  // 8 to 13
    std::uint8_t* e = pending_.data() + pendingSize_;
    PutU64(e, 0, w0);
    PutU64(e, 8, w1);
    PutU64(e, 16, w2);
    // The shift puts the check in bytes 28 to 31 and zeros in 24 to 27, matching the 0 given as
    // the last word.
    PutU64(e, 24, std::uint64_t{CheckOfWords({w0, w1, w2, 0})} << 32);
    pendingSize_ += kJournalEntrySize;
    ++noted_;
    if (pendingSize_ >= kPendingLimit) Flush();
}

std::uint16_t ChangeJournal::Flush() {
    // The first error sticks until the next Create: later calls return it without touching the
    // file, so no entry can follow a gap.
    if (failed_ != 0) return failed_;
    if (pendingSize_ == 0) return 0;
    if (fd_ < 0) return failed_ = platform::kErrInvalidHandle;
    if (!appfiles::WriteAt(fd_, pending_.data(), pendingSize_, end_)) return failed_ = ErrorNow();
    // The position, the count and the buffer move on only after the whole block was written.
    end_ += static_cast<std::int64_t>(pendingSize_);
    written_ += static_cast<std::int32_t>(pendingSize_ / kJournalEntrySize);
    pendingSize_ = 0;
    return 0;
}

std::uint16_t ChangeJournal::Close(const JournalEnd& end) {
    if (fd_ < 0) return platform::kErrInvalidHandle;
    std::uint16_t e = Flush();
    // After a failed flush no end entry is written, so the journal reads as that of a run that did
    // not finish. The descriptor is closed in either case, which also releases the lock.
    if (e == 0) {
        std::uint8_t b[kJournalEntrySize] = {};
        b[0] = kEndTag;
        b[1] = static_cast<std::uint8_t>(end.outcome);
        PutI32(b, 4, end.changed);
        PutI32(b, 8, end.lastRecord);
        PutI32(b, 12, end.seen);
        PutU16(b, 16, end.date);
        PutU16(b, 18, end.time);
        b[20] = end.seconds;
        // Must follow the last field, as later changes to bytes 0 to 27 would make the reader
        // reject the entry.
        Seal(b);
        if (!appfiles::WriteAt(fd_, b, sizeof b, end_))
            e = ErrorNow();
        else
            end_ += static_cast<std::int64_t>(sizeof b);
    }
    // Cuts at the end of the last entry: three changes and the end entry leave 256 + 4 * 32 = 384
    // bytes, whatever room was reserved.
    if (e == 0 && ::ftruncate(fd_, static_cast<off_t>(end_)) != 0) e = ErrorNow();
    // The journal goes to the disk as the item file does, without the pass
    // waiting for it behind the item file's own writes: its writing is
    // started, not awaited.
    if (e == 0) ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
    ::close(fd_);
    fd_ = -1;
    return e;
}

JournalFirst::JournalFirst(ChangeJournal& journal) {
    // The hook takes no context, so the journal is reached through this one pointer. Only one
    // JournalFirst may live at a time, and its journal must outlive it.
    g_first = &journal;
    records::Records().beforeWrite = [] { return g_first != nullptr ? g_first->Flush() : std::uint16_t{0}; };
}

JournalFirst::~JournalFirst() {
    // Writes what is still held before the hook goes away. An error here is not lost: the journal
    // keeps it, and Failure and the Flush inside Close return it.
    if (g_first != nullptr) g_first->Flush();
    g_first = nullptr;
    records::Records().beforeWrite = nullptr;
}

}  // namespace vc::conversion
