/*
 * Hands out malloc blocks with a header in front, and keeps them both in a chain from newest to
 * oldest and in the set liveBlocks. The chain gives the order in which a mark is released; the set
 * tells whether a pointer may be looked at. Both live in CoreState with the mark list, and must
 * change together, which Unlink does for every block freed here.
 */
#include "core/heap.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "core/core_state.h"
#include "core/debug_output.h"
#include "core/run_error.h"

namespace vc {

namespace {
BlockHeader* HeaderOf(void* p) { return static_cast<BlockHeader*>(p) - 1; }

void Unlink(CoreState& s, BlockHeader* h) {
    if (h->newer) h->newer->older = h->older;
    if (h->older) h->older->newer = h->newer;
    // Has to move on to the older block before the free; the release loops rely on it to reach
    // their end.
    if (s.newestBlock == h) s.newestBlock = h->older;
    s.liveBlocks.erase(h);
    h->check = 0;
    std::free(h);
}
}  // namespace

void* TrackedAlloc(std::int32_t size) {
    if (size <= 0) return nullptr;
    auto* h = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + static_cast<std::size_t>(size)));
    if (!h) throw std::bad_alloc();
    auto& s = Core();
    h->check = kBlockCheck;
    h->size = static_cast<std::uint32_t>(size);
    h->newer = nullptr;
    h->older = s.newestBlock;
    if (s.newestBlock) s.newestBlock->newer = h;
    s.newestBlock = h;
    s.liveBlocks.insert(h);
    return h + 1;
}

void TrackedFree(void* p) {
    if (!p) return;
    auto& s = Core();
    // Only pointers handed out and not yet freed are looked at, so that a
    // stray or doubly freed pointer is reported instead of read.
    BlockHeader* h = HeaderOf(p);
    // The set is asked first, so the check word is read only from memory that is still allocated.
    if (!s.liveBlocks.count(h) || h->check != kBlockCheck) throw HeapError("bad free");
    Unlink(s, h);
}

void MarkHeap(std::int32_t& mark) {
    auto& s = Core();
    s.marks.push_back(s.newestBlock);
    mark = static_cast<std::int32_t>(s.marks.size());
}

void ReleaseHeap(std::int32_t& mark) {
    auto& s = Core();
    if (mark == 0) {
        DebugOutput("nil release 0");
        return;
    }
    // Marks count from 1 and the list from 0. The subtraction is done in 64 bits so that the
    // lowest 32-bit mark cannot overflow.
    const std::int64_t i = static_cast<std::int64_t>(mark) - 1;
    const auto n = static_cast<std::int64_t>(s.marks.size());
    if (i < 0 || i >= n) {
        char text[64];
        std::snprintf(text, sizeof text, "bad release %lld/%lld", static_cast<long long>(i), static_cast<long long>(n));
        throw HeapError(text);
    }
    if (i != n - 1) DebugOutput("release out of sequence " + std::to_string(mark));
    BlockHeader* keep = s.marks[static_cast<std::size_t>(i)];
    // Drops this mark and the later ones: with marks 1 to 3 open, releasing 2 leaves only mark 1.
    // A null keep, from a mark set on an empty chain, lets the loop below free every block.
    s.marks.resize(static_cast<std::size_t>(i));
    while (s.newestBlock && s.newestBlock != keep) Unlink(s, s.newestBlock);
}

bool GetBlock(void*& p, std::uint16_t size) {
    if (size > kLargestBlock) RunError(kRunErrorBlockTooLarge);
    p = TrackedAlloc(size);
    return true;
}

void FreeBlock(void*& p, std::uint16_t /*size*/) {
    TrackedFree(p);
    p = nullptr;
}

std::int32_t LargestBlock() { return kLargestBlock; }

void* PointerAt(void* p, std::int32_t offset) { return static_cast<char*>(p) + offset; }
const void* PointerAt(const void* p, std::int32_t offset) { return static_cast<const char*>(p) + offset; }

std::size_t TrackedBlockCount() { return Core().liveBlocks.size(); }
std::size_t OpenMarkCount() { return Core().marks.size(); }

void ReleaseAllBlocks() {
    auto& s = Core();
    while (s.newestBlock) Unlink(s, s.newestBlock);
    s.marks.clear();
}

}  // namespace vc
