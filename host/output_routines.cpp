// SPDX-License-Identifier: MIT
// The C routines registered with the filter. Each forwards to the
// OutputEvents in user1; no exception leaves them.
#include <exception>
#include <new>
#include <utility>

#include "host/output_events.h"

namespace sdwhost {

namespace {

// Connects the filter's C callbacks to one OutputEvents object. RegisterOutputRoutines hands the
// filter the routines and the object's address, which comes back as user1 on each call. The
// routines here turn it into a pointer again and make the matching virtual call inside Guarded,
// which keeps exceptions from crossing into the filter. The receiver must therefore outlive the
// filter's use of these routines.
OutputEvents *Of(VwUser user1) { return reinterpret_cast<OutputEvents *>(user1); }

// Runs the call on the receiver and returns its answer. A null user1 gives 0 without a call. After
// an exception the result is also 0, so the receiver has to remember the failure itself if it
// wants to act on it later.
template <typename Call>
int32_t Guarded(VwUser user1, Call &&call) {
    OutputEvents *events = Of(user1);
    if (!events) return 0;
    try {
        return std::forward<Call>(call)(*events);
    } catch (const std::bad_alloc &) {
        events->OutOfMemory();
    } catch (const std::exception &error) {
        events->Fail(error.what());
    } catch (...) {
        events->Fail("unknown exception");
    }
    return 0;
}

int32_t VW_CALL OutChar(uint32_t code, VwUser u1, VwUser) {
    return Guarded(u1, [&](OutputEvents &e) {
        e.OnChar(code);
        return 0;
    });
}

int32_t VW_CALL OutSpecialChar(uint32_t kind, VwUser u1, VwUser) {
    return Guarded(u1, [&](OutputEvents &e) {
        e.OnSpecialChar(kind);
        return 0;
    });
}

int32_t VW_CALL OutBreak(uint32_t kind, uint32_t zero, VwUser u1, VwUser) {
    // The one routine here that passes on the receiver's answer: a non-zero value stops the read.
    // If OnBreak throws, Guarded returns 0, which does not ask for a stop.
    return Guarded(u1, [&](OutputEvents &e) { return e.OnBreak(kind, zero); });
}

int32_t VW_CALL OutSectionInfo(uint32_t a, uint32_t b, uint32_t c, VwUser u1, VwUser) {
    return Guarded(u1, [&](OutputEvents &e) {
        e.OnSectionInfo(a, b, c);
        return 0;
    });
}

int32_t VW_CALL OutError(uint32_t code, VwUser u1, VwUser) {
    return Guarded(u1, [&](OutputEvents &e) {
        e.OnError(code);
        return 0;
    });
}

int32_t VW_CALL OutTagBegin(uint32_t kind, uint32_t tagId, const VwTagInfo *info, VwUser u1,
                            VwUser) {
    return Guarded(u1, [&](OutputEvents &e) {
        e.OnTagBegin(kind, tagId, info);
        return 0;
    });
}

int32_t VW_CALL OutTagEnd(uint32_t kind, int32_t minusOne, VwUser u1, VwUser) {
    return Guarded(u1, [&](OutputEvents &e) {
        e.OnTagEnd(kind, minusOne);
        return 0;
    });
}

int32_t VW_CALL OutEmbeddedTextOwner(uint32_t zero, uint32_t tagId, uint32_t objectId, VwUser u1,
                                     VwUser) {
    return Guarded(u1, [&](OutputEvents &e) {
        e.OnEmbeddedTextOwner(zero, tagId, objectId);
        return 0;
    });
}

int32_t VW_CALL OutEmbeddedTextRef(uint32_t kind, uint32_t tagId, VwUser u1, VwUser) {
    return Guarded(u1, [&](OutputEvents &e) {
        e.OnEmbeddedTextRef(kind, tagId);
        return 0;
    });
}

int32_t VW_CALL OutObjectInfo(uint32_t kind, uint32_t objectId, const VwObjectInfo *info, VwUser u1,
                              VwUser) {
    return Guarded(u1, [&](OutputEvents &e) {
        e.OnObjectInfo(kind, objectId, info);
        return 0;
    });
}

int32_t VW_CALL OutSectionSetting(uint32_t selector, const VwSectionSetting *setting, uint32_t zero,
                                  VwUser u1, VwUser) {
    return Guarded(u1, [&](OutputEvents &e) {
        e.OnSectionSetting(selector, setting, zero);
        return 0;
    });
}

template <typename Routine>
void Register(VwProc *proc, int16_t id, Routine routine) {
    // The cast drops the routine's signature, so the compiler cannot notice a routine registered
    // under the wrong id; the parameters must match what the filter passes for that id.
    VwSetSoRtn(id, reinterpret_cast<VwFunc>(routine), proc);
}

}  // namespace

void RegisterOutputRoutines(VwProc *proc, OutputEvents *events) {
    uint32_t ignored = 0;
    VwLocalUp(0, &ignored, proc);
    // A receiver's own routine is registered as it is, without Guarded around it, so it has to
    // handle a null user1 and exceptions by itself.
    if (VwOutCharRoutine own = events->CharRoutine())
        Register(proc, VW_OUT_CHAR, own);
    else
        Register(proc, VW_OUT_CHAR, OutChar);
    Register(proc, VW_OUT_SPECIAL_CHAR, OutSpecialChar);
    Register(proc, VW_OUT_BREAK, OutBreak);
    Register(proc, VW_OUT_SECTION_INFO, OutSectionInfo);
    Register(proc, VW_OUT_ERROR, OutError);
    Register(proc, VW_OUT_TAG_BEGIN, OutTagBegin);
    Register(proc, VW_OUT_TAG_END, OutTagEnd);
    Register(proc, VW_OUT_EMBEDDED_TEXT_OWNER, OutEmbeddedTextOwner);
    Register(proc, VW_OUT_EMBEDDED_TEXT_REF, OutEmbeddedTextRef);
    Register(proc, VW_OUT_OBJECT_INFO, OutObjectInfo);
    Register(proc, VW_OUT_SECTION_SETTING, OutSectionSetting);
    // The address is taken from an OutputEvents pointer, the same type Of casts back to; passing a
    // derived class's pointer here could give a different address.
    VwSetUser(reinterpret_cast<VwUser>(events), 0, proc);
}

}  // namespace sdwhost
