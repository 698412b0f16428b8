// Keyed record files: the descriptor shared by data and index files,
// opening and closing, the record operations and the lock protocol.
//
// A data file NAME.DAT is C + 1 records of R bytes, (C + 1) × R bytes long;
// record n (0 to C) lies at n × R and the file never grows. Little-endian.
// Record 0, the header (kHeaderSize bytes, kept in UfDescriptor::header):
//
//   offset  size    meaning                                  accessor
//   0       4  i32  count: highest record number in use     Count()
//   4       4  i32  capacity C                               Capacity()
//   8       2  u16  flags: bits 0-2 format (kFormatMask),    Flags()
//                   must be kFormatBits (1); bit 3 full
//                   (kFullFlag); bits 4-15 kept as read
//   10      2  u16  record size R; W of the lock area        RecordSize()
//   12      4  i32  free head: first freed record, 0 none    FreeHead()
//   16      4  i32  free count: records on the free chain    FreeCount()
//   20      4  i32  reserved, 0
//   24      8       reserved, 0 (not part of the header copy)
//   32      R - 32  user area, whole (kUserAreaAt)           UfUserArea
//
// Records 1 to C: a record in use has a first byte that is not 0; a freed
// one carries the freed-record marker in its first 8 bytes (uf_records.cpp).
// An index file NAME.INk has the same 24-byte header place with its own
// fields (index_page.h).
//
// The lock area lies beyond the end of the file and is never written: with
// C the capacity and W the u16 at header offset 10 (an index file: key
// length + 256 × entries per page), its base is L = C × W + 1 024 000
// (kLockAreaGap; LockBase, index_sizing.h; LockBaseOffset() here).
//
//   byte         size  lock                                    taken by
//   L            1     update: a workstation changes the file  UfTakeLocks(update)
//   L + 1        1     access: any operation on the file       UfTakeLocks(access)
//   L + n × W    1     record n (n >= 1) is being edited       UfReadRec(lock) (data files only)
//
// Update and access are taken as one range (L, 2) when both are wanted.
// Every program of the suite computes these offsets the same way, so they
// are part of the format; past 2^31 the suite's 32-bit lock calls cannot
// reach them (LockAreaPastSuite).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/bytes.h"
#include "records/index_page.h"
#include "records/open_mode.h"
#include "records/records_state.h"
#include "records/uf_io.h"
#include "records/uf_page_cache.h"
#include "records/uf_points.h"

namespace vc::records {

inline constexpr int kHeaderSize = 24;
inline constexpr int kUserAreaAt = 32;
inline constexpr std::uint16_t kFormatMask = 0x0007;
inline constexpr std::uint16_t kFormatBits = 0x0001;
inline constexpr std::uint16_t kFullFlag = 0x0008;
inline constexpr std::int32_t kLockAreaGap = 1024000;

struct UfDescriptor {
    // Header copy, as on disk. Data file: count, capacity, flags, record
    // size, free head, free count. Index file: see IndexHeaderView.
    std::uint8_t header[kHeaderSize] = {};
    std::string fileName;   // without directory, at most 13 characters
    std::uint8_t mode = 0;  // OpenMode: 1 shared, 0 exclusive
    bool open = false;
    bool isIndex = false;
    bool headerPending = false;
    bool writeThrough = false;
    bool lockingAvailable = false;
    // A shared file held by UfHold: its header is read once, at the hold.
    bool held = false;
    std::int16_t accessDepth = 0;
    std::int16_t updateDepth = 0;
    std::int16_t cursorSlot = 0;
    IndexPage page;
    // The pages of an index file opened exclusive, while it is open.
    std::unique_ptr<UfPageCache> cache;

