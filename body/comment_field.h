// SPDX-License-Identifier: MIT
// Comments: the typed attribute (0x3000) of subtype 14 in Writer 5 files,
// delivered under extended delivery as a span of its own.
#ifndef SDWFILTER_BODY_COMMENT_FIELD_H
#define SDWFILTER_BODY_COMMENT_FIELD_H

#include <cstdint>

#include "frame/context.h"
#include "reader/stream_reader.h"

namespace sdw {

// With the reader right after an attribute record's short block (count,
// data) and extended delivery on: when the record is a typed attribute
// holding a whole comment inside its bodyLength bytes, delivers it (its
// date and author as properties, its anchor, an object of kind
// VW_OBJECT_COMMENT and a span with its text), leaves the reader at the
// record's end, sets *stop to the host's answer to the span's last break
// and returns true. Otherwise reads nothing and returns false.
bool DeliverCommentField(StreamReader *reader, ProcContext *ctx, uint32_t bodyLength, uint8_t count,
                         const uint8_t *data, uint16_t *stop);

}  // namespace sdw

#endif
