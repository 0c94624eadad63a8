// SPDX-License-Identifier: MIT
// The process heap, as the host platform supplies it. Every block the filter
// allocates comes from here: on Windows the process heap, elsewhere a shim
// with the same three operations over the C heap.
#ifndef SDWFILTER_PLATFORM_HEAP_H
#define SDWFILTER_PLATFORM_HEAP_H

#include <cstddef>

namespace sdw {

using HeapHandle = void *;

// The heap of the calling process; never null.
HeapHandle PlatformGetProcessHeap();
// A block of size bytes, or null when the heap refuses it.
void *PlatformHeapAlloc(HeapHandle heap, std::size_t size);
// Returns a block from PlatformHeapAlloc; null is ignored.
void PlatformHeapFree(HeapHandle heap, void *block);

}  // namespace sdw

#endif
