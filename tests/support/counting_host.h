// SPDX-License-Identifier: MIT
// A host that only counts what the filter delivers: for conversions too
// large to record call by call.
#ifndef SDWFILTER_TESTS_COUNTING_HOST_H
#define SDWFILTER_TESTS_COUNTING_HOST_H

#include <cstdint>

#include "sdwfilter.h"
#include "tests/support/memory_stream.h"

namespace sdwtest {

struct CountingHost {
    uint64_t chars = 0;
    uint64_t paragraphBreaks = 0;
    bool ended = false;  // a kind-2 break was delivered

    // VwLocalUp, the counting OutChar and OutBreak, VwSetUser(this, 0).
    void Attach(VwProc *proc);
};

// Opens the storage's document, reads the body until its end (at most
// maxReads VwStreamRead calls) and closes it; VwStreamSection is called when
// the storage holds "SfxDocumentInfo".
CountingHost ConvertCounting(MemoryStorage &storage, int maxReads = 10);

}  // namespace sdwtest

#endif
