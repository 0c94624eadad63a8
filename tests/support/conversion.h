// SPDX-License-Identifier: MIT
// Runs a whole conversion the way a host drives the filter and returns the
// recorded output routine calls:
//
//     VwAllocProc, Recorder::Attach, VwStreamOpen,
//     VwStreamSection (when the storage holds "SfxDocumentInfo"),
//     VwStreamRead until "OutBreak 2 0", VwStreamClose, VwFreeProc.
#ifndef SDWFILTER_TESTS_CONVERSION_H
#define SDWFILTER_TESTS_CONVERSION_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/memory_stream.h"

namespace sdwtest {

struct ConversionOptions {
    // The host answers 1 to every kind-1 break, so each VwStreamRead returns
    // after the first paragraph it delivers.
    bool stopAfterEveryParagraph = false;
    // Reader buffer size in KiB through global option 112; 0 leaves the
    // option unset (2 KiB).
    uint32_t bufferKiB = 0;
    // Host reads of "StarWriterDocument" deliver at most this many bytes (0:
    // as many as asked).
    uint32_t maxBytesPerRead = 0;
    // Global option 113 (extended delivery) for the conversion; none leaves
    // it unset.
    std::optional<uint32_t> extendedDelivery;
    // VwStreamRead calls after which the conversion gives up.
    int maxReads = 100000;
};

struct Conversion {
    uint16_t openStatus = 0xFFFF;
    uint16_t sectionStatus = 0xFFFF;  // 0xFFFF: VwStreamSection not called
    int reads = 0;                    // VwStreamRead calls made
    bool ended = false;               // "OutBreak 2 0" was delivered
    bool userValuesIntact = false;
    std::vector<std::string> lines;  // every recorded call, in order
    std::string text;                // Recorder::Text() of the same calls
};

Conversion Convert(MemoryStorage &storage, const ConversionOptions &options = {});

// The same, on a storage holding only the given body stream.
Conversion ConvertBody(const Bytes &body, const ConversionOptions &options = {});

}  // namespace sdwtest

#endif
