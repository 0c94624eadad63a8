// SPDX-License-Identifier: MIT
// The columns a table's cells span.
//
// Layout. A cell 't' holds its short block, then records: its format 'f'
// (when the cell does not share one) and its content 'N'. A format holds a
// short block and a group 'S' of attribute records; the frame size,
// attribute 0x5001, holds a byte and then the width as a u32. A cell that
// shares a format holds none and names it by the u16 of its short block:
// in Writer 3.x and 4.0 files each format's own cell names it so too; in
// Writer 5 files that cell's short block is empty, and the number counts
// the cells of the table with a format of their own before it. The cells
// of a row lie side by side from the table's left; every row's cells end
// at edges, and a cell spans the columns between the edges it covers (so
// in so4-go-oox-4 a row's single cell of width 8640 spans three cells of
// 5491, 2196 and 953).
//
// Design. When a table opens, its rows and cells are read ahead (up to the
// end of the table's level) for the edges and the shared formats, then the
// reader goes back; a table where any cell's width is not found, or with
// more edges or shared formats than kept, gives no spans. When a cell
// opens, its width (its own format's, or the shared one's) is laid after
// the row's cells before it, and the edges it covers are counted.
//
// Termination. Every turn of each loop (the table's records, a row's, a
// cell's, a format's, its group's) moves on by at least a header's 4 bytes
// and never past the record holding it; a record that claims more, or a
// header that meets the end of the stream, ends the look. The loops nest
// five deep at most and do not recurse.
#include "body/table_columns.h"

#include "body/anchor.h"
#include "body/record_tags.h"
#include "frame/structure_state.h"
#include "reader/decoders.h"

