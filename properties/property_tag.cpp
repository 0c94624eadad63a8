// SPDX-License-Identifier: MIT
// Delivery of one tagged document property.
#include "properties/property_tag.h"

#include "properties/two_digits.h"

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

// A stored 0 still gives a span, holding the single digit 0.
void DeliverNumberProperty(const ProcContext *ctx, uint32_t tagId, uint32_t value) {
    BeginProperty(ctx, tagId);
    DeliverNumber(ctx, value);
    EndProperty(ctx);
}

}  // namespace

// An empty text would still open and close a span, so callers here pass only text already reported
// valid.
void DeliverValueText(const ProcContext *ctx, uint32_t tagId, const char *text) {
    BeginProperty(ctx, tagId);
    for (const char *at = text; *at != '\0'; ++at) OutChar(ctx, static_cast<uint8_t>(*at));
    EndProperty(ctx);
}

// An invalid date still uses up its four bytes, which keeps the next field in place.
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
    // Read before the span opens, so a text that begins at the end of the stream leaves no empty
    // span.
    uint16_t byte = ReaderGetByte(reader);
    if (byte == kEndOfStream) return;
    BeginProperty(ctx, tagId);
    // The first byte is already in hand, so the count starts at 1. It is checked before the next
    // read: length 3 takes three bytes and leaves the reader on the fourth, where the field after
    // a counted text begins.
    for (uint32_t taken = 1;; ++taken) {
        OutChar(ctx, byte);
        if (taken == length) break;
        byte = ReaderGetByte(reader);
        if (byte == kEndOfStream) break;
    }
    EndProperty(ctx);
}

void DeliverStoredStamp(const ProcContext *ctx, StreamReader *reader, uint32_t tagId) {
    uint32_t date = 0;
    uint32_t time = 0;
    // Both fields are read before either is judged, so the reader passes the whole stamp even when
    // nothing is delivered.
    const bool dateWhole = ReaderGetWhole(reader, &date);
    const bool timeWhole = ReaderGetWhole(reader, &time);
    char text[kStampTextSize];
    char *end = dateWhole ? WriteIsoDate(date, text) : nullptr;
    if (end == nullptr) return;
    *end = 'T';
    // The T now stands where the date's NUL was. 20150603 with 10203040 gives 2015-06-03T10:20:30,
    // then 40 as hundredths; an hour of 24 is refused, and the NUL goes back over the T.
    const bool withTime = timeWhole && WriteIsoTime(time, end + 1) != nullptr;
    if (!withTime) *end = '\0';
    DeliverValueText(ctx, tagId, text);
    if (!withTime) return;
    char hundredths[3];
    *WriteTwoDigits(hundredths, time % 100) = '\0';
    DeliverValueText(ctx, VW_PROP_STAMP_HUNDREDTHS, hundredths);
}

void DeliverStoredDuration(const ProcContext *ctx, StreamReader *reader, uint32_t tagId) {
    uint32_t value = 0;
    char text[kDurationTextSize];
    // 10203040 gives PT10H20M30S.
    if (ReaderGetWhole(reader, &value) && WriteIsoDuration(value, text))
        DeliverValueText(ctx, tagId, text);
}

void DeliverTextSpan(const ProcContext *ctx, StreamReader *reader, uint32_t tagId,
                     uint32_t length) {
    // Opened before any byte is read, so a user field with a name but no value still gives the
    // host both spans.
    BeginProperty(ctx, tagId);
    for (uint32_t taken = 0; taken < length; ++taken) {
        const uint16_t byte = ReaderGetByte(reader);
        if (byte == kEndOfStream) break;
        OutChar(ctx, byte);
    }
    EndProperty(ctx);
}

}  // namespace sdw
