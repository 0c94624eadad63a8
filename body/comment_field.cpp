// SPDX-License-Identifier: MIT
// Reading a comment kept in a text record.
//
// Layout, as StarOffice 5 writes it: the typed attribute's short block
// (its id, a u16 and the offset in the run of the byte 255 that stands for
// the comment), then
//
//   u16  subtype, 14
//   u32  not used
//   u16  not used
//   u32  the comment's date, the decimal digits YYYYMMDD as a number
//   u16  count, then that many bytes: the author's name
//   u16  count, then that many bytes: the text, a line feed between lines
//
// Design. The whole layout is checked against the record before anything
// is delivered: a comment that does not fit is left to the typed attribute
// reader, which delivers its text as the classic delivery does. A fitting
// one is delivered in stream order: the date (when it is a valid date) and
// the author (when not empty) as property spans, the anchor, the object,
// the owner and the span, whose paragraphs are the text's lines (a last
// line feed begins no paragraph). Its breaks are not counted as body
// paragraphs, so the anchors of what follows do not count them.
//
// Termination. Two counted fields are read, each of at most 65,535 bytes
// and each checked to end inside the record; the text is read once.
#include "body/comment_field.h"

#include "body/anchor.h"
#include "body/record_tags.h"
#include "frame/routines.h"
#include "reader/decoders.h"

namespace sdw {

namespace {

constexpr uint16_t kCommentSubtype = 14;
constexpr uint32_t kFixedBytes = 2 + 4 + 2 + 4;  // subtype, u32, u16, date
constexpr uint32_t kCountBytes = 2;
constexpr uint16_t kLineFeed = 10;
constexpr uint16_t kTab = 9;
constexpr uint16_t kDropped = 255;

struct CommentLayout {
    uint32_t date;
    uint32_t authorAt;  // the author's count
    uint16_t authorLength;
    uint16_t textLength;
};

// Reads the layout from the reader's position; false when it is not a
// comment or does not end by end.
bool ReadLayout(StreamReader *reader, uint32_t end, CommentLayout *layout) {
    const uint32_t start = ReaderTell(reader);
    const uint32_t ends = ReaderEndsMet(reader);
    if (end < start || end - start < kFixedBytes + 2 * kCountBytes) return false;
    if (ReaderGetU16(reader) != kCommentSubtype) return false;
    ReaderGetU32(reader);
    ReaderGetU16(reader);
    layout->date = ReaderGetU32(reader);
    layout->authorAt = ReaderTell(reader);
    layout->authorLength = ReaderGetU16(reader);
    if (ReaderMetEndSince(reader, ends)) return false;
    if (end - ReaderTell(reader) < layout->authorLength + kCountBytes) return false;
    ReaderTakeBytes(reader, layout->authorLength);
    layout->textLength = ReaderGetU16(reader);
    if (ReaderMetEndSince(reader, ends)) return false;
    return end - ReaderTell(reader) >= layout->textLength;
}

// "YYYY-MM-DD" from the digits YYYYMMDD; false for no valid date.
bool DateText(uint32_t value, char text[10]) {
    const uint32_t year = value / 10000;
    const uint32_t month = value / 100 % 100;
    const uint32_t day = value % 100;
    if (year == 0 || year > 9999 || month == 0 || month > 12 || day == 0 || day > 31) return false;
    const uint32_t parts[3] = {year, month, day};
    int at = 0;
    for (int part = 0; part < 3; ++part) {
        const int digits = part == 0 ? 4 : 2;
        for (int i = digits - 1; i >= 0; --i) {
            uint32_t v = parts[part];
            for (int k = 0; k < i; ++k) v /= 10;
            text[at++] = static_cast<char>('0' + v % 10);
        }
        if (part < 2) text[at++] = '-';
    }
    return true;
}

void DeliverDate(const ProcContext *ctx, uint32_t value) {
    char text[10];
    if (!DateText(value, text)) return;
    VwTagInfo info{VW_PROP_COMMENT_DATE};
    OutTagBegin(ctx, VW_TAG_PROPERTY, VW_PROP_COMMENT_DATE, &info);
    for (char c : text) OutChar(ctx, static_cast<uint8_t>(c));
    OutTagEnd(ctx, VW_TAG_PROPERTY);
}

// The author's bytes, as stored, in a property span; none when empty.
void DeliverAuthor(StreamReader *reader, const ProcContext *ctx, uint16_t length) {
    if (length == 0) return;
    VwTagInfo info{VW_PROP_COMMENT_AUTHOR};
    OutTagBegin(ctx, VW_TAG_PROPERTY, VW_PROP_COMMENT_AUTHOR, &info);
    for (uint16_t i = 0; i < length; ++i) {
        const uint16_t byte = ReaderGetByte(reader);
        if (byte == kEndOfStream) break;
        OutChar(ctx, byte);
    }
    OutTagEnd(ctx, VW_TAG_PROPERTY);
}

// The text's lines, each closed by a kind-1 break; the answer to the last
// is the result.
uint16_t DeliverLines(StreamReader *reader, const ProcContext *ctx, uint16_t length) {
    for (uint16_t i = 0; i < length; ++i) {
        const uint16_t byte = ReaderGetByte(reader);
        if (byte == kEndOfStream) break;
        if (byte == kLineFeed) {
            if (i + 1 < length) OutBreak(ctx, VW_BREAK_PARAGRAPH);  // answer not looked at
        } else if (byte == kTab) {
            OutSpecialChar(ctx, 1);
        } else if (byte != kDropped) {
            OutChar(ctx, byte);
        }
    }
    return length == 0 ? 0 : static_cast<uint16_t>(OutBreak(ctx, VW_BREAK_PARAGRAPH));
}

}  // namespace

bool DeliverCommentField(StreamReader *reader, ProcContext *ctx, uint32_t bodyLength, uint8_t count,
                         const uint8_t *data, uint16_t *stop) {
    if (ctx->family != LayoutFamily::kWriter5) return false;
    const uint32_t afterBlock = ReaderTell(reader);
    const uint32_t headerAt = afterBlock - 1 - count - kRecordHeaderSize;
    const uint32_t end = afterBlock - 1 - count + bodyLength;
    CommentLayout layout{};
    const bool comment = end >= afterBlock && ReadLayout(reader, end, &layout);
    ReaderSeek(reader, comment ? layout.authorAt + kCountBytes : afterBlock);
    if (!comment) return false;

    DeliverDate(ctx, layout.date);
    DeliverAuthor(reader, ctx, layout.authorLength);
    ReaderGetU16(reader);  // the text's count, read above
    DeliverAttributeAnchor(ctx, headerAt, count, data);
    const uint32_t objectId = ctx->area.save.nextObjectId;
    const uint32_t tagId = ctx->area.save.nextTagId;
    const VwObjectInfo info{};
    OutObjectInfo(ctx, VW_OBJECT_COMMENT, objectId, &info);
    OutEmbeddedTextOwner(ctx, tagId, objectId);
    OutTagBegin(ctx, kEmbeddedTextTag, tagId, nullptr);
    ctx->area.save.nextObjectId = objectId + 1;
    ctx->area.save.nextTagId = tagId + 1;
    *stop = DeliverLines(reader, ctx, layout.textLength);
    OutTagEnd(ctx, kEmbeddedTextTag);
    ReaderSeek(reader, end);
    return true;
}

}  // namespace sdw
