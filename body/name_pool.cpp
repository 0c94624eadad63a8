// SPDX-License-Identifier: MIT
// The name pool and the paragraph kinds. The pool, as StarOffice writes it
// at the start of the body:
//
//   '!'  u8    (1)
//        u16   count of names
//        count times:
//          u16   pool id: 0xFFFF for a name of the document's own, else
//                which of StarOffice's own styles it names (0x0800
//                "Standard"/"Default", 0x080A to 0x0813 the headings of
//                levels 1 to 10, ...)
//          u16   length, then that many bytes: the name
//
// A text record's short block begins with the number of its paragraph's
// style in the pool (u16). When bit 4 of its lead byte is set, the next
// byte is the paragraph's list level, from 0; 200 marks a paragraph of a
// list that shows no number (Writer 3.x and 4.0; Writer 5 keeps lists
// otherwise).
//
// Design and termination. The pool is read inside its record: every name
// takes at least its 4 bytes of fields, and a name whose fields or bytes
// would reach past the record's end ends the pool there, so the loop ends
// within count turns and within length / 4 of them. The reader then goes
// to the record's end, as a skip would have taken it.
#include "body/name_pool.h"

#include "body/anchor.h"
#include "body/style_sheets.h"
#include "frame/structure_state.h"
#include "frame/routines.h"
#include "reader/decoders.h"

namespace sdw {

namespace {

constexpr uint32_t kPoolLeadBytes = 3;   // the u8 and the count
constexpr uint32_t kNameFieldBytes = 4;  // pool id and length
constexpr uint16_t kFirstHeadingId = 0x080A;
constexpr uint16_t kLastHeadingId = 0x0813;
constexpr uint8_t kListLevelFlag = 0x10;
constexpr uint8_t kPoolListLevels = 10;

uint32_t EndOf(uint32_t start, uint32_t length) {
    return length > UINT32_MAX - start ? UINT32_MAX : start + length;
}

// Names longer than this are matched with no style of the style sheets.
constexpr uint16_t kMatchedNameMax = 256;

// Delivers the name and answers the paragraph style of the style sheets
// that has it.
uint16_t DeliverName(StreamReader *reader, const ProcContext *ctx, uint16_t length) {
    uint8_t name[kMatchedNameMax];
    bool whole = length <= kMatchedNameMax;
    VwTagInfo info{VW_PROP_STYLE_NAME};
    OutTagBegin(ctx, VW_TAG_PROPERTY, VW_PROP_STYLE_NAME, &info);
    for (uint16_t i = 0; i < length; ++i) {
        const uint16_t byte = ReaderGetByte(reader);
        if (byte == kEndOfStream) {
            whole = false;
            break;
        }
        if (i < kMatchedNameMax) name[i] = static_cast<uint8_t>(byte);
        OutChar(ctx, byte);
    }
    OutTagEnd(ctx, VW_TAG_PROPERTY);
    if (!whole) return kNoStyle;
    return FindStyle(ctx->extended.structure->styles, kStyleFamilyParagraph, name, length);
}

}  // namespace

void DeliverNamePool(StreamReader *reader, ProcContext *ctx, uint32_t bodyLength) {
    const uint32_t end = EndOf(ReaderTell(reader), bodyLength);
    NamePool &pool = ctx->extended.structure->names;
    pool.count = 0;
    uint16_t count = 0;
    if (bodyLength >= kPoolLeadBytes) {
        ReaderGetByte(reader);
        if (!ReaderGetWhole(reader, &count)) count = 0;
    }
    for (uint16_t i = 0; i < count; ++i) {
        if (EndOf(ReaderTell(reader), kNameFieldBytes) > end) break;
        uint16_t poolId = 0;
        uint16_t length = 0;
        if (!ReaderGetWhole(reader, &poolId) || !ReaderGetWhole(reader, &length)) break;
        if (EndOf(ReaderTell(reader), length) > end) break;
        const uint16_t style = DeliverName(reader, ctx, length);
        if (pool.count < kMaxPoolNames) {
            pool.paragraphStyles[pool.count] = style;
            pool.poolIds[pool.count++] = poolId;
        }
    }
    ReaderSeek(reader, end);
}

void DeliverParagraphKind(const ProcContext *ctx, uint8_t lead, uint8_t count,
                          const uint8_t *data) {
    if (count < 2) return;
    const uint16_t style = static_cast<uint16_t>(data[0] | data[1] << 8);
    DeliverNumberProperty(ctx, VW_PROP_PARAGRAPH_STYLE, style);
    const NamePool &pool = ctx->extended.structure->names;
    if (style < pool.count) {
        const uint16_t poolId = pool.poolIds[style];
        if (poolId >= kFirstHeadingId && poolId <= kLastHeadingId)
            DeliverNumberProperty(ctx, VW_PROP_HEADING_LEVEL, poolId - kFirstHeadingId + 1u);
    }
    if ((lead & kListLevelFlag) != 0 && count >= 3 && data[2] < kPoolListLevels)
        DeliverNumberProperty(ctx, VW_PROP_LIST_LEVEL, data[2] + 1u);
}

}  // namespace sdw
