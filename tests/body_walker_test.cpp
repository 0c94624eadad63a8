// SPDX-License-Identifier: MIT
// The record walker: entering and skipping records, the end of a walk, the
// region record's trailer, repeat records, stopping and going on, page-style
// mode, and walks over hostile streams that must all come to an end.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "body/walker.h"
#include "reader/decoders.h"
#include "tests/support/conversion.h"
#include "tests/support/record_builder.h"
#include "tests/support/walk_harness.h"

namespace {

using sdwtest::Bytes;
using sdwtest::ConvertBody;
using sdwtest::RecordBuilder;
using sdwtest::WalkHarness;
using Lines = std::vector<std::string>;

// The header has 3 extra bytes here, 11 in all, so a walk that took its size as fixed would start
// in the wrong place.
RecordBuilder Body() {
    RecordBuilder b;
    b.StreamHeader(3);
    return b;
}

// With or without an end record the result is the same: one paragraph, one document break and a
// single read.
TEST(WalkerEnd, EndRecordAndEndOfStreamBothGiveOneDocumentBreak) {
    for (bool withEndRecord : {true, false}) {
        RecordBuilder b = Body();
        b.Text("ab");
        if (withEndRecord) b.EndRecord();
        auto run = ConvertBody(b.Build());
        EXPECT_EQ(run.lines, (Lines{"OutChar 97", "OutChar 98", "OutBreak 1 0", "OutBreak 2 0"}));
        EXPECT_EQ(run.reads, 1);
    }
}

TEST(WalkerEnd, NothingAfterTheHeaderIsJustTheEnd) {
    EXPECT_EQ(ConvertBody(Body().Build()).lines, Lines{"OutBreak 2 0"});
}

// The first walk delivers its document break at the end record and stops behind it. The second
// finds no bytes left and gives the break again, so a host that reads once too often still gets an
// answer.
TEST(WalkerEnd, AReadAfterTheEndRecordMeetsTheEndOfTheStream) {
    WalkHarness h(Body().Text("a").EndRecord().Build());
    h.WalkBody();
    h.recorder.Clear();
    h.WalkBody();
    EXPECT_EQ(h.Lines(), Lines{"OutBreak 2 0"});
}

TEST(WalkerRecords, UnknownTagsAreSkippedByTheirLength) {
    auto b = Body();
    b.Begin('X').Raw({'T', 1, 2, 3, 4, 5}).End();  // 10 bytes, a 'T' inside not read
    // A tag the walker does not know hides its whole body, even a well-formed run of text.
    b.Begin(0x20).Run("hidden").End();
    b.Text("seen");
    EXPECT_EQ(ConvertBody(b.Build()).text, "seen\n<END>");
}

TEST(WalkerRecords, ContainersAreEnteredAfterTheirOwnFields) {
    auto b = Body();
    for (uint8_t tag : {'E', 'L', 'P', 'l', 'p', 't', 'N'}) {
        // These seven tags share one shape, a short block and then the contained records. The
        // block is filled with 'T', so a walker that entered too early would find a text tag
        // there.
        b.Begin(tag).ShortBlock({'T', 'T', 'T'}).Text(std::string(1, static_cast<char>(tag))).End();
    }
    // Has a counted block behind its short block, and both must be passed before the contents
    // begin.
    b.Begin('r').ShortBlock({1}).CountedBytes(4, 'T').Text("r").End();
    // No fields at all: the contents follow the record header directly.
    b.Begin('S').Text("S").End();
    // A text record is a container too. Its own run is delivered first and the contained record
    // after it.
    b.Begin('T').ShortBlock({9}).Run("outer").Text("inner").End();
    EXPECT_EQ(ConvertBody(b.Build()).text, "E\nL\nP\nl\np\nt\nN\nr\nS\nouter\ninner\n<END>");
}

TEST(WalkerRecords, SingleReturnsAfterOneRecordAtItsFirstContainedRecord) {
    auto b = Body();
    b.Begin('P').ShortBlock({1, 2}).Text("x").End();
    WalkHarness h(b.Build());
    // One step reads the header and the fields of 'P' and returns before its contents, so nothing
    // has been delivered and the reader stands on the contained text record.
    h.WalkBody(sdw::kWalkOneRecord);
    EXPECT_TRUE(h.Lines().empty());
    EXPECT_EQ(sdw::ReaderTell(h.reader), 11u + 4 + 3);  // header 11, record header, short block
}

TEST(WalkerRegion, TrailerAfterTheContentRecordIsPassedOver) {
    auto b = Body();
    // Two counted blocks and three bytes come before the region's contents. The 'T' bytes would
    // start a false record if the walker stopped short of them.
    b.Begin('I').CountedBytes(2).CountedBytes(1).Raw({'T', 'T', 'T'});
    b.Begin('N').ShortBlock({}).Text("one").Text("two").End();
    // The trailer is a u16 count and that many bytes. It is passed over when the content record
    // ends, as its bytes would otherwise be read as record headers.
    b.U16(3).Raw({'T', 'Z', 'T'});  // the region's trailer
    b.End();
    b.Text("after");
    EXPECT_EQ(ConvertBody(b.Build()).text, "one\ntwo\nafter\n<END>");
}

TEST(WalkerRegion, ARegionWithoutContentLeavesItsTrailerToBeReadAsRecords) {
    // The watch stays armed and the next content record anywhere is caught.
    auto b = Body();
    b.Begin('I').CountedBytes(0).CountedBytes(0).Raw({0, 0, 0}).End();
    b.Text("a");
    b.Begin('N').ShortBlock({}).Text("b").End();
    // Comes right after the caught content record, so the count of 2 and its two bytes are passed
    // over as a trailer, and "c" is read from its proper start.
    b.U16(2).Raw({0xEE, 0xEE});
    b.Text("c");
    EXPECT_EQ(ConvertBody(b.Build()).text, "a\nb\nc\n<END>");
}

// "t" comes three times, once as read and twice repeated. Only the record itself is run again: the
// repeated 'P' goes back to no contained records, so the second repeat adds nothing.
TEST(WalkerRepeat, RepeatsTheLastRecordReadWithoutItsContents) {
    auto b = Body();
    b.Begin('P').ShortBlock({}).Text("in").End();
    b.Text("t").Repeat(2);
    b.Begin('P').ShortBlock({}).End().Repeat(3);  // a container: nothing to deliver
    b.Text("end");
    EXPECT_EQ(ConvertBody(b.Build()).text, "in\nt\nt\nt\nend\n<END>");
}

TEST(WalkerRepeat, CountZeroAndACountCutShortRepeatNothing) {
    EXPECT_EQ(ConvertBody(Body().Text("a").Repeat(0).Text("b").Build()).text, "a\nb\n<END>");
    // The record claims 8 bytes, a header and a four-byte count, but only two bytes of the count
    // are there. A count of 5 must not be made up from them.
    auto cut = Body().Text("a").Header('i', 8).Raw({5, 0}).Build();
    EXPECT_EQ(ConvertBody(cut).text, "a\n<END>");
}

TEST(WalkerRepeat, RepeatedRecordsRunTheirWatchChecks) {
    // The repeated content record is caught again and its end fires the watch.
    auto b = Body();
    b.Begin('I').CountedBytes(0).CountedBytes(0).Raw({0, 0, 0});
    b.Begin('N').ShortBlock({}).End();
    b.End();
    // The trailer count stands behind both records, outside the region's own length. It is still
    // passed over because the watch fires where the empty content record ends. Read as part of a
    // header, the two zero bytes would swallow the start of "x".
    b.U16(0);
    b.Text("x");
    auto run = ConvertBody(b.Build());
    EXPECT_EQ(run.text, "x\n<END>");
}

TEST(WalkerRepeat, AHugeCountIsBoundedAndTheWalkEnds) {
    auto b = Body();
    // Repeating an unknown record delivers nothing, so the output cannot show the count. What
    // matters is that the walk gets through the repeat and reaches "z".
    b.Begin('X').End().Repeat(0xFFFFFFFE).Text("z");
    EXPECT_EQ(ConvertBody(b.Build()).text, "z\n<END>");
}

// The last record has to be remembered from one read to the next. If it were forgotten when the
// host stops, "a" would come once and not three times.
TEST(WalkerRepeat, RepeatReadFirstAfterTheHostStoppedRepeatsTheRecordBefore) {
    // The host stops at "a"; the next call begins with the repeat record.
    auto b = Body().Text("a").Repeat(2).Text("b");
    sdwtest::ConversionOptions stop;
    stop.stopAfterEveryParagraph = true;
    auto stopping = ConvertBody(b.Build(), stop);
    EXPECT_EQ(stopping.text, "a\na\na\nb\n<END>");
    // Stopping may change the number of reads but not what is delivered, nor its order.
    EXPECT_EQ(stopping.lines, ConvertBody(b.Build()).lines);
}

TEST(WalkerStop, EachReadReturnsAfterTheFirstParagraphAndTheDocumentComesInOrder) {
    auto b = Body().Text("one").Text("two");
    b.BeginAttribute(sdwtest::kTypedAttributeId).U16(7).U32(0).U16(0).Run("three").End();
    b.Text("four").EndRecord();
    sdwtest::ConversionOptions stop;
    stop.stopAfterEveryParagraph = true;
    auto run = ConvertBody(b.Build(), stop);
    EXPECT_EQ(run.text, "one\ntwo\nthree\nfour\n<END>");
    // One read for each of the four paragraphs and a fifth that meets the end record. The run
    // inside the typed attribute counts as a paragraph like the others.
    EXPECT_EQ(run.reads, 5);
}

TEST(WalkerPageStyles, ClosesAnOpenSpanAtTheEndAndDeliversNoDocumentBreak) {
    // auto makes b an object of its own, which outlives the temporary builder that the chain
    // starts on.
    auto b = RecordBuilder{}.StreamHeader(0);
    b.BeginAttribute(sdwtest::kObjectAttribute14Id).U8(0).Text("h").End();
    WalkHarness h(b.Build());
    h.WalkPageStyles();
    auto lines = h.Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "OutTagEnd 0xA00A0000 -1");
    // The only break is that of the paragraph "h". The document break is left to the body.
    EXPECT_EQ(h.recorder.Lines("OutBreak"), Lines{"OutBreak 1 0"});
    EXPECT_EQ(h.ctx->area.spanOpen, 0);
}

