// SPDX-License-Identifier: MIT
// A body paragraph's place in a list: its level (Writer 5), whether it is
// numbered or bulleted, its number and the label it shows, from the
// numbering rules (body/numbering_rules) and its text record. Delivered
// under extended delivery before the run's characters.
#ifndef SDWFILTER_BODY_LIST_ITEMS_H
#define SDWFILTER_BODY_LIST_ITEMS_H

#include <cstdint>

#include "frame/context.h"
#include "reader/stream_reader.h"

namespace sdw {

// With the reader at the run's count of a text record ending at recordEnd,
// whose short block (lead byte, count, data) was read: for a list item,
// delivers VW_PROP_LIST_LEVEL (Writer 5; Writer 3.x and 4.0 have it from
// the short block), VW_PROP_LIST_KIND, VW_PROP_LIST_NUMBER,
// VW_PROP_LIST_FORMAT and VW_PROP_LIST_LABEL as far as they are known; a
// rule record the text record holds (Writer 3.x and 4.0) begins a list of
// that rule. Leaves the reader where it was.
void DeliverListItem(StreamReader *reader, ProcContext *ctx, uint8_t lead, uint8_t count,
                     const uint8_t *data, uint32_t recordEnd);

}  // namespace sdw

#endif
