// SPDX-License-Identifier: MIT
// Making and freeing procedure contexts, the user values and the save block.
#include <cstring>

#include "frame/context.h"
#include "frame/routines.h"
#include "frame/structure_state.h"
#include "platform/heap.h"

using sdw::ContextOf;
using sdw::ProcContext;

extern "C" {

VW_API VwProc *VW_CALL VwAllocProc(void) {
    void *block = sdw::PlatformHeapAlloc(sdw::PlatformGetProcessHeap(), sizeof(ProcContext));
    if (block == nullptr) return nullptr;
    // Zero is the valid starting state: bodyReader null means closed, and family 0 is kWriter5.
    std::memset(block, 0, sizeof(ProcContext));
    auto *ctx = static_cast<ProcContext *>(block);
    ctx->self = ctx;
    return reinterpret_cast<VwProc *>(ctx);
}

VW_API void VW_CALL VwFreeProc(VwProc *proc) {
    ProcContext *ctx = ContextOf(proc);
    if (ctx == nullptr || ctx->self == nullptr) return;
    // This has to precede freeing the block, because the pointer to the structure state lives
    // inside it.
    sdw::StructureStateRelease(ctx->extended.structure);  // a document left open
    sdw::PlatformHeapFree(sdw::PlatformGetProcessHeap(), ctx->self);
}

// Call this before VwSetSoRtn, as installing the defaults afterwards would replace the host's own
// routines.
VW_API void VW_CALL VwLocalUp(uint32_t value, uint32_t *out, VwProc *proc) {
    *out = value;
    sdw::InstallDefaultRoutines(ContextOf(proc));
}

VW_API void VW_CALL VwLocalDown(uint32_t value, uint32_t *out) { *out = value; }

VW_API void VW_CALL VwSetUser(VwUser first, VwUser second, VwProc *proc) {
    ProcContext *ctx = ContextOf(proc);
    ctx->user1 = first;
    ctx->user2 = second;
}

VW_API void VW_CALL VwGetData(void *block, VwProc *proc) {
    std::memcpy(block, &ContextOf(proc)->area.save, sizeof(sdw::SaveBlock));
}

// VwStreamSeek takes its target from the block restored here. After Tells at 500 and then 900,
// putting back the first block makes Seek go to 500; since 900 was noted last, repeatStart becomes
// 0 and nothing is left to repeat.
VW_API void VW_CALL VwSetData(const void *block, VwProc *proc) {
    std::memcpy(&ContextOf(proc)->area.save, block, sizeof(sdw::SaveBlock));
}

}  // extern "C"
