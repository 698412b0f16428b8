// Saved screen rectangles, on the tracked heap. An area saved with a mark
// keeps the heap mark taken just before it; restoring it releases the heap
// to that mark, which frees the area and everything allocated after it.
// Areas are restored in the reverse order of saving.
#pragma once

#include "platform/console_device.h"

#include <cstdint>

namespace vc::console {

struct SavedArea {
    std::int16_t left, top, right, bottom;  // inclusive, clamped
    std::int32_t mark;                      // 0 when saved without a mark
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
    platform::Cell* Cells() { return reinterpret_cast<platform::Cell*>(this + 1); }
    const platform::Cell* Cells() const { return reinterpret_cast<const platform::Cell*>(this + 1); }
};

SavedArea* SaveArea(int left, int right, int top, int bottom);
// Writes the cells back; the area stays allocated.
void RestoreArea(const SavedArea* area);
// Frees an area saved without a mark; the variable becomes null.
void FreeArea(SavedArea*& area);
SavedArea* SaveAreaMarked(int left, int right, int top, int bottom);
// Nothing for a null variable; else writes the cells back, releases the
// heap to the area's mark and empties the variable.
void RestoreAreaMarked(SavedArea*& area);

}  // namespace vc::console
