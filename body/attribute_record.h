// SPDX-License-Identifier: MIT
// Attribute records (tag 'A'): the walker reads the short block, whose first
// two data bytes are the attribute id, and hands the rest to
// HandleAttributeRecord. Five ids lead to output; every other attribute is
// passed over, so no character or paragraph formatting is delivered.
#ifndef SDWFILTER_BODY_ATTRIBUTE_RECORD_H
#define SDWFILTER_BODY_ATTRIBUTE_RECORD_H

#include <cstdint>

#include "frame/context.h"
#include "reader/stream_reader.h"

namespace sdw {

enum AttributeId : uint16_t {
    kTypedAttribute = 0x3000,        // one or two counted text runs, per subtype
    kReferenceAttribute = 0x3002,    // embedded text span over its first content record
    kTransparentAttribute = 0x5007,  // its contained records are walked
    kObjectAttribute14 = 0x5008,     // object of kind 14 and an embedded text span
    kObjectAttribute22 = 0x5009,     // object of kind 22 and an embedded text span
};

// What the walker does after an attribute record. A stop value is only ever
// set when the walk was going on (stop 0), so "unchanged" is 0.
struct AttributeOutcome {
    uint32_t skip;  // bytes to pass over; 0 walks the rest of the record as records
    uint16_t stop;  // the host's answer to the last text run delivered, or 0
};

// The attribute id of a short block; each data byte the block did not
// supply counts as 0.
uint16_t AttributeIdOf(uint8_t count, const uint8_t *data);

// Handles an attribute record whose short block (count n, data) was just
// read. bodyLength is the record's length less its header; a record shorter
// than what was read of it is skipped no further.
AttributeOutcome HandleAttributeRecord(StreamReader *reader, ProcContext *ctx, uint32_t bodyLength,
                                       uint8_t count, const uint8_t *data);

}  // namespace sdw

#endif
