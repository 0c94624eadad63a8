// SPDX-License-Identifier: MIT
// A page or column break before a paragraph, from its text record's own
// attributes.
//
// Layout. A text record 'T' holds a short block, its counted run, then
// records: a group 'S' whose attribute records 'A' are the paragraph's own
// attributes. The break is attribute 0x5006; its short block holds the id
// and a u16 (0 in Writer 3.x and 4.0 files, which store two bytes after the
// short block; 1 in Writer 5 files, which store one), and the first byte
// after the short block is the break: 0 none, 1 a column break before the
// paragraph, 4 a page break before it. Other values (a break after the
// paragraph, or both) were not seen in any document, so they give nothing.
//
// Design. The group comes after the run. body/emphasis looks at the
// record's records once, for its own attributes and this one: it hands
// over the attribute records of the first group, and the first break
// attribute among them decides. The look closes at the end of that group,
// or where the records or the stream end first (no break then).
//
// Termination. One record is looked at per call, reading one byte at most.
#include "body/paragraph_break.h"

#include "body/record_tags.h"
#include "frame/routines.h"
#include "reader/decoders.h"

namespace sdw {

namespace {

constexpr uint16_t kBreakAttribute = 0x5006;
constexpr uint8_t kIdBytes = 4;  // the id and the u16 after it
constexpr uint32_t kValueBytes = 1;

struct BreakValue {
    uint8_t stored;
    uint32_t propertyId;
};

constexpr BreakValue kBreaks[] = {
    {1, VW_PROP_COLUMN_BREAK},
    {4, VW_PROP_PAGE_BREAK},
};

}  // namespace

void NoteBreakAttribute(StreamReader *reader, uint32_t length, uint8_t count, const uint8_t *block,
                        uint32_t ends, BreakLook *look) {
    if (count < kIdBytes || static_cast<uint16_t>(block[0] | block[1] << 8) != kBreakAttribute)
        return;
    look->open = 0;
    if (length < kRecordHeaderSize + 1u + count + kValueBytes) return;
    const uint16_t value = ReaderGetByte(reader);
    if (ReaderMetEndSince(reader, ends)) return;
    for (const BreakValue &known : kBreaks)
        if (known.stored == value) look->propertyId = known.propertyId;
}

void DeliverParagraphBreak(const ProcContext *ctx, const BreakLook &look) {
    if (look.propertyId == 0) return;
    VwTagInfo info{look.propertyId};
    OutTagBegin(ctx, VW_TAG_PROPERTY, look.propertyId, &info);
    for (const char *c = "before"; *c != '\0'; ++c) OutChar(ctx, static_cast<uint8_t>(*c));
    OutTagEnd(ctx, VW_TAG_PROPERTY);
}

}  // namespace sdw
