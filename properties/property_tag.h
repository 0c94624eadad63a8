// SPDX-License-Identifier: MIT
// One document property as the host receives it: a tag span of kind
// VW_TAG_PROPERTY opened with the property's tag id and a TagInfo holding
// the same id, the value's characters, and the span's end.
#ifndef SDWFILTER_PROPERTIES_PROPERTY_TAG_H
#define SDWFILTER_PROPERTIES_PROPERTY_TAG_H

#include <cstdint>

#include "frame/context.h"
#include "reader/stream_reader.h"

namespace sdw {

// Opens the span of property tagId. Its TagInfo lives on this call's stack:
// the host may look at it only during OutTagBegin.
void BeginProperty(const ProcContext *ctx, uint32_t tagId);
// Closes the open property span.
void EndProperty(const ProcContext *ctx);

// The whole span for a value text: its characters up to the NUL.
void DeliverValueText(const ProcContext *ctx, uint32_t tagId, const char *text);

// Read a packed date or time (4 bytes) and deliver its value text when it
// is valid; an invalid one, a cut one included, gives no span.
void DeliverStoredDate(const ProcContext *ctx, StreamReader *reader, uint32_t tagId);
void DeliverStoredTime(const ProcContext *ctx, StreamReader *reader, uint32_t tagId);

// Read a u16 or u32 count and deliver it in decimal, whatever its value
// (a stored 0xFFFF is a count like any other), unless the end of the stream
// cut it short: then no span.
void DeliverStoredU16(const ProcContext *ctx, StreamReader *reader, uint32_t tagId);
void DeliverStoredU32(const ProcContext *ctx, StreamReader *reader, uint32_t tagId);

// A stored text of length bytes, taken from the reader and handed to OutChar
// one by one as read, untranslated (a byte 0 is the character 0). The span
// opens just before the first character and the text stops at the end of
// the stream: only bytes that are in the stream are delivered, and a text
// with none (or of length 0) gives no span at all.
void DeliverStoredText(const ProcContext *ctx, StreamReader *reader, uint32_t tagId,
                       uint32_t length);

// Extended delivery. A stamp: a packed date and a packed time (8 bytes),
// delivered as one ISO 8601 date-time, or as the date alone when the time is
// cut short or no time of day; nothing when the date is cut short or not
// valid. A date-time is followed by a VW_PROP_STAMP_HUNDREDTHS span with
// the two digits of its hundredths of a second.
void DeliverStoredStamp(const ProcContext *ctx, StreamReader *reader, uint32_t tagId);
// A packed time delivered as an ISO 8601 duration, unless cut short or
// invalid.
void DeliverStoredDuration(const ProcContext *ctx, StreamReader *reader, uint32_t tagId);
// Like DeliverStoredText, but the span is delivered even when it holds no
// character.
void DeliverTextSpan(const ProcContext *ctx, StreamReader *reader, uint32_t tagId, uint32_t length);

}  // namespace sdw

#endif
