// SPDX-License-Identifier: MIT
// Reading the "SfxDocumentInfo" layout. The stream is a heading, three
// stamps (creation, last change, last print: a name, a packed date, a
// packed time each), four padded texts, four user fields, two template
// names, the template's date and time, the editing time and the revision
// number. All integers are little-endian. Files of Writer 3.x and 4.0 hold
// a counted list between the template's time and the editing time.
//
// A padded text of N bytes is a u16 length L and an area of N bytes whose
// first L bytes are the text; the field is 2 + N bytes whatever L says. A
// length above N reaches into the fields that follow: those bytes are
// delivered as part of the text, and the next field is still read from the
// end of the area.
#include "properties/document_info.h"

#include "properties/property_tag.h"
#include "reader/decoders.h"

namespace sdw {

namespace {

// Bytes after the heading text that belong to the heading.
constexpr uint16_t kHeadingTailBytes = 7;

// Areas of the padded texts.
constexpr uint32_t kStampNameArea = 31;
constexpr uint32_t kTitleArea = 63;
constexpr uint32_t kSubjectArea = 63;
constexpr uint32_t kCommentArea = 255;
constexpr uint32_t kKeywordsArea = 127;
constexpr uint32_t kUserFieldArea = 19;

constexpr int kUserFields = 4;
constexpr uint32_t kLengthBytes = 2;
constexpr int32_t kUserFieldNameBytes = kLengthBytes + kUserFieldArea;
// The template's date and time, two u32 that are not delivered.
constexpr int kTemplateStampFields = 2;

// The heading: a u16 length H, H bytes of text and 7 more bytes. The move
// is computed in 16 bits, as the length field is.
void SkipHeading(StreamReader *reader) {
    uint16_t length = ReaderGetU16(reader);
    ReaderSkip(reader, static_cast<uint16_t>(length + kHeadingTailBytes));
}

// Delivers a padded text of area bytes under tagId and leaves the reader on
// the first byte after the area.
void DeliverPaddedText(const ProcContext *ctx, StreamReader *reader, uint32_t area,
                       uint32_t tagId) {
    uint32_t areaEnd = ReaderTell(reader) + kLengthBytes + area;
    uint16_t length;
    if (ReaderGetWhole(reader, &length)) DeliverStoredText(ctx, reader, tagId, length);
    ReaderSeek(reader, areaEnd);
}

// A stamp: a padded name, a packed date and a packed time that is read and
// not delivered.
void DeliverStamp(const ProcContext *ctx, StreamReader *reader, uint32_t nameTag,
                  uint32_t dateTag) {
    DeliverPaddedText(ctx, reader, kStampNameArea, nameTag);
    DeliverStoredDate(ctx, reader, dateTag);
    ReaderGetU32(reader);
}

// The last print stamp: its name is never delivered, only its date.
void DeliverPrintStamp(const ProcContext *ctx, StreamReader *reader) {
    ReaderTakeBytes(reader, kLengthBytes);
    ReaderSkip(reader, kStampNameArea);
    DeliverStoredDate(ctx, reader, VW_PROP_PRINT_DATE);
    ReaderGetU32(reader);
}

// Each user field is a padded name, passed over, and a padded value. All
// four values share one tag id.
void DeliverUserFields(const ProcContext *ctx, StreamReader *reader) {
    for (int field = 0; field < kUserFields; ++field) {
        ReaderSkip(reader, kUserFieldNameBytes);
        DeliverPaddedText(ctx, reader, kUserFieldArea, VW_PROP_USER_FIELD);
    }
}

// The template's name and file name (counted texts, not delivered), then
// its date and time.
void SkipTemplate(StreamReader *reader) {
    ReaderSkipCountedBytes(reader);
    ReaderSkipCountedBytes(reader);
    for (int field = 0; field < kTemplateStampFields; ++field) ReaderGetU32(reader);
}

}  // namespace

// A u16 count and that many entries of a counted text and a u16, none of
// them delivered. The list stops at the end of the stream: nothing here
// moves back, so an entry that met the end also has its closing u16 cut
// short.
void SkipTemplateEntries(StreamReader *reader) {
    uint16_t count;
    if (!ReaderGetWhole(reader, &count)) return;
    for (uint16_t entry = 0; entry < count; ++entry) {
        ReaderSkipCountedBytes(reader);
        uint16_t unused;
        if (!ReaderGetWhole(reader, &unused)) return;
    }
}

void ReadDocumentInfo(const ProcContext *ctx, StreamReader *reader) {
    SkipHeading(reader);
    DeliverStamp(ctx, reader, VW_PROP_CREATION_AUTHOR, VW_PROP_CREATION_DATE);
    DeliverStamp(ctx, reader, VW_PROP_CHANGE_AUTHOR, VW_PROP_CHANGE_DATE);
    DeliverPrintStamp(ctx, reader);
    DeliverPaddedText(ctx, reader, kTitleArea, VW_PROP_TITLE);
    DeliverPaddedText(ctx, reader, kSubjectArea, VW_PROP_SUBJECT);
    DeliverPaddedText(ctx, reader, kCommentArea, VW_PROP_COMMENT);
    DeliverPaddedText(ctx, reader, kKeywordsArea, VW_PROP_KEYWORDS);
    DeliverUserFields(ctx, reader);
    SkipTemplate(reader);
    if (RulesOf(ctx->family).templateEntries) SkipTemplateEntries(reader);
    DeliverStoredTime(ctx, reader, VW_PROP_EDITING_TIME);
    DeliverStoredU16(ctx, reader, VW_PROP_REVISION);
}

}  // namespace sdw
