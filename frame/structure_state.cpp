// SPDX-License-Identifier: MIT
#include "frame/structure_state.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/heap.h"

namespace sdw {

StructureState *StructureStateCreate() {
    void *block = PlatformHeapAlloc(PlatformGetProcessHeap(), sizeof(StructureState));
    if (block == nullptr) return nullptr;
    // All is cleared but the named rules past their count (most of the
    // block): a rule is written whole before
    // the count takes it in.
    uint8_t *bytes = static_cast<uint8_t *>(block);
    const size_t namedAt = offsetof(StructureState, lists) + offsetof(ListRules, named);
    const size_t namedEnd = namedAt + sizeof(ListRules::named);
    std::memset(bytes, 0, namedAt);
    std::memset(bytes + namedEnd, 0, sizeof(StructureState) - namedEnd);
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
