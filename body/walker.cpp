// SPDX-License-Identifier: MIT
// The record walker: a flat loop over the tagged records of the body and
// page-style streams.
//
// Design. Records nest, but the walker never descends: a record whose
// contents matter is "entered" by reading on after its own fields, so the
// records it holds come next; any other record is skipped by its length.
// One turn of the loop reads one record header, handles the record's own
// fields, then runs the watch checks:
//
//     read header -> handle by tag -> watch checks -> stop? -> read header ...
//
// What lives between calls (in the context, not on the stack):
//   - the reader's position: the next header to read, possibly inside a
//     record whose own fields an earlier call handled;
//   - the two watches, spanOpen and the id counters;
//   - for the body walk only, the remembered start: the header position of
//     the last record read that was not a repeat record, so that a repeat
//     record read first in a call repeats what it would have repeated had
//     the host not stopped (0: nothing to repeat).
// Where a walk stops: after the watch checks of a record that left a
// non-zero stop value (the host's answer to a text run's closing break in
// body mode, or an end record in either mode), or after one record when
// single is set. The next call simply reads the next header.
//
// Under extended delivery (option 113) the frame table 'F' is walked by
// body/frame_table, which checks every record of it against its holder and
// leaves the reader at the table's end, where a skip would have; text runs
// of the body's own paragraphs note where their characters fall. In the
// body's walk (not the page styles', nor a repetition) a frame's
// paragraphs get their styles and kinds as the body's do. Without
// it, 'F' is skipped like any record the walker does not know.
//
// Under extended delivery, too, the body walk notes the tables, rows and
// cells it enters ('E', 'L', 't') and its sections ('I'), and delivers
// where each begins and ends (body/table_structure), delivers the name
// pool '!' and each text
// record's style and kind before its run (body/name_pool), its place in a
// list (body/list_items), and the bold
// and italic stretches its own attributes give (body/emphasis); a
// repetition delivers none of them.
//
// Some records hold other fields in files of Writer 3.x and 4.0 (the
// region and 'r' records here, the attributes in their own files); the
// document's layout family in the context says which.
//
// Every turn reads a 4-byte header and moves on by at least that, and no
// skip is negative, so every walk reaches an end record or the end of the
// stream (whose header reads as tag 0xFF). Repetitions are the only
// recursion, one level deep: a repetition keeps its own remembered start,
// which is 0 when it meets a repeat record, so that one repeats nothing.
#include "body/walker.h"

#include <cstdint>

#include "body/attribute_record.h"
#include "body/emphasis.h"
#include "body/frame_table.h"
#include "body/name_pool.h"
#include "body/record_tags.h"
#include "body/table_columns.h"
#include "body/table_structure.h"
#include "body/text_run.h"
#include "body/watches.h"
#include "frame/routines.h"
#include "frame/structure_state.h"
#include "reader/decoders.h"

