// SPDX-License-Identifier: MIT
// Delivering a counted text run character by character.
#include "body/text_run.h"

#include "body/placeholders.h"
#include "frame/routines.h"
#include "reader/decoders.h"

namespace sdw {

namespace {

constexpr uint16_t kTab = 9;
constexpr uint16_t kLineFeed = 10;
constexpr uint16_t kDropped = 255;
constexpr uint32_t kSpecialTab = 1;

// Bytes 9, 10 and 255 (and the rare 0 to 8) go the long way; one test
// sends every other byte straight to OutChar.
inline bool NeedsLook(uint16_t byte) { return static_cast<uint8_t>(byte + 1) <= kLineFeed + 1; }

// Notes a line feed or a dropped byte at offset in the run, for the
// anchors of the attributes that follow the run (extended delivery).
void Mark(RunMarks *marks, uint32_t offset, bool lineFeed) {
    if (marks->markCount == kMarkedBytesMax) return;  // those after count as characters
    const uint16_t at = marks->markCount++;
    marks->offsets[at] = static_cast<uint16_t>(offset);
    if (lineFeed)
        marks->lineFeed[at / 8] = static_cast<uint8_t>(marks->lineFeed[at / 8] | (1u << (at % 8)));
}

// How one run is delivered: marks, when the anchors need them; places, for
// a text record's run under extended delivery, whose line feeds are then
// line breaks and whose placeholders are their characters.
struct RunOutput {
    RunMarks *marks;
    RunPlaceholders *places;
};

void DeliverCharacter(ProcContext *ctx, uint16_t byte, const RunOutput &out, uint32_t offset) {
    if (!NeedsLook(byte)) {
        OutChar(ctx, byte);
        return;
    }
    RunMarks *const marks = out.marks;
    switch (byte) {
        case kTab:
            OutSpecialChar(ctx, kSpecialTab);
            break;
        case kLineFeed:
            if (out.places != nullptr) {
                OutBreak(ctx, VW_BREAK_LINE);  // answer not looked at
                break;
            }
            if (marks != nullptr) Mark(marks, offset, true);
            NoteParagraphBreak(ctx);
            OutBreak(ctx, VW_BREAK_PARAGRAPH);  // answer not looked at
            break;
        case kDropped:
            if (out.places != nullptr) {
                const uint16_t kind = PlaceholderKindAt(out.places, offset);
                if (kind != 0) {
                    OutSpecialChar(ctx, kind);
                    break;
                }
            }
            if (marks != nullptr) Mark(marks, offset, false);
            break;
        default:
            OutChar(ctx, byte);
            break;
    }
}

// A run of bytes the buffer holds, the first of them at offset in the run.
// The OutChar routine and the user values are looked up once for the run,
// so a plain byte costs one test and the call; a host that changes them
// from inside a routine is heard from the next run of bytes on.
void DeliverBufferedBytes(ProcContext *ctx, const uint8_t *bytes, const uint8_t *end,
                          const RunOutput &out, uint32_t offset) {
    const VwOutCharRoutine outChar = OutCharRoutine(ctx);
    const VwUser user1 = ctx->user1;
    const VwUser user2 = ctx->user2;
    const uint8_t *const first = bytes;
    for (; bytes != end; ++bytes) {
        const uint8_t byte = *bytes;
        if (NeedsLook(byte)) {
            DeliverCharacter(ctx, byte, out, offset + static_cast<uint32_t>(bytes - first));
        } else if (outChar != nullptr) {
            outChar(byte, user1, user2);
        }
    }
}

// The bytes come a buffer at a time: ReaderGetByte refills and meets the
// end, the rest of the buffer is taken at once, so the reader's state is not
// written back per character. The end marker is never a character: a
// document cut off inside a run delivers what it holds and no more.
void DeliverRunBytes(StreamReader *reader, ProcContext *ctx, uint32_t count, const RunOutput &out) {
    const uint32_t length = count;
    while (count > 0) {
        uint16_t first = ReaderGetByte(reader);
        if (first == kEndOfStream) return;
        DeliverCharacter(ctx, first, out, length - count);
        const uint8_t *bytes = nullptr;
        uint32_t taken = ReaderTakeBuffered(reader, count - 1, &bytes);
        DeliverBufferedBytes(ctx, bytes, bytes + taken, out, length - count + 1);
        count -= 1 + taken;
    }
}

uint16_t DeliverRun(StreamReader *reader, ProcContext *ctx, RunBreak closing,
                    const RunOutput &out) {
    uint16_t count;  // 0xFFFF when cut short
    const bool whole = ReaderGetWhole(reader, &count);
    if (out.marks != nullptr) out.marks->runLength = whole ? count : 0;
    if (whole) DeliverRunBytes(reader, ctx, count, out);
    if (count == 0 && closing == kBreakUnlessEmpty) return 0;
    NoteParagraphBreak(ctx);
    return static_cast<uint16_t>(OutBreak(ctx, VW_BREAK_PARAGRAPH));
}

// A text record's run under extended delivery: the placeholders its record
// names are noted first, and forgotten once the run is delivered.
uint16_t DeliverRunWithPlaceholders(StreamReader *reader, ProcContext *ctx, uint32_t recordEnd,
                                    RunMarks *marks) {
    RunPlaceholders &places = ctx->extended.placeholders;
    NotePlaceholders(reader, recordEnd, &places);
    const uint16_t answer = DeliverRun(reader, ctx, kBreakAlways, RunOutput{marks, &places});
    places.count = 0;
    return answer;
}

}  // namespace

void NoteParagraphBreak(ProcContext *ctx) {
    ExtendedState &extended = ctx->extended;
    if (extended.countsBreaks != 0 && extended.inFrame == 0 && ctx->area.endWatch2 == 0)
        ++extended.bodyParagraphs;
}

uint16_t DeliverTextRun(StreamReader *reader, ProcContext *ctx, RunBreak closing) {
    return DeliverRun(reader, ctx, closing, RunOutput{nullptr, nullptr});
}

uint16_t DeliverRecordTextRun(StreamReader *reader, ProcContext *ctx, uint32_t recordEnd) {
    return DeliverRunWithPlaceholders(reader, ctx, recordEnd, nullptr);
}

uint16_t DeliverMarkedTextRun(StreamReader *reader, ProcContext *ctx, uint32_t recordEnd) {
    RunMarks &marks = ctx->extended.run;
    marks.recordEnd = recordEnd;
    marks.firstParagraph = ctx->extended.bodyParagraphs;
    marks.markCount = 0;
    for (uint8_t &bits : marks.lineFeed) bits = 0;
    return DeliverRunWithPlaceholders(reader, ctx, recordEnd, &marks);
}

}  // namespace sdw
