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
// Design. The group comes after the run, so it is looked at first: the
// records from the end of the run are passed over by their lengths up to
// the first group, whose records are looked at one level down; the first
// break attribute found in it decides. Then the reader goes back to the
// run.
//
// Termination. Every turn of either loop moves on by at least a header's
// 4 bytes and never past the record holding it (the text record, or the
// group inside it); a record that claims more, or whose header meets the
// end of the stream, ends that loop. The group is entered once at most.
#include "body/paragraph_break.h"

#include "body/record_tags.h"
#include "frame/routines.h"
#include "reader/decoders.h"

namespace sdw {

namespace {

constexpr uint32_t kRunCountBytes = 2;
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

// The break of the attribute record whose header was just read, of length
// bytes (header included): a property id, 0 for none, or -1 when the
// record is no break attribute.
int64_t BreakOf(StreamReader *reader, uint32_t length) {
    uint8_t block[kShortBlockMax];
    uint8_t count = 0;
    const uint32_t ends = ReaderEndsMet(reader);
    ReaderGetShortBlock(reader, block, &count);
    if (count < kIdBytes || static_cast<uint16_t>(block[0] | block[1] << 8) != kBreakAttribute)
        return -1;
    if (length < kRecordHeaderSize + 1u + count + kValueBytes) return 0;
    const uint16_t value = ReaderGetByte(reader);
    if (ReaderMetEndSince(reader, ends)) return 0;
    for (const BreakValue &known : kBreaks)
        if (known.stored == value) return known.propertyId;
    return 0;
}

// The break found among the records from position up to end; inGroup: the
// records of the paragraph's group, else those of the text record.
uint32_t LookAtRecords(StreamReader *reader, uint32_t position, uint32_t end, bool inGroup) {
    const uint32_t endsBefore = ReaderEndsMet(reader);
    while (end >= position && end - position >= kRecordHeaderSize) {
        ReaderSeek(reader, position);
        const uint32_t header = ReaderGetU32(reader);
        if (ReaderMetEndSince(reader, endsBefore)) return 0;
        const uint32_t length =
            LengthOf(header) < kRecordHeaderSize ? kRecordHeaderSize : LengthOf(header);
        if (length > end - position) return 0;
        if (inGroup && TagOf(header) == kTagAttribute) {
            const int64_t found = BreakOf(reader, length);
            if (found >= 0) return static_cast<uint32_t>(found);
        }
        if (!inGroup && TagOf(header) == kTagGroup)
            return LookAtRecords(reader, position + kRecordHeaderSize, position + length, true);
        position += length;
    }
    return 0;
}

}  // namespace

void DeliverParagraphBreak(StreamReader *reader, ProcContext *ctx, uint32_t recordEnd) {
    const uint32_t runAt = ReaderTell(reader);
    uint16_t runLength = 0;
    if (ReaderGetWhole(reader, &runLength) && recordEnd >= runAt &&
        recordEnd - runAt >= kRunCountBytes + runLength) {
        const uint32_t found =
            LookAtRecords(reader, runAt + kRunCountBytes + runLength, recordEnd, false);
        if (found != 0) {
            VwTagInfo info{found};
            OutTagBegin(ctx, VW_TAG_PROPERTY, found, &info);
            for (const char *c = "before"; *c != '\0'; ++c) OutChar(ctx, static_cast<uint8_t>(*c));
            OutTagEnd(ctx, VW_TAG_PROPERTY);
        }
    }
    ReaderSeek(reader, runAt);
}

}  // namespace sdw
