// SPDX-License-Identifier: MIT
// The damage sweep that every new body reader's tests run over their sample
// body: each cut of it, and random changes of it, must end; stopping after
// every paragraph must deliver what one whole read does.
#ifndef SDWTEST_DAMAGE_SWEEP_H
#define SDWTEST_DAMAGE_SWEEP_H

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/support/conversion.h"

namespace sdwtest {

// Every cut of `whole` under `options`, then `variants` copies of it with
// three bytes past the stream header changed, from the pseudo-random `seed`.
inline void ExpectCutsAndChangesEnd(const Bytes &whole, const ConversionOptions &options,
                                    uint32_t seed, int variants = 400) {
    for (size_t length = 0; length <= whole.size(); ++length) {
        SCOPED_TRACE("cut at " + std::to_string(length));
        const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
        const auto read = ConvertBody(cut, options);
        ASSERT_TRUE(read.ended);
        ConversionOptions stopping = options;
        stopping.stopAfterEveryParagraph = true;
        stopping.maxReads = 10000;
        const auto stopped = ConvertBody(cut, stopping);
        ASSERT_TRUE(stopped.ended);
        ASSERT_EQ(stopped.lines, read.lines);
    }
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    for (int variant = 0; variant < variants; ++variant) {
        Bytes changed = whole;
        for (int k = 0; k < 3; ++k)
            changed[10 + (next() >> 8) % (changed.size() - 10)] =
                static_cast<uint8_t>(next() >> 16);
        SCOPED_TRACE("variant " + std::to_string(variant));
        ASSERT_TRUE(ConvertBody(changed, options).ended);
    }
}

}  // namespace sdwtest

#endif
