// SPDX-License-Identifier: MIT
// A page or column break before a body paragraph, from the paragraph's own
// attributes. Delivered under extended delivery before the run's
// characters.
#ifndef SDWFILTER_BODY_PARAGRAPH_BREAK_H
#define SDWFILTER_BODY_PARAGRAPH_BREAK_H

#include <cstdint>

#include "frame/context.h"
#include "reader/stream_reader.h"

namespace sdw {

// With the reader at the run's count of a text record ending at recordEnd,
// delivers a VW_PROP_PAGE_BREAK or VW_PROP_COLUMN_BREAK span when the
// paragraph's own attributes put such a break before it, then leaves the
// reader where it was.
void DeliverParagraphBreak(StreamReader *reader, ProcContext *ctx, uint32_t recordEnd);

}  // namespace sdw

#endif
