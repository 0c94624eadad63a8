// SPDX-License-Identifier: MIT
// Counted text runs: what each byte becomes, when the closing break comes,
// whose answer counts, and a run cut off by the end of the stream.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "body/text_run.h"
#include "tests/support/record_builder.h"
#include "tests/support/walk_harness.h"

namespace {

using sdw::kBreakAlways;
using sdw::kBreakUnlessEmpty;
using sdwtest::Bytes;
using sdwtest::RecordBuilder;
using sdwtest::WalkHarness;
using Lines = std::vector<std::string>;

struct RunCase {
    const char *name;
    Bytes stored;  // the run as stored: count and bytes
    sdw::RunBreak closing;
    int32_t answer;  // the host's answer to every break
    Lines expected;
    uint16_t result;
};

Bytes RunOf(std::string_view text) { return RecordBuilder{}.Run(text).Build(); }

class TextRun : public ::testing::TestWithParam<RunCase> {};

TEST_P(TextRun, DeliversEachByteAndClosesWithABreak) {
    const RunCase &c = GetParam();
    WalkHarness h(c.stored);
    h.recorder.breakAnswer = [&](uint32_t) { return c.answer; };
    uint16_t result = sdw::DeliverTextRun(h.reader, h.ctx, c.closing);
    EXPECT_EQ(h.Lines(), c.expected);
    EXPECT_EQ(result, c.result);
    EXPECT_TRUE(h.recorder.UserValuesIntact());
}

const std::string kTabsAndLines = {65, 9, 66, 10, 67};
const std::string kOnly255 = {'\xFF'};
const std::string kOddBytes = {0, 13, '\x80', '\xFE', '\xFF', 'x'};

INSTANTIATE_TEST_SUITE_P(
    Runs, TextRun,
    ::testing::Values(
        RunCase{"EmptyForced", RunOf(""), kBreakAlways, 7, {"OutBreak 1 0"}, 7},
        RunCase{"EmptyNotForced", RunOf(""), kBreakUnlessEmpty, 7, {}, 0},
        RunCase{"TabAndLineFeed",
                RunOf(kTabsAndLines),
                kBreakUnlessEmpty,
                0,
                {"OutChar 65", "OutSpecialChar 1", "OutChar 66", "OutBreak 1 0", "OutChar 67",
                 "OutBreak 1 0"},
                0},
        // Only the closing break's answer is the result, not the line feed's.
        RunCase{"AnswerOfClosingBreakOnly",
                RunOf(std::string{10, 'a'}),
                kBreakUnlessEmpty,
                3,
                {"OutBreak 1 0", "OutChar 97", "OutBreak 1 0"},
                3},
        RunCase{"Only255StillClosed", RunOf(kOnly255), kBreakUnlessEmpty, 0, {"OutBreak 1 0"}, 0},
        RunCase{"OtherBytesAsStored",
                RunOf(kOddBytes),
                kBreakAlways,
                0,
                {"OutChar 0", "OutChar 13", "OutChar 128", "OutChar 254", "OutChar 120",
                 "OutBreak 1 0"},
                0},
        RunCase{"AnswerLow16Bits",
                RunOf("a"),
                kBreakAlways,
                0x10000,
                {"OutChar 97", "OutBreak 1 0"},
                0},
        RunCase{"AnswerTruncated",
                RunOf("a"),
                kBreakAlways,
                0x12345,
                {"OutChar 97", "OutBreak 1 0"},
                0x2345},
        // Cut off by the end of the stream: what is there, then the break.
        RunCase{"CutInsideText",
                RecordBuilder{}.U16(5).Raw({'a', 'b'}).Build(),
                kBreakUnlessEmpty,
                0,
                {"OutChar 97", "OutChar 98", "OutBreak 1 0"},
                0},
        RunCase{"CutCountIsNotEmpty", Bytes{3}, kBreakUnlessEmpty, 5, {"OutBreak 1 0"}, 5},
        RunCase{"NothingLeft", Bytes{}, kBreakUnlessEmpty, 0, {"OutBreak 1 0"}, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(TextRunEnd, StopsAtTheFirstByteRequestThatMeetsTheEnd) {
    // Count 60000 but two bytes: one Read fills the buffer, a second meets
    // the end, and the run asks for nothing more.
    WalkHarness h(RecordBuilder{}.U16(60000).Raw({'a', 'b'}).Build());
    sdw::DeliverTextRun(h.reader, h.ctx, sdw::kBreakUnlessEmpty);
    EXPECT_EQ(h.stream->calls.read, 2);
    EXPECT_EQ(h.Lines().size(), 3u);
}

TEST(TextRunEnd, ACutCountMakesNoFurtherRequest) {
    WalkHarness h(Bytes{0x41});
    sdw::DeliverTextRun(h.reader, h.ctx, sdw::kBreakUnlessEmpty);
    EXPECT_EQ(h.stream->calls.read, 2);  // the buffer fill and the request that met the end
    EXPECT_EQ(h.Lines(), Lines{"OutBreak 1 0"});
}

TEST(TextRunEnd, LeavesTheReaderJustAfterTheRun) {
    WalkHarness h(RecordBuilder{}.Run("abc").U8(0x77).Build());
    sdw::DeliverTextRun(h.reader, h.ctx, sdw::kBreakUnlessEmpty);
    EXPECT_EQ(sdw::ReaderTell(h.reader), 5u);
    EXPECT_EQ(sdw::ReaderGetByte(h.reader), 0x77);
}

}  // namespace
