// SPDX-License-Identifier: MIT
// The columns a body table's cells span, from the widths of the cells'
// formats. Delivered under extended delivery right after a cell's begin.
#ifndef SDWFILTER_BODY_TABLE_COLUMNS_H
#define SDWFILTER_BODY_TABLE_COLUMNS_H

#include <cstdint>

#include "frame/context.h"
#include "reader/stream_reader.h"

namespace sdw {

// Needs ctx->extended.structure, whose innermost level was just opened for
// the record whose header the reader stands right after: for a table,
// notes the edges of its cells' columns; for a cell, delivers a
// VW_PROP_CELL_COLUMNS span when it spans more than one column. The
// reader is left where it was.
void NoteTableColumns(StreamReader *reader, ProcContext *ctx);

}  // namespace sdw

#endif
