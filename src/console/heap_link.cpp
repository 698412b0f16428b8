// STAND-IN until the core's tracked blocks are merged: a chain of blocks
// with marks, enough for the save areas.
#include "console/heap_link.h"

#include <cstdlib>
#include <vector>

namespace vc::console::heaplink {

namespace {
struct Header {
    Header* older;
    Header* newer;
};
Header* newest = nullptr;
std::vector<Header*> marks;
}  // namespace

void* Alloc(std::size_t size) {
    auto* h = static_cast<Header*>(std::malloc(sizeof(Header) + size));
    h->older = newest;
    h->newer = nullptr;
    if (newest) newest->newer = h;
    newest = h;
    return h + 1;
}

void Free(void* p) {
    if (!p) return;
    Header* h = static_cast<Header*>(p) - 1;
    if (h->newer) h->newer->older = h->older;
    if (h->older) h->older->newer = h->newer;
    if (newest == h) newest = h->older;
    std::free(h);
}

void Mark(std::int32_t& mark) {
    marks.push_back(newest);
    mark = static_cast<std::int32_t>(marks.size());
}

void Release(std::int32_t& mark) {
    if (mark <= 0 || static_cast<std::size_t>(mark) > marks.size()) return;
    Header* keep = marks[mark - 1];
    marks.resize(mark - 1);
    while (newest && newest != keep) Free(newest + 1);
}

}  // namespace vc::console::heaplink