    // Data file header fields.
    std::int32_t Count() const { return GetI32(header, 0); }
    void SetCount(std::int32_t v) { PutI32(header, 0, v); }
    std::int32_t Capacity() const { return GetI32(header, 4); }
    std::uint16_t Flags() const { return GetU16(header, 8); }
    void SetFlags(std::uint16_t v) { PutU16(header, 8, v); }
    std::uint16_t RecordSize() const { return GetU16(header, 10); }
    std::int32_t FreeHead() const { return GetI32(header, 12); }
    void SetFreeHead(std::int32_t v) { PutI32(header, 12, v); }
    std::int32_t FreeCount() const { return GetI32(header, 16); }
    void SetFreeCount(std::int32_t v) { PutI32(header, 16, v); }
    bool Full() const { return (Flags() & kFullFlag) != 0; }
    OpenMode Mode() const { return mode == 1 ? OpenMode::kShared : OpenMode::kExclusive; }
    // Lock area: update byte L, access byte L + 1, record n at L + n × W.
    std::int64_t LockBaseOffset() const;
    // A lock of the file lies past 2^31, where the suite's programs cannot
    // lock it (LockAreaPassesSuite).
    bool LockAreaPastSuite() const;
};

// The part number of the data file among a file's parts (its indexes are
// 1 on).
inline constexpr int kDataPart = 0;

// Data file: base + ".DAT"; index k: base + ".IN" + k; cut to 80 characters.
std::string UfFileName(std::string_view base, int index);

void UfReset(UfHandle& h, UfDescriptor& d);
// Index 0 is the data file. 0, 254 or 255.
// keyLength, for an index, is the length of the caller's key buffers: an
// index whose header gives another length is refused as damaged (the
// problem box, status 254), so that no key operation reads or writes past
// them. 0 leaves it unchecked.
UfResult UfOpen(UfHandle& h, UfDescriptor& d, OpenMode mode, std::string_view base, int index, int keyLength = 0);
void UfClose(UfHandle& h, UfDescriptor& d);

// Record n into buffer (size bytes; the record's R bytes when size is R).
// 0, 245, 250 or 253.
UfResult UfReadRec(UfHandle& h, UfDescriptor& d, std::int32_t n, void* buffer, std::size_t size, bool lock);
// 0 or 245.
UfResult UfWriteRec(UfHandle& h, UfDescriptor& d, std::int32_t n, const void* buffer, std::size_t size, bool release);
// 0 or 252; n receives the new record's number.
UfResult UfAddRec(UfHandle& h, UfDescriptor& d, std::int32_t& n, const void* buffer, std::size_t size);
// count records of the file's record size, one after the other in buffer,
// added at the end of the file in one write with one header update, as
// count UfAddRec give them when the free chain is empty: they get numbers
// Count() + 1 on. False, with nothing written, when the free chain is not
// empty (UfStatus 0: add them one by one) or they do not fit (252).
bool UfAppendRecs(UfHandle& h, UfDescriptor& d, std::int32_t count, const void* buffer);
// Frees record n (a number outside the file, or a record already free,
// shows its problem box). UfStatus 0.
void UfDeleteRec(UfHandle& h, UfDescriptor& d, std::int32_t n);
void UfUnlockRec(UfHandle& h, UfDescriptor& d, std::int32_t n);
void UfLockUpdate(UfHandle& h, UfDescriptor& d, bool on);
void UfUserArea(UfHandle& h, UfDescriptor& d, std::size_t length, void* buffer, bool write);

// Buffer overloads for fixed record layouts.
template <class T>
UfResult UfReadRec(UfHandle& h, UfDescriptor& d, std::int32_t n, T& rec, bool lock) {
    return UfReadRec(h, d, n, &rec, sizeof rec, lock);
}
template <class T>
UfResult UfWriteRec(UfHandle& h, UfDescriptor& d, std::int32_t n, const T& rec, bool release) {
    return UfWriteRec(h, d, n, &rec, sizeof rec, release);
}
template <class T>
UfResult UfAddRec(UfHandle& h, UfDescriptor& d, std::int32_t& n, const T& rec) {
    return UfAddRec(h, d, n, &rec, sizeof rec);
}

// The record reads of one pass over a data file in record-number order,
// each as UfReadRec(h, d, n, buffer, size, false) gives it. A file opened in
// exclusive mode is held alone, so nobody else can change it while the pass
// runs: its records come from blocks of up to kPassBlockBytes read at once.
// What the pass writes through the same handle inside the block goes into
// the block; unless the file is written through, it reaches the file when
// the pass moves to the next block or ends (Finish), or before any other
// write of the record files. Any other write, and any change of the
// descriptor's handle, record size or count, drops the block, so that it
// is read again from the file. A shared file is read record by record. One
// object lives for one pass; nothing is kept between passes.
inline constexpr std::size_t kPassBlockBytes = 8 * 0xFE00;  // 508 KiB
// The records of size r a block of the pass holds (at least one).
inline std::int32_t UfPassBlockRecords(std::size_t r) {
    return static_cast<std::int32_t>(r == 0 || r >= kPassBlockBytes ? 1 : kPassBlockBytes / r);
}

class UfPassReader {
public:
    UfPassReader(UfHandle& h, UfDescriptor& d) : h_(h), d_(d) {}
    ~UfPassReader();
    UfPassReader(const UfPassReader&) = delete;
    UfPassReader& operator=(const UfPassReader&) = delete;
    UfResult Read(std::int32_t n, void* buffer, std::size_t size);
    // Record n where it lies in the block (the file's record size), with
    // the status Read gives it, so that the pass can work on it there;
    // nullptr where Read goes record by record (a file not held alone, a
    // record beyond the count). upTo: the highest record the pass will ask
    // for after n, so that a block holds no records the pass skips beyond it.
    std::uint8_t* ReadInPlace(std::int32_t n, std::int32_t upTo, UfResult& status) {
        if (!Holds(n)) return ReadInPlaceAfresh(n, upTo, status);
        std::uint8_t* at = block_ + static_cast<std::size_t>(n - first_) * recordSize_;
        status = Counted(at);
        return at;
    }
    // Record n, changed where ReadInPlace gave it, written as
    // UfWriteRec(h, d, n, record, size, false) writes it.
    UfResult WriteInPlace(std::int32_t n, const std::uint8_t* record) {
        if (Holds(n) &&
            (HeldAfterLast(n) || IoHeldInPlace(h_, static_cast<std::int64_t>(n) * recordSize_, recordSize_))) {
            ++writesHere_;
            rs_.ufStatus = UfResult::Ok().status();
            return UfResult::Ok();
        }
        return WriteAfresh(n, record);
    }
    // Writes what the block holds back; a failure is the fatal stop of a write.
    void Finish();

private:
    bool Alone() const;
    // The block holds record n as the file has it (or as the pass wrote it).
    bool Holds(std::int32_t n) const {
        return n >= first_ && n <= last_ && handle_ == h_ && recordSize_ == d_.RecordSize() && count_ == d_.Count() &&
               generation_ == rs_.writeGeneration;
    }
    // Record n, held, written where it lies just after the last range the
    // block holds written, or close enough after it to go in the same write:
    // the range grows to take it in (IoHeldInPlace does the rest).
    bool HeldAfterLast(std::int32_t n) {
        if (rs_.readAhead != &shown_ || !shown_.holdWrites || shown_.held.empty()) return false;
        auto& last = shown_.held.back();
        const std::int64_t from = static_cast<std::int64_t>(n) * recordSize_ - shown_.offset;
        if (from < last.second || !IoJoinsAfter(shown_.offset, last.second, from)) return false;
        last.second = from + recordSize_;
        return true;
    }
    std::uint8_t* ReadInPlaceAfresh(std::int32_t n, std::int32_t upTo, UfResult& status);
    UfResult WriteAfresh(std::int32_t n, const std::uint8_t* record);
    // The status and counters of UfReadRec for a record in the block, read
    // without lock.
    UfResult Counted(const std::uint8_t* at) {
        const UfResult s = at[0] == 0 ? UfResult(kUfFree) : UfResult::Ok();
        if (s.ok()) ++readsHere_;
        rs_.ufStatus = s.status();
        return s;
    }
    // The reads and writes of records in the block, counted where the
    // records state counts them (a sum kept in memory on every record is a
    // chain of waits from one record to the next).
    void Settle() {
        rs_.usage.reads += readsHere_;
        rs_.usage.bytesRead += static_cast<double>(readsHere_) * recordSize_;
        rs_.usage.writes += writesHere_;
        rs_.usage.bytesWritten += static_cast<double>(writesHere_) * recordSize_;
        readsHere_ = writesHere_ = 0;
    }
    bool Fill(std::int32_t n, std::int32_t upTo);

