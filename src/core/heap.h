// Tracked blocks and heap marks: every block handed out is chained from the
// newest to the oldest, so that everything allocated after a mark can be
// freed in one step by releasing the mark.
#pragma once

#include <cstdint>
#include <stdexcept>

namespace vc {

inline constexpr std::uint32_t kBlockCheck = 0xFEDCBAAD;
inline constexpr std::int32_t kLargestBlock = 65520;

// The header in front of every tracked block: check word, requested size,
// the link to the next newer and to the next older block. The caller's
// bytes follow it at a 16-byte boundary.
struct alignas(16) BlockHeader {
    std::uint32_t check;
    std::uint32_t size;
    BlockHeader* newer;
    BlockHeader* older;
};

// Raised for "bad free" and "bad release %d/%d".
class HeapError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A new block of size bytes, the newest of the chain; null when size <= 0.
void* TrackedAlloc(std::int32_t size);
// Null does nothing. A pointer that is not a live tracked block raises
// HeapError("bad free").
void TrackedFree(void* p);
// Appends the newest block to the mark list; mark := the new list length.
void MarkHeap(std::int32_t& mark);
// Frees every block allocated since the mark and drops it and every later
// mark. 0 writes "nil release 0" to the debugger output and does nothing;
// a mark not in the list raises HeapError("bad release i/n"); an older
// mark while newer ones are open writes "release out of sequence N" and
// goes on.
void ReleaseHeap(std::int32_t& mark);

// size above 65520 stops the program with run-time error 203; otherwise
// p := TrackedAlloc(size) and the result is true.
bool GetBlock(void*& p, std::uint16_t size);
// TrackedFree(p); p becomes null. The size is not used.
void FreeBlock(void*& p, std::uint16_t size);
// Always 65520, the largest size GetBlock accepts.
std::int32_t LargestBlock();
// The address offset bytes further on.
void* PointerAt(void* p, std::int32_t offset);
const void* PointerAt(const void* p, std::int32_t offset);

// Number of tracked blocks now allocated and of open marks.
std::size_t TrackedBlockCount();
std::size_t OpenMarkCount();
// Frees every tracked block and forgets every mark (program state reset).
void ReleaseAllBlocks();

}  // namespace vc