TEST(WalkerPageStyles, WithNoSpanOpenTheEndDeliversNothing) {
    WalkHarness h(RecordBuilder{}.StreamHeader(4).EndRecord().Build());
    h.WalkPageStyles();
    EXPECT_TRUE(h.Lines().empty());
}

// The answer 1 would stop a body walk at "a". Here the walk goes on to "b" and ends only at the
// end record, so "c" stays unread.
TEST(WalkerPageStyles, TheHostAnswerDoesNotEndThePageStyleWalk) {
    WalkHarness h(
        RecordBuilder{}.StreamHeader(0).Text("a").Text("b").EndRecord().Text("c").Build());
    h.recorder.breakAnswer = [](uint32_t) { return 1; };
    h.WalkPageStyles();
    EXPECT_EQ(h.recorder.Text(), "a\nb\n");
}

// No record has been read yet when the repeat comes, so there is nothing to run again and the walk
// goes on with "a".
TEST(WalkerPageStyles, RepeatFirstInThePageStylesRepeatsNothing) {
    WalkHarness h(RecordBuilder{}.StreamHeader(0).Repeat(3).Text("a").Build());
    h.WalkPageStyles();
    EXPECT_EQ(h.recorder.Text(), "a\n");
}

// ---------------------------------------------------------------------------
// Hostile streams: every walk must end. Each stream is converted whole (one
// VwStreamRead must return with the kind-2 break) and stopping after every
// paragraph (every read must make progress until the kind-2 break).

