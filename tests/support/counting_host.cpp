// SPDX-License-Identifier: MIT
#include "tests/support/counting_host.h"

namespace sdwtest {

namespace {

// Runs a conversion with output routines that only add to totals. Attach registers them and passes
// the host's own address as the first user value, which Of turns back into the object on each
// call. The host must therefore stay in place while the proc is in use.
CountingHost *Of(VwUser user) { return reinterpret_cast<CountingHost *>(user); }

int32_t CountChar(uint32_t, VwUser user, VwUser) {
    ++Of(user)->chars;
    return 0;
}

int32_t CountBreak(uint32_t kind, uint32_t, VwUser user, VwUser) {
    // Any kind other than the document's end counts as a paragraph break.
    if (kind == VW_BREAK_DOCUMENT)
        Of(user)->ended = true;
    else
        ++Of(user)->paragraphBreaks;
    return 0;
}

}  // namespace

void CountingHost::Attach(VwProc *proc) {
    uint32_t out = 0;
    VwLocalUp(0, &out, proc);
    VwSetSoRtn(VW_OUT_CHAR, reinterpret_cast<VwFunc>(CountChar), proc);
    VwSetSoRtn(VW_OUT_BREAK, reinterpret_cast<VwFunc>(CountBreak), proc);
    VwSetUser(reinterpret_cast<VwUser>(this), 0, proc);
}

CountingHost ConvertCounting(MemoryStorage &storage, int maxReads) {
    CountingHost host;
    VwProc *proc = VwAllocProc();
    host.Attach(proc);
    VwFileInfo info;
    if (VwStreamOpen(storage.Handle(), 0, 0, &info, proc) == 0) {
        bool sectioned = storage.streams.count("SfxDocumentInfo") == 0 ||
                         VwStreamSection(storage.Handle(), proc) == 0;
        // A failed section call or reaching maxReads leaves ended false, which is how the caller
        // tells an unfinished run.
        for (int reads = 0; sectioned && !host.ended && reads < maxReads; ++reads)
            VwStreamRead(storage.Handle(), proc);
        VwStreamClose(storage.Handle(), proc);
    }
    VwFreeProc(proc);
    return host;
}

}  // namespace sdwtest
