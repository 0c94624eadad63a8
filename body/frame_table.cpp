// SPDX-License-Identifier: MIT
// Walking the frame table. Its layout, as StarOffice 5 writes it (the table
// comes before the body's first content record):
//
//   'F'                      the table: no fields of its own, then frames
//     'l'  short block       a frame: its attribute set follows
//       'S'                  the attribute set: attribute records 'A'
//         'A' 0x5007 ...     the frame's content: a short block, then
//           'N' short block  a content record holding the frame's
//             'T' ...        text records (or a picture 'G', ...)
//         'A' other ids      size, position, anchor, borders: passed over
//     'o'  short block       a drawing object (its shape is kept in the
//                            "DrawingLayer" stream): passed over
//
// A frame gets its span only once its first text record comes, so pictures
// and drawings give nothing. Text records deliver their runs as the body's
// do; a frame kept in one of them ('l' after the run) is entered, its text
// belonging to the enclosing frame's span.
//
// Design. Unlike the body walk, this walk checks every record against the
// one holding it: a stack of record ends, the table's own end at the bottom.
// A record whose header, fields or run would reach past the end of the
// record holding it is damaged and passed over to that end. Each turn reads
// one header inside the innermost open record and then either enters the
// record (its fields read, all inside it) or moves to its end; a record
// ends at least 4 bytes after its header, and nothing moves the reader back
// but the looks at a text run's count and at its record's placeholders,
// after which the run is read on past. So the
// position grows by at least 4 bytes every turn: the walk ends within
// length / 4 turns and as many pops, and at most kMaxDepth records are open
// at once, so nesting costs no more than that. The host's answers do not
// stop it: a table is delivered whole, and its last non-zero answer stops
// the body walk after it.
#include "body/frame_table.h"

#include "body/anchor.h"
#include "body/attribute_record.h"
#include "body/emphasis.h"
#include "body/list_items.h"
#include "body/name_pool.h"
#include "body/record_tags.h"
#include "body/text_run.h"
#include "frame/routines.h"
#include "frame/structure_state.h"
#include "reader/decoders.h"

