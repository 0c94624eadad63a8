// SPDX-License-Identifier: MIT
#include "tests/support/sample_bodies.h"

#include "tests/support/property_builder.h"
#include "tests/support/record_builder.h"

namespace sdwtest {

// Composes whole body streams from builder calls, each opening with a stream header and closing
// with an end record. The helpers append to whatever record is open, so where they are called
// decides the nesting; they close what they open, except those that begin a frame, which need
// their matching end. Places in a text count the stored bytes of its run from 0, and a byte 255
// stands where an attribute belongs. Changing a sample text therefore means counting its offsets
// again.
Bytes EveryRecordKindBody(std::string_view lead) {
    RecordBuilder b;
    b.StreamHeader(2, lead);
    b.Raw(BuildStatisticsRecord({.pages = 2, .words = 12, .characters = 70}));
    b.Begin('P').ShortBlock({1, 2}).Text("First paragraph\twith a tab\nand a line");
    b.BeginAttribute(kTypedAttributeId).U16(10).U32(0).U16(0).Run("a").Run("b").End();
    b.BeginAttribute(0x1234).CountedBytes(5).End();
    b.End();
    b.Text("again").Repeat(2);
    b.Begin('I').CountedBytes(2).CountedBytes(1).Raw({0, 0, 0});
    b.Begin('N').ShortBlock({}).Text("in a region").End();
    b.U16(3).Raw({1, 2, 3});
    b.End();
    b.BeginAttribute(kReferenceAttributeId).U16(0).CountedBytes(2);
    b.Begin('N').ShortBlock({}).Text("footnote").End();
    b.U16(0).U8(1);
    b.End();
    b.BeginAttribute(kTransparentAttributeId).Text("inside").End();
    b.BeginAttribute(kObjectAttribute14Id).U8(0).Text("framed").End();
    b.Begin('S').Begin('E').ShortBlock({}).Text("grouped").End().End();
    b.Begin('r').ShortBlock({}).CountedBytes(3).Text("in r").End();
    b.Begin('X').Raw({9, 9, 9}).End();
    b.Text("last");
    b.EndRecord();
    return b.Build();
}

namespace {

constexpr uint16_t kContentAttributeId = 0x5007;
constexpr uint16_t kSizeAttributeId = 0x5001;
constexpr uint16_t kAnchorAttributeId = 0x5010;

// Leaves four records open: the frame, its attribute set, the content attribute and the content
// record. What is appended next becomes the frame's content until EndFrame closes all four.
void BeginFrame(RecordBuilder &b) {
    b.Begin('l').ShortBlock({0x0b, 0x00, 0xff, 0xff, 0x13, 0x00, 0x05, 0x00, 0x00, 0x00});
    b.Begin('S');
    // Closed at once, so that it stands beside the content attribute and not around it.
    b.BeginAttribute(kSizeAttributeId).Raw({0x02, 0x6e, 0x04, 0x00, 0x00, 0x1b, 0x01, 0x00}).End();
    b.BeginAttribute(kContentAttributeId);
    b.Begin('N').ShortBlock({0x01, 0x00, 0x00, 0x00});
}

void EndFrame(RecordBuilder &b) {
    b.End().End();  // the content record and its attribute
    // With the content closed, the attribute set is the innermost open record, so the anchor lands
    // in it.
    b.BeginAttribute(kAnchorAttributeId).Raw({0x02, 0x02}).End();
    b.End().End();  // the attribute set and the frame
}

// A text record whose run holds the byte 255 where an attribute stands,
// and the attribute's short block naming that place.
void ReferenceAt(RecordBuilder &b, uint16_t offset, bool endnote, std::string_view text) {
    // BeginAttribute would write only the id into the short block; here the block also holds two
    // more bytes and the offset. The bytes 02 30 are the id 0x3002, low byte first, and offset 13
    // becomes 0D 00.
    b.Begin('A').ShortBlock({0x02, 0x30, 0x02, 0x00, static_cast<uint8_t>(offset & 0xFF),
                             static_cast<uint8_t>(offset >> 8)});
    b.U16(1).CountedBytes(0);
    b.Begin('N').ShortBlock({}).Text(text).End();
    b.U16(0).U8(endnote ? 1 : 0);
    b.End();
}

}  // namespace

void AppendTextFrame(RecordBuilder &b, std::initializer_list<std::string_view> paragraphs) {
    BeginFrame(b);
    for (std::string_view paragraph : paragraphs) b.Text(paragraph);
    EndFrame(b);
}

// Makes the file-local BeginFrame available to other files; the caller must finish with
// EndTextFrame.
void BeginTextFrame(RecordBuilder &b) { BeginFrame(b); }

void EndTextFrame(RecordBuilder &b) { EndFrame(b); }

void AppendPictureFrame(RecordBuilder &b) {
    BeginFrame(b);
    // The picture record stands in the content record, where a text frame has its text records.
    b.Begin('G').Raw({0x10, 0x0b, 0x00}).Raw({'P', 'i', 'c', '1'}).End();
    EndFrame(b);
}

void AppendDrawingObject(RecordBuilder &b) {
    b.Begin('o').ShortBlock({0xfe, 0xff, 0xff, 0xff, 0x21, 0x00, 0x16, 0x00, 0x00, 0x00});
    // Only an anchor in the attribute set: unlike a frame, the object has no size or content
    // attribute.
    b.Begin('S').BeginAttribute(kAnchorAttributeId).Raw({0x02, 0x01}).End().End();
    b.End();
}

// Call it while the text record is still open. The attribute has no fields after its short block.
void AppendSoftHyphen(RecordBuilder &b, uint16_t offset) {
    b.Begin('A')
        .ShortBlock({0x03, 0x30, 0x00, 0x00, static_cast<uint8_t>(offset & 0xFF),
                     static_cast<uint8_t>(offset >> 8)})
        .End();
}

void AppendComment(RecordBuilder &b, uint16_t offset, uint32_t date, std::string_view author,
                   std::string_view text) {
    b.Begin('A').ShortBlock({0x00, 0x30, 0x00, 0x00, static_cast<uint8_t>(offset & 0xFF),
                             static_cast<uint8_t>(offset >> 8)});
    b.U16(14).U32(0).U16(0).U32(date).Run(author).Run(text);
    b.End();
}

Bytes CommentBody(std::string_view lead) {
    RecordBuilder b;
    b.StreamHeader(2, lead);
    b.Begin('N').ShortBlock({});
    b.Text("Before");
    // The literal is split after the first \xff because the "e" that follows would be read as one
    // more hex digit. The bytes 255 stand at 3, 7 and 13, the offsets given below.
    b.Begin('T').ShortBlock({}).Run(
        "Ver\xff"
        "ein\xff hier\xff.");
    AppendSoftHyphen(b, 3);
    AppendComment(b, 7, 20171127, "Ada Author", "the note\nsecond line\n");
    ReferenceAt(b, 13, false, "The footnote");
    // Closes the text record only now, so that the three attributes lie inside it.
    b.End();
    b.Text("After");
    b.End();
    b.EndRecord();
    return b.Build();
}

Bytes ParagraphFrameBody(std::string_view lead) {
    RecordBuilder b;
    b.StreamHeader(2, lead);
    b.Begin('N').ShortBlock({});
    b.Text("Before");
    // An empty run: the paragraph has no characters of its own, only the frame. This body has no
    // frame table; its frames stand in text records.
    b.Begin('T').ShortBlock({}).Run("");
    AppendTextFrame(b, {"Frame text", "its second line"});
    b.End();
    b.Begin('T').ShortBlock({}).Run("Picture:");
    AppendPictureFrame(b);
    b.End();
    b.Begin('T').ShortBlock({}).Run("A note\xff.");
    // "A note" takes bytes 0 to 5, so the mark is at 6.
    ReferenceAt(b, 6, false, "The footnote");
    b.End();
    b.End();
    b.EndRecord();
    return b.Build();
}

Bytes PlaceholderBody(std::string_view lead) {
    RecordBuilder b;
    b.StreamHeader(2, lead);
    b.Begin('F');
    BeginFrame(b);
    b.Begin('T').ShortBlock({}).Run("Rah\xffmen\nzwei");
    AppendSoftHyphen(b, 3);
    b.End();
    EndFrame(b);
    b.End();
    b.Begin('N').ShortBlock({});
    // The bytes 255 stand at 4 and 21. The \xfc before the first is a character of the text, and
    // the line break at 13 counts as one byte.
    b.Begin('T')
        .ShortBlock({0x03, 0x00, 0xfe, 0xff})
        .Run("Sch\xfc\xfflerinnen\nund mit\xffgestalten");
    b.Begin('S').BeginAttribute(0x1007).Raw({0xb4, 0x00, 0x64, 0x00, 0x0d, 0x00}).End().End();
    AppendSoftHyphen(b, 4);
    AppendSoftHyphen(b, 21);
    b.End();
    // Bytes 255 at 2, 6 and 12, but attributes only for 2 and 12: the one at 6, before the line
    // break, is the placeholder that no attribute names.
    b.Begin('T').ShortBlock({}).Run("Ge\xffgen\xff\nNote\xff here");
    AppendSoftHyphen(b, 2);
    // The note's own text holds a byte 255 with no attribute as well.
    ReferenceAt(b, 12, false, "Fu\xff\xdfnote");
    b.End();
    b.Text("After");
    b.End();
    b.EndRecord();
    return b.Build();
}

Bytes FrameTableBody(std::string_view lead) {
    RecordBuilder b;
    b.StreamHeader(2, lead);
    b.Begin('F');
    AppendTextFrame(b, {"Frame one", "second line"});
    AppendPictureFrame(b);
    AppendDrawingObject(b);
    BeginFrame(b);
    b.Begin('T').ShortBlock({}).Run("Outer frame");
    // The outer text record is still open, so this frame nests in the text of the frame around it.
    AppendTextFrame(b, {"kept in its text"});
    b.End();
    EndFrame(b);
    b.End();
    b.Begin('N').ShortBlock({});
    b.Text("Before");
    // Bytes 255 at 6, 16 and 17. The endnote names 17, the second of the adjacent pair, and 16 has
    // no attribute.
    b.Begin('T').ShortBlock({}).Run("A\tnote\xff here\nand\xff\xff there");
    ReferenceAt(b, 6, false, "The footnote");
    ReferenceAt(b, 17, true, "The endnote");
    b.End();
    b.Text("After");
    b.End();
    b.EndRecord();
    return b.Build();
}

}  // namespace sdwtest
