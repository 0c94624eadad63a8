// SPDX-License-Identifier: MIT
// Runs one of the property readers over a stream of bytes, as the section
// start does, with a recording host, and keeps what the host saw.
#ifndef SDWFILTER_TESTS_PROPERTY_RUN_H
#define SDWFILTER_TESTS_PROPERTY_RUN_H

#include <cstdint>
#include <string>
#include <vector>

#include "frame/context.h"
#include "reader/stream_reader.h"
#include "tests/support/memory_stream.h"

namespace sdwtest {

using PropertyReadFn = void (*)(const sdw::ProcContext *ctx, sdw::StreamReader *reader);

struct PropertyRun {
    std::vector<std::string> lines;  // every routine call, as the Recorder logs it
    std::string text;                // Recorder::Text(): "[38:Ada Author][23:06/03/15]..."
    uint32_t endPosition = 0;        // the reader's position afterwards
    SlotCalls calls;                 // host calls on the stream
    bool userValuesIntact = false;
};

// A new reader on the bytes (position 0), read runs over it, then released.
PropertyRun RunPropertyReader(PropertyReadFn read, const Bytes &data);

// True when the calls are property spans only, each well formed: an
// OutTagBegin of kind 0xA0010004 whose TagInfo holds its tag id, at least
// one OutChar, and OutTagEnd (0xA0010004, -1) before the next span begins.
bool OnlyWellFormedPropertySpans(const std::vector<std::string> &lines);

}  // namespace sdwtest

#endif
