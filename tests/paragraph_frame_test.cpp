// SPDX-License-Identifier: MIT
// Text frames kept in a body paragraph under extended delivery: a frame
// span anchored in that paragraph, not body text; pictures give nothing;
// damaged frames end inside their record.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/conversion.h"
#include "frame/structure_state.h"
#include "tests/support/damage_sweep.h"
#include "tests/support/list_bodies.h"
#include "tests/support/memory_stream.h"
#include "tests/support/record_builder.h"
#include "tests/support/sample_bodies.h"
#include "tests/support/structure_runs.h"
#include "tests/support/walk_harness.h"

namespace {

using sdwtest::Bytes;
using sdwtest::ConversionOptions;
using sdwtest::Extended;
using sdwtest::RecordBuilder;

TEST(ParagraphFrame, IsAFrameSpanAnchoredInItsParagraph) {
    const Bytes body = sdwtest::ParagraphFrameBody(sdwtest::kWriter5Lead);
    const auto run = sdwtest::ConvertBody(body, Extended());
    ASSERT_TRUE(run.ended);
    // The picture frame gives nothing, and leaves no anchor behind: the
    // footnote's is its own.
    EXPECT_EQ(run.text,
              "Before\n\n[525:1][526:0][0:Frame text\nits second line\n]Picture:\nA note.\n"
              "[525:3][526:6][1:The footnote\n]<END>");
    EXPECT_NE(std::find(run.lines.begin(), run.lines.end(),
                        "OutObjectInfo 40 0 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"),
              run.lines.end());
    // Classic delivery: the frame's text is body text.
    const auto classic = sdwtest::ConvertBody(body);
    EXPECT_EQ(classic.text,
              "Before\n\nFrame text\nits second line\nPicture:\nA note.\n[0:The footnote\n]<END>");
}

// Frames in a paragraph of a footnote, or after the body text record they
// follow, are containers as before.
TEST(ParagraphFrame, OnlyAFrameInsideTheLastBodyTextRecordIsOne) {
    RecordBuilder b;
    b.StreamHeader(0, sdwtest::kWriter5Lead);
    b.Begin('N').ShortBlock({});
    b.Text("Text");
    sdwtest::AppendTextFrame(b, {"outside"});
    b.End().EndRecord();
    const auto run = sdwtest::ConvertBody(b.Build(), Extended());
    EXPECT_EQ(run.text.find("[525:"), std::string::npos) << run.text;
    for (const std::string &line : run.lines) EXPECT_FALSE(line.starts_with("OutObjectInfo 40"));
}

TEST(ParagraphFrame, CutAndChangedBodiesEnd) {
    sdwtest::ExpectCutsAndChangesEnd(sdwtest::ParagraphFrameBody(sdwtest::kWriter5Lead), Extended(),
                                     1521);
}

// Every tag with short lengths in the frame's place.
TEST(ParagraphFrame, ShortRecordsInAParagraphEnd) {
    for (uint32_t length : {0u, 1u, 3u, 4u, 5u, 9u}) {
        SCOPED_TRACE(length);
        RecordBuilder b;
        b.StreamHeader(0, sdwtest::kWriter5Lead);
        b.Begin('T').ShortBlock({}).Run("x");
        b.Header('l', length);
        sdwtest::AppendTextFrame(b, {"kept"});
        b.End().Text("next").EndRecord();
        ASSERT_TRUE(sdwtest::ConvertBody(b.Build(), Extended()).ended);
    }
}

// A frame's paragraphs get their style, kind, list item and emphasis as
// the body's do, and a frame's rule does not number the body's list items.
TEST(FrameStructure, AFramesParagraphsHaveTheirKindsAndItsListsAreItsOwn) {
    const auto run = sdwtest::ConvertBody(sdwtest::FrameListBody(), Extended());
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.text,
              "[582:Standard][582:Heading 1][0:[583:1][584:1]Frame <heading>\n"
              "[583:0][585:1][592:2][595:\x95]Frame item\n[583:0][588:4 8]one bold word\n]"
              "[583:0][585:1][592:1][593:1][594:1][595:1.]Body item\n"
              "[583:0][585:1][592:1][593:2][594:1][595:2.]Second\n"
              "[525:1][526:0][1:[583:0][585:1][592:2][595:\x95]Inner item\n]"
              "[583:0][585:1][592:1][593:3][594:1][595:3.]Third\n[583:0]After\n<END>");
    // Without extended delivery, the frames' paragraphs as they were.
    const auto classic = sdwtest::ConvertBody(sdwtest::FrameListBody());
    EXPECT_EQ(classic.text, "Body item\nSecond\nInner item\nThird\nAfter\n<END>");
}

// The same frames walked as page styles give their text only: the page
// styles' paragraphs get no kinds.
TEST(FrameStructure, PageStylesFramesGiveTheirTextOnly) {
    sdwtest::WalkHarness styles(sdwtest::FrameListBody());
    styles.ctx->extended.on = 1;
    styles.ctx->extended.structure = sdw::StructureStateCreate();
    ASSERT_NE(styles.ctx->extended.structure, nullptr);
    styles.WalkPageStyles();
    sdw::StructureStateRelease(styles.ctx->extended.structure);
    styles.ctx->extended.structure = nullptr;
    const std::vector<std::string> lines = styles.Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "OutObjectInfo 40 0 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0"),
              lines.end());
    for (const std::string &line : lines)
        EXPECT_FALSE(line.starts_with("OutTagBegin 0xA0010004 58")) << line;
}

TEST(FrameStructure, CutAndChangedBodiesEnd) {
    sdwtest::ExpectCutsAndChangesEnd(sdwtest::FrameListBody(), Extended(), 2024);
    sdwtest::ExpectCutsAndChangesEnd(sdwtest::FrameListBody(), Extended(true), 77, 200);
}

}  // namespace
