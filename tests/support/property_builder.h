// SPDX-License-Identifier: MIT
// Builders of the property streams of a StarOffice Writer storage, field by
// field: the "SfxDocumentInfo" stream, the "VersionList" stream and the
// body's statistics record. Every field has a sensible default, so
//
//     Bytes info = BuildDocumentInfo({});             // a complete stream
//     DocumentInfoFields f;  f.title = {"Report"};  f.comment = {};
//     Bytes versions = BuildVersionList({.entries = {VersionEntry{}, VersionEntry{}}});
//     Bytes stats = BuildStatisticsRecord({.pages = 3, .words = 250, .characters = 1400});
//
// Integers are written little-endian. Dates are packed as year * 10000 +
// month * 100 + day (20150603), times as hour * 1000000 + minute * 10000 +
// second * 100 + hundredths (10203040 is 10:20:30.40). Texts are bytes,
// written as given.
#ifndef SDWFILTER_TESTS_PROPERTY_BUILDER_H
#define SDWFILTER_TESTS_PROPERTY_BUILDER_H

#include <cstdint>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "tests/support/memory_stream.h"

namespace sdwtest {

// ---------------------------------------------------------------------------
// Field writers.

void AppendU16(Bytes &out, uint16_t value);
void AppendU32(Bytes &out, uint32_t value);
// Exactly the bytes of text.
void AppendBytes(Bytes &out, const std::string &text);
// A counted text: a u16 length, then exactly that many bytes.
void AppendCountedText(Bytes &out, const std::string &text);

// A padded text of an area of N bytes: a u16 length L and the N bytes of the
// area, whose first bytes are the text and the rest zeros; the field is
// always 2 + N bytes. `length` is the stored length field; left unset it is
// the text's own length. A length above N makes the reader take bytes of
// the fields that follow; a text longer than N is cut to the area.
struct PaddedText {
    std::string text;
    std::optional<uint16_t> length;
};
void AppendPaddedText(Bytes &out, const PaddedText &text, uint32_t area);

// ---------------------------------------------------------------------------
// "SfxDocumentInfo".

// Sizes of the layout's areas.
constexpr uint32_t kHeadingTailBytes = 7;
constexpr uint32_t kStampNameArea = 31;
constexpr uint32_t kTitleArea = 63;
constexpr uint32_t kSubjectArea = 63;
constexpr uint32_t kCommentArea = 255;
constexpr uint32_t kKeywordsArea = 127;
constexpr uint32_t kUserFieldArea = 19;
constexpr int kUserFieldCount = 4;

// Offsets from the start of the stream, for a heading of headingLength
// bytes: the first stamp and the title.
constexpr uint32_t FirstStampOffset(uint32_t headingLength) {
    return 2 + headingLength + kHeadingTailBytes;
}
constexpr uint32_t TitleOffset(uint32_t headingLength) {
    return FirstStampOffset(headingLength) + 123;
}

// Who did something to the document, and when.
struct Stamp {
    PaddedText name;    // area of 31 bytes
    uint32_t date = 0;  // packed date
    uint32_t time = 0;  // packed time
};

struct UserField {
    PaddedText name;   // area of 19 bytes; never delivered
    PaddedText value;  // area of 19 bytes
};

struct DocumentInfoFields {
    // The heading: a u16 length, the text, then 7 more bytes.
    std::string heading = "SfxDocumentInfo";
    std::optional<uint16_t> headingLength;  // unset: the heading's own length
    Bytes headingTail = Bytes(kHeadingTailBytes, 0);

    Stamp created{{"Ada Author"}, 20150603, 10203040};
    Stamp changed{{"Bob Editor"}, 20150604, 11121314};
    Stamp printed{{"Cy Printer"}, 20150605, 9080706};
    PaddedText title{"Quarterly report"};
    PaddedText subject{"Sales"};
    PaddedText comment{"Draft for review"};
    PaddedText keywords{"sales report"};
    UserField user[kUserFieldCount] = {{{"Info 1"}, {"one"}},
                                       {{"Info 2"}, {"two"}},
                                       {{"Info 3"}, {"three"}},
                                       {{"Info 4"}, {"four"}}};
    std::string templateName = "Default";
    std::string templateFile = "normal.vor";
    uint32_t templateDate = 20140101;
    uint32_t templateTime = 8000000;
    // Files of Writer 3.x and 4.0 hold, after the template's time, a u16
    // count and that many entries of a counted text and a u16; unset: no
    // such list (Writer 5).
    std::optional<std::vector<std::pair<std::string, uint16_t>>> templateEntries;
    uint32_t editingTime = 1224400;  // 01:22:44
    uint16_t revision = 7;
    Bytes trailing;  // anything after the revision number
};

// The whole stream, in layout order.
Bytes BuildDocumentInfo(const DocumentInfoFields &fields);

// ---------------------------------------------------------------------------
// "VersionList".

// One entry, 45 + text length + comment length bytes.
struct VersionEntry {
    std::string text = "Version 1";       // first counted text
    std::string comment = "First draft";  // second counted text
    PaddedText author{"Ada Author"};      // 33 bytes that are not read
    uint32_t date = 20150603;             // packed date
    uint32_t time = 10203040;             // packed time, not used
};

struct VersionListFields {
    uint16_t leading = 1;           // the leading u16, not used
    std::optional<uint16_t> count;  // unset: the number of entries
    std::vector<VersionEntry> entries;
};

Bytes BuildVersionList(const VersionListFields &fields);

// ---------------------------------------------------------------------------
// The body's statistics record (tag 'd').

constexpr uint8_t kStatisticsTag = 'd';
// The record as written: header and the seven fields.
constexpr uint32_t kStatisticsRecordBytes = 4 + 3 * 2 + 4 * 4;

struct StatisticsFields {
    uint16_t unused16[3] = {1, 2, 3};  // read and not used
    uint32_t pages = 10;
    uint32_t unused32 = 20;  // read and not used
    uint32_t words = 30;
    uint32_t characters = 40;
    std::optional<uint32_t> length;  // the header's length field; unset: the record's size
    Bytes trailing;                  // bytes inside the record after the seven fields
};

// A record header: the tag in the low 8 bits, the length (header included)
// in the high 24 bits.
void AppendRecordHeader(Bytes &out, uint8_t tag, uint32_t length);
// The whole record, header included.
Bytes BuildStatisticsRecord(const StatisticsFields &fields);

// The record of Writer 3.x and 4.0 files: five u16 (tables, graphics,
// objects, pages, paragraphs), two u32 (words, characters) and a byte.
struct ShortStatisticsFields {
    uint16_t tables = 1, graphics = 2, objects = 3;
    uint16_t pages = 10;
    uint16_t paragraphs = 20;
    uint32_t words = 30;
    uint32_t characters = 40;
};
Bytes BuildShortStatisticsRecord(const ShortStatisticsFields &fields);

}  // namespace sdwtest

#endif
