// SPDX-License-Identifier: MIT
#include "frame/style_sheet_table.h"

#include <cstring>

#include "platform/heap.h"

namespace sdw {

StyleSheetTable *StyleSheetTableCreate() {
    void *block = PlatformHeapAlloc(PlatformGetProcessHeap(), sizeof(StyleSheetTable));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(StyleSheetTable));
    StyleSheetTable *table = static_cast<StyleSheetTable *>(block);
    table->self = table;
    return table;
}

void StyleSheetTableRelease(StyleSheetTable *table) {
    if (table == nullptr) return;
    PlatformHeapFree(PlatformGetProcessHeap(), table->self);
}

}  // namespace sdw
