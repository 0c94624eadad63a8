// SPDX-License-Identifier: MIT
// Page and column breaks under extended delivery: a paragraph whose own
// attributes put a break before it gets a VW_PROP_PAGE_BREAK or
// VW_PROP_COLUMN_BREAK span after its other spans, before its characters;
// nothing without the option, nothing for values not known nor for a break
// attribute outside the paragraph's group, and damaged records end the walk
// with nothing else changed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/break_bodies.h"
#include "tests/support/conversion.h"
#include "tests/support/memory_stream.h"
#include "tests/support/structure_runs.h"
#include "tests/support/test_heap.h"

namespace {

using sdwtest::Bytes;
using sdwtest::ConversionOptions;
using sdwtest::Extended;

// The calls without the structure's spans, the breaks' included.
std::vector<std::string> WithoutStructureSpans(const std::vector<std::string> &lines) {
    return sdwtest::WithoutPropertySpans(
        sdwtest::WithoutPropertySpans(lines, VW_PROP_TABLE_BEGIN, VW_PROP_ITALIC),
        VW_PROP_PAGE_BREAK, VW_PROP_COLUMN_BREAK);
}

// Every break span holds "before" and is followed by characters or the
// paragraph's break before any other span.
void ExpectBreaksBeforeTheirParagraphs(const std::vector<std::string> &lines) {
    const std::string page = "OutTagBegin 0xA0010004 " + std::to_string(VW_PROP_PAGE_BREAK) + " ";
    const std::string column =
        "OutTagBegin 0xA0010004 " + std::to_string(VW_PROP_COLUMN_BREAK) + " ";
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!lines[i].starts_with(page) && !lines[i].starts_with(column)) continue;
        std::string value;
        size_t j = i + 1;
        for (; j < lines.size() && lines[j].starts_with("OutChar "); ++j)
            value += static_cast<char>(std::stoi(lines[j].substr(8)));
        ASSERT_EQ(value, "before");
        ASSERT_LT(j, lines.size());
        ASSERT_TRUE(lines[j].starts_with("OutTagEnd 0xA0010004")) << lines[j];
        ASSERT_LT(j + 1, lines.size());
        EXPECT_FALSE(lines[j + 1].starts_with("OutTagBegin")) << lines[j + 1];
    }
}

TEST(ParagraphBreak, WithoutTheOptionNothingChanges) {
    const auto classic = sdwtest::ConvertBody(sdwtest::BreakBody(), ConversionOptions{});
    EXPECT_EQ(classic.text, "First\nPage\nColumn\nNone\nAfter\nStretch\nBold page\nShort\n<END>");
}

TEST(ParagraphBreak, APageOrColumnBreakComesBeforeItsParagraphsCharacters) {
    const auto run = sdwtest::ConvertBody(sdwtest::BreakBody(), Extended());
    EXPECT_EQ(run.text,
              "[582:Standard]"
              "[583:0]First\n"
              "[583:0][608:before]Page\n"
              "[583:0][609:before]Column\n"
              "[583:0]None\n"
              "[583:0]After\n"
              "[583:0]Stretch\n"
              "[583:0][588:0 9][608:before]Bold page\n"
              "[583:0]Short\n<END>");
    ExpectBreaksBeforeTheirParagraphs(run.lines);
    // A host that stops after every paragraph gets the same calls.
    EXPECT_EQ(sdwtest::ConvertBody(sdwtest::BreakBody(), Extended(true)).lines, run.lines);
}

// Every cut of the stream and random changes of its bytes: the walk ends,
// the rest of the calls are those without the structure, and each break
// stands before a paragraph's characters.
TEST(ParagraphBreak, CutAndChangedBodiesEndAndChangeNothingElse) {
    sdwtest::ExpectDamageChangesOnlyTheStructure(
        sdwtest::BreakBody(), 608, 600, WithoutStructureSpans, ExpectBreaksBeforeTheirParagraphs);
}

}  // namespace
