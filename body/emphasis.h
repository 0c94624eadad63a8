// SPDX-License-Identifier: MIT
// Bold, italic and underline of a body text record, from its own
// attributes (the paragraph's in its group 'S', those of stretches of its
// characters in its attribute records) and from its paragraph's style.
// Delivered under extended delivery before the run's characters.
#ifndef SDWFILTER_BODY_EMPHASIS_H
#define SDWFILTER_BODY_EMPHASIS_H

#include <cstdint>

#include "frame/context.h"
#include "reader/stream_reader.h"

namespace sdw {

// With the reader at the run's count of a text record ending at recordEnd
// whose short block held count bytes (block), delivers a VW_PROP_BOLD span
// for each stretch of the run's characters set in bold, and a
// VW_PROP_ITALIC span for each set in italic, then leaves the reader where
// it was. The record's own attributes say so, and where they say nothing
// the paragraph's style (by the style sheets, when they were read). In the
// same look at the record's records it finds a page or column break before
// the paragraph (body/paragraph_break), delivered after the stretches.
void DeliverEmphasis(StreamReader *reader, ProcContext *ctx, uint32_t recordEnd, uint8_t count,
                     const uint8_t *block);

}  // namespace sdw

#endif
