// Delivery of one tagged document property.
#include "properties/property_tag.h"

#include "frame/routines.h"
#include "properties/property_text.h"
#include "reader/decoders.h"

namespace sdw {

void BeginProperty(const ProcContext *ctx, uint32_t tagId) {
    VwTagInfo info{tagId};
    OutTagBegin(ctx, VW_TAG_PROPERTY, tagId, &info);
}

void EndProperty(const ProcContext *ctx) { OutTagEnd(ctx, VW_TAG_PROPERTY); }

namespace {

void DeliverNumberProperty(const ProcContext *ctx, uint32_t tagId, uint32_t value) {
    BeginProperty(ctx, tagId);
    DeliverNumber(ctx, value);
    EndProperty(ctx);
}

}  // namespace

void DeliverValueText(const ProcContext *ctx, uint32_t tagId, const char *text) {
    BeginProperty(ctx, tagId);
    for (const char *at = text; *at != '\0'; ++at) OutChar(ctx, static_cast<uint8_t>(*at));
    EndProperty(ctx);
}

void DeliverStoredDate(const ProcContext *ctx, StreamReader *reader, uint32_t tagId) {
    char text[kValueTextSize];
    if (ReadDateText(reader, text)) DeliverValueText(ctx, tagId, text);
}

void DeliverStoredTime(const ProcContext *ctx, StreamReader *reader, uint32_t tagId) {
    char text[kValueTextSize];
    if (ReadTimeText(reader, text)) DeliverValueText(ctx, tagId, text);
}

// The count goes out whole or not at all: a count cut short by the end of
// the stream decodes to 0xFFFF or 0xFFFFFFFF, which is no count of the
// document's.
void DeliverStoredU16(const ProcContext *ctx, StreamReader *reader, uint32_t tagId) {
    uint16_t value;
    if (ReaderGetWhole(reader, &value)) DeliverNumberProperty(ctx, tagId, value);
}

void DeliverStoredU32(const ProcContext *ctx, StreamReader *reader, uint32_t tagId) {
    uint32_t value;
    if (ReaderGetWhole(reader, &value)) DeliverNumberProperty(ctx, tagId, value);
}

void DeliverStoredText(const ProcContext *ctx, StreamReader *reader, uint32_t tagId,
                       uint32_t length) {
    if (length == 0) return;
    uint16_t byte = ReaderGetByte(reader);
    if (byte == kEndOfStream) return;
    BeginProperty(ctx, tagId);
    for (uint32_t taken = 1;; ++taken) {
        OutChar(ctx, byte);
        if (taken == length) break;
        byte = ReaderGetByte(reader);
        if (byte == kEndOfStream) break;
    }
    EndProperty(ctx);
}

}  // namespace sdw
