// Record operations of a data file: read, rewrite, add, free, record locks
// and the user area of record 0.
//
// Record n lies at n × R (RecordOffset); its record lock is the byte
// L + n × R (RecordLockOffset; the lock area is in uf_file.h). A freed
// record is chained from the header's free head through its first 8 bytes,
// the freed-record marker, read and written alone (IsFreedMarker):
//
//   offset  size    meaning
//   0       2  u16  0: the record is free (a live record's first byte is
//                   never 0; a read of a record whose byte 0 is 0 gives 250)
//   2       2       kept as they were
//   4       4  i32  link: the next freed record, -1 at the end of the chain;
//                   0 for the highest record, which lowers count instead of
//                   joining the chain
//   8       R - 8   the record's old bytes, kept
//
// Bytes 0-1 at 0 with a link that is not 0 make a freed record
// (IsFreedMarker); a free head that points at anything else is a damaged
// chain (problem 3), and a link outside 0 to C another (problem 4).
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/environment.h"
#include "records/uf_file.h"

namespace vc::records {

namespace {

std::int64_t RecordOffset(const UfDescriptor& d, std::int32_t n) {
    return static_cast<std::int64_t>(n) * d.RecordSize();
}

std::int64_t RecordLockOffset(const UfDescriptor& d, std::int32_t n) {
    return d.LockBaseOffset() + static_cast<std::int64_t>(n) * d.RecordSize();
}

bool RecordLocksApply(const UfDescriptor& d, std::int32_t n) { return d.lockingAvailable && n != 0 && d.mode == 1; }

bool TryRecordLock(UfHandle& h, UfDescriptor& d, std::int32_t n) {
    if (!RecordLocksApply(d, n)) return true;
    UfTakeLocks(h, d, true, false);
    const std::uint16_t e = platform::OsLockRegion(h, false, RecordLockOffset(d, n), 1);
    UfReleaseLocks(h, d, true, false);
    return e == 0;
}

// The caller's buffer may be shorter than the record size of the header
// (a damaged header): only what fits is copied, and a write pads with zeros.
void ReadRecord(UfHandle& h, const UfDescriptor& d, std::int32_t n, void* buffer, std::size_t size, UfPoint point) {
    const std::size_t r = d.RecordSize();
    if (size >= r) {
        UfReadAt(h, buffer, RecordOffset(d, n), r, point);
        return;
    }
    std::vector<std::uint8_t> whole(r);
    UfReadAt(h, whole.data(), RecordOffset(d, n), r, point);
    std::memcpy(buffer, whole.data(), size);
}

void WriteRecord(UfHandle& h, const UfDescriptor& d, std::int32_t n, const void* buffer, std::size_t size,
                 UfPoint point) {
    const std::size_t r = d.RecordSize();
    if (size >= r) {
        UfWriteAt(h, buffer, RecordOffset(d, n), r, point);
        return;
    }
    std::vector<std::uint8_t> whole(r, 0);
    std::memcpy(whole.data(), buffer, size);
    UfWriteAt(h, whole.data(), RecordOffset(d, n), r, point);
}

// A freed record: bytes 0-1 are 0 and the link at bytes 4-7 is not 0.
bool IsFreedMarker(const std::uint8_t* m) { return GetU16(m, 0) == 0 && GetI32(m, 4) != 0; }

}  // namespace

namespace {

// The status of a record just read into buffer, and the usage counters.
UfResult ReadStatus(UfHandle& h, UfDescriptor& d, std::int32_t n, const void* buffer, std::size_t size, bool lock) {
    const bool firstByteZero = size == 0 || d.RecordSize() == 0 || static_cast<const std::uint8_t*>(buffer)[0] == 0;
    if (n > d.Count()) return UfResult(kUfRange);
    if (firstByteZero) return UfResult(kUfFree);
    if (lock && !TryRecordLock(h, d, n)) return UfResult(kUfLocked);
    Records().usage.reads++;
    Records().usage.bytesRead += d.RecordSize();
    return UfResult::Ok();
}

}  // namespace

UfResult UfReadRec(UfHandle& h, UfDescriptor& d, std::int32_t n, void* buffer, std::size_t size, bool lock) {
    if (n < 0 || n > d.Capacity()) return UfPublish(UfResult(kUfRange));
    UfTakeLocks(h, d, lock, true);
    if (n > d.Count()) UfRefreshHeader(h, d);
    ReadRecord(h, d, n, buffer, size, UfPoint::kReadRecord);
    const UfResult s = ReadStatus(h, d, n, buffer, size, lock);
    UfReleaseLocks(h, d, lock, true);
    return UfPublish(s);
}

UfPassReader::~UfPassReader() {
    Settle();
    if (Records().readAhead != &shown_) return;
    // Leaving by a fatal stop: what the pass wrote still reaches the file,
    // as far as it can.
    IoWriteHeld();
    // An outer pass, if any, no longer sees the writes: it reads afresh.
    Records().readAhead = nullptr;
    ++Records().writeGeneration;
}

void UfPassReader::Finish() {
    Settle();
    if (Records().readAhead != &shown_) return;
    const std::uint16_t e = IoWriteHeld();
    if (e != 0) UfFatalIo(e, UfPoint::kWriteRecord);
}

bool UfPassReader::Fill(std::int32_t n, std::int32_t upTo) {
    Settle();
    // The block held so far, or an outer pass's, gives its writes to the file.
    if (Records().readAhead != nullptr) {
        const std::uint16_t e = IoWriteHeld();
        if (e != 0) UfFatalIo(e, UfPoint::kWriteRecord);
    }
    last_ = -1;
    // The ranges list keeps its room from block to block.
    std::vector<std::pair<std::int64_t, std::int64_t>> held = std::move(shown_.held);
    held.clear();
    shown_ = {};
    const std::size_t r = d_.RecordSize();
    const std::int32_t fit = UfPassBlockRecords(r);
    const std::int32_t m = std::max(1, std::min({fit, d_.Count() - n + 1, upTo - n + 1}));
    const std::int64_t offset = RecordOffset(d_, n);
    constexpr std::size_t kMemoryPage = 4096;
    const std::size_t size = static_cast<std::size_t>(m) * r;
    if (storage_.size() < size + 2 * kMemoryPage) storage_.resize(size + 2 * kMemoryPage);
    const auto base = reinterpret_cast<std::uintptr_t>(storage_.data());
    const std::size_t pageStart = (kMemoryPage - base % kMemoryPage) % kMemoryPage;
    block_ = storage_.data() + pageStart + static_cast<std::size_t>(offset) % kMemoryPage;
    if (IoRead(h_, block_, offset, size) != 0) {
        failed_ = true;  // the rest of the pass reads record by record
        return false;
    }
    first_ = n;
    last_ = n + m - 1;
    shown_ = {h_, offset, block_, size, !d_.writeThrough, std::move(held)};
    Records().readAhead = &shown_;
    handle_ = h_;
    recordSize_ = d_.RecordSize();
    count_ = d_.Count();
    generation_ = Records().writeGeneration;
    return true;
}

bool UfPassReader::Alone() const { return d_.open && d_.mode == 0 && d_.RecordSize() > 0 && !failed_; }

UfResult UfPassReader::Read(std::int32_t n, void* buffer, std::size_t size) {
    // Records beyond the count, and a block that cannot be read (a file
    // shorter than its header says), go the single-record way with its
    // status and its fatal stop.
    if (!Alone() || n < 1 || n > d_.Count() || n > d_.Capacity() || (!Holds(n) && !Fill(n, d_.Count())))
        return UfReadRec(h_, d_, n, buffer, size, false);
    const std::size_t r = d_.RecordSize();
    std::memcpy(buffer, block_ + static_cast<std::size_t>(n - first_) * r, std::min(size, r));
    return UfPublish(ReadStatus(h_, d_, n, buffer, size, false));
}

std::uint8_t* UfPassReader::ReadInPlaceAfresh(std::int32_t n, std::int32_t upTo, UfResult& status) {
    if (!Alone() || n < 1 || n > d_.Count() || n > d_.Capacity() || !Fill(n, std::max(n, upTo))) return nullptr;
    std::uint8_t* at = block_;
    status = Counted(at);
    return at;
}

UfResult UfPassReader::WriteAfresh(std::int32_t n, const std::uint8_t* record) {
    // The block was let go or writes through: the record goes as any other.
    return UfWriteRec(h_, d_, n, record, d_.RecordSize(), false);
}

UfResult UfWriteRec(UfHandle& h, UfDescriptor& d, std::int32_t n, const void* buffer, std::size_t size, bool release) {
    if (n <= 0 || n > d.Capacity()) {
        UfProblem(d, UfProblemNo::kWriteOutOfFile);
        return UfPublish(UfResult(kUfRange));
    }
    UfTakeLocks(h, d, true, true);
    WriteRecord(h, d, n, buffer, size, UfPoint::kWriteRecord);
    if (release) UfUnlockRec(h, d, n);
    UfFlush(h, d);
    UfReleaseLocks(h, d, true, true);
    Records().usage.writes++;
    Records().usage.bytesWritten += d.RecordSize();
    return UfPublish(UfResult::Ok());
}

UfResult UfAddRec(UfHandle& h, UfDescriptor& d, std::int32_t& n, const void* buffer, std::size_t size) {
    UfTakeLocks(h, d, true, true);
    UfRefreshHeader(h, d);
    const auto fail = [&] {
        d.SetFlags(static_cast<std::uint16_t>(d.Flags() | kFullFlag));
        Records().ui.resetIndicators();
        UfWriteHeader(h, d);
        UfReleaseLocks(h, d, true, true);
        return UfPublish(UfResult(kUfFileFull));
    };
    if (d.Full()) return fail();
    std::int32_t fresh = 0;
    const std::int32_t head = d.FreeHead();
    if (head != 0) {
        std::uint8_t marker[8] = {};
        const bool inFile = head > 0 && head <= d.Capacity();
        if (inFile) UfReadAt(h, marker, RecordOffset(d, head), sizeof marker, UfPoint::kAddRecord);
        if (!inFile || !IsFreedMarker(marker)) {
            UfProblem(d, UfProblemNo::kFreeHeadNotFree);
            d.SetFreeHead(0);
            d.SetFreeCount(0);
        } else {
            fresh = head;
            std::int32_t link = GetI32(marker, 4);
            if (link == -1) link = 0;
            if (link < 0 || link > d.Capacity()) {
                UfProblem(d, UfProblemNo::kFreeLinkOutOfFile);
                d.SetFreeHead(0);
                d.SetFreeCount(0);
            } else {
                d.SetFreeHead(link);
                d.SetFreeCount(d.FreeCount() - 1);
            }
        }
    }
    if (fresh == 0) {
        if (d.Count() >= d.Capacity()) return fail();
        d.SetCount(d.Count() + 1);
        fresh = d.Count();
    }
    WriteRecord(h, d, fresh, buffer, size, UfPoint::kAddRecord);
    n = fresh;
    Records().usage.adds++;
    Records().usage.bytesAdded += d.RecordSize();
    UfHeaderChanged(h, d);
    UfReleaseLocks(h, d, true, true);
    return UfPublish(UfResult::Ok());
}

bool UfAppendRecs(UfHandle& h, UfDescriptor& d, std::int32_t count, const void* buffer) {
    if (count <= 0) {
        UfSetStatus(UfResult::Ok());
        return true;
    }
    UfTakeLocks(h, d, true, true);
    UfRefreshHeader(h, d);
    const bool chained = d.FreeHead() != 0;
    const bool room = !d.Full() && d.Count() <= d.Capacity() - count;
    if (chained || !room) {
        UfReleaseLocks(h, d, true, true);
        UfSetStatus(UfResult(chained ? kUfOk : kUfFileFull));
        return false;
    }
    const std::int32_t first = d.Count() + 1;
    UfWriteAt(h, buffer, RecordOffset(d, first), static_cast<std::size_t>(count) * d.RecordSize(), UfPoint::kAddRecord);
    d.SetCount(d.Count() + count);
    Records().usage.adds += count;
    Records().usage.bytesAdded += static_cast<double>(count) * d.RecordSize();
    UfHeaderChanged(h, d);
    UfReleaseLocks(h, d, true, true);
    UfSetStatus(UfResult::Ok());
    return true;
}

void UfDeleteRec(UfHandle& h, UfDescriptor& d, std::int32_t n) {
    UfTakeLocks(h, d, true, true);
    UfRefreshHeader(h, d);
    if (n <= 0 || n > d.Capacity()) {
        UfProblem(d, UfProblemNo::kFreeOutOfFile);
    } else {
        UfUnlockRec(h, d, n);
        std::uint8_t marker[8] = {};
        UfReadAt(h, marker, RecordOffset(d, n), sizeof marker, UfPoint::kFreeRecord);
        if (IsFreedMarker(marker)) {
            UfProblem(d, UfProblemNo::kFreedTwice);
        } else {
            PutU16(marker, 0, 0);
            if (n == d.Count()) {
                d.SetCount(d.Count() - 1);
                PutI32(marker, 4, 0);
            } else {
                PutI32(marker, 4, d.FreeHead() == 0 ? -1 : d.FreeHead());
                d.SetFreeHead(n);
                d.SetFreeCount(d.FreeCount() + 1);
            }
            UfWriteAt(h, marker, RecordOffset(d, n), sizeof marker, UfPoint::kFreeRecord);
            Records().usage.writes++;
            Records().usage.bytesWritten += d.RecordSize();
            d.SetFlags(static_cast<std::uint16_t>(d.Flags() & ~kFullFlag));
            UfHeaderChanged(h, d);
        }
    }
    UfReleaseLocks(h, d, true, true);
    UfSetStatus(UfResult::Ok());
}

void UfUnlockRec(UfHandle& h, UfDescriptor& d, std::int32_t n) {
    if (RecordLocksApply(d, n)) platform::OsLockRegion(h, true, RecordLockOffset(d, n), 1);
}

void UfLockUpdate(UfHandle& h, UfDescriptor& d, bool on) {
    if (on)
        UfTakeLocks(h, d, true, false);
    else
        UfReleaseLocks(h, d, true, false);
}

void UfUserArea(UfHandle& h, UfDescriptor& d, std::size_t length, void* buffer, bool write) {
    UfTakeLocks(h, d, write, true);
    const std::size_t room = d.RecordSize() > kUserAreaAt ? d.RecordSize() - kUserAreaAt : 0;
    length = std::min(length, room);
    if (write) {
        UfWriteAt(h, buffer, kUserAreaAt, length, UfPoint::kWriteUserArea);
        UfFlush(h, d);
    } else {
        UfReadAt(h, buffer, kUserAreaAt, length, UfPoint::kReadUserArea);
    }
    UfReleaseLocks(h, d, write, true);
}

}  // namespace vc::records
