// SPDX-License-Identifier: MIT
// Soft hyphens and manual line breaks under extended delivery: where they
// stand, what the anchors count, and that no text record, however damaged,
// makes the look at its placeholders read outside it or hang.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "body/placeholders.h"
#include "tests/support/conversion.h"
#include "tests/support/damage_sweep.h"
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

// The calls the classic delivery makes instead: a line break is a paragraph
// break, a soft hyphen nothing; the anchors (extended property spans) and
// the frame table's spans are left out.
std::vector<std::string> AsClassic(const std::vector<std::string> &lines) {
    const std::string lineBreak = "OutBreak " + std::to_string(VW_BREAK_LINE) + " 0";
    const std::string softHyphen = "OutSpecialChar " + std::to_string(VW_SPECIAL_SOFT_HYPHEN);
    std::vector<std::string> classic;
    bool inAnchor = false;
    for (const std::string &line : lines) {
        if (line.starts_with("OutTagBegin 0xA0010004 52")) inAnchor = true;
        if (inAnchor) {
            inAnchor = !line.starts_with("OutTagEnd 0xA0010004");
            continue;
        }
        if (line == softHyphen) continue;
        classic.push_back(line == lineBreak ? "OutBreak 1 0" : line);
    }
    return classic;
}

TEST(Placeholders, SoftHyphensAndLineBreaksStandWhereTheDocumentHasThem) {
    const Bytes body = sdwtest::PlaceholderBody(sdwtest::kWriter5Lead);
    const auto run = sdwtest::ConvertBody(body, Extended());
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.text,
              "[0:Rah<SHY>men<LB>zwei\n]"
              "[583:3]Sch\xfc<SHY>lerinnen<LB>und mit<SHY>gestalten\n"
              "Ge<SHY>gen<LB>Note here\n[525:1][526:11][1:Fu\xdfnote\n]"
              "After\n<END>");
    // Classic delivery: each placeholder dropped, each line feed a
    // paragraph break, the frame table passed over.
    const auto classic = sdwtest::ConvertBody(body);
    EXPECT_EQ(classic.text,
              "Sch\xfclerinnen\nund mitgestalten\nGegen\nNote here\n[0:Fu\xdfnote\n]After\n<END>");
}

TEST(Placeholders, PageStylesDeliverThemToo) {
    RecordBuilder b;
    b.StreamHeader(0, sdwtest::kWriter5Lead);
    b.Begin('T').ShortBlock({}).Run("Sei\xffte\n- 1 -");
    sdwtest::AppendSoftHyphen(b, 3);
    b.End().EndRecord();
    sdwtest::WalkHarness styles(b.Build());
    styles.ctx->extended.on = 1;
    styles.WalkPageStyles();
    EXPECT_EQ(styles.recorder.Text(), "Sei<SHY>te<LB>- 1 -\n");
}

// Each case: a text record with one damage; the walk ends, reads the same
// number of times and, read as the classic delivery would read it, gives
// the classic calls.
struct DamageCase {
    const char *name;
    std::function<void(RecordBuilder &)> text;
    std::string extendedText;  // the paragraph as extended delivery gives it
};

