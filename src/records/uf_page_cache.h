// The pages of an index file held alone, kept in memory while it is held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "records/index_page.h"
#include "records/uf_io.h"
#include "records/uf_points.h"

namespace vc::records {

// An index file opened exclusive is read and written by nobody else while
// it is open, so its pages need not go to the file on every change nor be
// read from it on every look-up. The cache keeps up to limit pages; the
// page it makes room by is the first not used since the last round, written
// back first if it was changed. WriteBack writes every changed page in page order, one write per
// run of neighbouring pages; UfClose calls it before the header is written
// and the handle closed, so that nothing the file holds alone is lost when
// it is let go. Every write that reaches the file goes after the writes the
// record pass under way holds back (IoWrite), as before.
//
// Shared files have no cache: what other workstations write must be read
// from the file, operation by operation.
class UfPageCache {
public:
    explicit UfPageCache(std::size_t limit);
    ~UfPageCache();
    UfPageCache(const UfPageCache&) = delete;
    UfPageCache& operator=(const UfPageCache&) = delete;

    // Page n (1 to last, the file's last page), from memory, or read at
    // n × 512 through h with the pages after it that share its 4 KiB of the
    // file; a failed read is the fatal stop at point.
    const IndexPage& Get(UfHandle& h, std::int32_t n, std::int32_t last, UfPoint point);
    // Page p (its own number from the page) as it now is; it reaches the
    // file by WriteBack or when its room is taken, or with now at once. A
    // failed write is the fatal stop at point.
    void Put(UfHandle& h, const IndexPage& p, UfPoint point, bool now = false);
    // Every changed page, in page order; 0 or the file layer's error.
    std::uint16_t WriteBack(UfHandle& h);
    // Pages changed and not yet written back.
    std::size_t Pending() const;

    // Writes back the changed pages of every cache of the program (in the
    // order the caches were made, each in page order); 0 or the first
    // error. For a write that must follow all of them.
    static std::uint16_t WriteBackAll();

private:
    static constexpr std::int32_t kNone = -1;
    std::int32_t SlotFor(UfHandle& h, std::int32_t n, UfPoint point);

    // The page in slot s; slots are made a chunk at a time and stay where
    // they are.
    IndexPage& Page(std::size_t s) { return chunks_[s / kChunkPages][s % kChunkPages]; }
    static constexpr std::size_t kChunkPages = 256;  // 128 KiB

    std::vector<std::int32_t> slotOf_;  // by page number; kNone when not held
    std::vector<std::unique_ptr<IndexPage[]>> chunks_;
    std::size_t slots_ = 0;
    std::vector<std::int32_t> pageOf_;  // by slot
    std::vector<std::uint8_t> changed_, used_;
    std::vector<IndexPage> readAhead_;
    // The last page the last read from the file brought, and how many it
    // brought at most (Get).
    std::int32_t runEnd_ = 0, window_ = 8;
    std::vector<std::int32_t> freshPages_;
    std::size_t limit_;
    std::size_t hand_ = 0;
    UfHandle handle_ = 0;  // for WriteBackAll
};

}  // namespace vc::records
