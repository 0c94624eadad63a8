// SPDX-License-Identifier: MIT
// Finding a text record's placeholders before its run is delivered.
//
// Layout. A text record 'T' holds a short block, its counted run, then
// records: a group 'S' with the paragraph's attributes, and attribute
// records 'A' for what stands at one place of the text. The short block of
// such an attribute holds its id, a u16 and the offset in the run (a u16)
// of the byte 255 that stands for it. A soft hyphen is the attribute 0x3003
// and nothing else: its short block is all of its record.
//
// Design. The run comes before the attributes that say what its bytes 255
// are, so the text record's records are looked at first: from the end of
// the run, one header at a time, each record passed over by its length, the
// records it holds never entered; then the reader goes back to the run. The
// walk proper reads them again afterwards.
//
// Termination. Every turn moves the position on by at least a header's 4
// bytes and never past the text record's end, so a record of n bytes takes
// at most n / 4 turns; a record that claims more than the text record
// holds, or whose header or short block meets the end of the stream, ends
// the look. Each record is a direct child of one text record only, so the
// look reads each header of a document at most once more than the walk.
#include "body/placeholders.h"

#include "body/record_tags.h"
#include "reader/decoders.h"

namespace sdw {

namespace {

constexpr uint8_t kOffsetBlockBytes = 6;
constexpr uint32_t kRunCountBytes = 2;

struct PlaceholderAttribute {
    uint16_t attributeId;
    uint16_t specialKind;
};

constexpr PlaceholderAttribute kPlaceholderAttributes[] = {
    {0x3003, VW_SPECIAL_SOFT_HYPHEN},
};

uint16_t KindOfAttribute(uint16_t id) {
    for (const PlaceholderAttribute &entry : kPlaceholderAttributes)
        if (entry.attributeId == id) return entry.specialKind;
    return 0;
}

void NoteAttribute(StreamReader *reader, RunPlaceholders *places) {
    uint8_t block[kShortBlockMax];
    uint8_t count = 0;
    ReaderGetShortBlock(reader, block, &count);
    if (count < kOffsetBlockBytes || places->count == kPlaceholdersMax) return;
    const uint16_t kind = KindOfAttribute(static_cast<uint16_t>(block[0] | (block[1] << 8)));
    if (kind == 0) return;
    // Kept in ascending order; StarOffice writes them so, and then each
    // entry goes to the end at once.
    const uint16_t offset = static_cast<uint16_t>(block[4] | (block[5] << 8));
    uint16_t at = places->count++;
    for (; at > 0 && places->offsets[at - 1] > offset; --at) {
        places->offsets[at] = places->offsets[at - 1];
        places->kinds[at] = places->kinds[at - 1];
    }
    places->offsets[at] = offset;
    places->kinds[at] = kind;
}

}  // namespace

void NotePlaceholders(StreamReader *reader, uint32_t recordEnd, RunPlaceholders *places) {
    places->count = 0;
    places->next = 0;
    const uint32_t runAt = ReaderTell(reader);
    const uint32_t endsBefore = ReaderEndsMet(reader);
    uint16_t runLength = 0;
    if (!ReaderGetWhole(reader, &runLength) || recordEnd < runAt ||
        recordEnd - runAt < kRunCountBytes + runLength) {
        ReaderSeek(reader, runAt);
        return;
    }
    uint32_t position = runAt + kRunCountBytes + runLength;
    while (recordEnd - position >= kRecordHeaderSize) {
        ReaderSeek(reader, position);
        const uint32_t header = ReaderGetU32(reader);
        if (ReaderMetEndSince(reader, endsBefore)) break;
        const uint32_t length =
            LengthOf(header) < kRecordHeaderSize ? kRecordHeaderSize : LengthOf(header);
        if (length > recordEnd - position) break;
        if (TagOf(header) == kTagAttribute) {
            NoteAttribute(reader, places);
            if (ReaderMetEndSince(reader, endsBefore)) break;
        }
        position += length;
    }
    ReaderSeek(reader, runAt);
}

uint16_t PlaceholderKindAt(RunPlaceholders *places, uint32_t offset) {
    while (places->next < places->count && places->offsets[places->next] < offset) ++places->next;
    if (places->next == places->count || places->offsets[places->next] != offset) return 0;
    return places->kinds[places->next++];
}

}  // namespace sdw
