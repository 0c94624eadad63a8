// SPDX-License-Identifier: MIT
// The statistics scan over the body's records. The scan reads only the
// record headers (body/record_tags.h) of the records that follow one
// another from the end of the stream header: the next record begins a
// record's length after the start of its header.
//
// The statistics record, after its header: three u16 that are not used,
// the page count (u32), a u32 that is not used, the word count (u32) and
// the character count (u32). These 22 bytes are read whatever the record's
// length says. Files of Writer 3.x and 4.0 hold five u16 (tables, graphics,
// objects, pages, paragraphs) and two u32 (words, characters) instead.
#include "properties/document_statistics.h"

#include "body/record_tags.h"
#include "frame/routines.h"
#include "properties/property_tag.h"
#include "reader/decoders.h"

namespace sdw {

namespace {

constexpr uint32_t kBrokenRecordError = 9;
constexpr int kUnusedLeadingFields = 3;

// The older record's page count and the field after it (the paragraphs)
// are u16; the fields before and after them are the same in both.
void DeliverStatistics(const ProcContext *ctx, StreamReader *body) {
    const bool shortForm = RulesOf(ctx->family).shortStatistics;
    for (int field = 0; field < kUnusedLeadingFields; ++field) ReaderGetU16(body);
    if (shortForm) {
        DeliverStoredU16(ctx, body, VW_PROP_PAGES);
        ReaderGetU16(body);
    } else {
        DeliverStoredU32(ctx, body, VW_PROP_PAGES);
        ReaderGetU32(body);
    }
    DeliverStoredU32(ctx, body, VW_PROP_WORDS);
    DeliverStoredU32(ctx, body, VW_PROP_CHARACTERS);
}

// Walks the headers from the reader's position until the statistics record
// (delivered), the end record, the end of the stream, or a header whose
// length cannot reach the next record. Every step moves forward by at least
// one header, so the walk ends.
void ScanRecords(const ProcContext *ctx, StreamReader *body) {
    for (;;) {
        uint32_t start = ReaderTell(body);
        uint32_t header = ReaderGetU32(body);
        if (header == 0) OutError(ctx, kBrokenRecordError);
        uint8_t tag = TagOf(header);
        uint32_t length = LengthOf(header);
        if (tag == kTagStatistics) {
            DeliverStatistics(ctx, body);
            return;
        }
        if (tag == kTagEnd || tag == kTagEndOfStream) return;
        // A length below the header's own size would step back onto this
        // header or into it; a record reaching past the last 32-bit position
        // would wrap around to the start.
        if (length < kRecordHeaderSize) return;
        uint32_t next = start + length;
        if (next < start) return;
        ReaderSeek(body, next);
    }
}

}  // namespace

void ReadDocumentStatistics(const ProcContext *ctx, StreamReader *body) {
    uint32_t resumeAt = ReaderTell(body);
    ReaderSeek(body, 0);
    ReaderSkipHeader(body);
    ScanRecords(ctx, body);
    ReaderSeek(body, resumeAt);
}

}  // namespace sdw