namespace sdw {

namespace {

// Records open inside the table at one time; a record nested deeper is
// passed over.
constexpr int kMaxDepth = 32;
constexpr uint32_t kShortBlockLead = 1;
constexpr uint32_t kRunCountBytes = 2;

struct TableWalk {
    uint32_t ends[kMaxDepth + 1];  // ends[0]: the table's end
    int depth;                     // records open above the table
    int frameDepth;                // depth of the frame being read; 0: none
    bool spanOpen;                 // the frame's span has been opened
    uint16_t answer;
    bool anchored;              // a frame kept in a paragraph: its span is anchored ...
    uint32_t paragraph;         // ... in this body paragraph
    StructureState *structure;  // the paragraphs' kinds are delivered; null: not
};

uint32_t EndOf(uint32_t start, uint32_t length) {
    return length > UINT32_MAX - start ? UINT32_MAX : start + length;
}

void OpenFrameSpan(ProcContext *ctx, TableWalk *walk) {
    const VwObjectInfo info{};
    FilterArea &area = ctx->area;
    const uint32_t objectId = area.save.nextObjectId;
    const uint32_t tagId = area.save.nextTagId;
    if (walk->anchored) DeliverAnchor(ctx, Anchor{walk->paragraph, 0});
    OutObjectInfo(ctx, VW_OBJECT_TEXT_FRAME, objectId, &info);
    OutEmbeddedTextOwner(ctx, tagId, objectId);
    OutTagBegin(ctx, kEmbeddedTextTag, tagId, nullptr);
    area.save.nextObjectId = objectId + 1;
    area.save.nextTagId = tagId + 1;
    walk->spanOpen = true;
}

void Enter(TableWalk *walk, uint32_t end) { walk->ends[++walk->depth] = end; }

// Leaves every record the reader has reached the end of, closing the span
// of a frame that ends.
void LeaveEnded(ProcContext *ctx, TableWalk *walk, uint32_t position) {
    while (walk->depth > 0 && position >= walk->ends[walk->depth]) {
        if (walk->depth == walk->frameDepth) {
            if (walk->spanOpen) OutTagEnd(ctx, kEmbeddedTextTag);
            walk->spanOpen = false;
            walk->frameDepth = 0;
        }
        --walk->depth;
    }
}

// Reads a short block that must end by end into data and *count; false,
// with the reader somewhere before end, when its lead byte says it would not.
bool ReadShortBlockWithin(StreamReader *reader, uint32_t end, uint8_t *data, uint8_t *count) {
    const uint32_t at = ReaderTell(reader);
    if (at >= end) return false;
    const uint16_t lead = ReaderGetByte(reader);
    if (lead == kEndOfStream || at + kShortBlockLead + (lead & 0x0F) > end) return false;
    ReaderSeek(reader, at);
    ReaderGetShortBlock(reader, data, count);
    return true;
}

bool ShortBlockFits(StreamReader *reader, uint32_t end) {
    uint8_t data[kShortBlockMax];
    uint8_t count = 0;
    return ReadShortBlockWithin(reader, end, data, &count);
}

// A text record: its short block and its run must lie inside it. With the
// document's structure kept, the paragraph's style, kind, list item,
// emphasis and break come before its run, as a body paragraph's do.
bool DeliverFrameText(StreamReader *reader, ProcContext *ctx, TableWalk *walk, uint32_t end) {
    const uint32_t blockAt = ReaderTell(reader);
    uint8_t block[kShortBlockMax];
    uint8_t count = 0;
    if (!ReadShortBlockWithin(reader, end, block, &count)) return false;
    const uint32_t runAt = ReaderTell(reader);
    uint16_t length = 0;
    if (!ReaderGetWhole(reader, &length) || EndOf(runAt, kRunCountBytes + length) > end)
        return false;
    ReaderSeek(reader, runAt);
    if (!walk->spanOpen && walk->frameDepth != 0) OpenFrameSpan(ctx, walk);
    if (walk->structure != nullptr) {
        ReaderSeek(reader, blockAt);
        const uint8_t lead = static_cast<uint8_t>(ReaderGetByte(reader));
        ReaderSeek(reader, runAt);
        DeliverParagraphKind(ctx, lead, count, block);
        DeliverListItemAndEmphasis(reader, ctx, end, lead, count, block);
    }
    const uint16_t answer = DeliverRecordTextRun(reader, ctx, end);
    if (answer != 0) walk->answer = answer;
    return true;
}

// Handles the record whose header was read at start; false when it is to
// be passed over to its end.
bool HandleTableRecord(StreamReader *reader, ProcContext *ctx, TableWalk *walk, uint8_t tag,
                       uint32_t end) {
    switch (tag) {
        case kTagContainerLowL:  // a frame, or a frame kept in a frame's text
            if (!ShortBlockFits(reader, end)) return false;
            if (walk->frameDepth == 0) {
                walk->frameDepth = walk->depth + 1;
                walk->spanOpen = false;
            }
            return true;
        case kTagGroup:
            return walk->frameDepth != 0;
        case kTagAttribute: {
            uint8_t data[kShortBlockMax];
            uint8_t count = 0;
            return walk->frameDepth != 0 && ReadShortBlockWithin(reader, end, data, &count) &&
                   AttributeIdOf(count, data) == kTransparentAttribute;
        }
        case kTagContent:
            return walk->frameDepth != 0 && ShortBlockFits(reader, end);
        case kTagText:
            return walk->frameDepth != 0 && DeliverFrameText(reader, ctx, walk, end);
        default:
            return false;
    }
}

uint16_t WalkTable(StreamReader *reader, ProcContext *ctx, uint32_t length, TableWalk &walk) {
    const uint32_t tableEnd = EndOf(ReaderTell(reader), length);
    walk.ends[0] = tableEnd;
    ctx->extended.inFrame = 1;
    // A frame's lists are its own: the rule a Writer 3.x or 4.0 body's text
    // gave last goes on after the frame as it stood before it.
    StructureState *const structure = walk.structure;
    ListCounting bodyCounting{};
    if (structure != nullptr) {
        bodyCounting = structure->lists.counting;
        structure->lists.counting = ListCounting{};
    }
    for (;;) {
        const uint32_t start = ReaderTell(reader);
        LeaveEnded(ctx, &walk, start);
        const uint32_t holderEnd = walk.ends[walk.depth];
        if (start >= holderEnd) break;  // the table's end
        uint32_t header = 0;
        if (EndOf(start, kRecordHeaderSize) > holderEnd || !ReaderGetWhole(reader, &header)) {
            ReaderSeek(reader, holderEnd);  // no room for a header, or the stream's end
            if (walk.depth == 0) break;
            continue;
        }
        const uint32_t recordLength = LengthOf(header);
        const uint32_t end = EndOf(start, recordLength);
        if (recordLength < kRecordHeaderSize || end > holderEnd) {
            ReaderSeek(reader, holderEnd);  // damaged: what is left of its holder goes
            continue;
        }
        if (walk.depth < kMaxDepth && HandleTableRecord(reader, ctx, &walk, TagOf(header), end)) {
            Enter(&walk, end);
        } else {
            ReaderSeek(reader, end);
        }
    }
    LeaveEnded(ctx, &walk, UINT32_MAX);
    if (structure != nullptr) structure->lists.counting = bodyCounting;
    ctx->extended.inFrame = 0;
    ReaderSeek(reader, tableEnd);
    return walk.answer;
}

}  // namespace

uint16_t DeliverFrameTable(StreamReader *reader, ProcContext *ctx, uint32_t length,
                           FrameParagraphs paragraphs) {
    TableWalk walk{};
    walk.structure = paragraphs == kFrameStructure ? ctx->extended.structure : nullptr;
    return WalkTable(reader, ctx, length, walk);
}

uint16_t DeliverParagraphFrame(StreamReader *reader, ProcContext *ctx, uint32_t length,
                               uint32_t paragraph, FrameParagraphs paragraphs) {
    TableWalk walk{};
    walk.structure = paragraphs == kFrameStructure ? ctx->extended.structure : nullptr;
    walk.anchored = true;
    walk.paragraph = paragraph;
    return WalkTable(reader, ctx, length, walk);
}

}  // namespace sdw
