// SPDX-License-Identifier: MIT
// Reference attributes (0x3002): after the short block a u16 and a counted
// byte string (not used), then contained records whose first content record
// holds the reference's text, then a trailer. In Writer 5 files the trailer
// is a u16 and a flags byte, the record's last byte, whose bit 0 selects
// reference kind 2; 4.0 files have only the u16, 3.x files no trailer, and
// their references are all of kind 1.
#include "body/anchor.h"
#include "body/attribute_kinds.h"
#include "body/record_tags.h"
#include "body/watches.h"
#include "frame/routines.h"
#include "reader/decoders.h"

namespace sdw {

namespace {

constexpr uint32_t kReferenceKindPlain = 1;
constexpr uint32_t kReferenceKindFlagged = 2;

// The flags byte lies at the last byte of the record: the body begins one
// lead byte and n data bytes before the position after the short block.
// Past the end of the stream it reads as the end marker, whose bit 0 is set.
uint16_t PeekLastByte(StreamReader *reader, uint32_t bodyLength, uint8_t count) {
    const uint32_t afterBlock = ReaderTell(reader);
    const uint32_t bodyStart = afterBlock - 1 - count;
    ReaderSeek(reader, bodyStart + bodyLength - 1);
    uint16_t last = ReaderGetByte(reader);
    ReaderSeek(reader, afterBlock);
    return last;
}

}  // namespace

void OpenReferenceSpan(StreamReader *reader, ProcContext *ctx, uint32_t bodyLength, uint8_t count,
                       const uint8_t *data) {
    const uint32_t headerAt = ReaderTell(reader) - 1 - count - kRecordHeaderSize;
    const bool flagged =
        RulesOf(ctx->family).referenceFlags && (PeekLastByte(reader, bodyLength, count) & 1) != 0;
    ReaderGetU16(reader);
    ReaderSkipCountedBytes(reader);
    const uint32_t tagId = ctx->area.save.nextTagId;
    if (ctx->extended.on != 0) DeliverAttributeAnchor(ctx, headerAt, count, data);
    OutEmbeddedTextRef(ctx, flagged ? kReferenceKindFlagged : kReferenceKindPlain, tagId);
    OutTagBegin(ctx, kEmbeddedTextTag, tagId, nullptr);
    ctx->area.save.nextTagId = tagId + 1;
    ArmReferenceWatch(ctx);
}

}  // namespace sdw
