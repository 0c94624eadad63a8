// SPDX-License-Identifier: MIT
// A small CPU-bound loop with no memory traffic and no system calls: what
// N copies of it gain over one, run at the same time, is the most any N
// processes can gain on this machine (its cores, their shared caches and
// clocks, the virtual machine's scheduling). ./bench sets sdwcat --jobs N
// against it.
//
//   cpu_loop ITERATIONS
#include <cstdint>
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: cpu_loop ITERATIONS\n");
        return 2;
    }
    const uint64_t iterations = std::strtoull(argv[1], nullptr, 10);
    uint64_t state = 0x9E3779B97F4A7C15u;
    for (uint64_t i = 0; i < iterations; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
    }
    // The result is printed, so the loop cannot be left out.
    std::printf("%llu\n", static_cast<unsigned long long>(state & 0xFF));
    return 0;
}
