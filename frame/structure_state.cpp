// SPDX-License-Identifier: MIT
#include "frame/structure_state.h"

#include <cstring>

#include "platform/heap.h"

namespace sdw {

StructureState *StructureStateCreate() {
    void *block = PlatformHeapAlloc(PlatformGetProcessHeap(), sizeof(StructureState));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(StructureState));
    StructureState *state = static_cast<StructureState *>(block);
    state->self = state;
    return state;
}

void StructureStateRelease(StructureState *state) {
    if (state == nullptr) return;
    StyleSheetTableRelease(state->styles);
    PlatformHeapFree(PlatformGetProcessHeap(), state->self);
}

}  // namespace sdw
