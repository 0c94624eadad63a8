// SPDX-License-Identifier: MIT
// The second walk over "SfxDocumentInfo" that extended delivery makes: the
// same layout as document_info.cpp reads (heading; three stamps of a padded
// name of 31 bytes, a packed date and a packed time; four padded texts;
// four user fields of a padded name and a padded value of 19 bytes each;
// the template's name and file name as counted texts and its date and time;
// in Writer 3.x and 4.0 files a counted list; the editing time), delivering
// what the first walk leaves out. A padded text whose length says more than
// its area is delivered in full, as in the first walk, and the next field is
// read from the end of its area.
#include "properties/document_info.h"

#include "properties/property_tag.h"
#include "reader/decoders.h"

namespace sdw {

namespace {

constexpr uint16_t kHeadingTailBytes = 7;
constexpr uint32_t kLengthBytes = 2;
constexpr uint32_t kStampNameArea = 31;
constexpr uint32_t kUserFieldArea = 19;
constexpr int kUserFields = 4;
// Title (63), subject (63), comment (255) and keywords (127), each with
// its length.
constexpr int32_t kTextFieldsBytes = (2 + 63) + (2 + 63) + (2 + 255) + (2 + 127);

void SkipHeading(StreamReader *reader) {
    uint16_t length = ReaderGetU16(reader);
    ReaderSkip(reader, static_cast<uint16_t>(length + kHeadingTailBytes));
}

// A padded text delivered unless it is empty or its length is cut short.
void DeliverPaddedText(const ProcContext *ctx, StreamReader *reader, uint32_t area,
                       uint32_t tagId) {
    const uint32_t areaEnd = ReaderTell(reader) + kLengthBytes + area;
    uint16_t length;
    if (ReaderGetWhole(reader, &length)) DeliverStoredText(ctx, reader, tagId, length);
    ReaderSeek(reader, areaEnd);
}

// A stamp whose name the first walk delivered: only its date-time.
void DeliverStampTime(const ProcContext *ctx, StreamReader *reader, uint32_t tagId) {
    ReaderSkip(reader, static_cast<int32_t>(kLengthBytes + kStampNameArea));
    DeliverStoredStamp(ctx, reader, tagId);
}

// The length of a padded text at position; false when it is cut short.
bool PeekLength(StreamReader *reader, uint32_t position, uint16_t *length) {
    const uint32_t back = ReaderTell(reader);
    ReaderSeek(reader, position);
    const bool whole = ReaderGetWhole(reader, length);
    ReaderSeek(reader, back);
    return whole;
}

// One padded text of a user field, as a span even when it is empty.
void DeliverFieldText(const ProcContext *ctx, StreamReader *reader, uint32_t tagId) {
    const uint32_t areaEnd = ReaderTell(reader) + kLengthBytes + kUserFieldArea;
    uint16_t length = ReaderGetU16(reader);
    DeliverTextSpan(ctx, reader, tagId, length);
    ReaderSeek(reader, areaEnd);
}

// Each field with a name or a value: its name, then its value. A field
// whose lengths the stream does not hold whole ends the fields and the
// reading: false.
bool DeliverUserFieldPairs(const ProcContext *ctx, StreamReader *reader) {
    constexpr uint32_t kFieldBytes = 2 * (kLengthBytes + kUserFieldArea);
    for (int field = 0; field < kUserFields; ++field) {
        const uint32_t start = ReaderTell(reader);
        uint16_t nameLength = 0;
        uint16_t valueLength = 0;
        if (!PeekLength(reader, start, &nameLength) ||
            !PeekLength(reader, start + kLengthBytes + kUserFieldArea, &valueLength))
            return false;
        if (nameLength != 0 || valueLength != 0) {
            DeliverFieldText(ctx, reader, VW_PROP_USER_FIELD_NAME);
            DeliverFieldText(ctx, reader, VW_PROP_USER_FIELD_VALUE);
        }
        ReaderSeek(reader, start + kFieldBytes);
    }
    return true;
}

// A counted text: a u16 length and exactly that many bytes.
void DeliverCountedText(const ProcContext *ctx, StreamReader *reader, uint32_t tagId) {
    uint16_t length;
    if (ReaderGetWhole(reader, &length)) DeliverStoredText(ctx, reader, tagId, length);
}

}  // namespace

void ReadExtendedDocumentInfo(const ProcContext *ctx, StreamReader *reader) {
    SkipHeading(reader);
    DeliverStampTime(ctx, reader, VW_PROP_CREATION_STAMP);
    DeliverStampTime(ctx, reader, VW_PROP_CHANGE_STAMP);
    DeliverPaddedText(ctx, reader, kStampNameArea, VW_PROP_PRINT_AUTHOR);
    DeliverStoredStamp(ctx, reader, VW_PROP_PRINT_STAMP);
    ReaderSkip(reader, kTextFieldsBytes);
    if (!DeliverUserFieldPairs(ctx, reader)) return;
    DeliverCountedText(ctx, reader, VW_PROP_TEMPLATE_NAME);
    DeliverCountedText(ctx, reader, VW_PROP_TEMPLATE_FILE);
    DeliverStoredStamp(ctx, reader, VW_PROP_TEMPLATE_STAMP);
    if (RulesOf(ctx->family).templateEntries) SkipTemplateEntries(reader);
    DeliverStoredDuration(ctx, reader, VW_PROP_EDITING_DURATION);
}

}  // namespace sdw
