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
// whose short block (lead byte, count bytes, block) was read: delivers the
// paragraph's list item (body/list_items); then a VW_PROP_BOLD,
// VW_PROP_ITALIC or VW_PROP_UNDERLINE span for each stretch of the run's
// characters so set, as the record's own attributes say, and where they
// say nothing the paragraph's style (by the style sheets, when they were
// read); then a page or column break before the paragraph
// (body/paragraph_break). One look at the record's records finds all
// three. Leaves the reader where it was.
void DeliverListItemAndEmphasis(StreamReader *reader, ProcContext *ctx, uint32_t recordEnd,
                                uint8_t lead, uint8_t count, const uint8_t *block);

}  // namespace sdw

#endif
