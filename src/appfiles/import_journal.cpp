/*
 * Keeps the notes from which a stopped import of items can be undone, and creates, opens and
 * renames an import's files. Create writes the header, Queue and QueueAdding gather entries in
 * memory, and Write appends them at end_; a later run claims the file with TakeOver and reads the
 * notes with Entries. Ownership is a lock that lives with the open descriptor, so closing fd_
 * gives the journal up. SetStage, Write and Entries need a successful Create or TakeOver first.
 * The check values show later whether a slot still holds what was noted, so the calculation of a
 * version must not change while journals of it exist.
 */
#include "appfiles/import_journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "core/bytes.h"
#include "platform/file_modes.h"
#include "platform/file_systems.h"
#include "platform/files.h"
#include "platform/host_path.h"
#include "records/uf_file.h"

namespace vc::appfiles {

namespace {

// Header (32 bytes): magic, version, kind, stage, workstation, record size.
constexpr char kMagic[8] = {'V', 'C', 'I', 'M', 'J', 'N', 'L', 0x1A};
constexpr std::size_t kHeaderSize = 32;
// Has an offset of its own because SetStage rewrites this single byte in place. The header's other
// bytes stay as Create wrote them.
constexpr std::int64_t kStageAt = 10;
// Entry (40 bytes): event, record, check, the slot's first 8 bytes before,
// warehouse and code.
constexpr std::size_t kEntrySize = 40;

void PutCheck(std::uint8_t* b, std::size_t at, std::uint64_t v) {
    PutU32(b, at, static_cast<std::uint32_t>(v));
    PutU32(b, at + 4, static_cast<std::uint32_t>(v >> 32));
}
std::uint64_t GetCheck(const std::uint8_t* b, std::size_t at) {
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // The halves must be joined in the order PutCheck stores them, low half first.
    return GetU32(b, at) | static_cast<std::uint64_t>(GetU32(b, at + 4)) << 32;
}

bool ValidKind(std::uint8_t k) { return k == 'C' || k == 'R'; }
bool ValidEvent(std::uint8_t e) { return e == 'A' || e == 'W' || e == 'K' || e == 'R'; }

// One lock on the first byte: the journal's owner holds it while the file
// is its. Other runs test for it by taking it.
bool Hold(int fd) {
    // Zeroed because a lock of this type requires l_pid to be 0. It belongs to the open file
    // description, not to the process: a classic fcntl lock would be lost as soon as the process
    // closed another descriptor of the file, which JournalHeld and PeekImportStage do.
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 1;
    int rc;
    // Does not wait: a lock held elsewhere fails at once, and the caller decides what that means.
    // The byte need not exist, so an empty file can be locked too.
    do rc = ::fcntl(fd, F_OFD_SETLK, &fl);
    while (rc != 0 && errno == EINTR);
    return rc == 0;
}

// On a network file system what an import notes must be on the server
// before what it notes is: another host takes the import back from it when
// this one is lost (the client would otherwise keep the notes a while).
int WriteThroughOn(const std::string& hostPath) { return platform::FileSystemOf(hostPath).network ? O_DSYNC : 0; }

// Keeps the separator, so a name can be appended directly: "C:\DATA\X" gives "C:\DATA\" and "C:X"
// gives "C:". A bare name gives an empty string.
std::string DirectoryOf(const std::string& suitePath) {
    const auto at = suitePath.find_last_of("\\/:");
    return at == std::string::npos ? std::string() : suitePath.substr(0, at + 1);
}

bool SameBlind(std::string_view a, std::string_view b) { return platform::SameNameCaseBlind(a, b); }

bool ValidVersion(std::uint8_t v) { return v == 1 || v == 2; }

// --- check values ---------------------------------------------------------------

constexpr std::size_t kWords = kItemRecordSize / 8;
static_assert(kItemRecordSize % 8 == 0);

// A bijection of 64-bit words: a record that differs in one word has
// another sum.
inline std::uint64_t Mix(std::uint64_t x) {
    // Each step can be reversed: a shift of 32 xored in undoes itself, and multiplying by an odd
    // number is invertible modulo 2^64. No two words therefore mix to the same value.
    x ^= x >> 32;
    x *= 0xD6E8FEB86659FD93ull;
    x ^= x >> 32;
    return x;
}

// One constant per word of a record (splitmix64 of its place), what a word
// of zeros there adds, and what a record of zeros sums to.
struct WordKeys {
    std::array<std::uint64_t, kWords> k{}, zero{};
    std::uint64_t zeroSum = 0;
    WordKeys() {
        std::uint64_t s = 0;
        for (std::size_t i = 0; i < kWords; ++i) {
            // The state moves by a fixed step from 0, so k[i] depends on i alone and is the same
            // in every run. Check values in journals on disk rely on that.
            s += 0x9E3779B97F4A7C15ull;
            std::uint64_t z = s;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            k[i] = z ^ (z >> 31);
            zero[i] = Mix(k[i]);
            zeroSum += zero[i];
        }
    }
};
const WordKeys& Keys() {
    // Built at the first call; the language makes this initialization happen once even when
    // several threads arrive together.
    static const WordKeys keys;
    return keys;
}

// A word of the record as little-endian, whatever the host.
inline std::uint64_t Word(const std::uint8_t* p) {
    if constexpr (std::endian::native == std::endian::little) {
        std::uint64_t w;
        // Copied instead of read through a cast pointer, because a record's bytes need not be
        // aligned for a 64-bit load.
        std::memcpy(&w, p, 8);
        return w;
    } else {
        return GetU32(p, 0) | static_cast<std::uint64_t>(GetU32(p, 4)) << 32;
    }
}

// The sum over the words of Mix(word ^ k), taken as the sum for a record
// of zeros corrected where a word is not zero: most of an item record is,
// so that the check of a record an import writes costs little.
std::uint64_t WordCheck(const std::uint8_t* r) {
    const WordKeys& keys = Keys();
    std::uint64_t h = keys.zeroSum;
    // Goes four words at a time, so the word count must be a multiple of 4: 2,240 bytes are 280
    // words, or 70 groups. Another record size that is only a multiple of 8 would read past the
    // record's end.
    for (std::size_t i = 0; i < kWords; i += 4) {
        const std::uint64_t w[4] = {Word(r + i * 8), Word(r + i * 8 + 8), Word(r + i * 8 + 16), Word(r + i * 8 + 24)};
        // A group of zeros is already counted in zeroSum and needs no correction.
        if ((w[0] | w[1] | w[2] | w[3]) == 0) continue;
        // Takes out what a zero at this place added and puts in what the word adds. If only word 5
        // is set, to 7, the group at i = 4 changes the sum once, at j = 1: zeroSum - zero[5] +
        // Mix(7 ^ k[5]). Unsigned wrap-around is intended.
        for (std::size_t j = 0; j < 4; ++j)
            if (w[j] != 0) h += Mix(w[j] ^ keys.k[i + j]) - keys.zero[i + j];
    }
    return h;
}

}  // namespace

// --- whole reads and writes ---------------------------------------------------

bool WriteAt(int fd, const void* buf, std::size_t n, std::int64_t at) {
    const auto* p = static_cast<const std::uint8_t*>(buf);
    while (n > 0) {
        const ssize_t w = ::pwrite(fd, p, n, static_cast<off_t>(at));
        // Interrupted before anything was written: p, at and n are unchanged, so the same piece is
        // tried again.
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        at += w;
        // A short write moves all three on. Of 100 bytes at offset 32, a write of 60 leaves 40 to
        // go at offset 92.
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

std::size_t ReadAt(int fd, void* buf, std::size_t n, std::int64_t at) {
    auto* p = static_cast<std::uint8_t*>(buf);
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = ::pread(fd, p + got, n - got, static_cast<off_t>(at + static_cast<std::int64_t>(got)));
        if (r < 0 && errno == EINTR) continue;
        // Ends alike at the end of the file and at an error; callers compare the count with what
        // they asked for.
        if (r <= 0) break;
        got += static_cast<std::size_t>(r);
    }
    return got;
}

// --- check values, continued --------------------------------------------------

std::uint64_t ItemCheckOfWords(const std::uint8_t* record, const std::size_t* words, std::size_t count) {
    const WordKeys& keys = Keys();
    std::uint64_t h = keys.zeroSum;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t w = words[i];
        const std::uint64_t word = Word(record + w * 8);
        // Gives the same sum as WordCheck only if every word that is not zero is listed, and
        // listed once: a missed word counts as zero, a repeated one is corrected twice. Each index
        // must be below kWords.
        if (word != 0) h += Mix(word ^ keys.k[w]) - keys.zero[w];
    }
    return h;
}

namespace {

std::uint64_t FnvCheck(const std::uint8_t* record) {
    std::uint64_t h = 14695981039346656037ull;
    // Every step depends on the one before, so all bytes must be visited in order and zeros cannot
    // be skipped as in WordCheck.
    for (std::size_t i = 0; i < kItemRecordSize; ++i) h = (h ^ record[i]) * 1099511628211ull;
    return h;
}

}  // namespace

// Any version but 1 gets the word sum, so a version must pass ValidVersion before it comes from a
// file to here.
std::uint64_t ItemCheck(const std::uint8_t* record, int version) {
    return version == 1 ? FnvCheck(record) : WordCheck(record);
}

std::string ImportJournalPath(std::string_view itemBase, int workstation) {
    return records::UfFileName(itemBase, records::kDataPart) + ".IMJ" + std::to_string(workstation);
}

std::vector<std::string> FindImportJournals(std::string_view itemBase) {
    const std::string data = records::UfFileName(itemBase, records::kDataPart);
    const std::string dir = DirectoryOf(data);
    const std::string prefix = data.substr(dir.size()) + ".IMJ";
    std::vector<std::string> found;
    // A base without a directory is looked up in ".", but the names returned then carry no
    // directory, like the base itself.
    const platform::HostPath host = platform::ResolveHostPath(dir.empty() ? "." : dir);
    if (host.error != 0 || !host.exists) return found;
    DIR* d = ::opendir(host.path.c_str());
    if (d == nullptr) return found;
    while (const dirent* e = ::readdir(d)) {
        const std::string_view name = e->d_name;
        // Leaves room for one to three digits after the prefix: ".IMJ7" and ".IMJ123" pass, a bare
        // ".IMJ" and ".IMJ1234" do not.
        if (name.size() <= prefix.size() || name.size() > prefix.size() + 3) continue;
        if (!SameBlind(name.substr(0, prefix.size()), prefix)) continue;
        bool digits = true;
        for (char c : name.substr(prefix.size())) digits = digits && c >= '0' && c <= '9';
        // Returns the name as the directory spells it, since the prefix was compared without
        // regard to case.
        if (digits) found.push_back(dir + std::string(name));
    }
    ::closedir(d);
    // Directory order is arbitrary; sorting makes the order of take-over repeatable. It is text
    // order, so ".IMJ10" comes before ".IMJ2".
    std::sort(found.begin(), found.end());
    return found;
}

bool JournalHeld(const std::string& path) {
    std::uint16_t err = 0;
    const int fd = OpenForReading(path, err);
    if (fd < 0) return false;
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 1;
    // Only asks whether a write lock would be refused; l_type comes back as F_UNLCK when it would
    // be granted. Setting that lock would need a descriptor open for writing, asking does not. A
    // journal that cannot be opened counts as not held.
    const bool held = ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

bool PeekImportStage(const std::string& path, ImportStage& stage) {
    std::uint16_t err = 0;
    const int fd = OpenForReading(path, err);
    if (fd < 0) return false;
    std::uint8_t h[kHeaderSize] = {};
    // Looks at the magic and the range of the stage only; version, kind and record size are left
    // to TakeOver.
    const bool ok = ReadAt(fd, h, sizeof h, 0) == sizeof h && std::memcmp(h, kMagic, sizeof kMagic) == 0 &&
                    h[kStageAt] <= static_cast<std::uint8_t>(ImportStage::kTakingBack);
    ::close(fd);
    // The caller's stage is left untouched when the header does not read.
    if (ok) stage = static_cast<ImportStage>(h[kStageAt]);
    return ok;
}

ImportJournal::~ImportJournal() { LetGo(); }

// The source is left with fd_ at -1, so its destructor does not close the descriptor and drop the
// lock this object now relies on.
ImportJournal::ImportJournal(ImportJournal&& o) noexcept
    : fd_(std::exchange(o.fd_, -1)),
      path_(std::move(o.path_)),
      kind_(o.kind_),
      stage_(o.stage_),
      workstation_(o.workstation_),
      version_(o.version_),
      end_(o.end_),
      queued_(std::move(o.queued_)) {}

ImportJournal& ImportJournal::operator=(ImportJournal&& o) noexcept {
    if (this != &o) {
        // The journal held until now must be closed before fd_ is overwritten, or its descriptor
        // would leak and its lock would stay.
        LetGo();
        fd_ = std::exchange(o.fd_, -1);
        path_ = std::move(o.path_);
        kind_ = o.kind_;
        stage_ = o.stage_;
        workstation_ = o.workstation_;
        version_ = o.version_;
        end_ = o.end_;
        queued_ = std::move(o.queued_);
    }
    return *this;
}

std::uint16_t ImportJournal::Create(std::string_view itemBase, int workstation, ImportKind kind) {
    LetGo();
    const std::string path = ImportJournalPath(itemBase, workstation);
    std::uint16_t err = 0;
    int fd = -1;
    // Creating and locking are two steps, and another run can lock the file in between; hence the
    // loop.
    for (int attempt = 0;; ++attempt) {
        fd = CreateNewFile(path, err);
        if (fd < 0) return err;
        if (Hold(fd)) break;
        // A take-back found the file the moment it was made, still empty:
        // it takes it for an import that never began and removes it. Made
        // again once it is gone.
        ::close(fd);
        constexpr int kAttempts = 20;
        // Reached at the 21st failed lock. Each of the 20 waits before it lasts at most about 200
        // times 5 ms, or one second.
        if (attempt == kAttempts) return platform::kErrSharingViolation;
        for (int wait = 0; wait < 200 && EntryKindOf(path) != EntryKind::kNone; ++wait) ::usleep(5000);
    }
    std::uint8_t h[kHeaderSize] = {};
    std::memcpy(h, kMagic, sizeof kMagic);
    h[8] = static_cast<std::uint8_t>(kJournalVersion);
    h[9] = static_cast<std::uint8_t>(kind);
    h[kStageAt] = static_cast<std::uint8_t>(ImportStage::kPreparing);
    PutU16(h, 12, static_cast<std::uint16_t>(workstation));
    PutU16(h, 14, static_cast<std::uint16_t>(kItemRecordSize));
    if (!WriteAt(fd, h, sizeof h, 0)) {
        // The error is taken first, because unlink and close may change errno.
        err = ImportFileError(errno);
        ::unlink(ImportHostPath(path).c_str());
        ::close(fd);
        // A code of 0 would read as success to the caller, so a failed write that gives none is
        // reported as a full disk.
        return err != 0 ? err : platform::kErrDiskFull;
    }
    // The members are set only after the header is written, so a failed Create leaves the object
    // holding nothing.
    fd_ = fd;
    path_ = path;
    kind_ = kind;
    stage_ = ImportStage::kPreparing;
    workstation_ = workstation;
    version_ = kJournalVersion;
    end_ = kHeaderSize;
    queued_.clear();
    return 0;
}

ImportJournal::Claim ImportJournal::TakeOver(const std::string& path) {
    LetGo();
    switch (EntryKindOf(path)) {
        case EntryKind::kNone:
            return Claim::kGone;
        case EntryKind::kFile:
            break;
        case EntryKind::kLink:
            return Claim::kLink;
        default:
            return Claim::kNotAJournal;
    }
    const std::string host = ImportHostPath(path);
    // Opened for writing because the write lock requires it, and SetStage writes through this
    // descriptor. O_NOFOLLOW covers a link put there after the check above: open then fails with
    // ELOOP.
    const int fd = ::open(host.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | WriteThroughOn(host));
    if (fd < 0) return errno == ENOENT ? Claim::kGone : errno == ELOOP ? Claim::kLink : Claim::kNotAJournal;
    platform::ForgetHostCopy(fd, host);  // written by the host that was lost
    if (!Hold(fd)) {
        ::close(fd);
        return Claim::kHeld;
    }
    // Held now; a name that no longer leads to this file was removed by its
    // owner after it finished.
    struct stat mine {
    }, named{};
    // The owner can unlink and close the file between the open and the lock here, and the lock
    // then succeeds on a file without a name. Inode numbers are unique only within a device, so
    // both are compared.
    if (::fstat(fd, &mine) != 0 || ::lstat(host.c_str(), &named) != 0 || mine.st_ino != named.st_ino ||
        mine.st_dev != named.st_dev) {
        ::close(fd);
        return Claim::kGone;
    }
    std::uint8_t h[kHeaderSize] = {};
    const std::size_t got = ReadAt(fd, h, sizeof h, 0);
    if (got == 0 && mine.st_size == 0) {
        // Made and not yet written: an import that never began.
        kind_ = ImportKind::kRecords;
        // With this stage TakeBackHeld just removes the file, and kRecords keeps it from removing
        // copies that this empty journal says nothing of.
        stage_ = ImportStage::kPreparing;
        workstation_ = 0;
    } else if (got < kHeaderSize || std::memcmp(h, kMagic, sizeof kMagic) != 0 || !ValidVersion(h[8]) ||
               !ValidKind(h[9]) || h[kStageAt] > static_cast<std::uint8_t>(ImportStage::kTakingBack) ||
               GetU16(h, 14) != kItemRecordSize) {
        ::close(fd);
        return Claim::kNotAJournal;
    } else {
        kind_ = static_cast<ImportKind>(h[9]);
        stage_ = static_cast<ImportStage>(h[kStageAt]);
        workstation_ = GetU16(h, 12);
        // Check must use the file's own version: a record noted with the version 1 value would
        // never match a version 2 sum and would look changed.
        version_ = h[8];
    }
    fd_ = fd;
    path_ = path;
    // New entries go after those already there: a header with three entries ends at 32 + 3 * 40 =
    // 152. An empty file counts as 32, which leaves Entries nothing to read.
    end_ = std::max<std::int64_t>(kHeaderSize, mine.st_size);
    return Claim::kClaimed;
}

std::uint16_t ImportJournal::SetStage(ImportStage stage) {
    if (fd_ < 0) return platform::kErrInvalidHandle;
    const auto b = static_cast<std::uint8_t>(stage);
    if (!WriteAt(fd_, &b, 1, kStageAt)) return ImportFileError(errno);
    // Changed only after the write succeeded, so Stage() does not run ahead of the file.
    stage_ = stage;
    return 0;
}

// Queues the entry without rec, so that Queue does not calculate the check a second time, then
// fills in the check and item itself. The check must be of this journal's version, or the
// take-back will not recognise the record.
void ImportJournal::QueueAdding(std::int32_t record, const std::uint8_t* rec, std::uint64_t check,
                                const std::uint8_t* before) {
    Queue(JournalEvent::kAdding, record, nullptr, before);
    // Found again after Queue, whose growth of the buffer may have moved it.
    std::uint8_t* b = queued_.data() + queued_.size() - kEntrySize;
    PutCheck(b, 8, check);
    std::memcpy(b + 24, rec + item::kWarehouse, item::kWarehouseLen + item::kCodeLen);
}

void ImportJournal::Queue(JournalEvent event, std::int32_t record, const std::uint8_t* rec,
                          const std::uint8_t* before) {
    const std::size_t at = queued_.size();
    // Starts with room for 64 entries (2,560 bytes) and then about doubles: the 65th asks for 2 *
    // 2,600 = 5,200. A bulk import thus seldom reallocates.
    if (queued_.capacity() < at + kEntrySize)
        queued_.reserve(std::max<std::size_t>(64 * kEntrySize, 2 * (at + kEntrySize)));
    queued_.resize(at + kEntrySize);
    std::uint8_t* b = queued_.data() + at;
    std::memset(b, 0, kEntrySize);
    b[0] = static_cast<std::uint8_t>(event);
    PutI32(b, 4, record);
    // Without rec the check and item stay zero. Tracks matches the later events to their kAdding
    // entry by record number alone.
    if (rec != nullptr) {
        PutCheck(b, 8, ItemCheck(rec, version_));
        std::memcpy(b + 24, rec + item::kWarehouse, item::kWarehouseLen + item::kCodeLen);
    }
    if (before != nullptr) std::memcpy(b + 16, before, 8);
}

std::uint16_t ImportJournal::Write() {
    if (fd_ < 0) {
        queued_.clear();
        return platform::kErrInvalidHandle;
    }
    if (queued_.empty()) return 0;
    // Everything queued goes out in order from end_. A failure discards the queue and leaves end_
    // where it was, so the next Write covers whatever part had reached the file.
    const bool ok = WriteAt(fd_, queued_.data(), queued_.size(), end_);
    // Saved at once, before other calls can change errno.
    const int err = errno;
    const auto n = static_cast<std::int64_t>(queued_.size());
    queued_.clear();
    if (!ok) {
        const std::uint16_t e = ImportFileError(err);
        return e != 0 ? e : platform::kErrDiskFull;
    }
    end_ += n;
    return 0;
}

std::vector<JournalEntry> ImportJournal::Entries() const {
    std::vector<JournalEntry> out;
    if (fd_ < 0) return out;
    std::vector<std::uint8_t> all(static_cast<std::size_t>(std::max<std::int64_t>(0, end_ - kHeaderSize)));
    const std::size_t got = ReadAt(fd_, all.data(), all.size(), kHeaderSize);
    // Takes whole entries only: of 100 bytes read, two entries are used and the last 20 bytes
    // ignored. Entries still queued are not seen, as only the file is read.
    for (std::size_t at = 0; at + kEntrySize <= got; at += kEntrySize) {
        const std::uint8_t* b = all.data() + at;
        // Nothing after the first unknown event is used, since later bytes cannot be relied on to
        // be entries.
        if (!ValidEvent(b[0])) break;  // a torn end
        JournalEntry e;
        e.event = static_cast<JournalEvent>(b[0]);
        e.record = GetI32(b, 4);
        e.check = GetCheck(b, 8);
        std::memcpy(e.before.data(), b + 16, e.before.size());
        std::memcpy(e.item.data(), b + 24, e.item.size());
        out.push_back(e);
    }
    return out;
}

void ImportJournal::Remove() {
    if (fd_ < 0) return;
    ::unlink(ImportHostPath(path_).c_str());
    // Closed only after the unlink: in the other order another run could claim a finished journal.
    // One that already had it open gets the lock now, but finds the name gone and answers kGone.
    LetGo();
}

// Can be called again without harm, as fd_ is -1 afterwards. Entries still queued are not written.
void ImportJournal::LetGo() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

std::string ImportHostPath(std::string_view suitePath) { return platform::ResolveHostPath(suitePath).path; }

EntryKind EntryKindOf(std::string_view suitePath) {
    struct stat st {};
    // Any failure of lstat gives kNone, so that answer also covers a name that cannot be examined.
    if (::lstat(ImportHostPath(suitePath).c_str(), &st) != 0) return EntryKind::kNone;
    if (S_ISLNK(st.st_mode)) return EntryKind::kLink;
    return S_ISREG(st.st_mode) ? EntryKind::kFile : EntryKind::kOther;
}

int CreateNewFile(std::string_view suitePath, std::uint16_t& err) {
    // Resolved here and not through ImportHostPath, which gives only the path and drops the error
    // number.
    const platform::HostPath host = platform::ResolveHostPath(suitePath);
    if (host.error != 0) {
        err = host.error;
        return -1;
    }
    const int fd =
        ::open(host.path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | WriteThroughOn(host.path), 0666);
    err = fd < 0 ? ImportFileError(errno) : 0;
    if (fd >= 0) platform::FollowDirectoryMode(fd, host.path);
    return fd;
}

int OpenForReading(std::string_view suitePath, std::uint16_t& err) {
    const std::string host = ImportHostPath(suitePath);
    const int fd = ::open(host.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        err = ImportFileError(errno);
        return -1;
    }
    platform::ForgetHostCopy(fd, host);  // another host may have written it
    struct stat st {};
    // A directory can be opened read-only without an error, so the kind is checked on the
    // descriptor, which cannot be swapped the way a name can.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        err = platform::kErrAccessDenied;
        return -1;
    }
    err = 0;
    return fd;
}

std::uint16_t RemoveName(std::string_view suitePath) {
    return ::unlink(ImportHostPath(suitePath).c_str()) == 0 ? 0 : ImportFileError(errno);
}

std::uint16_t ReplaceName(std::string_view from, std::string_view to) {
    // Replaces the target in one step, so the name never goes missing in between. Both names must
    // be on one file system; a rename across two fails with EXDEV, reported as the general
    // failure.
    return std::rename(ImportHostPath(from).c_str(), ImportHostPath(to).c_str()) == 0 ? 0 : ImportFileError(errno);
}

std::uint16_t ImportFileError(int err) {
    switch (err) {
        case 0:
            // Zero stays zero and reads as success, which is why callers that know of a failure
            // replace it with an error of their own.
            return 0;
        case ENOENT:
            return platform::kErrFileNotFound;
        case ENOTDIR:
            return platform::kErrPathNotFound;
        case EEXIST:
            return platform::kErrFileExists;
        // Opening a symbolic link with O_NOFOLLOW ends here, so a refused link is reported as
        // access denied.
        case ELOOP:
        case EACCES:
        case EPERM:
        case EISDIR:
            return platform::kErrAccessDenied;
        case ENOSPC:
        case EFBIG:
        case EDQUOT:
            return platform::kErrDiskFull;
        case EROFS:
            return platform::kErrWriteProtect;
        case ENAMETOOLONG:
            return platform::kErrFilenameTooLong;
        // Whatever has no closer match, such as EIO, still gives an error and not 0.
        default:
            return platform::kErrGenFailure;
    }
}

}  // namespace vc::appfiles