namespace sdw {

namespace {

constexpr uint8_t kTagRow = 'L';
constexpr uint8_t kTagCell = 't';
constexpr uint8_t kTagFormat = 'f';
constexpr uint16_t kFrameSize = 0x5001;
constexpr uint32_t kSizeBytes = 5;  // a byte, the width

// A record header within [position, end): its tag and its length (at
// least a header's); false at the end of the room or of the stream, or for
// a record claiming more than the room.
bool NextRecord(StreamReader *reader, uint32_t position, uint32_t end, uint8_t *tag,
                uint32_t *length) {
    if (end < position || end - position < kRecordHeaderSize) return false;
    ReaderSeek(reader, position);
    uint32_t header = 0;
    if (!ReaderGetWhole(reader, &header)) return false;
    *tag = TagOf(header);
    *length = LengthOf(header) < kRecordHeaderSize ? kRecordHeaderSize : LengthOf(header);
    return *length <= end - position;
}

// The position after the short block of the record at position, of
// length; false when the block does not fit. number: its first u16, when
// it holds one.
bool AfterShortBlock(StreamReader *reader, uint32_t position, uint32_t length, uint32_t *after,
                     int32_t *number) {
    ReaderSeek(reader, position + kRecordHeaderSize);
    uint8_t block[kShortBlockMax];
    uint8_t count = 0;
    const uint32_t ends = ReaderEndsMet(reader);
    ReaderGetShortBlock(reader, block, &count);
    if (ReaderMetEndSince(reader, ends) || length < kRecordHeaderSize + 1u + count) return false;
    *after = position + kRecordHeaderSize + 1u + count;
    *number = count >= 2 ? static_cast<int32_t>(block[0] | block[1] << 8) : -1;
    return true;
}

// The width in the format record at position, of length; 0 when none.
uint32_t FormatWidth(StreamReader *reader, uint32_t position, uint32_t length) {
    uint32_t at = 0;
    int32_t number = 0;
    if (!AfterShortBlock(reader, position, length, &at, &number)) return 0;
    const uint32_t end = position + length;
    uint8_t tag = 0;
    uint32_t size = 0;
    for (; NextRecord(reader, at, end, &tag, &size); at += size) {
        if (tag != kTagGroup) continue;
        uint32_t inner = at + kRecordHeaderSize;
        uint32_t attribute = 0;
        for (; NextRecord(reader, inner, at + size, &tag, &attribute); inner += attribute) {
            uint32_t value = 0;
            int32_t id = 0;
            if (tag != kTagAttribute || !AfterShortBlock(reader, inner, attribute, &value, &id) ||
                id != kFrameSize || inner + attribute - value < kSizeBytes)
                continue;
            ReaderSeek(reader, value + 1);
            uint32_t width = 0;
            return ReaderGetWhole(reader, &width) ? width : 0;
        }
        return 0;
    }
    return 0;
}

// The cell at position, of length: its width (0: not found), and whether
// it holds a format of its own (under *number, or -1 without one).
uint32_t CellWidth(StreamReader *reader, uint32_t position, uint32_t length, int32_t *number,
                   bool *own) {
    *own = false;
    uint32_t at = 0;
    if (!AfterShortBlock(reader, position, length, &at, number)) return 0;
    uint8_t tag = 0;
    uint32_t size = 0;
    for (; NextRecord(reader, at, position + length, &tag, &size); at += size)
        if (tag == kTagFormat) {
            *own = true;
            return FormatWidth(reader, at, size);
        }
    return 0;
}

uint32_t SharedWidth(const TableColumns &columns, int32_t number) {
    for (uint8_t i = 0; i < columns.formatCount; ++i)
        if (columns.formats[i] == number) return columns.widths[i];
    return 0;
}

bool AddEdge(TableColumns &columns, uint32_t edge) {
    uint8_t at = columns.edgeCount;
    for (uint8_t i = 0; i < columns.edgeCount; ++i)
        if (columns.edges[i] == edge) return true;
    if (columns.edgeCount == kMaxColumnEdges) return false;
    for (; at > 0 && columns.edges[at - 1] > edge; --at) columns.edges[at] = columns.edges[at - 1];
    columns.edges[at] = edge;
    ++columns.edgeCount;
    return true;
}

// One row's cells: their widths laid side by side, the edges noted and
// the formats of their own kept; false when a width is not found.
bool NoteRow(StreamReader *reader, uint32_t position, uint32_t length, TableColumns &columns,
             uint16_t *ownFormats) {
    uint32_t at = 0;
    int32_t number = 0;
    if (!AfterShortBlock(reader, position, length, &at, &number)) return false;
    uint32_t offset = 0;
    uint8_t tag = 0;
    uint32_t size = 0;
    for (; NextRecord(reader, at, position + length, &tag, &size); at += size) {
        if (tag != kTagCell) continue;
        bool own = false;
        uint32_t width = CellWidth(reader, at, size, &number, &own);
        if (own && width != 0) {
            if (columns.formatCount == kMaxCellFormats) return false;
            const int32_t key = number >= 0 ? number : *ownFormats;
            columns.formats[columns.formatCount] = static_cast<uint16_t>(key);
            columns.widths[columns.formatCount++] = width;
            ++*ownFormats;
        } else if (!own) {
            width = SharedWidth(columns, number);
        }
        if (width == 0 || width > UINT32_MAX - offset || !AddEdge(columns, offset + width))
            return false;
        offset += width;
    }
    return true;
}

void NoteTable(StreamReader *reader, uint32_t position, uint32_t end, TableColumns &columns) {
    columns = TableColumns{};
    uint32_t at = 0;
    int32_t number = 0;
    if (!AfterShortBlock(reader, position, end - position, &at, &number)) return;
    uint16_t ownFormats = 0;
    uint8_t tag = 0;
    uint32_t size = 0;
    for (; NextRecord(reader, at, end, &tag, &size); at += size)
        if (tag == kTagRow && !NoteRow(reader, at, size, columns, &ownFormats)) return;
    columns.known = 1;
}

// The columns the cell at position spans from the row's offset, which
// moves on past it; 0 when not known.
uint32_t CellColumns(StreamReader *reader, uint32_t position, uint32_t length,
                     TableColumns &columns, NestingLevel &row) {
    int32_t number = 0;
    bool own = false;
    uint32_t width = CellWidth(reader, position, length, &number, &own);
    if (!own) width = SharedWidth(columns, number);
    if (width == 0 || width > UINT32_MAX - row.offset) {
        columns.known = 0;
        return 0;
    }
    const uint32_t first = row.offset;
    row.offset += width;
    uint32_t spanned = 0;
    for (uint8_t i = 0; i < columns.edgeCount; ++i)
        if (columns.edges[i] > first && columns.edges[i] <= row.offset) ++spanned;
    return spanned;
}

}  // namespace

void NoteTableColumns(StreamReader *reader, ProcContext *ctx) {
    StructureState &structure = *ctx->extended.structure;
    TableNesting &nesting = structure.tables;
    if (nesting.depth == 0) return;
    const uint32_t resume = ReaderTell(reader);
    const uint32_t position = resume - kRecordHeaderSize;
    NestingLevel &opened = nesting.levels[nesting.depth - 1];
    if (opened.kind == NestingKind::kTable && opened.tableLevel <= kMaxColumnTables &&
        opened.end > position) {
        NoteTable(reader, position, opened.end, structure.columns[opened.tableLevel - 1]);
    } else if (opened.kind == NestingKind::kCell && nesting.depth >= 3 && opened.end > position) {
        const NestingLevel &table = nesting.levels[nesting.depth - 3];
        if (table.kind == NestingKind::kTable && table.tableLevel <= kMaxColumnTables &&
            table.tableLevel > 0) {
            TableColumns &columns = structure.columns[table.tableLevel - 1];
            const uint32_t spanned = columns.known != 0
                                         ? CellColumns(reader, position, opened.end - position,
                                                       columns, nesting.levels[nesting.depth - 2])
                                         : 0;
            ReaderSeek(reader, resume);
            if (spanned > 1) DeliverNumberProperty(ctx, VW_PROP_CELL_COLUMNS, spanned);
        }
    }
    ReaderSeek(reader, resume);
}

}  // namespace sdw