struct HostileCase {
    // Only a pointer: the text must live as long as the case does, see the static names in
    // HostileCases().
    const char *name;
    Bytes body;
};

class HostileBody : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileBody, EveryWalkEnds) {
    const Bytes &body = GetParam().body;
    auto whole = ConvertBody(body);
    EXPECT_TRUE(whole.ended);
    EXPECT_EQ(whole.reads, 1);
    sdwtest::ConversionOptions stop;
    stop.stopAfterEveryParagraph = true;
    // Bounds a conversion whose reads return without getting any further, so that it fails on
    // ended instead of running on.
    stop.maxReads = 10000;
    auto stopping = ConvertBody(body, stop);
    EXPECT_TRUE(stopping.ended);
    // Holds even for broken records: where the host stops must not change how the bytes are read.
    EXPECT_EQ(stopping.lines, whole.lines);

    WalkHarness h(body);  // the same bytes as page styles
    h.WalkPageStyles();
    // Any stream may end the page styles early or late, but the document break must not come from
    // them.
    for (const std::string &line : h.Lines()) EXPECT_NE(line, "OutBreak 2 0");
}

std::vector<HostileCase> HostileCases() {
    std::vector<HostileCase> cases;
    const uint8_t tags[] = {'A', 'E', 'I', 'L', 'N', 'P', 'S', 'T',
                            'i', 'l', 'p', 'r', 't', 'X', 0};
    // Static, because the cases keep c_str() pointers into these strings and are used after this
    // function has returned.
    static std::vector<std::string> names;
    // A vector that grows moves its strings, and the pointers taken before would dangle. 15 tags
    // with 6 names each need 90 places, well within the 200.
    names.reserve(200);
    for (uint8_t tag : tags) {
        // A record's length counts its own 4-byte header, so 0 to 3 are too short for any record.
        // A walker that jumped to such an end would go back to the same header for ever.
        for (uint32_t length = 0; length <= 3; ++length) {
            names.push_back(std::string("Tag") + std::to_string(tag) + "Length" +
                            std::to_string(length));
            cases.push_back(
                {names.back().c_str(),
                 Body().Text("a").Header(tag, length).Header(tag, length).Text("b").Build()});
        }
        names.push_back(std::string("Tag") + std::to_string(tag) + "ClaimsTooMuch");
        // The largest length that the three bytes can hold, with only three bytes behind it.
        cases.push_back(
            {names.back().c_str(), Body().Header(tag, 0xFFFFFF).Raw({1, 2, 3}).Build()});
        names.push_back(std::string("Tag") + std::to_string(tag) + "Cut");
        cases.push_back({names.back().c_str(), Body().Header(tag, 40).U8(15).Build()});
    }
    cases.push_back({"RepeatFirst", Body().Repeat(5).Text("a").Build()});
    // The second repeat follows a repeat record, which must not end in a record that repeats
    // itself without end.
    cases.push_back({"RepeatAfterRepeat", Body().Text("a").Repeat(2).Repeat(2).Build()});
    cases.push_back({"RepeatLast", Body().Text("a").Repeat(3).Build()});
    cases.push_back({"RepeatOfEnd", Body().EndRecord().Repeat(3).Text("x").Build()});
    // The repeat sits inside the record it refers to, so the last record read is the one that
    // still contains it.
    cases.push_back(
        {"RepeatInsideText", Body().Begin('T').ShortBlock({}).Run("a").Repeat(4).End().Build()});
    cases.push_back({"RepeatHuge", Body().Text("a").Repeat(0xFFFFFFFE).Build()});
    cases.push_back(
        {"RepeatOfARepeatedReference", Body()
                                           .BeginAttribute(sdwtest::kReferenceAttributeId)
                                           .U16(0)
                                           .CountedBytes(0)
                                           .End()
                                           .Repeat(3)
                                           .Build()});
    // 'P' claims 200 bytes and so runs past the end of the content record around it, the place
    // where the region's watch is due to fire. The walk must end although that position is stepped
    // over.
    cases.push_back({"WatchOverrun", Body()
                                         .Begin('I')
                                         .CountedBytes(0)
                                         .CountedBytes(0)
                                         .Raw({0, 0, 0})
                                         .Begin('N')
                                         .ShortBlock({})
                                         .Begin('P')
                                         .ShortBlock({})
                                         .EndClaiming(200)
                                         .End()
                                         .End()
                                         .U16(0)
                                         .Text("z")
                                         .Build()});
    cases.push_back(
        {"ReferenceLastBytePastTheEnd", Body()
                                            .BeginAttribute(sdwtest::kReferenceAttributeId)
                                            .U16(0)
                                            .CountedBytes(0)
                                            .Text("ref")
                                            .EndClaiming(5000)
                                            .Build()});
    cases.push_back(
        {"ReferenceLengthZero",
         Body().BeginAttribute(sdwtest::kReferenceAttributeId).EndClaiming(0).Text("a").Build()});
    // Subtype 14 with a counted block that claims 900 bytes where the stream ends.
    cases.push_back({"TypedCutShort", Body()
                                          .BeginAttribute(sdwtest::kTypedAttributeId)
                                          .U16(14)
                                          .U32(0)
                                          .U16(0)
                                          .U32(0)
                                          .U16(900)
                                          .Build()});
    // The run claims 65535 bytes and has one.
    cases.push_back(
        {"CountedRunCutShort", Body().Begin('T').ShortBlock({}).U16(0xFFFF).Raw({'a'}).Build()});
    // Fewer bytes than the shortest stream header, which has 8. The read must still end with a
    // document break.
    cases.push_back({"HeaderCutShort", Bytes{1, 2, 3}});
    cases.push_back({"HeaderCountPastTheEnd", Bytes{1, 2, 3, 4, 5, 6, 7, 200, 1}});
    cases.push_back({"AllFF", Bytes(64, 0xFF)});
    cases.push_back({"AllZero", Bytes(64, 0x00)});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Streams, HostileBody, ::testing::ValuesIn(HostileCases()),
                         [](const auto &info) { return std::string(info.param.name); });

