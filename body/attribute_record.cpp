// SPDX-License-Identifier: MIT
// Dispatching an attribute record by its id.
#include "body/attribute_record.h"

#include "body/attribute_kinds.h"
#include "body/comment_field.h"

namespace sdw {

namespace {

constexpr uint32_t kShortBlockLead = 1;
constexpr uint32_t kSubtypeSize = 2;
// An object attribute holds one byte of its own before its records.
constexpr uint32_t kObjectAttributeOwnBytes = 1;

// What is left of the body after `used` bytes of it; never below 0, so a
// record shorter than what was read of it ends where the reading ended.
uint32_t RestOfBody(uint32_t bodyLength, uint32_t used) {
    return bodyLength > used ? bodyLength - used : 0;
}

}  // namespace

uint16_t AttributeIdOf(uint8_t count, const uint8_t *data) {
    uint16_t low = count > 0 ? data[0] : 0;
    uint16_t high = count > 1 ? data[1] : 0;
    return static_cast<uint16_t>(low | (high << 8));
}

AttributeOutcome HandleAttributeRecord(StreamReader *reader, ProcContext *ctx, uint32_t bodyLength,
                                       uint8_t count, const uint8_t *data) {
    const uint32_t afterBlock = kShortBlockLead + count;
    const uint16_t id = AttributeIdOf(count, data);
    switch (id) {
        case kTypedAttribute: {
            uint16_t stop = 0;
            if (ctx->extended.on != 0 &&
                DeliverCommentField(reader, ctx, bodyLength, count, data, &stop))
                return {0, stop};
            if (DeliverTypedAttribute(reader, ctx, &stop)) return {0, stop};
            return {RestOfBody(bodyLength, afterBlock + kSubtypeSize), 0};
        }
        case kReferenceAttribute:
            OpenReferenceSpan(reader, ctx, bodyLength, count, data);
            return {0, 0};
        case kTransparentAttribute:
            return {0, 0};
        case kObjectAttribute14:
        case kObjectAttribute22:
            OpenObjectSpan(ctx, id);
            return {kObjectAttributeOwnBytes, 0};
        default:
            return {RestOfBody(bodyLength, afterBlock), 0};
    }
}

}  // namespace sdw
