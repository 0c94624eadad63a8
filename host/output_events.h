// SPDX-License-Identifier: MIT
// The receiver of one document's output routine calls. The routines that the
// host registers with the filter forward each call to it (user1 carries its
// address) and catch every exception at that boundary, reporting it through
// Fail instead.
#ifndef SDWHOST_OUTPUT_EVENTS_H
#define SDWHOST_OUTPUT_EVENTS_H

#include <cstdint>

#include "sdwfilter.h"

namespace sdwhost {

class OutputEvents {
public:
    virtual ~OutputEvents() = default;

    virtual void OnChar(uint32_t code) = 0;
    virtual void OnSpecialChar(uint32_t kind) = 0;
    // The answer goes back to the filter: non-zero stops VwStreamRead.
    virtual int32_t OnBreak(uint32_t kind, uint32_t zero) = 0;
    virtual void OnSectionInfo(uint32_t a, uint32_t b, uint32_t c) = 0;
    virtual void OnError(uint32_t code) = 0;
    virtual void OnTagBegin(uint32_t kind, uint32_t tagId, const VwTagInfo *info) = 0;
    virtual void OnTagEnd(uint32_t kind, int32_t minusOne) = 0;
    virtual void OnEmbeddedTextOwner(uint32_t zero, uint32_t tagId, uint32_t objectId) = 0;
    virtual void OnEmbeddedTextRef(uint32_t kind, uint32_t tagId) = 0;
    virtual void OnObjectInfo(uint32_t kind, uint32_t objectId, const VwObjectInfo *info) = 0;
    virtual void OnSectionSetting(uint32_t selector, const VwSectionSetting *setting,
                                  uint32_t zero) = 0;

    // A call above threw; must not throw itself.
    virtual void Fail(const char *what) noexcept = 0;
    // A call above ran out of memory; must not throw itself.
    virtual void OutOfMemory() noexcept { Fail("out of memory"); }

    // A routine of the receiver's own for OutChar, the one call per
    // character, so that it need not go through OnChar's virtual call; it
    // gets the receiver as user1 and must catch every exception itself.
    // Null: the routine that calls OnChar.
    virtual VwOutCharRoutine CharRoutine() const { return nullptr; }
};

// VwLocalUp, then every routine of OutputEvents, then VwSetUser(events, 0).
void RegisterOutputRoutines(VwProc *proc, OutputEvents *events);

}  // namespace sdwhost

#endif
