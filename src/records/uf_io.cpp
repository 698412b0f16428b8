#include "records/uf_io.h"

#include <algorithm>
#include <cstring>

#include "records/records_state.h"

namespace vc::records {

namespace {
constexpr std::int64_t kMaxOffset = 0x7FFFFFFF;
constexpr std::size_t kChunk = 0xFE00;  // the file layer moves at most 65 535 bytes a call

// Moves count bytes at offset in chunks the file layer accepts; move(p, offset,
// n) transfers one chunk and gives 0 or the file layer's error. outOfRange is
// the error for an offset the file layer cannot address.
template <typename Byte, typename Move>
std::uint16_t MoveInChunks(Byte* p, std::int64_t offset, std::size_t count,
                           std::uint16_t outOfRange, Move move) {
    while (count > 0) {
        if (offset < 0 || offset + static_cast<std::int64_t>(count) > kMaxOffset) return outOfRange;
        const std::size_t n = std::min(count, kChunk);
        const std::uint16_t e = move(p, static_cast<std::int32_t>(offset), static_cast<std::uint16_t>(n));
        if (e != 0) return e;
        p += n;
        offset += static_cast<std::int64_t>(n);
        count -= n;
    }
    return 0;
}
}  // namespace

std::uint16_t IoRead(UfHandle& h, void* buffer, std::int64_t offset, std::size_t count) {
    return MoveInChunks(static_cast<std::uint8_t*>(buffer), offset, count, platform::kErrReadShort,
                        [&h](std::uint8_t* p, std::int32_t at, std::uint16_t n) {
                            std::uint16_t done = 0;
                            return platform::OsRead(h, p, at, done, n);
                        });
}

namespace {
// Copies what was written into the pass's read-ahead block where the two
// overlap. Gives false when the block is of another handle (it may hold the
// same file), so that the caller marks it stale.
bool TakeIntoReadAhead(UfHandle h, const void* buffer, std::int64_t offset, std::size_t count) {
    RecordsState::ReadAhead* ra = Records().readAhead;
    if (ra == nullptr || ra->size == 0) return true;
    if (ra->handle != h) return false;
    const std::int64_t from = std::max(offset, ra->offset);
    const std::int64_t to = std::min(offset + static_cast<std::int64_t>(count),
                                     ra->offset + static_cast<std::int64_t>(ra->size));
    if (from < to)
        std::memcpy(ra->data + (from - ra->offset), static_cast<const std::uint8_t*>(buffer) + (from - offset),
                    static_cast<std::size_t>(to - from));
    return true;
}
}  // namespace

std::uint16_t IoWrite(UfHandle& h, const void* buffer, std::int64_t offset, std::size_t count) {
    const std::uint16_t e =
        MoveInChunks(static_cast<const std::uint8_t*>(buffer), offset, count, platform::kErrWriteShort,
                     [&h](const std::uint8_t* p, std::int32_t at, std::uint16_t n) {
                         std::uint16_t done = 0;
                         return platform::OsWrite(h, p, at, done, n);
                     });
    if (e != 0 || !TakeIntoReadAhead(h, buffer, offset, count)) ++Records().writeGeneration;
    return e;
}

}  // namespace vc::records
