// SPDX-License-Identifier: MIT
// Anchors from a run's marked bytes. The short block of an attribute kept in
// a text record holds its id, a u16 and its character offset in the stored
// run (a u16), where the run holds a byte 255 that stands for it.
#include "body/anchor.h"

#include "frame/routines.h"

namespace sdw {

namespace {

constexpr uint8_t kOffsetBlockBytes = 6;

bool IsLineFeed(const RunMarks &run, uint16_t index) {
    return (run.lineFeed[index / 8] >> (index % 8) & 1) != 0;
}

}  // namespace

void DeliverNumberProperty(const ProcContext *ctx, uint32_t tagId, uint32_t value) {
    constexpr int kMaxDigits = 10;
    char digits[kMaxDigits];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    VwTagInfo info{tagId};
    OutTagBegin(ctx, VW_TAG_PROPERTY, tagId, &info);
    while (count > 0) OutChar(ctx, static_cast<uint8_t>(digits[--count]));
    OutTagEnd(ctx, VW_TAG_PROPERTY);
}

Anchor AnchorInRun(const RunMarks &run, uint32_t storedOffset) {
    if (storedOffset > run.runLength) storedOffset = run.runLength;
    Anchor anchor{run.firstParagraph, 0};
    uint32_t lineStart = 0;
    uint32_t dropped = 0;
    for (uint16_t i = 0; i < run.markCount && run.offsets[i] < storedOffset; ++i) {
        if (IsLineFeed(run, i)) {
            ++anchor.paragraph;
            lineStart = run.offsets[i] + 1u;
            dropped = 0;
        } else {
            ++dropped;
        }
    }
    anchor.offset = storedOffset - lineStart - dropped;
    return anchor;
}

void DeliverAttributeAnchor(const ProcContext *ctx, uint32_t headerAt, uint8_t count,
                            const uint8_t *data) {
    const ExtendedState &extended = ctx->extended;
    if (extended.countsBreaks == 0 || extended.inFrame != 0 || ctx->area.endWatch2 != 0) return;
    if (count < kOffsetBlockBytes || headerAt >= extended.run.recordEnd) return;
    const uint32_t storedOffset = data[4] | (static_cast<uint32_t>(data[5]) << 8);
    DeliverAnchor(ctx, AnchorInRun(extended.run, storedOffset));
}

void DeliverAnchor(const ProcContext *ctx, Anchor anchor) {
    DeliverNumberProperty(ctx, VW_PROP_ANCHOR_PARAGRAPH, anchor.paragraph);
    DeliverNumberProperty(ctx, VW_PROP_ANCHOR_OFFSET, anchor.offset);
}

}  // namespace sdw
