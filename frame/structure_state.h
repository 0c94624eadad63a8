// SPDX-License-Identifier: MIT
// What extended delivery keeps of a document's structure: the tables, rows
// and cells the body walk is in (and as they stood when VwStreamTell noted
// its position), the body's name pool and the numbering rules. A heap block of its own, made by
// VwStreamOpen only when extended delivery is asked for, so that the
// classic delivery's context stays as small as it was.
#ifndef SDWFILTER_FRAME_STRUCTURE_STATE_H
#define SDWFILTER_FRAME_STRUCTURE_STATE_H

#include "frame/list_rules.h"
#include "frame/name_pool.h"
#include "frame/style_sheet_table.h"
#include "frame/table_columns.h"
#include "frame/table_nesting.h"

namespace sdw {

struct StructureState {
    TableNesting tables;
    TableNesting notedTables;
    NamePool names;
    ListRules lists;
    ListCounting notedCounting;
    StyleSheetTable *styles;  // the style sheets; null when not read (no stream, no memory)
    TableColumns columns[kMaxColumnTables];  // by table level, from 1
    StructureState *self;                    // the heap block StructureStateRelease returns
};

// A zero-filled state from the platform heap (its named rules past their
// count left as they were); null when there is no memory.
StructureState *StructureStateCreate();

// Returns the state's block and its style sheets'; null is ignored.
void StructureStateRelease(StructureState *state);

}  // namespace sdw

#endif
