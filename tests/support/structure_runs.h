// SPDX-License-Identifier: MIT
// Conversions for the tests of what extended delivery adds (placeholders,
// comments, frames, tables, paragraph kinds, emphasis): the options they
// convert with, the same conversion without the structure, and a trace with
// chosen property spans taken out.
#ifndef SDWTEST_STRUCTURE_RUNS_H
#define SDWTEST_STRUCTURE_RUNS_H

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/conversion.h"
#include "tests/support/damage_sweep.h"
#include "tests/support/test_heap.h"

namespace sdwtest {

// Extended delivery, stopping after every paragraph when asked.
inline ConversionOptions Extended(bool stopping = false) {
    ConversionOptions options;
    options.extendedDelivery = 1;
    options.stopAfterEveryParagraph = stopping;
    options.maxReads = 10000;
    return options;
}

// The same conversion with extended delivery but without the structure:
// its state is the conversion's second allocation (after the context's),
// and refused, the document comes without the structure's spans.
inline std::vector<std::string> WithoutStructure(const Bytes &body) {
    FailAllocation(2);
    ConversionOptions options;
    options.extendedDelivery = 1;
    const auto run = ConvertBody(body, options);
    FailAllocation(0);
    return run.lines;
}

// The calls without the property spans whose ids lie from first to last.
inline std::vector<std::string> WithoutPropertySpans(const std::vector<std::string> &lines,
                                                     uint32_t first, uint32_t last) {
    std::vector<std::string> kept;
    bool inSpan = false;
    for (const std::string &line : lines) {
        if (!inSpan) {
            for (uint32_t id = first; id <= last; ++id)
                if (line.starts_with("OutTagBegin 0xA0010004 " + std::to_string(id) + " "))
                    inSpan = true;
        }
        if (inSpan) {
            inSpan = !line.starts_with("OutTagEnd 0xA0010004");
            continue;
        }
        kept.push_back(line);
    }
    return kept;
}

// Every cut of `body`, then `variants` copies of it changed from `seed`,
// converted under extended delivery: each ends, its calls less the spans
// `strip` takes out are those of the conversion without the structure, and
// `check` holds of its calls.
template <typename Strip, typename Check>
void ExpectDamageChangesOnlyTheStructure(const Bytes &body, uint32_t seed, int variants,
                                         Strip strip, Check check) {
    ForEachCutAndChange(body, seed, variants, [&](const Bytes &damaged) {
        const auto whole = ConvertBody(damaged, Extended());
        ASSERT_TRUE(whole.ended);
        ASSERT_EQ(strip(whole.lines), WithoutStructure(damaged));
        check(whole.lines);
    });
}

}  // namespace sdwtest

#endif
