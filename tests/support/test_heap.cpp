// SPDX-License-Identifier: MIT
#include "tests/support/test_heap.h"

#include <atomic>
#include <cstdlib>

#include "platform/heap.h"

namespace sdwtest {

namespace {
std::atomic<int> failCountdown{0};
std::atomic<std::ptrdiff_t> outstanding{0};
std::atomic<long> made{0};
// Only its address is used, as a handle that is not null.
char heapName;
}  // namespace

void FailAllocation(int n) { failCountdown = n; }
std::ptrdiff_t OutstandingBlocks() { return outstanding; }
long AllocationsMade() { return made; }

}  // namespace sdwtest

namespace sdw {

HeapHandle PlatformGetProcessHeap() { return &sdwtest::heapName; }

void *PlatformHeapAlloc(HeapHandle, std::size_t size) {
    ++sdwtest::made;
    // After FailAllocation(2) the first call leaves 1 and succeeds, the second leaves 0 and
    // returns null, and later ones succeed again. A refused call still counts in made.
    int countdown = sdwtest::failCountdown;
    if (countdown > 0) {
        sdwtest::failCountdown = countdown - 1;
        if (countdown == 1) return nullptr;
    }
    // malloc(0) may return null, which would look like a failed allocation.
    void *block = std::malloc(size == 0 ? 1 : size);
    if (block != nullptr) ++sdwtest::outstanding;
    return block;
}

void PlatformHeapFree(HeapHandle, void *block) {
    if (block == nullptr) return;
    --sdwtest::outstanding;
    std::free(block);
}

}  // namespace sdw
