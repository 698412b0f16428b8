// The tracked heap as the console uses it.
// STAND-IN until the core's tracked blocks are merged.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vc::console::heaplink {

void* Alloc(std::size_t size);
void Free(void* p);
void Mark(std::int32_t& mark);
void Release(std::int32_t& mark);

}  // namespace vc::console::heaplink
