// SPDX-License-Identifier: MIT
// Where an attribute of a body text record stands in the delivered text,
// for the anchors of footnotes and endnotes under extended delivery.
#ifndef SDWFILTER_BODY_ANCHOR_H
#define SDWFILTER_BODY_ANCHOR_H

#include <cstdint>

#include "frame/context.h"
#include "reader/stream_reader.h"

namespace sdw {

struct Anchor {
    uint32_t paragraph;  // body paragraphs delivered before it
    uint32_t offset;     // characters delivered before it in that paragraph
};

// The anchor of the character at storedOffset of the noted run: each line
// feed before it begins a paragraph, each dropped byte before it is not a
// character. An offset past the run is taken as its end; bytes marked past
// the noted ones count as characters.
Anchor AnchorInRun(const RunMarks &run, uint32_t storedOffset);

// A property span holding value in decimal, as the document properties
// deliver their counts.
void DeliverNumberProperty(const ProcContext *ctx, uint32_t tagId, uint32_t value);

// Delivers an anchor as VW_PROP_ANCHOR_PARAGRAPH and VW_PROP_ANCHOR_OFFSET.
void DeliverAnchor(const ProcContext *ctx, Anchor anchor);

// Under extended delivery, an attribute record whose header stands at
// headerAt and whose short block (count, data) gives its character offset
// in the bytes 4 and 5 of its data: when it lies in the body text record
// whose run was noted last, and no reference span is open, delivers the
// anchor as VW_PROP_ANCHOR_PARAGRAPH and VW_PROP_ANCHOR_OFFSET.
void DeliverAttributeAnchor(const ProcContext *ctx, uint32_t headerAt, uint8_t count,
                            const uint8_t *data);

}  // namespace sdw

#endif