// Truncations and byte changes of a document that uses every record kind:
// each variant must still end in one read and give the same output when the
// host stops after every paragraph.
Bytes RichBody() {
    auto b = Body();
    // Stays open until the End() before the end record, so all the records below are contained in
    // this one.
    b.Begin('P').ShortBlock({1, 2, 3});
    b.Begin('I').CountedBytes(2).CountedBytes(1).Raw({7, 7, 7});
    // Inside the region the content record is followed by its trailer, a count of 1 and one byte.
    b.Begin('N').ShortBlock({}).Text("region").End().U16(1).U8(0).End();
    b.Text("tab\tline\nend\xFF").Repeat(1);
    b.BeginAttribute(sdwtest::kTypedAttributeId).U16(10).U32(1).U16(2).Run("x").Run("y").End();
    b.BeginAttribute(sdwtest::kReferenceAttributeId).U16(0).CountedBytes(2);
    b.Begin('N').ShortBlock({}).Text("ref").End().U16(0).U8(1).End();
    b.BeginAttribute(sdwtest::kObjectAttribute22Id).U8(0).Text("obj").End();
    b.BeginAttribute(sdwtest::kTransparentAttributeId).Text("clear").End();
    b.BeginAttribute(0x1234).Raw({'T', 'T'}).End();
    b.Begin('r').ShortBlock({}).CountedBytes(3).End();
    b.End().EndRecord();
    return b.Build();
}