    UfHandle& h_;
    UfDescriptor& d_;
    RecordsState& rs_ = Records();  // asked for on every record
    // The block's bytes lie in storage_ at the place whose offset within a
    // page of memory is that of the block's first byte within a page of the
    // file, so that the system copies between them page against page.
    std::vector<std::uint8_t> storage_;
    std::uint8_t* block_ = nullptr;
    std::int32_t first_ = 0, last_ = -1;  // records held
    UfHandle handle_ = 0;
    std::uint16_t recordSize_ = 0;
    std::int32_t count_ = 0;
    std::uint64_t generation_ = 0;
    std::int32_t readsHere_ = 0, writesHere_ = 0;  // not yet Settle()d
    bool failed_ = false;
    RecordsState::ReadAhead shown_;  // what writes through h_ are copied into
};

// --- shared with the index and the other record-file routines -------------

// The first part of UfOpen: the file opened, its descriptor made and the
// header read and checked against the file's format; the open's status
// (UfStatus is left to UfOpen).
UfResult UfOpenFile(UfHandle& h, UfDescriptor& d, OpenMode mode, std::string_view base, int index, int keyLength);
// Reads the header into the descriptor; a failure is fatal at point 1.
void UfReadHeader(UfHandle& h, UfDescriptor& d);

// Takes or releases the update and access locks, with nesting.
void UfTakeLocks(UfHandle& h, UfDescriptor& d, bool update, bool access);
void UfReleaseLocks(UfHandle& h, UfDescriptor& d, bool update, bool access);

// Re-reads the header in multi-user mode for a shared file (not while it
// is held: nobody else changes it then).
void UfRefreshHeader(UfHandle& h, UfDescriptor& d);
// Writes the header now (shared) or marks it pending (exclusive).
void UfHeaderChanged(UfHandle& h, UfDescriptor& d);
void UfWriteHeader(UfHandle& h, UfDescriptor& d);
// The end of a change of a file written through (shared, multi-user): what
// was written is made durable (platform::OsFlush) at once when no update
// lock is held, else when the update lock under which it was written is
// let go: once for the whole change, whatever wrote it. Every workstation
// of a host sees what another wrote as soon as it is written; the disk has
// it before anybody else can build on it.
void UfFlush(UfHandle& h, UfDescriptor& d);

// Holds a shared file for a run of this workstation's operations: the
// update lock (an index: update and access) taken once, the header read
// once, and an index's pages (and its header) kept in memory meanwhile,
// since nobody else may change the file (nor, for an index, read it) while
// it is held. Release writes the changed pages back in page order and then
// the header, then lets the locks go,
// which makes what was written durable once; left by an exception, the
// hold writes them back as far as it can without a stop of its own. A file
// held alone (exclusive), or one without locks, has nothing to hold: no-op.
class UfHold {
public:
    UfHold(UfHandle& h, UfDescriptor& d);
    ~UfHold();
    UfHold(const UfHold&) = delete;
    UfHold& operator=(const UfHold&) = delete;
    void Release();

private:
    UfHandle& h_;
    UfDescriptor& d_;
    bool holding_ = false;
    int exceptions_ = 0;
};

// "Σοβαρό πρόβλημα Αρχείου/Δίσκου (UFILE) αριθμός : " + error, at point;
// with the cause in words when the error has them ("ο δίσκος γέμισε") and,
// given the handle of an open record file, the file's name.
[[noreturn]] void UfFatalIo(std::uint16_t error, UfPoint point);
[[noreturn]] void UfFatalIo(std::uint16_t error, UfPoint point, UfHandle h);
[[noreturn]] void UfFatal(std::string_view text, UfPoint point);
// Problem box n for the file of d.
void UfProblem(const UfDescriptor& d, UfProblemNo problem);
// The notice, given once per file name in a run, that the lock area of
// fileName passes 2^31 (LockAreaPassesSuite): at the creation of such a
// file and at its opening in shared mode by a workstation.
void UfLockAreaNotice(std::string_view fileName);
std::string UfLockAreaNoticeText(std::string_view fileName);
// Reads the header of data file (index 0) or index k of base: true when its
// lock area passes 2^31; false too when it cannot be read.
bool UfLockAreaPassesSuite(std::string_view base, int index);
// "Κάντε ΑΜΕΣΩΣ ανακατασκευή Index στο Αρχείο " + name.
void UfRebuildWarning(std::string_view fileName);

// Reads or writes bytes of the file; a failure is fatal at point.
void UfReadAt(UfHandle& h, void* buffer, std::int64_t offset, std::size_t count, UfPoint point);
void UfWriteAt(UfHandle& h, const void* buffer, std::int64_t offset, std::size_t count, UfPoint point);

}  // namespace vc::records