std::vector<DamageCase> DamageCases() {
    return {
        {"ShortBlockWithoutAnOffset",
         [](RecordBuilder &b) {
             b.Begin('T').ShortBlock({}).Run(
                 "ab\xff"
                 "c");
             b.Begin('A').ShortBlock({0x03, 0x30, 0x00, 0x00, 0x02}).End();
             b.End();
         },
         "abc\n"},
        {"OffsetPastTheRun",
         [](RecordBuilder &b) {
             b.Begin('T').ShortBlock({}).Run(
                 "ab\xff"
                 "c");
             sdwtest::AppendSoftHyphen(b, 900);
             b.End();
         },
         "abc\n"},
        {"OffsetOfAPlainCharacter",
         [](RecordBuilder &b) {
             b.Begin('T').ShortBlock({}).Run(
                 "ab\xff"
                 "c");
             sdwtest::AppendSoftHyphen(b, 1);
             b.End();
         },
         "abc\n"},
        {"AttributeClaimsMoreThanItsText",
         [](RecordBuilder &b) {
             b.Begin('T').ShortBlock({}).Run(
                 "ab\xff"
                 "c");
             b.Begin('A').ShortBlock({0x03, 0x30, 0x00, 0x00, 0x02, 0x00}).EndClaiming(400);
             b.End();
         },
         "abc\n"},
        {"RunClaimsMoreThanItsRecord",
         [](RecordBuilder &b) {
             b.Begin('T').ShortBlock({}).U16(9).Raw({'a', 0xff, 'b'}).End();
         },
         ""},
        {"HeaderOfLengthZeroBeforeTheAttribute",
         [](RecordBuilder &b) {
             b.Begin('T').ShortBlock({}).Run(
                 "ab\xff"
                 "c");
             b.Header('X', 0);
             sdwtest::AppendSoftHyphen(b, 2);
             b.End();
         },
         "ab<SHY>c\n"},
        {"OffsetsInDescendingOrder",
         [](RecordBuilder &b) {
             b.Begin('T').ShortBlock({}).Run(
                 "\xff"
                 "a\xff"
                 "b\xff"
                 "c");
             sdwtest::AppendSoftHyphen(b, 4);
             sdwtest::AppendSoftHyphen(b, 0);
             sdwtest::AppendSoftHyphen(b, 2);
             sdwtest::AppendSoftHyphen(b, 2);
             b.End();
         },
         "<SHY>a<SHY>b<SHY>c\n"},
        {"MorePlaceholdersThanKept",
         [](RecordBuilder &b) {
             b.Begin('T').ShortBlock({}).Run(std::string(300, '\xff'));
             for (uint16_t at = 0; at < 300; ++at) sdwtest::AppendSoftHyphen(b, at);
             b.End();
         },
         [] {
             std::string kept;
             for (int i = 0; i < sdw::kPlaceholdersMax; ++i) kept += "<SHY>";
             return kept + "\n";
         }()},
    };
}

class PlaceholderDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(PlaceholderDamage, EndsInsideItsRecordAndOtherwiseGivesTheClassicCalls) {
    RecordBuilder b;
    b.StreamHeader(0, sdwtest::kWriter5Lead);
    b.Begin('N').ShortBlock({});
    GetParam().text(b);
    b.Text("next");
    b.End().EndRecord();
    const Bytes body = b.Build();
    const auto classic = sdwtest::ConvertBody(body);
    const auto extended = sdwtest::ConvertBody(body, Extended());
    ASSERT_TRUE(extended.ended);
    EXPECT_EQ(extended.reads, classic.reads);
    EXPECT_EQ(AsClassic(extended.lines), classic.lines);
    if (!GetParam().extendedText.empty())
        EXPECT_EQ(extended.text.substr(0, GetParam().extendedText.size()), GetParam().extendedText);
}

INSTANTIATE_TEST_SUITE_P(Records, PlaceholderDamage, ::testing::ValuesIn(DamageCases()),
                         [](const auto &info) { return std::string(info.param.name); });

// Every tag in the place of the attribute, with every short length.
TEST(PlaceholderDamage, EveryTagWithShortLengthsEnds) {
    for (int tag = 0; tag < 256; ++tag) {
        for (uint32_t length : {0u, 1u, 3u, 4u, 5u, 6u, 11u}) {
            SCOPED_TRACE("tag " + std::to_string(tag) + " length " + std::to_string(length));
            RecordBuilder b;
            b.StreamHeader(0, sdwtest::kWriter5Lead);
            b.Begin('T').ShortBlock({}).Run("x\xffy");
            b.Header(static_cast<uint8_t>(tag), length);
            sdwtest::AppendSoftHyphen(b, 1);
            b.End().Text("next").EndRecord();
            const auto extended = sdwtest::ConvertBody(b.Build(), Extended());
            ASSERT_TRUE(extended.ended);
        }
    }
}

// Every cut of the sample body, and random changes of it: the walk ends,
// and stops change nothing.
TEST(PlaceholderDamage, CutAndChangedBodiesEnd) {
    sdwtest::ExpectCutsAndChangesEnd(sdwtest::PlaceholderBody(sdwtest::kWriter5Lead), Extended(),
                                     2411);
}

}  // namespace
