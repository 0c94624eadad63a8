// SPDX-License-Identifier: MIT
// Comments under extended delivery: a span of their own with date, author
// and anchor, not body text; and no damaged comment record makes the reader
// deliver half a comment, read outside its record or hang.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/conversion.h"
#include "tests/support/damage_sweep.h"
#include "tests/support/memory_stream.h"
#include "tests/support/record_builder.h"
#include "tests/support/sample_bodies.h"
#include "tests/support/structure_runs.h"

namespace {

using sdwtest::Bytes;
using sdwtest::ConversionOptions;
using sdwtest::Extended;
using sdwtest::RecordBuilder;

TEST(CommentField, IsASpanOfItsOwnWithDateAuthorAndAnchor) {
    const Bytes body = sdwtest::CommentBody(sdwtest::kWriter5Lead);
    const auto run = sdwtest::ConvertBody(body, Extended());
    ASSERT_TRUE(run.ended);
    // The comment's text is its span's alone; the footnote after it is
    // anchored as if the comment were not there (its paragraph not counted).
    EXPECT_EQ(run.text,
              "Before\nVer<SHY>ein hier.\n"
              "[546:2017-11-27][547:Ada Author][525:1][526:7][0:the note\nsecond line\n]"
              "[525:1][526:12][1:The footnote\n]After\n<END>");
    bool object = false;
    for (const std::string &line : run.lines)
        object = object || line.starts_with("OutObjectInfo " + std::to_string(VW_OBJECT_COMMENT) +
                                            " 0 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0");
    EXPECT_TRUE(object);
    EXPECT_NE(std::find(run.lines.begin(), run.lines.end(), "OutEmbeddedTextOwner 0 0 0"),
              run.lines.end());
    // Classic delivery: the comment's text is a typed attribute's run.
    const auto classic = sdwtest::ConvertBody(body);
    EXPECT_EQ(classic.text,
              "Before\nVerein hier.\nthe note\nsecond line\n\n[0:The footnote\n]After\n<END>");
}

TEST(CommentField, WithoutAuthorOrValidDateGivesNeither) {
    RecordBuilder b;
    b.StreamHeader(0, sdwtest::kWriter5Lead);
    b.Begin('T').ShortBlock({}).Run("x\xff");
    sdwtest::AppendComment(b, 1, 20171340, "", "note");
    b.End().EndRecord();
    const auto run = sdwtest::ConvertBody(b.Build(), Extended());
    EXPECT_EQ(run.text, "x\n[525:0][526:1][0:note\n]<END>");
}

// Each case: a damaged comment record. Either it is read whole or not at
// all: a record that does not hold the whole comment gives exactly what the
// classic delivery gives, and the walk ends.
struct DamageCase {
    const char *name;
    std::function<void(RecordBuilder &)> attribute;
    bool comment;  // still read as a comment
};

std::vector<DamageCase> DamageCases() {
    auto header = [](RecordBuilder &b) {
        b.Begin('A').ShortBlock({0x00, 0x30, 0x00, 0x00, 0x01, 0x00});
    };
    return {
        {"Whole", [](RecordBuilder &b) { sdwtest::AppendComment(b, 1, 20000101, "A", "t"); }, true},
        {"NoFieldsAtAll",
         [&](RecordBuilder &b) {
             header(b);
             b.U16(14).End();
         },
         false},
        {"CutInTheDate",
         [&](RecordBuilder &b) {
             header(b);
             b.U16(14).U32(0).U16(0).U16(1).End();
         },
         false},
        {"AuthorClaimsMoreThanTheRecord",
         [&](RecordBuilder &b) {
             header(b);
             b.U16(14).U32(0).U16(0).U32(20000101).U16(500).Raw({'a', 'b'}).End();
         },
         false},
        {"TextClaimsMoreThanTheRecord",
         [&](RecordBuilder &b) {
             header(b);
             b.U16(14).U32(0).U16(0).U32(20000101).Run("A").U16(300).Raw({'t'}).End();
         },
         false},
        {"RecordClaimsLessThanItsFields",
         [&](RecordBuilder &b) {
             header(b);
             b.U16(14).U32(0).U16(0).U32(20000101).Run("A").Run("t").EndClaiming(12);
         },
         false},
        {"OtherSubtype",
         [&](RecordBuilder &b) {
             header(b);
             b.U16(13).U32(0).U16(0).U8(0).Run("a").Run("b").End();
         },
         false},
        {"BytesAfterTheText",
         [&](RecordBuilder &b) {
             header(b);
             b.U16(14).U32(0).U16(0).U32(20000101).Run("A").Run("t").Raw({0x54, 0, 0, 0}).End();
         },
         true},
    };
}

class CommentDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(CommentDamage, IsReadWholeOrNotAtAll) {
    RecordBuilder b;
    b.StreamHeader(0, sdwtest::kWriter5Lead);
    b.Begin('N').ShortBlock({});
    b.Begin('T').ShortBlock({}).Run("x\xffy");
    GetParam().attribute(b);
    b.End();
    b.Text("next");
    b.End().EndRecord();
    const Bytes body = b.Build();
    const auto classic = sdwtest::ConvertBody(body);
    const auto extended = sdwtest::ConvertBody(body, Extended());
    ASSERT_TRUE(extended.ended);
    const bool comment = extended.text.find("[546:") != std::string::npos;
    EXPECT_EQ(comment, GetParam().comment) << extended.text;
    // A comment read whole leaves the reader at its record's end.
    if (comment) EXPECT_NE(extended.text.find("]next\n<END>"), std::string::npos) << extended.text;
    if (!comment) EXPECT_EQ(extended.lines, classic.lines);
}

INSTANTIATE_TEST_SUITE_P(Records, CommentDamage, ::testing::ValuesIn(DamageCases()),
                         [](const auto &info) { return std::string(info.param.name); });

// Comments of Writer 3.x and 4.0 files are not read as comments.
TEST(CommentDamage, OlderFilesKeepTheTypedAttributeReading) {
    for (std::string_view lead : {sdwtest::kWriter3Lead, sdwtest::kWriter4Lead}) {
        const Bytes body = sdwtest::CommentBody(lead);
        const auto extended = sdwtest::ConvertBody(body, Extended());
        ASSERT_TRUE(extended.ended);
        EXPECT_EQ(extended.text.find("[546:"), std::string::npos);
    }
}

// Every cut of the sample body, and random changes of it, end; stops
// change nothing.
TEST(CommentDamage, CutAndChangedBodiesEnd) {
    sdwtest::ExpectCutsAndChangesEnd(sdwtest::CommentBody(sdwtest::kWriter5Lead), Extended(), 1127);
}

}  // namespace
