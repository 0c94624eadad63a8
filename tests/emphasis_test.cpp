// SPDX-License-Identifier: MIT
// Bold and italic under extended delivery: each paragraph's stretches that
// its own attributes (its group's and its characters') set in bold or
// italic, as offsets in its delivered characters, before its characters;
// nothing without the option, nothing for values not known, and damaged
// records never give a stretch past their paragraph's characters.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/conversion.h"
#include "tests/support/emphasis_bodies.h"
#include "tests/support/memory_stream.h"
#include "tests/support/record_builder.h"
#include "tests/support/structure_runs.h"
#include "tests/support/test_heap.h"

namespace {

using sdwtest::Bytes;
using sdwtest::ConversionOptions;
using sdwtest::Extended;
using sdwtest::RecordBuilder;

// The calls without the spans of the ids VW_PROP_TABLE_BEGIN to VW_PROP_ITALIC.
std::vector<std::string> WithoutStructureSpans(const std::vector<std::string> &lines) {
    return sdwtest::WithoutPropertySpans(lines, VW_PROP_TABLE_BEGIN, VW_PROP_ITALIC);
}

// Every emphasis span holds "first end" with first < end, and end is at
// most the number of characters its paragraph delivers (up to the next
// kind-1 break or the end).
void ExpectStretchesInTheirParagraphs(const std::vector<std::string> &lines) {
    std::vector<uint32_t> ends;
    std::string value;
    bool inEmphasis = false;
    uint32_t characters = 0;
    auto check = [&] {
        for (uint32_t end : ends) ASSERT_LE(end, characters);
        ends.clear();
        characters = 0;
    };
    for (const std::string &line : lines) {
        if (line.starts_with("OutTagBegin 0xA0010004 " + std::to_string(VW_PROP_BOLD) + " ") ||
            line.starts_with("OutTagBegin 0xA0010004 " + std::to_string(VW_PROP_ITALIC) + " ")) {
            inEmphasis = true;
            value.clear();
        } else if (inEmphasis && line.starts_with("OutChar ")) {
            value += static_cast<char>(std::stoi(line.substr(8)));
        } else if (inEmphasis && line.starts_with("OutTagEnd")) {
            inEmphasis = false;
            const size_t space = value.find(' ');
            ASSERT_NE(space, std::string::npos) << value;
            const uint32_t first = static_cast<uint32_t>(std::stoul(value.substr(0, space)));
            const uint32_t end = static_cast<uint32_t>(std::stoul(value.substr(space + 1)));
            ASSERT_LT(first, end) << value;
            ends.push_back(end);
        } else if (line.starts_with("OutTagBegin")) {
            check();  // any other span: what came before is another paragraph's
        } else if (line.starts_with("OutChar ") || line.starts_with("OutSpecialChar ") ||
                   line.starts_with("OutBreak " + std::to_string(VW_BREAK_LINE) + " ")) {
            ++characters;
        } else if (line.starts_with("OutBreak ")) {
            check();
        }
    }
    check();
}

TEST(Emphasis, WithoutTheOptionNothingChanges) {
    const Bytes body = sdwtest::EmphasisBody();
    const auto classic = sdwtest::ConvertBody(body, ConversionOptions{});
    EXPECT_EQ(classic.text, "Bold all\none two three\nNot bold\nabcd\nunknown\nshort\n<END>");
}

TEST(Emphasis, EachParagraphsStretchesComeBeforeItsCharacters) {
    const auto run = sdwtest::ConvertBody(sdwtest::EmphasisBody(), Extended());
    EXPECT_EQ(run.text,
              "[582:Standard]"
              "[583:0][588:0 8]Bold all\n"
              "[583:0][588:4 7][589:8 13]one two three\n"
              "[583:0][588:3 8][589:0 4][589:5 8]Not bold\n"
              "[583:0][588:2 5]a<SHY>bcd\n"
              "[583:0]unknown\n"
              "[583:0][589:2 5]short\n<END>");
    // A host that stops after every paragraph gets the same calls.
    EXPECT_EQ(sdwtest::ConvertBody(sdwtest::EmphasisBody(), Extended(true)).lines, run.lines);
}

// Underline (0x100D): kind 1, a single line, is delivered; kind 0 (none)
// and other kinds (dotted, ...) are not, and kind 0 over an underlined
// paragraph takes its stretch out.
TEST(Emphasis, UnderlineOfASingleLineOnly) {
    RecordBuilder b;
    b.StreamHeader(2, sdwtest::kWriter5Lead);
    b.Begin('T').Raw({0x02, 0, 0}).Run("one two three four");
    b.Begin('A').ShortBlock({0x0D, 0x10, 0, 0, 0, 0, 3, 0}).U8(1).End();
    b.Begin('A').ShortBlock({0x0D, 0x10, 0, 0, 4, 0, 7, 0}).U8(0).End();
    b.Begin('A').ShortBlock({0x0D, 0x10, 0, 0, 8, 0, 13, 0}).U8(3).End();
    b.End();
    b.Begin('T').Raw({0x02, 0, 0}).Run("all but this");
    b.Begin('S').Begin('A').ShortBlock({0x0D, 0x10, 0, 0}).U8(1).End().End();
    b.Begin('A').ShortBlock({0x0D, 0x10, 0, 0, 8, 0, 12, 0}).U8(0).End();
    b.End();
    b.EndRecord();
    EXPECT_EQ(sdwtest::ConvertBody(b.Build(), Extended()).text,
              "[583:0][600:0 3]one two three four\n[583:0][600:0 8]all but this\n<END>");
}

TEST(Emphasis, MoreStretchesThanKeptGiveNoneOfTheirKind) {
    RecordBuilder b;
    b.StreamHeader(2, sdwtest::kWriter5Lead);
    b.Begin('T').Raw({0x02, 0, 0}).Run(std::string(100, 'x'));
    for (uint16_t i = 0; i < 33; ++i)
        b.Begin('A')
            .ShortBlock({0x0E, 0x10, 0, 0, static_cast<uint8_t>(i * 3), 0,
                         static_cast<uint8_t>(i * 3 + 1), 0})
            .U8(8)
            .End();
    b.Begin('A').ShortBlock({0x0A, 0x10, 0, 0, 0, 0, 1, 0}).U8(2).End();
    b.End();
    b.EndRecord();
    EXPECT_EQ(sdwtest::ConvertBody(b.Build(), Extended()).text,
              "[583:0][589:0 1]" + std::string(100, 'x') + "\n<END>");
}

// Every cut of the stream, short blocks and records cut short, and random
// changes of its bytes: the walk ends, the rest of the calls are those
// without the structure, and every stretch lies in its paragraph.
TEST(Emphasis, CutAndChangedBodiesEndAndKeepTheirStretchesInTheirParagraphs) {
    sdwtest::ExpectDamageChangesOnlyTheStructure(
        sdwtest::EmphasisBody(), 588, 600, WithoutStructureSpans, ExpectStretchesInTheirParagraphs);
}

}  // namespace
