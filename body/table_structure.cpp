// SPDX-License-Identifier: MIT
// Tables, rows and cells of the body, and its sections, as StarOffice
// writes them:
//
//   'E' short block            a table: its cell count (u16), ...
//     'f' ...                  the table's format: passed over
//     'L' short block          a row: its format id (u16), its cell count
//       'f' ...                the row's format (when not shared)
//       't' short block        a cell: its format id (u16)
//         'f' ...              the cell's format (when not shared)
//         'N' short block      the cell's content: text records 'T', and
//           'T' ...            tables 'E' kept in the cell
//
// A section is a region record 'I' whose first counted byte string is its
// name ("Section1"); it holds the section's content record.
//
// The walker enters all of these as containers; this file only notes where
// each table, row, cell and section ends and delivers its begin and end.
//
// Design. The walker is flat, so nothing here reads: at each record header
// of the body walk the levels whose records end at or before it are closed,
// innermost first, and a new 'E', 'L' or 't' is opened when it stands where
// its kind belongs. A level's end is clamped to the end of the level
// holding it, so a record claiming more than its holder closes with it and
// the levels always close innermost first. Each call closes at most the
// open levels (kMaxNesting) and opens at most one, so every call ends;
// with the walker's own argument, the whole walk does.
#include "body/table_structure.h"

#include "body/anchor.h"
#include "frame/structure_state.h"
#include "body/record_tags.h"
#include "frame/routines.h"
#include "reader/decoders.h"

namespace sdw {

namespace {

constexpr uint8_t kTagTable = 'E';
constexpr uint8_t kTagRow = 'L';
constexpr uint8_t kTagCell = 't';
constexpr uint8_t kTagSection = 'I';
constexpr uint32_t kNameCountBytes = 2;

// What an open level's begin and end are delivered as.
struct LevelTags {
    uint32_t begin;
    uint32_t end;
};

LevelTags TagsOf(NestingKind kind) {
    switch (kind) {
        case NestingKind::kTable:
            return {VW_PROP_TABLE_BEGIN, VW_PROP_TABLE_END};
        case NestingKind::kRow:
            return {VW_PROP_ROW_BEGIN, VW_PROP_ROW_END};
        case NestingKind::kSection:
            return {VW_PROP_SECTION_BEGIN, VW_PROP_SECTION_END};
        case NestingKind::kCell:
        default:
            return {VW_PROP_CELL_BEGIN, VW_PROP_CELL_END};
    }
}

// The number a level's spans hold: a table's or a section's level, a
// row's or a cell's index.
uint32_t NumberOf(const NestingLevel &level) {
    return level.kind == NestingKind::kTable || level.kind == NestingKind::kSection
               ? level.tableLevel
               : level.index;
}

void CloseInnermost(ProcContext *ctx) {
    TableNesting &nesting = ctx->extended.structure->tables;
    const NestingLevel &level = nesting.levels[nesting.depth - 1];
    DeliverNumberProperty(ctx, TagsOf(level.kind).end, NumberOf(level));
    --nesting.depth;
}

// Which kind a record of this tag opens inside the innermost level (inner
// null: in the body's text); false when it opens nothing there.
bool KindFor(uint8_t tag, const NestingLevel *inner, NestingKind *kind) {
    const bool inText = inner == nullptr || inner->kind == NestingKind::kCell ||
                        inner->kind == NestingKind::kSection;
    if (tag == kTagSection && inText) {
        *kind = NestingKind::kSection;
        return true;
    }
    if (tag == kTagTable && inText) {
        *kind = NestingKind::kTable;
        return true;
    }
    if (tag == kTagRow && inner != nullptr && inner->kind == NestingKind::kTable) {
        *kind = NestingKind::kRow;
        return true;
    }
    if (tag == kTagCell && inner != nullptr && inner->kind == NestingKind::kRow) {
        *kind = NestingKind::kCell;
        return true;
    }
    return false;
}

// Opens a level for the record at headerAt when its kind belongs there;
// false, with nothing opened or delivered, when it does not.
bool OpenLevel(ProcContext *ctx, uint8_t tag, uint32_t headerAt, uint32_t length,
               NestingLevel **opened) {
    TableNesting &nesting = ctx->extended.structure->tables;
    NestingLevel *inner = nesting.depth == 0 ? nullptr : &nesting.levels[nesting.depth - 1];
    NestingKind kind{};
    if (!KindFor(tag, inner, &kind) || nesting.depth >= kMaxNesting) return false;
    const uint32_t recordLength = length < kRecordHeaderSize ? kRecordHeaderSize : length;
    uint32_t end = recordLength > UINT32_MAX - headerAt ? UINT32_MAX : headerAt + recordLength;
    if (inner != nullptr && end > inner->end) end = inner->end;
    NestingLevel level{};
    level.end = end;
    level.kind = kind;
    if (kind == NestingKind::kTable || kind == NestingKind::kSection) {
        uint8_t same = 0;
        for (int i = 0; i < nesting.depth; ++i)
            if (nesting.levels[i].kind == kind) ++same;
        level.tableLevel = static_cast<uint8_t>(same + 1);
    } else {
        level.index = inner->children++;
    }
    nesting.levels[nesting.depth] = level;
    *opened = &nesting.levels[nesting.depth++];
    return true;
}

}  // namespace

void BeginTableRecord(ProcContext *ctx, uint8_t tag, uint32_t headerAt, uint32_t length) {
    NestingLevel *level = nullptr;
    if (tag == kTagSection || !OpenLevel(ctx, tag, headerAt, length, &level)) return;
    DeliverNumberProperty(ctx, TagsOf(level->kind).begin, NumberOf(*level));
}

// The name's bytes are taken only as far as the record holds them.
void BeginSectionRecord(StreamReader *reader, ProcContext *ctx, uint32_t headerAt,
                        uint32_t length) {
    NestingLevel *level = nullptr;
    if (!OpenLevel(ctx, kTagSection, headerAt, length, &level)) return;
    const uint32_t at = ReaderTell(reader);
    const bool fits = at <= level->end && level->end - at >= kNameCountBytes;
    uint16_t count = 0;
    if (!fits || !ReaderGetWhole(reader, &count)) count = 0;
    const uint32_t room = fits ? level->end - at - kNameCountBytes : 0;
    if (count > room) count = static_cast<uint16_t>(room);
    VwTagInfo info{VW_PROP_SECTION_BEGIN};
    OutTagBegin(ctx, VW_TAG_PROPERTY, VW_PROP_SECTION_BEGIN, &info);
    for (uint16_t i = 0; i < count; ++i) {
        const uint16_t byte = ReaderGetByte(reader);
        if (byte == kEndOfStream) break;
        OutChar(ctx, byte);
    }
    OutTagEnd(ctx, VW_TAG_PROPERTY);
    ReaderSeek(reader, at);
}

void EndTableRecordsBefore(ProcContext *ctx, uint32_t position) {
    TableNesting &nesting = ctx->extended.structure->tables;
    while (nesting.depth > 0 && position >= nesting.levels[nesting.depth - 1].end)
        CloseInnermost(ctx);
}

void EndAllTableRecords(ProcContext *ctx) {
    while (ctx->extended.structure->tables.depth > 0) CloseInnermost(ctx);
}

}  // namespace sdw