TEST(HostileVariants, TruncatedAndChangedDocumentsAllEnd) {
    const Bytes rich = RichBody();
    // A fixed seed makes the same 200 variants on each run, so the variant number in a failure
    // message is enough to find it again. The unsigned arithmetic wraps, as the generator needs.
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    sdwtest::ConversionOptions stop;
    stop.stopAfterEveryParagraph = true;
    stop.maxReads = 10000;
    // Goes from the empty stream up to and including the whole document, so every record is cut at
    // each of its bytes.
    for (size_t length = 0; length <= rich.size(); ++length) {
        Bytes cut(rich.begin(), rich.begin() + static_cast<std::ptrdiff_t>(length));
        auto whole = ConvertBody(cut);
        ASSERT_TRUE(whole.ended) << "cut at " << length;
        ASSERT_EQ(ConvertBody(cut, stop).lines, whole.lines) << "cut at " << length;
    }
    for (int variant = 0; variant < 200; ++variant) {
        Bytes changed = rich;
        // Changes up to three bytes, since a position can be drawn twice or the new value can
        // equal the old. The shifts leave out the lowest bits, which repeat after few steps in a
        // generator of this kind.
        for (int k = 0; k < 3; ++k)
            changed[(next() >> 8) % changed.size()] = static_cast<uint8_t>(next() >> 16);
        auto whole = ConvertBody(changed);
        ASSERT_TRUE(whole.ended) << "variant " << variant;
        ASSERT_EQ(whole.reads, 1);
        auto stopping = ConvertBody(changed, stop);
        ASSERT_TRUE(stopping.ended) << "variant " << variant;
    }
}

// Makes sure the changed documents start from one that is read in full. The 0xFF leaves no mark in
// the text, the unknown attribute gives nothing, and the span of the object stays open at the end
// as it does in any body.
TEST(HostileVariants, TheRichDocumentReadsAsExpected) {
    EXPECT_EQ(ConvertBody(RichBody()).text,
              "region\ntab\tline\nend\ntab\tline\nend\nx\ny\n[0:ref\n][1:obj\nclear\n<END>");
}

}  // namespace
