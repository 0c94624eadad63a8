// SPDX-License-Identifier: MIT
// The heap the filter gets in the tests: the C heap, counting blocks, with a
// switch that makes the Nth allocation from now fail.
#ifndef SDWFILTER_TESTS_TEST_HEAP_H
#define SDWFILTER_TESTS_TEST_HEAP_H

#include <cstddef>

namespace sdwtest {

// Makes allocation number n (1 = the next one) fail; 0 turns failing off.
void FailAllocation(int n);
// Blocks allocated and not yet freed.
std::ptrdiff_t OutstandingBlocks();
// Allocations made so far.
long AllocationsMade();

}  // namespace sdwtest

#endif
