// SPDX-License-Identifier: MIT
// The body's name pool (tag '!') and the paragraph kinds that refer to it,
// under extended delivery.
#ifndef SDWFILTER_BODY_NAME_POOL_H
#define SDWFILTER_BODY_NAME_POOL_H

#include <cstdint>

#include "frame/context.h"
#include "reader/stream_reader.h"

namespace sdw {

// The tag of the name pool record.
constexpr uint8_t kTagNamePool = '!';

// Both need ctx->extended.structure.

// Reads the name pool whose body (bodyLength bytes) starts at the reader's
// position, delivers each name as a VW_PROP_STYLE_NAME span and keeps its
// pool id; leaves the reader at the record's end.
void DeliverNamePool(StreamReader *reader, ProcContext *ctx, uint32_t bodyLength);

// A text record's short block (lead byte, count and data): delivers its
// paragraph's style, and its heading level and list level when it has one.
void DeliverParagraphKind(const ProcContext *ctx, uint8_t lead, uint8_t count, const uint8_t *data);

}  // namespace sdw

#endif
