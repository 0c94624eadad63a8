// SPDX-License-Identifier: MIT
// Attribute records: the typed attribute's subtype layouts, the reference
// attribute's span and its look at its last byte, object attributes in body
// and page-style mode, the transparent attribute and attributes passed over.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "body/attribute_record.h"
#include "tests/support/conversion.h"
#include "tests/support/record_builder.h"
#include "tests/support/walk_harness.h"

namespace {

using sdwtest::Bytes;
using sdwtest::ConvertBody;
using sdwtest::RecordBuilder;
using sdwtest::WalkHarness;
using Lines = std::vector<std::string>;

// Begins a body with its stream header, 8 bytes here, and hands the builder over so that a test
// can append its own records. The header has to come first, as the records are read from the byte
// after it.
RecordBuilder Body() {
    RecordBuilder b;
    b.StreamHeader(0);
    return b;
}

// A typed attribute's fields after the subtype; a text record follows the
// attribute inside it, so a wrong layout shows in what is read as records.
struct TypedCase {
    // Written straight after the attribute's id block. It picks which of the layouts below the
    // reader follows.
    uint16_t subtype;
    // Writes all that the layout holds after the subtype, runs of text included. Where the subtype
    // is unknown these bytes are passed over unread, so their shape does not matter.
    std::function<void(RecordBuilder &)> fields;
    std::string text;  // delivered text, the contained record's "in" included
};

class TypedAttribute : public ::testing::TestWithParam<TypedCase> {};

// A layout read too short or too long starts the next record at a wrong byte, so "in" would be
// lost or garbled. For subtype 6 the walk gives "six", "in" and "after", each closed by a
// paragraph break, and then the document break shown as <END>.
TEST_P(TypedAttribute, ReadsTheLayoutOfItsSubtype) {
    const TypedCase &c = GetParam();
    auto b = Body();
    b.BeginAttribute(sdwtest::kTypedAttributeId).U16(c.subtype);
    c.fields(b);
    b.Text("in").End().Text("after");
    EXPECT_EQ(ConvertBody(b.Build()).text, c.text + "after\n<END>");
}

// The u32 and u16 every known layout begins with; filled with bytes that
// would read as a text tag, so a layout that forgets them goes wrong.
void Lead(RecordBuilder &b) { b.U32(0x54545454).U16(0x5454); }

INSTANTIATE_TEST_SUITE_P(
    Subtypes, TypedAttribute,
    ::testing::Values(TypedCase{6,
                                [](RecordBuilder &b) {
                                    Lead(b);
                                    // One more u16 stands between the lead and the run. As 0x5454
                                    // it would pass for a huge run length if it were not read on
                                    // its own.
                                    b.U16(0x5454).Run("six");
                                },
                                "six\nin\n"},
                      TypedCase{7,
                                [](RecordBuilder &b) {
                                    Lead(b);
                                    // The shortest layout with text: the run follows the lead at
                                    // once.
                                    b.Run("12");
                                },
                                "12\nin\n"},
                      TypedCase{7,
                                [](RecordBuilder &b) {
                                    Lead(b);
                                    // An empty run delivers neither characters nor a paragraph
                                    // break, so no blank line appears before "in".
                                    b.Run("");
                                },
                                "in\n"},
                      TypedCase{8,
                                [](RecordBuilder &b) {
                                    Lead(b);
                                    // This layout is a single byte without a run. Left unread, the
                                    // 'T' would be taken for the tag of a text record and shift
                                    // everything behind it.
                                    b.U8('T');
                                },
                                "in\n"},
                      TypedCase{10,
                                [](RecordBuilder &b) {
                                    Lead(b);
                                    // The empty first run must not end the reading of the
                                    // attribute: the second run is still delivered, and it alone
                                    // gives a break.
                                    b.Run("").Run("A");
                                },
                                "A\nin\n"},
                      TypedCase{20,
                                [](RecordBuilder &b) {
                                    Lead(b);
                                    // Both runs have text here, so each becomes a paragraph of its
                                    // own, in stream order. The next four subtypes share this
                                    // layout.
                                    b.Run("a").Run("b");
                                },
                                "a\nb\nin\n"},
                      TypedCase{21,
                                [](RecordBuilder &b) {
                                    Lead(b);
                                    b.Run("a").Run("b");
                                },
                                "a\nb\nin\n"},
                      TypedCase{23,
                                [](RecordBuilder &b) {
                                    Lead(b);
                                    b.Run("a").Run("b");
                                },
                                "a\nb\nin\n"},
                      TypedCase{30,
                                [](RecordBuilder &b) {
                                    Lead(b);
                                    b.Run("a").Run("b");
                                },
                                "a\nb\nin\n"},
                      TypedCase{34,
                                [](RecordBuilder &b) {
                                    Lead(b);
                                    b.Run("a").Run("b");
                                },
                                "a\nb\nin\n"},
                      TypedCase{12,
                                [](RecordBuilder &b) {
                                    Lead(b);
                                    // The u16 behind the two runs belongs to the attribute. If it
                                    // were forgotten, its bytes would serve as a tag and the first
                                    // length byte, and "in" would be missed.
                                    b.Run("a").Run("b").U16(0x5454);
                                },
                                "a\nb\nin\n"},
                      TypedCase{13,
                                [](RecordBuilder &b) {
                                    Lead(b);
                                    // The extra byte comes before the runs. Read as part of the
                                    // first run's length, it would turn that length into nonsense.
                                    b.U8('T').Run("a").Run("b");
                                },
                                "a\nb\nin\n"},
                      TypedCase{14,
                                [](RecordBuilder &b) {
                                    Lead(b);
                                    // The block between the u32 and the run carries its own count,
                                    // five here, so the reader has to take the size from the
                                    // stream and cannot step over a fixed number of bytes.
                                    b.U32(0x54545454).CountedBytes(5, 'T').Run("f");
                                },
                                "f\nin\n"},
                      TypedCase{24,
                                [](RecordBuilder &b) {
                                    Lead(b);
                                    // One byte and then a single run, a layout that the next
                                    // subtype shares.
                                    b.U8('T').Run("x");
                                },
                                "x\nin\n"},
                      TypedCase{25,
                                [](RecordBuilder &b) {
                                    Lead(b);
                                    b.U8('T').Run("x");
                                },
                                "x\nin\n"},
                      TypedCase{35,
                                [](RecordBuilder &b) {
                                    Lead(b);
                                    // As in subtype 12 something follows the runs, but here it is
                                    // one byte instead of two.
                                    b.Run("a").Run("b").U8('T');
                                },
                                "a\nb\nin\n"},
                      // Unknown subtypes: the rest of the record is passed over.
                      TypedCase{9,
                                [](RecordBuilder &b) {
                                    Lead(b);
                                    // 9 lies between the known subtypes 8 and 10, so a plain range
                                    // check would not do. Passing over the rest also drops the
                                    // contained "in", which is why no text is expected before
                                    // "after".
                                    b.Run("no");
                                },
                                ""},
                      TypedCase{40, [](RecordBuilder &b) { b.Run("no"); }, ""},
                      TypedCase{5, [](RecordBuilder &b) { b.Run("no"); }, ""},
                      TypedCase{36, [](RecordBuilder &b) { b.Run("no"); }, ""}),
    [](const auto &info) {
        // The index keeps the names apart, because subtype 7 occurs twice and GoogleTest wants a
        // unique name for every case of a suite.
        return "Subtype" + std::to_string(info.param.subtype) + "_" + std::to_string(info.index);
    });

TEST(TypedAttributeStop, OnlyTheLastRunsAnswerStopsTheWalk) {
    // The host stops at the second run's break only.
    auto b = Body();
    b.BeginAttribute(sdwtest::kTypedAttributeId).U16(10);
    Lead(b);
    b.Run("first").Run("second").End().Text("next");
    WalkHarness h(b.Build());
    int breaks = 0;
    // Answers 1 at the second break and 0 at the others, so the answer given for "first" cannot be
    // what ends the walk, and the later breaks let the second walk run to the end.
    h.recorder.breakAnswer = [&](uint32_t) { return ++breaks == 2 ? 1 : 0; };
    h.WalkBody();
    EXPECT_EQ(h.recorder.Text(), "first\nsecond\n");
    // Goes on behind the attribute in the same stream. The recorder is not cleared, so its text
    // would show anything delivered twice or left out between the two walks.
    h.WalkBody();
    EXPECT_EQ(h.recorder.Text(), "first\nsecond\nnext\n<END>");
}

// The last run is empty and gives no break, so it has no answer to stop on, and the 1 answered for
// "first" no longer counts. The walk goes on to "next", whose own break stops it, and so <END> is
// missing from the text.
TEST(TypedAttributeStop, AFirstRunsAnswerIsDropped) {
    auto b = Body();
    b.BeginAttribute(sdwtest::kTypedAttributeId).U16(20);
    Lead(b);
    b.Run("first").Run("").End().Text("next");
    WalkHarness h(b.Build());
    h.recorder.breakAnswer = [](uint32_t kind) { return kind == 1 ? 1 : 0; };
    h.WalkBody();
    EXPECT_EQ(h.recorder.Text(), "first\nnext\n");
}

struct ReferenceCase {
    // The last byte of the attribute's record. Its lowest bit decides the kind: clear gives 1, set
    // gives 2.
    uint8_t lastByte;
    int kind;
};

class ReferenceAttribute : public ::testing::TestWithParam<ReferenceCase> {};

// The kind is announced before the content although its byte lies behind it, so the reader has to
// look ahead to the end of the record and come back. The second round shows that the position was
// restored and that the ids count up from 0 to 1.
TEST_P(ReferenceAttribute, AnnouncesItsKindAndSpansItsContentRecord) {
    auto b = Body();
    for (int i = 0; i < 2; ++i) {
        b.BeginAttribute(sdwtest::kReferenceAttributeId).U16(0x5454).CountedBytes(3, 'T');
        b.Begin('N').ShortBlock({}).Text("r" + std::to_string(i)).End();
        // These three bytes follow the content record and are passed over once it ends. The last
        // of them is also the byte that gives the kind.
        b.U16(0x5454).U8(GetParam().lastByte).End();
    }
    b.Text("after");
    auto run = ConvertBody(b.Build());
    const std::string kind = std::to_string(GetParam().kind);
    EXPECT_EQ(
        run.lines,
        (Lines{"OutEmbeddedTextRef " + kind + " 0", "OutTagBegin 0xA00A0000 0 -", "OutChar 114",
               "OutChar 48", "OutBreak 1 0", "OutTagEnd 0xA00A0000 -1",
               "OutEmbeddedTextRef " + kind + " 1", "OutTagBegin 0xA00A0000 1 -", "OutChar 114",
               "OutChar 49", "OutBreak 1 0", "OutTagEnd 0xA00A0000 -1", "OutChar 97", "OutChar 102",
               "OutChar 116", "OutChar 101", "OutChar 114", "OutBreak 1 0", "OutBreak 2 0"}));
}

// 0xFE and 0xFF show that only the lowest bit counts: a test for a non-zero byte would give kind 2
// for 0xFE as well.
INSTANTIATE_TEST_SUITE_P(Kinds, ReferenceAttribute,
                         ::testing::Values(ReferenceCase{0x01, 2}, ReferenceCase{0x00, 1},
                                           ReferenceCase{0xFE, 1}, ReferenceCase{0xFF, 2}));

// The record claims 900 bytes but the stream ends long before, so there is no last byte to look
// at. With no content record inside, nothing closes the span, and the text has "[0:" without a
// closing bracket.
TEST(ReferenceAttributeEdges, LastBytePastTheEndReadsAsKindTwo) {
    auto b = Body();
    b.BeginAttribute(sdwtest::kReferenceAttributeId)
        .U16(0)
        .CountedBytes(0)
        .Text("t")
        .EndClaiming(900);
    auto run = ConvertBody(b.Build());
    EXPECT_EQ(run.lines.front(), "OutEmbeddedTextRef 2 0");
    EXPECT_EQ(run.text, "[0:t\n<END>");
}

// The span opens at the attribute and waits for a content record, even one outside the attribute.
// "a" therefore falls inside the span, which closes after "b", where the 'N' record ends.
TEST(ReferenceAttributeEdges, WithoutContentTheWatchCatchesTheNextContentRecord) {
    auto b = Body();
    b.BeginAttribute(sdwtest::kReferenceAttributeId).U16(0).CountedBytes(0).End();
    b.Text("a");
    // The u16 and the byte are what the watch passes over when the caught record ends. Without
    // them it would eat into the header of the record "c".
    b.Begin('N').ShortBlock({}).Text("b").End().U16(0).U8(0);
    b.Text("c");
    EXPECT_EQ(ConvertBody(b.Build()).text, "[0:a\nb\n]c\n<END>");
}

// Builds the same two objects for both modes, only with a header of another size. Each attribute
// has one byte of its own before its contents, a 'T' so that a reader that forgets it goes wrong.
Bytes TwoObjects(bool asPageStyles) {
    RecordBuilder b;
    b.StreamHeader(asPageStyles ? 2 : 0);
    b.BeginAttribute(sdwtest::kObjectAttribute14Id).U8('T').Text("first").End();
    b.BeginAttribute(sdwtest::kObjectAttribute22Id).U8('T').Text("second").End();
    return b.Build();
}

// What both modes deliver. The first span is closed by the start of the second object and not by
// the end of its own attribute, and the second is still open here, so each test adds the ending it
// expects. The last two numbers of OutEmbeddedTextOwner are the tag id and the object id.
const Lines kTwoObjectsLines = {"OutObjectInfo 14 0 8,0,0,0,0,9,33,0,0,0,0,0,0,0,0,0,0,0,0,0,0",
                                "OutEmbeddedTextOwner 0 0 0",
                                "OutTagBegin 0xA00A0000 0 -",
                                "OutChar 102",
                                "OutChar 105",
                                "OutChar 114",
                                "OutChar 115",
                                "OutChar 116",
                                "OutBreak 1 0",
                                "OutTagEnd 0xA00A0000 -1",
                                "OutObjectInfo 22 1 4,0,0,0,0,0,0,0,0,0,0,0,0,12,36,0,0,0,0,0,0",
                                "OutEmbeddedTextOwner 0 1 1",
                                "OutTagBegin 0xA00A0000 1 -",
                                "OutChar 115",
                                "OutChar 101",
                                "OutChar 99",
                                "OutChar 111",
                                "OutChar 110",
                                "OutChar 100",
                                "OutBreak 1 0"};

TEST(ObjectAttribute, PageStylesCloseTheLastSpanAtTheirEnd) {
    WalkHarness h(TwoObjects(true));
    h.WalkPageStyles();
    Lines expected = kTwoObjectsLines;
    expected.push_back("OutTagEnd 0xA00A0000 -1");
    EXPECT_EQ(h.Lines(), expected);
    // Both counters hold the next free id: objects 0 and 1 and tags 0 and 1 have been given out.
    EXPECT_EQ(h.ctx->area.save.nextObjectId, 2u);
    EXPECT_EQ(h.ctx->area.save.nextTagId, 2u);
}

// In the body the document break comes while the second span is still open, and no OutTagEnd goes
// before it.
TEST(ObjectAttribute, TheBodyLeavesTheLastSpanOpen) {
    Lines expected = kTwoObjectsLines;
    expected.push_back("OutBreak 2 0");
    EXPECT_EQ(ConvertBody(TwoObjects(false)).lines, expected);
}

TEST(ObjectAttribute, BodyIdsFollowThoseOfThePageStyles) {
    WalkHarness h(TwoObjects(true));
    h.WalkPageStyles();
    h.recorder.Clear();
    // The same context walks a body next.
    auto body = Body();
    // A reference uses up a tag id but no object id, which drives the two counters apart: tag 2
    // goes to it, and the object after it gets tag 3 with object id 2.
    body.BeginAttribute(sdwtest::kReferenceAttributeId).U16(0).CountedBytes(0).End();
    body.BeginAttribute(sdwtest::kObjectAttribute14Id).U8(0).End();
    WalkHarness next(body.Build());
    // The second harness has a context of its own, so the counters are carried over by copying the
    // save area before the walk starts.
    next.ctx->area.save = h.ctx->area.save;
    next.WalkBody();
    EXPECT_EQ(next.recorder.Lines("OutTagBegin OutEmbeddedTextOwner"),
              (Lines{"OutTagBegin 0xA00A0000 2 -", "OutEmbeddedTextOwner 0 3 2",
                     "OutTagBegin 0xA00A0000 3 -"}));
}

// This attribute has no fields after its id, so its contained records begin at once.
TEST(OtherAttributes, TransparentAttributeContentsAreWalked) {
    auto b = Body();
    b.BeginAttribute(sdwtest::kTransparentAttributeId).Text("inside").End();
    EXPECT_EQ(ConvertBody(b.Build()).text, "inside\n<END>");
}

TEST(OtherAttributes, UnknownIdSkipsTheRestOfItsBody) {
    // Length 20, short block of 2: the 13 bytes after it are passed over.
    auto b = Body();
    b.BeginAttribute(0x1234).Raw({'T', 'T', 'T', 'T', 'T', 'T', 'T', 'T', 'T', 'T', 'T', 'T', 'T'});
    b.End();
    // Counts 8 bytes of stream header, then 4 of record header, 3 of short block and the 13 passed
    // over. It is checked before "next" is added, as that would change the size.
    ASSERT_EQ(b.Build().size(), 8u + 20u);
    b.Text("next");
    EXPECT_EQ(ConvertBody(b.Build()).text, "next\n<END>");
}

TEST(OtherAttributes, MissingIdBytesCountAsZero) {
    EXPECT_EQ(sdw::AttributeIdOf(0, nullptr), 0);
    const uint8_t data[2] = {0x00, 0x30};
    // The count decides, not what lies in memory: 0x30 stands in the array but is not taken. With
    // both bytes the id is little-endian, 0x00 and 0x30 giving 0x3000.
    EXPECT_EQ(sdw::AttributeIdOf(1, data), 0x0000);
    EXPECT_EQ(sdw::AttributeIdOf(2, data), 0x3000);
    // A short block of one byte after one with a typed attribute id: not typed.
    auto b = Body();
    b.BeginAttribute(sdwtest::kTypedAttributeId).U16(99).End();
    // The fields form a complete subtype 7 layout, so "no" would be delivered if the missing id
    // byte were filled from the record before.
    b.Begin('A').ShortBlock({0x00}).U16(7).U32(0).U16(0).Run("no").End();
    b.Text("yes");
    EXPECT_EQ(ConvertBody(b.Build()).text, "yes\n<END>");
}

// The attribute claims 2 bytes, yet its header and short block already take 7. The walk must not
// go back to the claimed end, which lies inside the header, but go on from where it stands.
TEST(OtherAttributes, AnAttributeShorterThanWhatWasReadEndsThere) {
    auto b = Body();
    b.BeginAttribute(0x1234).EndClaiming(2);
    b.Text("next");
    EXPECT_EQ(ConvertBody(b.Build()).text, "next\n<END>");
}

}  // namespace
