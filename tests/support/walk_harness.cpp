// SPDX-License-Identifier: MIT
#include "tests/support/walk_harness.h"

#include "body/walker.h"
#include "reader/decoders.h"

namespace sdwtest {

WalkHarness::WalkHarness(Bytes bytes, StreamFaults faults)
    : stream(MakeStream(std::move(bytes), faults)) {
    reader = sdw::ReaderCreate(&stream->slots);
    proc = VwAllocProc();
    ctx = sdw::ContextOf(proc);
    recorder.Attach(proc);
}

WalkHarness::~WalkHarness() {
    // This runs before the members are destroyed, so the stream the reader was made over still
    // exists when the reader is released.
    if (reader != nullptr) sdw::ReaderRelease(reader);
    VwFreeProc(proc);
}

void WalkHarness::WalkBody(sdw::WalkExtent extent) {
    if (!headerSkipped) sdw::ReaderSkipHeader(reader);
    headerSkipped = true;
    sdw::WalkRecords(reader, sdw::kBodyMode, extent, ctx);
}

void WalkHarness::WalkPageStyles() {
    // Neither skips the header nor sets headerSkipped, so the walk starts wherever the reader
    // stands.
    sdw::WalkRecords(reader, sdw::kPageStyleMode, sdw::kWalkUntilStopped, ctx);
}

}  // namespace sdwtest
