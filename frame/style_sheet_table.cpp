// SPDX-License-Identifier: MIT
#include "frame/style_sheet_table.h"

#include "platform/heap.h"

namespace sdw {

StyleSheetTable *StyleSheetTableCreate() {
    void *block = PlatformHeapAlloc(PlatformGetProcessHeap(), sizeof(StyleSheetTable));
    if (block == nullptr) return nullptr;
    // Only the counts are cleared: nothing past them is read before it is
    // written, and clearing the whole block cost more than reading most
    // documents' style sheets.
    StyleSheetTable *table = static_cast<StyleSheetTable *>(block);
    StyleSheetTableClear(table);
    table->self = table;
    return table;
}

void StyleSheetTableClear(StyleSheetTable *table) {
    table->count = 0;
    table->itemCount = 0;
    table->poolCount = 0;
    table->poolCopyBytes = 0;
    table->nameBytes = 0;
    table->itemBytes = 0;
}

void StyleSheetTableRelease(StyleSheetTable *table) {
    if (table == nullptr) return;
    PlatformHeapFree(PlatformGetProcessHeap(), table->self);
}

}  // namespace sdw
