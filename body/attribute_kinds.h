// SPDX-License-Identifier: MIT
// The attributes that deliver something: typed attributes with their text
// runs, and the reference and object attributes that open embedded text
// spans. Each reads what follows the record's short block.
#ifndef SDWFILTER_BODY_ATTRIBUTE_KINDS_H
#define SDWFILTER_BODY_ATTRIBUTE_KINDS_H

#include <cstdint>

#include "frame/context.h"
#include "reader/stream_reader.h"

namespace sdw {

// Reads the subtype and, for a subtype with a known layout, its fields,
// delivering its text runs (force 0). True for a known subtype, with *stop
// the result of its last run (0 when it has none).
bool DeliverTypedAttribute(StreamReader *reader, ProcContext *ctx, uint16_t *stop);

// Looks at the record's last byte (bit 0 set: reference kind 2, else 1),
// reads the attribute's own fields, announces the reference (after its
// anchor, under extended delivery), opens a span with the next tag id and
// arms watch 2 to close it. count and data are its short block.
void OpenReferenceSpan(StreamReader *reader, ProcContext *ctx, uint32_t bodyLength, uint8_t count,
                       const uint8_t *data);

// Closes the open object span if any, passes the object (kind 14 for
// 0x5008, 22 for 0x5009) with its ObjectInfo and opens a span owned by it.
void OpenObjectSpan(ProcContext *ctx, uint16_t attributeId);

}  // namespace sdw

#endif
