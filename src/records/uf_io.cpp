#include "records/uf_io.h"

#include <algorithm>

#include "records/records_state.h"

namespace vc::records {

namespace {
constexpr std::int64_t kMaxOffset = 0x7FFFFFFF;
constexpr std::size_t kChunk = 0xFE00;  // the file layer moves at most 65 535 bytes a call
}  // namespace

std::uint16_t IoRead(UfHandle& h, void* buffer, std::int64_t offset, std::size_t count) {
    auto* p = static_cast<std::uint8_t*>(buffer);
    while (count > 0) {
        if (offset < 0 || offset + static_cast<std::int64_t>(count) > kMaxOffset)
            return platform::kErrReadShort;
        const std::size_t n = std::min(count, kChunk);
        std::uint16_t done = 0;
        const std::uint16_t e = platform::OsRead(h, p, static_cast<std::int32_t>(offset), done,
                                                 static_cast<std::uint16_t>(n));
        if (e != 0) return e;
        p += n;
        offset += static_cast<std::int64_t>(n);
        count -= n;
    }
    return 0;
}

std::uint16_t IoWrite(UfHandle& h, const void* buffer, std::int64_t offset, std::size_t count) {
    ++Records().writeGeneration;
    const auto* p = static_cast<const std::uint8_t*>(buffer);
    while (count > 0) {
        if (offset < 0 || offset + static_cast<std::int64_t>(count) > kMaxOffset)
            return platform::kErrWriteShort;
        const std::size_t n = std::min(count, kChunk);
        std::uint16_t done = 0;
        const std::uint16_t e = platform::OsWrite(h, p, static_cast<std::int32_t>(offset), done,
                                                  static_cast<std::uint16_t>(n));
        if (e != 0) return e;
        p += n;
        offset += static_cast<std::int64_t>(n);
        count -= n;
    }
    return 0;
}

}  // namespace vc::records
