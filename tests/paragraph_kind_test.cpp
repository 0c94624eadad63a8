// SPDX-License-Identifier: MIT
// Paragraph styles and kinds under extended delivery: the body's name pool,
// then before each paragraph its style's number, its heading level and its
// list level; nothing of it without the option, and a damaged pool or short
// block never reads past its record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/conversion.h"
#include "tests/support/memory_stream.h"
#include "tests/support/record_builder.h"
#include "tests/support/table_bodies.h"
#include "tests/support/structure_runs.h"
#include "tests/support/test_heap.h"

namespace {

using sdwtest::Bytes;
using sdwtest::ConversionOptions;
using sdwtest::Extended;
using sdwtest::RecordBuilder;
using sdwtest::WithoutStructure;

// The calls without the spans of the ids VW_PROP_STYLE_NAME to VW_PROP_LIST_LEVEL.
std::vector<std::string> WithoutKindSpans(const std::vector<std::string> &lines) {
    return sdwtest::WithoutPropertySpans(lines, VW_PROP_STYLE_NAME, VW_PROP_LIST_LEVEL);
}

TEST(ParagraphKinds, WithoutTheOptionNothingChanges) {
    const Bytes body = sdwtest::ParagraphKindBody(sdwtest::kWriter4Lead);
    const auto plain = sdwtest::ConvertBody(body);
    EXPECT_EQ(plain.text, "Title\nOne\nTwo\nPlain\nUnnumbered\nStranger\n<END>");
}

TEST(ParagraphKinds, EachParagraphIsPrecededByItsStyleAndKind) {
    for (std::string_view lead :
         {sdwtest::kWriter5Lead, sdwtest::kWriter4Lead, sdwtest::kWriter3Lead}) {
        SCOPED_TRACE(std::string(lead.data()));
        const Bytes body = sdwtest::ParagraphKindBody(lead);
        const auto run = sdwtest::ConvertBody(body, Extended());
        EXPECT_EQ(run.text,
                  "[582:Standard][582:Heading 2][582:Mine]"
                  "[583:1][584:2]Title\n"
                  "[583:0][585:1]One\n"
                  "[583:0][585:2]Two\n"
                  "[583:2]Plain\n"
                  "[583:0]Unnumbered\n"
                  "[583:9]Stranger\n<END>");
        EXPECT_EQ(WithoutKindSpans(run.lines), WithoutStructure(body));
        EXPECT_EQ(sdwtest::ConvertBody(body, Extended(true)).lines, run.lines);
    }
}

// An empty name still takes its place, so the numbers stay right.
TEST(ParagraphKinds, AnEmptyNameIsASpanToo) {
    RecordBuilder b;
    b.StreamHeader(0, sdwtest::kWriter5Lead);
    sdwtest::AppendNamePool(b, {{0xFFFF, ""}, {0x080A, "H1"}});
    b.Begin('T').Raw({0x04, 1, 0, 0xFE, 0xFF}).Run("Top").End();
    b.EndRecord();
    EXPECT_EQ(sdwtest::ConvertBody(b.Build(), Extended()).text,
              "[582:][582:H1][583:1][584:1]Top\n<END>");
}

// A pool that claims more names than its record holds, or a name longer
// than what is left: the names that fit, and the walk goes on after it.
TEST(ParagraphKinds, APoolClaimingMoreThanItsRecordEndsThere) {
    RecordBuilder b;
    b.StreamHeader(0, sdwtest::kWriter5Lead);
    b.Begin('!').U8(1).U16(40).U16(0x0800).Run("Standard").U16(0x080A).U16(500).Raw({'H', '1'});
    b.End();
    b.Text("After");
    b.EndRecord();
    EXPECT_EQ(sdwtest::ConvertBody(b.Build(), Extended()).text, "[582:Standard]After\n<END>");
}

TEST(ParagraphKinds, CutAndChangedBodiesEndAndKeepTheirText) {
    const Bytes kinds = sdwtest::ParagraphKindBody(sdwtest::kWriter4Lead);
    // A cut pool record ends where the stream does, as a skip does.
    sdwtest::ExpectDamageChangesOnlyTheStructure(kinds, 2025, 400, WithoutKindSpans,
                                                 [](const std::vector<std::string> &) {});
}

}  // namespace
