// SPDX-License-Identifier: MIT
// A stream reader over one in-memory stream with a recording host attached
// to a fresh procedure context, for driving the body's functions directly.
#ifndef SDWFILTER_TESTS_WALK_HARNESS_H
#define SDWFILTER_TESTS_WALK_HARNESS_H

#include <memory>
#include <string>
#include <vector>

#include "body/walker.h"
#include "frame/context.h"
#include "reader/stream_reader.h"
#include "tests/support/memory_stream.h"
#include "tests/support/recorder.h"

namespace sdwtest {

struct WalkHarness {
    std::unique_ptr<MemoryStream> stream;
    sdw::StreamReader *reader = nullptr;
    VwProc *proc = nullptr;
    sdw::ProcContext *ctx = nullptr;
    Recorder recorder;
    bool headerSkipped = false;

    explicit WalkHarness(Bytes bytes, StreamFaults faults = {});
    ~WalkHarness();
    WalkHarness(const WalkHarness &) = delete;
    WalkHarness &operator=(const WalkHarness &) = delete;

    // A body-mode walk, as VwStreamRead runs it: the first one passes over
    // the stream header first, as VwStreamOpen does.
    void WalkBody(sdw::WalkExtent extent = sdw::kWalkUntilStopped);
    // A page-style walk from the stream header, as VwStreamSection runs it.
    void WalkPageStyles();
    std::vector<std::string> Lines() const { return recorder.Lines(); }
};

}  // namespace sdwtest

#endif
