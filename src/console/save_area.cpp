/*
 * Copies screen rectangles to the tracked heap and writes them back. Each area is one block, the
 * header followed by its cells row by row. SaveArea pairs with RestoreArea and FreeArea,
 * SaveAreaMarked with RestoreAreaMarked.
 */
#include "console/save_area.h"

#include "console/screen.h"
#include "console/state.h"
#include "core/heap.h"

#include <new>

namespace vc::console {

namespace {

SavedArea* Snapshot(int left, int right, int top, int bottom, std::int32_t mark) {
    left = ClampCol(left);
    right = ClampCol(right);
    top = ClampRow(top);
    bottom = ClampRow(bottom);
    // A reversed rectangle shrinks to one column or row, so there is at least one cell: 10 to 5
    // becomes 10 to 10.
    if (right < left) right = left;
    if (bottom < top) bottom = top;
    const std::size_t n = static_cast<std::size_t>(right - left + 1) * (bottom - top + 1);
    void* mem = vc::TrackedAlloc(static_cast<std::int32_t>(sizeof(SavedArea) + n * sizeof(platform::Cell)));
    auto* a = new (mem) SavedArea{static_cast<std::int16_t>(left), static_cast<std::int16_t>(top),
                                  static_cast<std::int16_t>(right), static_cast<std::int16_t>(bottom), mark};
    for (int r = top; r <= bottom; ++r) Dev().ReadCells(left, r, a->Cells() + (r - top) * a->Width(), a->Width());
    return a;
}

}  // namespace

SavedArea* SaveArea(int left, int right, int top, int bottom) { return Snapshot(left, right, top, bottom, 0); }

void RestoreArea(const SavedArea* area) {
    if (area == nullptr) return;
    for (int r = area->top; r <= area->bottom; ++r)
        Dev().WriteCells(area->left, r, area->Cells() + (r - area->top) * area->Width(), area->Width());
}

void FreeArea(SavedArea*& area) {
    vc::TrackedFree(area);
    area = nullptr;
}

SavedArea* SaveAreaMarked(int left, int right, int top, int bottom) {
    std::int32_t mark = 0;
    // Taken before the block is allocated, so that releasing to it frees the block too.
    vc::MarkHeap(mark);
    return Snapshot(left, right, top, bottom, mark);
}

void RestoreAreaMarked(SavedArea*& area) {
    if (area == nullptr) return;
    RestoreArea(area);
    // Copied out first, because the release frees the block that holds it.
    std::int32_t mark = area->mark;
    area = nullptr;
    vc::ReleaseHeap(mark);
}

}  // namespace vc::console
