// SPDX-License-Identifier: MIT
// Body streams made of the builders for tools that write sample documents
// (the fuzzers' seeds, the Windows test host's documents).
#ifndef SDWFILTER_TESTS_SAMPLE_BODIES_H
#define SDWFILTER_TESTS_SAMPLE_BODIES_H

#include <initializer_list>
#include <string_view>

#include "tests/support/memory_stream.h"

namespace sdwtest {

// Every record kind the walker knows, nested, with a repeat record, a
// statistics record and an end record. `lead` gives the header's leading
// bytes (kWriter5Lead, ...); empty: bytes that name no layout family.
Bytes EveryRecordKindBody(std::string_view lead = {});

struct RecordBuilder;

// The frame records of a frame table ('F'), as StarOffice 5 writes them: a
// frame 'l' with a short block and an attribute set 'S' whose content
// attribute (0x5007) holds a content record 'N' with the frame's content,
// beside size and anchor attributes; a drawing object 'o'.
void AppendTextFrame(RecordBuilder &b, std::initializer_list<std::string_view> paragraphs);
// The same frame around the records appended in between (its text records).
void BeginTextFrame(RecordBuilder &b);
void EndTextFrame(RecordBuilder &b);
void AppendPictureFrame(RecordBuilder &b);
void AppendDrawingObject(RecordBuilder &b);

// A body whose frame table holds a text frame of two paragraphs, a picture
// frame, a drawing object and a text frame with a frame in its text; then
// paragraphs with a footnote and an endnote at known places.
Bytes FrameTableBody(std::string_view lead = {});

// Appends a soft hyphen attribute (0x3003) whose short block names the
// byte 255 at offset of the text record it stands in.
void AppendSoftHyphen(RecordBuilder &b, uint16_t offset);

// Appends a comment (typed attribute 0x3000, subtype 14) standing at
// offset of its text record: its date as the number YYYYMMDD, its author
// and its text as stored.
void AppendComment(RecordBuilder &b, uint16_t offset, uint32_t date, std::string_view author,
                   std::string_view text);

// A body whose second paragraph holds a comment of two lines after a soft
// hyphen, and a footnote after it.
Bytes CommentBody(std::string_view lead = {});

// A body with a text frame kept in its second paragraph, a picture frame
// kept in its third, then a paragraph with a footnote.
Bytes ParagraphFrameBody(std::string_view lead = {});

// A body whose paragraphs hold soft hyphens and manual line breaks: one
// with both and the paragraph attributes a group 'S' holds, one with a
// placeholder no attribute names and a footnote after a soft hyphen and a
// line break, and a frame table whose frame holds them too.
Bytes PlaceholderBody(std::string_view lead = {});

}  // namespace sdwtest

#endif
