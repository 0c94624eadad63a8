// SPDX-License-Identifier: MIT
// The body's tables under extended delivery: where tables, rows and cells
// begin and end, as the record walker meets their records.
#ifndef SDWFILTER_BODY_TABLE_STRUCTURE_H
#define SDWFILTER_BODY_TABLE_STRUCTURE_H

#include <cstdint>

#include "frame/context.h"
#include "reader/stream_reader.h"

namespace sdw {

// All of these need ctx->extended.structure.

// A record of tag 'E', 'L' or 't' whose header stands at headerAt and
// whose length is length: a table (anywhere but directly in a table or a
// row), a row (directly in a table) or a cell (directly in a row) begins
// and is delivered; any other such record gives nothing.
void BeginTableRecord(ProcContext *ctx, uint8_t tag, uint32_t headerAt, uint32_t length);

// A region record 'I' whose header stands at headerAt, with the reader
// right after the header: a section begins (anywhere but directly in a
// table or a row) and is delivered with its name, the record's first
// counted byte string; the reader is left where it was.
void BeginSectionRecord(StreamReader *reader, ProcContext *ctx, uint32_t headerAt, uint32_t length);

// Delivers the end of every open table, row and cell that ends at or
// before position, innermost first.
void EndTableRecordsBefore(ProcContext *ctx, uint32_t position);

// Delivers the end of everything still open (the document ends).
void EndAllTableRecords(ProcContext *ctx);

}  // namespace sdw

#endif
