// SPDX-License-Identifier: MIT
// What the fuzz targets do when they see the filter break a rule: say which
// and abort, so libFuzzer keeps the input.
#ifndef SDWFILTER_FUZZ_BREACH_H
#define SDWFILTER_FUZZ_BREACH_H

#include <cstdio>
#include <cstdlib>

namespace sdwfuzz {

[[noreturn]] inline void Breach(const char *what) {
    std::fprintf(stderr, "breach: %s\n", what);
    std::abort();
}

inline void Require(bool holds, const char *what) {
    if (!holds) Breach(what);
}

}  // namespace sdwfuzz

#endif