namespace sdw {

namespace {

// A stored repeat count beyond this is taken as this many.
constexpr uint32_t kMaxRepetitions = 0xFFFF;

// What the repeat records of one document may make the walker read again,
// in bytes: a fixed allowance, plus sixteen bytes for every byte of the
// stream before the repeat record's count. A repeat record stands for
// identical records, so this bounds the expanded document against the stored
// one. Documents StarOffice wrote repeat a few records a few times (the most
// seen: 9 repetitions of an 11-byte record, 132 bytes read again in a whole
// document), far inside it. Without the bound a body of n bytes full of
// repeat records would cost n * 65,535 records' work, none of which the host
// can stop.
constexpr uint64_t kRepeatAllowanceBytes = 64u << 10;
constexpr uint64_t kRepeatBytesPerStreamByte = 16;

// The budget of a repeat record whose count ends at position after.
uint32_t RepeatBudget(uint32_t after) {
    const uint64_t budget = kRepeatAllowanceBytes + kRepeatBytesPerStreamByte * after;
    return budget > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(budget);
}

// Charges one repetition that read from start to where the reader stands
// now, in full, so that what a repetition overruns the budget by is not
// given back by the later repeat records. A reader that did not move on by a
// record header spends the budget.
void ChargeRepetition(ProcContext *ctx, const StreamReader *reader, uint32_t start,
                      uint32_t budget) {
    const uint32_t read = ReaderTell(reader) - start;
    if (read < kRecordHeaderSize) {
        if (ctx->repeatedBytes < budget) ctx->repeatedBytes = budget;
        return;
    }
    ctx->repeatedBytes =
        read > UINT32_MAX - ctx->repeatedBytes ? UINT32_MAX : ctx->repeatedBytes + read;
}

// The walker's own state for one call.
struct WalkState {
    bool bodyMode;
    bool structure;            // tables and paragraph kinds are delivered (extended delivery)
    uint32_t rememberedStart;  // header of the last record read but a repeat record; 0: none
    uint16_t stop;             // non-zero: return after this record
    uint8_t blockCount;        // the last short block read
    uint8_t block[kShortBlockMax];
};

void ReadShortBlock(StreamReader *reader, WalkState *state) {
    ReaderGetShortBlock(reader, state->block, &state->blockCount);
}

// Under extended delivery a body paragraph's run notes where its
// characters fall, for the anchors of the attributes its record holds.
void HandleText(StreamReader *reader, ProcContext *ctx, uint32_t recordEnd, WalkState *state) {
    if (state->structure) {
        const uint32_t at = ReaderTell(reader);
        const uint16_t lead = ReaderGetByte(reader);
        ReaderSeek(reader, at);
        ReadShortBlock(reader, state);
        if (lead != kEndOfStream) {
            DeliverParagraphKind(ctx, static_cast<uint8_t>(lead), state->blockCount, state->block);
            DeliverListItemAndEmphasis(reader, ctx, recordEnd, static_cast<uint8_t>(lead),
                                       state->blockCount, state->block);
        }
    } else {
        ReadShortBlock(reader, state);
    }
    const bool marks = ctx->extended.countsBreaks != 0 && ctx->area.endWatch2 == 0;
    uint16_t answer = marks                   ? DeliverMarkedTextRun(reader, ctx, recordEnd)
                      : ctx->extended.on != 0 ? DeliverRecordTextRun(reader, ctx, recordEnd)
                                              : DeliverTextRun(reader, ctx, kBreakAlways);
    // Only the end record ends a page-style walk: there is no later call
    // that could go on with the rest of the page styles.
    if (state->bodyMode) state->stop = answer;
}

void HandleAttribute(StreamReader *reader, ProcContext *ctx, uint32_t bodyLength,
                     WalkState *state) {
    ReadShortBlock(reader, state);
    AttributeOutcome outcome =
        HandleAttributeRecord(reader, ctx, bodyLength, state->blockCount, state->block);
    if (state->bodyMode) state->stop = outcome.stop;
    if (outcome.skip != 0) ReaderSkip(reader, static_cast<int32_t>(outcome.skip));
}

// Only a region that ends in a trailer needs the watch on its content.
void HandleRegion(StreamReader *reader, ProcContext *ctx) {
    constexpr uint32_t kRegionFixedBytes = 3;
    ReaderSkipCountedBytes(reader);
    ReaderSkipCountedBytes(reader);
    ReaderTakeBytes(reader, kRegionFixedBytes);
    if (RulesOf(ctx->family).regionTrailer) ArmRegionWatch(ctx);
}

void HandleContainerR(StreamReader *reader, const ProcContext *ctx, WalkState *state) {
    ReadShortBlock(reader, state);
    if (RulesOf(ctx->family).containerCountedBytes) ReaderSkipCountedBytes(reader);
}

void HandleContent(StreamReader *reader, ProcContext *ctx, uint32_t bodyLength, WalkState *state) {
    CatchContentRecord(ctx, ReaderTell(reader), bodyLength);
    ReadShortBlock(reader, state);
}

void HandleEnd(ProcContext *ctx, WalkState *state) {
    if (state->bodyMode) {
        if (ctx->extended.structure != nullptr) EndAllTableRecords(ctx);
        OutBreak(ctx, VW_BREAK_DOCUMENT);
    } else if (ctx->area.spanOpen != 0) {
        OutTagEnd(ctx, kEmbeddedTextTag);
        ctx->area.spanOpen = 0;
    }
    state->stop = 1;
}

// Handles the remembered record count times more, each time in body mode,
// once, without the records it holds; then goes on after the count. A count
// cut short by the end of the stream repeats nothing, and once the
// document's repeat budget is spent no record is repeated any more.
void HandleRepeat(StreamReader *reader, ProcContext *ctx, const WalkState *state) {
    uint32_t count;
    if (!ReaderGetWhole(reader, &count) || state->rememberedStart == 0) return;
    if (count > kMaxRepetitions) count = kMaxRepetitions;
    const uint32_t after = ReaderTell(reader);
    const uint32_t budget = RepeatBudget(after);
    for (uint32_t i = 0; i < count && ctx->repeatedBytes < budget; ++i) {
        ReaderSeek(reader, state->rememberedStart);
        WalkRecords(reader, kBodyMode, kWalkOneRecord, ctx);
        ChargeRepetition(ctx, reader, state->rememberedStart, budget);
    }
    ReaderSeek(reader, after);
}

// The frame table's text goes to the host only under extended delivery;
// otherwise the table is passed over like any record the walker does not
// know. Either way the reader ends up at the table's end.
void HandleFrameTable(StreamReader *reader, ProcContext *ctx, uint32_t bodyLength,
                      WalkState *state) {
    if (ctx->extended.on == 0) {
        ReaderSkip(reader, static_cast<int32_t>(bodyLength));
        return;
    }
    const uint16_t answer = DeliverFrameTable(reader, ctx, bodyLength,
                                              state->structure ? kFrameStructure : kFrameTextOnly);
    if (state->bodyMode) state->stop = answer;
}

// Under extended delivery a frame record 'l' inside the body text record
// whose run was delivered last is a frame kept in that paragraph: walked by
// body/frame_table, which checks it against its own length and leaves the
// reader at its end. Anywhere else 'l' is a container record.
void HandleFrameRecord(StreamReader *reader, ProcContext *ctx, uint32_t header, uint32_t headerAt,
                       WalkState *state) {
    const RunMarks &run = ctx->extended.run;
    if (ctx->extended.countsBreaks == 0 || ctx->area.endWatch2 != 0 || headerAt >= run.recordEnd) {
        ReadShortBlock(reader, state);
        return;
    }
    // A length below the header's own counts as the header alone, so the
    // walk moves on by at least that.
    const uint32_t length =
        LengthOf(header) < kRecordHeaderSize ? kRecordHeaderSize : LengthOf(header);
    ReaderSeek(reader, headerAt);
    const uint16_t answer =
        DeliverParagraphFrame(reader, ctx, length, run.firstParagraph,
                              state->structure ? kFrameStructure : kFrameTextOnly);
    if (state->bodyMode) state->stop = answer;
}

void HandleRecord(StreamReader *reader, ProcContext *ctx, WalkState *state) {
    if (state->structure) EndTableRecordsBefore(ctx, ReaderTell(reader));
    const uint32_t header = ReaderGetU32(reader);
    const uint8_t tag = TagOf(header);
    const uint32_t bodyLength = RecordBodyLength(LengthOf(header));
    const uint32_t headerAt = ReaderTell(reader) - kRecordHeaderSize;
    if (tag != kTagRepeat) state->rememberedStart = headerAt;
    switch (tag) {
        case kTagAttribute:
            HandleAttribute(reader, ctx, bodyLength, state);
            break;
        case kTagText:
            HandleText(reader, ctx, headerAt + kRecordHeaderSize + bodyLength, state);
            break;
        case kTagFrameTable:
            HandleFrameTable(reader, ctx, bodyLength, state);
            break;
        case kTagNamePool:
            if (state->structure)
                DeliverNamePool(reader, ctx, bodyLength);
            else
                ReaderSkip(reader, static_cast<int32_t>(bodyLength));
            break;
        case kTagRegion:
            if (state->structure) BeginSectionRecord(reader, ctx, headerAt, LengthOf(header));
            HandleRegion(reader, ctx);
            break;
        case kTagContent:
            HandleContent(reader, ctx, bodyLength, state);
            break;
        case kTagContainerLowL:
            HandleFrameRecord(reader, ctx, header, headerAt, state);
            break;
        case kTagContainerE:
        case kTagContainerL:
        case kTagContainerT:
            if (state->structure) {
                const uint8_t open = ctx->extended.structure->tables.depth;
                BeginTableRecord(ctx, tag, headerAt, LengthOf(header));
                if (ctx->extended.structure->tables.depth > open) NoteTableColumns(reader, ctx);
            }
            ReadShortBlock(reader, state);
            break;
        case kTagContainerP:
        case kTagContainerLowP:
            ReadShortBlock(reader, state);
            break;
        case kTagContainerR:
            HandleContainerR(reader, ctx, state);
            break;
        case kTagGroup:
            break;
        case kTagRepeat:
            HandleRepeat(reader, ctx, state);
            break;
        case kTagEnd:
        case kTagEndOfStream:
            HandleEnd(ctx, state);
            break;
        default:
            ReaderSkip(reader, static_cast<int32_t>(bodyLength));
            break;
    }
}

}  // namespace

void WalkRecords(StreamReader *reader, WalkMode mode, WalkExtent extent, ProcContext *ctx) {
    const bool bodyMode = mode != kPageStyleMode;
    if (!bodyMode) ReaderSkipHeader(reader);
    // Only the body walk remembers across calls; the page-style walk and
    // each repetition start with nothing to repeat.
    const bool keepsStart = bodyMode && extent == kWalkUntilStopped;
    WalkState state{};
    state.bodyMode = bodyMode;
    state.structure = ctx->extended.structure != nullptr && bodyMode && extent == kWalkUntilStopped;
    // Under extended delivery the body walk counts the body's paragraphs,
    // which the anchors of footnotes and endnotes name; a repetition counts
    // as the walk it repeats for.
    if (extent == kWalkUntilStopped)
        ctx->extended.countsBreaks = ctx->extended.on != 0 && bodyMode ? 1 : 0;
    state.rememberedStart = keepsStart ? ctx->resume.repeatStart : 0;
    do {
        HandleRecord(reader, ctx, &state);
        RunWatchChecks(reader, ctx);
    } while (extent == kWalkUntilStopped && state.stop == 0);
    if (keepsStart) ctx->resume.repeatStart = state.rememberedStart;
}

}  // namespace sdw
