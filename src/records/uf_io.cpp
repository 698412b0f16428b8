/*
 * Moves bytes between callers and record files, with one read-ahead block, found through
 * Records(), that can also hold writes back. A write lying wholly in the block of its own handle
 * is copied there and its range noted; other writes first send the held ranges to the file, then
 * go out themselves. A read that overlaps the block sends them out too. Held ranges are half-open
 * and count from the block's start, not from the file's.
 */
#include "records/uf_io.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "records/records_state.h"

namespace vc::records {

namespace {
using ReadAhead = RecordsState::ReadAhead;
std::uint16_t WriteToFile(UfHandle& h, const std::uint8_t* buffer, std::int64_t offset, std::size_t count) {
    // The hook runs even for an empty write, and a nonzero result from it becomes the write's
    // error before any byte moves.
    if (const auto& first = Records().beforeWrite)
        if (const std::uint16_t e = first(); e != 0) return e;
    if (count == 0) return 0;
    if (offset < 0) return platform::kErrWriteShort;
    std::size_t done = 0;
    return platform::OsWriteLong(h, buffer, offset, done, count);
}

bool Overlaps(const ReadAhead& ra, std::int64_t offset, std::size_t count) {
    return offset < ra.offset + static_cast<std::int64_t>(ra.size) &&
           ra.offset < offset + static_cast<std::int64_t>(count);
}

bool Inside(const ReadAhead& ra, std::int64_t offset, std::size_t count) {
    return offset >= ra.offset &&
           offset + static_cast<std::int64_t>(count) <= ra.offset + static_cast<std::int64_t>(ra.size);
}

// The held ranges put in file order and joined where they meet or where
// IoJoinsAfter says.
void JoinHeld(ReadAhead& ra) {
    auto& held = ra.held;
    std::sort(held.begin(), held.end());
    // Compacts in place: runs never exceeds i, so no range is overwritten before it is read.
    std::size_t runs = 0;
    for (std::size_t i = 0; i < held.size(); ++i) {
        if (runs > 0) {
            auto& last = held[runs - 1];
            // With the block at offset 0 and a range ending at 100, the first whole page starts at
            // 4096, so a range from 20479 joins and one from 20480 does not. The bytes between are
            // written from the block.
            if (IoJoinsAfter(ra.offset, last.second, held[i].first)) {
                // The maximum is needed because a range sorted later may end inside the one before
                // it.
                last.second = std::max(last.second, held[i].second);
                continue;
            }
        }
        held[runs++] = held[i];
    }
    held.resize(runs);
}

// Notes bytes [offset, offset + count) of the block as written and not yet
// on the file; a range after the last one is joined to it at once where
// JoinHeld would join them.
void MarkHeld(ReadAhead& ra, std::int64_t offset, std::size_t count) {
    const std::int64_t from = offset - ra.offset, to = from + static_cast<std::int64_t>(count);
    if (!ra.held.empty()) {
        auto& last = ra.held.back();
        const bool after = from >= last.first && IoJoinsAfter(ra.offset, last.second, from);
        // Only the last range is compared, so the list may be unsorted and overlapping until
        // JoinHeld runs.
        if (after || (from <= last.second && to >= last.first)) {
            last = {std::min(from, last.first), std::max(to, last.second)};
            return;
        }
    }
    ra.held.emplace_back(from, to);
    if (ra.held.size() > 1024) JoinHeld(ra);
}

void Hold(ReadAhead& ra, const void* buffer, std::int64_t offset, std::size_t count) {
    // A record the pass changed where it lies may come back from there.
    std::memmove(ra.data + (offset - ra.offset), buffer, count);
    MarkHeld(ra, offset, count);
}

std::uint16_t WriteHeld(ReadAhead& ra) {
    if (ra.held.empty()) return 0;
    JoinHeld(ra);
    UfHandle h = ra.handle;
    std::uint16_t e = 0;
    for (const auto& [from, to] : ra.held) {
        e = WriteToFile(h, ra.data + from, ra.offset + from, static_cast<std::size_t>(to - from));
        if (e != 0) break;
    }
    // Emptied after an error too, so ranges not reached are not tried again by a later call.
    ra.held.clear();
    return e;
}

// Copies what was written into the pass's read-ahead block where the two
// overlap. Gives false when the block is of another handle (it may hold the
// same file), so that the caller marks it stale.
bool TakeIntoReadAhead(UfHandle h, const void* buffer, std::int64_t offset, std::size_t count) {
    ReadAhead* ra = Records().readAhead;
    if (ra == nullptr || ra->size == 0) return true;
    if (ra->handle != h) return false;
    const std::int64_t from = std::max(offset, ra->offset);
    const std::int64_t to =
        std::min(offset + static_cast<std::int64_t>(count), ra->offset + static_cast<std::int64_t>(ra->size));
    // A block at 1000 of 500 bytes and a write of 200 at 900 give 1000 to 1100: the buffer's last
    // 100 bytes go to the block's start.
    if (from < to)
        std::memmove(ra->data + (from - ra->offset), static_cast<const std::uint8_t*>(buffer) + (from - offset),
                     static_cast<std::size_t>(to - from));
    return true;
}
}  // namespace

std::uint16_t IoRead(UfHandle& h, void* buffer, std::int64_t offset, std::size_t count) {
    const ReadAhead* ra = Records().readAhead;
    // The file still lacks the held bytes, so reading it first would return old contents.
    if (ra != nullptr && ra->handle == h && !ra->held.empty() && Overlaps(*ra, offset, count)) {
        const std::uint16_t e = IoWriteHeld();
        if (e != 0) return e;
    }
    if (count == 0) return 0;
    if (offset < 0) return platform::kErrReadShort;
    std::size_t done = 0;
    return platform::OsReadLong(h, buffer, offset, done, count);
}

std::uint16_t IoWriteHeld() {
    ReadAhead* ra = Records().readAhead;
    return ra == nullptr ? 0 : WriteHeld(*ra);
}

std::uint16_t IoWrite(UfHandle& h, const void* buffer, std::int64_t offset, std::size_t count) {
    ReadAhead* ra = Records().readAhead;
    if (ra != nullptr && ra->holdWrites && ra->handle == h && Inside(*ra, offset, count)) {
        Hold(*ra, buffer, offset, count);
        return 0;
    }
    // Held writes go first, so that an older one cannot land on top of this one later.
    std::uint16_t e = IoWriteHeld();
    if (e == 0) e = WriteToFile(h, static_cast<const std::uint8_t*>(buffer), offset, count);
    if (e != 0 || !TakeIntoReadAhead(h, buffer, offset, count)) ++Records().writeGeneration;
    return e;
}

bool IoHeldInPlace(UfHandle h, std::int64_t offset, std::size_t count) {
    ReadAhead* ra = Records().readAhead;
    if (ra == nullptr || !ra->holdWrites || ra->handle != h || !Inside(*ra, offset, count)) return false;
    // The bytes already lie in the block, so noting the range is enough.
    MarkHeld(*ra, offset, count);
    return true;
}

std::uint16_t IoWriteOwn(UfHandle& h, const void* buffer, std::int64_t offset, std::size_t count) {
    const ReadAhead* ra = Records().readAhead;
    // With the block on this same handle the bytes may lie in it, so IoWrite must keep it current.
    if (ra != nullptr && ra->handle == h) return IoWrite(h, buffer, offset, count);
    std::uint16_t e = IoWriteHeld();
    if (e == 0) e = WriteToFile(h, static_cast<const std::uint8_t*>(buffer), offset, count);
    return e;
}

}  // namespace vc::records
