// SPDX-License-Identifier: MIT
// List items under extended delivery: each item's kind, number, number
// format and label from the numbering rules (a Writer 3.x text's rule
// records, a Writer 5 document's "SwNumRules"), right after its list level
// and before its characters; nothing without the option, nothing that the
// rules do not say for certain, and damaged records and streams never end
// a walk early or change the text.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sdwhostutil.h"
#include "tests/support/conversion.h"
#include "tests/support/damage_sweep.h"
#include "tests/support/list_bodies.h"
#include "tests/support/memory_stream.h"
#include "tests/support/property_builder.h"
#include "tests/support/recorded_point.h"
#include "tests/support/recorder.h"
#include "tests/support/record_builder.h"
#include "tests/support/structure_runs.h"
#include "tests/support/table_bodies.h"

namespace {

using sdwtest::Bytes;
using sdwtest::Extended;

std::vector<std::string> WithoutListSpans(const std::vector<std::string> &lines) {
    return sdwtest::WithoutPropertySpans(lines, VW_PROP_LIST_KIND, VW_PROP_LIST_LABEL);
}

Bytes EmptyPageStyles() {
    sdwtest::RecordBuilder b;
    b.StreamHeader(2, sdwtest::kWriter5Lead);
    b.EndRecord();
    return b.Build();
}

// A Writer 5 document of the body and rules, through VwStreamSection.
sdwtest::Conversion ConvertWithRules(const Bytes &body, const Bytes &rules,
                                     const sdwtest::ConversionOptions &options) {
    auto storage = sdwtest::MakeStorage({{"StarWriterDocument", body},
                                         {"SfxDocumentInfo", sdwtest::BuildDocumentInfo({})},
                                         {"SwPageStyleSheets", EmptyPageStyles()},
                                         {"SwNumRules", rules}});
    return sdwtest::Convert(*storage, options);
}

// The text from the first paragraph on: the property spans of the
// document information (before the body) left out.
std::string BodyText(const std::string &text) {
    const size_t at = text.find("[582:");
    return at == std::string::npos ? text : text.substr(at);
}

TEST(ListItems, WithoutTheOptionNothingChanges) {
    const auto classic = sdwtest::ConvertBody(sdwtest::Writer3ListBody(), {});
    EXPECT_EQ(classic.text,
              "Intro\nOne\nTwo\nSub\nSub2\nThree\nHidden\nFour\nDeep\nPlain\nDot\nLetter\n"
              "Roman\n<END>");
}

// 585 level, 592 kind, 593 number, 594 format, 595 label.
TEST(ListItems, AWriter3RuleNumbersTheItemsAfterIt) {
    const auto run = sdwtest::ConvertBody(sdwtest::Writer3ListBody(), Extended());
    EXPECT_EQ(run.text,
              "[582:Standard]"
              "[583:0]Intro\n"
              "[583:0][585:1][592:1][593:3][594:I][595:III.]One\n"
              "[583:0][585:1][592:1][593:4][594:I][595:IV.]Two\n"
              "[583:0][585:2][592:1][593:1][594:a][595:(a)]Sub\n"
              "[583:0][585:2][592:1][593:2][594:a][595:(b)]Sub2\n"
              "[583:0][585:1][592:1][593:5][594:I][595:V.]Three\n"
              "[583:0]Hidden\n"
              "[583:0][585:1][592:1][593:6][594:I][595:VI.]Four\n"
              "[583:0][585:4]Deep\n"
              "[583:0]Plain\n"
              "[583:0][585:1][592:2][595:\x95]Dot\n"
              "[583:0][585:1][592:1][593:1][594:A]Letter\n"
              "[583:0][585:1][592:1][593:3999][594:i][595:mmmcmxcix]Roman\n<END>");
    // A host that stops after every paragraph gets the same calls.
    EXPECT_EQ(sdwtest::ConvertBody(sdwtest::Writer3ListBody(), Extended(true)).lines, run.lines);
}

TEST(ListItems, AWriter5ItemTakesItsNamedRuleAndItsNumber) {
    const auto run =
        ConvertWithRules(sdwtest::Writer5ListBody(), sdwtest::Writer5NumberingRules(), Extended());
    EXPECT_EQ(BodyText(run.text),
              "[582:Standard]"
              "[583:0][585:1][592:1][593:1][594:1][595:1)]First\n"
              "[583:0][585:2][592:1][593:2][594:1][595:2)]Second\n"
              "[583:0][585:1][592:1]Quiet\n"
              "[583:0][585:1][592:2][595:\x95]Dot\n"
              "[583:0][585:1]Nameless\n"
              "[583:0]Plain\n"
              "[583:0][585:1][592:1][593:7][594:1][595:7)]Other\n<END>");
    // Without the rules the items keep their levels only.
    const auto bare = sdwtest::ConvertBody(sdwtest::Writer5ListBody(), Extended());
    EXPECT_EQ(bare.text,
              "[582:Standard]"
              "[583:0][585:1]First\n[583:0][585:2]Second\n[583:0][585:1]Quiet\n"
              "[583:0][585:1]Dot\n[583:0][585:1]Nameless\n[583:0]Plain\n"
              "[583:0][585:1]Other\n<END>");
}

// A host that returns to a recorded point between two items of a list gets
// the same numbers again.
// One text record whose records give a list item, bold and a page break,
// in any order: the list item's spans come first, then the emphasis, then
// the break, from the one look at the record's records.
TEST(ListItems, AnItemThatIsBoldAndBeginsAPageGetsAllThreeInOrder) {
    sdwtest::RecordBuilder b;
    b.StreamHeader(2, sdwtest::kWriter5Lead);
    sdwtest::AppendNamePool(b, {{0x0800, "Standard"}});
    b.Begin('N').ShortBlock({0xFF, 0xFF, 0x20, 0});
    b.Begin('T').Raw({0x02, 0, 0}).Run("Bold item");
    b.Begin('3').ShortBlock({0}).U16(1).End();
    b.Begin('S');
    b.Begin('A').ShortBlock({0x06, 0x50, 1, 0}).U8(4).End();
    b.Begin('A').ShortBlock({0x09, 0x40, 1, 0}).Run("Num").U16(0xFFFF).End();
    b.Begin('A').ShortBlock({0x0E, 0x10, 1, 0}).U8(8).End();
    b.End();
    b.End();
    b.End();
    b.EndRecord();
    const Bytes body = b.Build();
    const auto run = ConvertWithRules(body, sdwtest::Writer5NumberingRules(), Extended());
    EXPECT_EQ(BodyText(run.text),
              "[582:Standard][583:0][585:1][592:1][593:1][594:1][595:1)][588:0 9][608:before]"
              "Bold item\n<END>");
    EXPECT_EQ(ConvertWithRules(body, sdwtest::Writer5NumberingRules(), Extended(true)).lines,
              run.lines);
}

TEST(ListItems, AReturnToARecordedPointNumbersAsTheFirstTime) {
    // The point: after "Two" (IV.); "V." follows.
    const auto reads = sdwtest::ReadFromARecordedPoint(sdwtest::Writer3ListBody(), 3);
    ASSERT_TRUE(reads.opened);
    EXPECT_NE(std::find(reads.first.begin(), reads.first.end(), "OutChar 86"), reads.first.end());
    EXPECT_EQ(reads.again, reads.first);
}

// Every list span lies between a paragraph's list level and its characters,
// and a label is no longer than two affixes and a number.
void ExpectSpansInPlace(const std::vector<std::string> &lines) {
    bool afterLevel = false, inLabel = false, inSpan = false;
    size_t label = 0;
    for (const std::string &line : lines) {
        if (line.starts_with("OutTagBegin 0xA0010004 ")) inSpan = true;
        const bool listSpan = line.starts_with("OutTagBegin 0xA0010004 ") &&
                              std::stoul(line.substr(23)) >= VW_PROP_LIST_KIND &&
                              std::stoul(line.substr(23)) <= VW_PROP_LIST_LABEL;
        if (line.starts_with("OutTagBegin 0xA0010004 " + std::to_string(VW_PROP_LIST_LEVEL)))
            afterLevel = true;
        if (listSpan) {
            ASSERT_TRUE(afterLevel) << line;
            inLabel =
                line.starts_with("OutTagBegin 0xA0010004 " + std::to_string(VW_PROP_LIST_LABEL));
            label = 0;
        } else if (inLabel && line.starts_with("OutChar ")) {
            ASSERT_LE(++label, 50u);
        } else if (line.starts_with("OutTagEnd")) {
            inLabel = inSpan = false;
        } else if (!inSpan && (line.starts_with("OutChar ") || line.starts_with("OutBreak "))) {
            afterLevel = false;
        }
    }
}

// Every cut of the bodies and the rules, and random changes of their
// bytes: the walk ends, the calls are those without the list spans but
// for them, and the spans stand where they belong.
TEST(ListItems, CutAndChangedBodiesAndRulesEndAndKeepTheirText) {
    const Bytes body = sdwtest::Writer3ListBody();
    sdwtest::ForEachCut(body, [](const Bytes &cut) {
        const auto whole = sdwtest::ConvertBody(cut, Extended());
        ASSERT_TRUE(whole.ended);
        ASSERT_EQ(
            sdwtest::WithoutPropertySpans(whole.lines, VW_PROP_TABLE_BEGIN, VW_PROP_LIST_LABEL),
            sdwtest::WithoutPropertySpans(sdwtest::WithoutStructure(cut), VW_PROP_TABLE_BEGIN,
                                          VW_PROP_LIST_LABEL));
        ExpectSpansInPlace(whole.lines);
    });
    if (HasFatalFailure()) return;
    const Bytes newBody = sdwtest::Writer5ListBody();
    const Bytes rules = sdwtest::Writer5NumberingRules();
    const auto reference = ConvertWithRules(newBody, Bytes{}, Extended());
    sdwtest::ForEachCut(rules, [&](const Bytes &cut) {
        const auto whole = ConvertWithRules(newBody, cut, Extended());
        ASSERT_TRUE(whole.ended);
        ASSERT_EQ(WithoutListSpans(whole.lines), WithoutListSpans(reference.lines));
        ExpectSpansInPlace(whole.lines);
    });
    if (HasFatalFailure()) return;
    // The body and the rules changed together, their bytes drawn in turn.
    uint32_t seed = 592;
    for (int variant = 0; variant < 400; ++variant) {
        SCOPED_TRACE("variant " + std::to_string(variant));
        Bytes changedBody = body;
        Bytes changedRules = rules;
        for (int k = 0; k < 3; ++k) {
            sdwtest::ChangeOneByte(changedBody, seed);
            sdwtest::ChangeOneByte(changedRules, seed);
        }
        const auto old = sdwtest::ConvertBody(changedBody, Extended());
        ASSERT_TRUE(old.ended);
        ExpectSpansInPlace(old.lines);
        const auto fresh = ConvertWithRules(newBody, changedRules, Extended());
        ASSERT_TRUE(fresh.ended);
        ASSERT_EQ(WithoutListSpans(fresh.lines), WithoutListSpans(reference.lines));
        ExpectSpansInPlace(fresh.lines);
    }
}

}  // namespace
