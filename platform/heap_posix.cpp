// SPDX-License-Identifier: MIT
// The process heap where there is no Windows heap: the C heap, behind the
// same three operations. The handle only names the heap; there is one.
#include "platform/heap.h"

#include <cstdlib>

namespace sdw {

namespace {
char processHeapName;
}

HeapHandle PlatformGetProcessHeap() { return &processHeapName; }

void *PlatformHeapAlloc(HeapHandle, std::size_t size) { return std::malloc(size == 0 ? 1 : size); }

void PlatformHeapFree(HeapHandle, void *block) { std::free(block); }

}  // namespace sdw
