// SPDX-License-Identifier: MIT
// A page or column break before a body paragraph, from the paragraph's own
// attributes. Found in the one look body/emphasis takes at a text record's
// records, and delivered under extended delivery before the run's
// characters, after the emphasis.
#ifndef SDWFILTER_BODY_PARAGRAPH_BREAK_H
#define SDWFILTER_BODY_PARAGRAPH_BREAK_H

#include <cstdint>

#include "frame/context.h"
#include "reader/stream_reader.h"

namespace sdw {

// What the look at a text record's records found of its break.
struct BreakLook {
    uint8_t open;         // 1: the first group is still to be looked at to its end
    uint32_t propertyId;  // VW_PROP_PAGE_BREAK or VW_PROP_COLUMN_BREAK; 0: none
};

// Notes an attribute record of the text record's first group, of length
// bytes (header included), whose short block (count bytes, block) was just
// read; ends: the reader's ends met before that block. The first break
// attribute decides, and closes the look.
void NoteBreakAttribute(StreamReader *reader, uint32_t length, uint8_t count, const uint8_t *block,
                        uint32_t ends, BreakLook *look);

// Delivers a VW_PROP_PAGE_BREAK or VW_PROP_COLUMN_BREAK span holding
// "before" when the look found such a break.
void DeliverParagraphBreak(const ProcContext *ctx, const BreakLook &look);

}  // namespace sdw

#endif
