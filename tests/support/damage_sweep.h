// SPDX-License-Identifier: MIT
// The damage sweep that every new body reader's tests run over their sample
// body: each cut of it, and random changes of it, must end; stopping after
// every paragraph must deliver what one whole read does. The cuts and
// changes are also given one by one to a test's own checks.
#ifndef SDWTEST_DAMAGE_SWEEP_H
#define SDWTEST_DAMAGE_SWEEP_H

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/support/conversion.h"

namespace sdwtest {

// Changes one byte of `bytes` past the stream header (its first ten bytes)
// to a value drawn, as its place is, from the pseudo-random `seed`.
inline void ChangeOneByte(Bytes &bytes, uint32_t &seed) {
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    bytes[10 + (next() >> 8) % (bytes.size() - 10)] = static_cast<uint8_t>(next() >> 16);
}

// Calls `check` with every cut of `whole`, from empty to whole; stops at the
// first fatal failure.
template <typename Check>
void ForEachCut(const Bytes &whole, Check check) {
    for (size_t length = 0; length <= whole.size(); ++length) {
        SCOPED_TRACE("cut at " + std::to_string(length));
        check(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)));
        if (::testing::Test::HasFatalFailure()) return;
    }
}

// Calls `check` with `variants` copies of `whole`, each with three bytes
// changed from the pseudo-random `seed`; stops at the first fatal failure.
template <typename Check>
void ForEachChange(const Bytes &whole, uint32_t seed, int variants, Check check) {
    for (int variant = 0; variant < variants; ++variant) {
        Bytes changed = whole;
        for (int k = 0; k < 3; ++k) ChangeOneByte(changed, seed);
        SCOPED_TRACE("variant " + std::to_string(variant));
        check(changed);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

// Every cut of `whole`, then `variants` changed copies of it from `seed`.
template <typename Check>
void ForEachCutAndChange(const Bytes &whole, uint32_t seed, int variants, Check check) {
    ForEachCut(whole, check);
    if (::testing::Test::HasFatalFailure()) return;
    ForEachChange(whole, seed, variants, check);
}

// Every cut of `whole` under `options`, then `variants` copies of it with
// three bytes past the stream header changed, from the pseudo-random `seed`.
inline void ExpectCutsAndChangesEnd(const Bytes &whole, const ConversionOptions &options,
                                    uint32_t seed, int variants = 400) {
    ForEachCut(whole, [&](const Bytes &cut) {
        const auto read = ConvertBody(cut, options);
        ASSERT_TRUE(read.ended);
        ConversionOptions stopping = options;
        stopping.stopAfterEveryParagraph = true;
        stopping.maxReads = 10000;
        const auto stopped = ConvertBody(cut, stopping);
        ASSERT_TRUE(stopped.ended);
        ASSERT_EQ(stopped.lines, read.lines);
    });
    if (::testing::Test::HasFatalFailure()) return;
    ForEachChange(whole, seed, variants,
                  [&](const Bytes &changed) { ASSERT_TRUE(ConvertBody(changed, options).ended); });
}

}  // namespace sdwtest

#endif
