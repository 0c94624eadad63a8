// SPDX-License-Identifier: MIT
// The process heap of Windows.
#include "platform/heap.h"

#include <windows.h>

namespace sdw {

HeapHandle PlatformGetProcessHeap() { return GetProcessHeap(); }

void *PlatformHeapAlloc(HeapHandle heap, std::size_t size) {
    return HeapAlloc(static_cast<HANDLE>(heap), 0, size);
}

void PlatformHeapFree(HeapHandle heap, void *block) {
    if (block != nullptr) HeapFree(static_cast<HANDLE>(heap), 0, block);
}

}  // namespace sdw
