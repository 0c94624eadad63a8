// SPDX-License-Identifier: MIT
// The "VersionList" stream delivered as tagged properties.
#include <gtest/gtest.h>

#include <string>

#include "properties/version_list.h"
#include "tests/support/property_builder.h"
#include "tests/support/property_run.h"

namespace {

using sdwtest::Bytes;
using sdwtest::PropertyRun;
using sdwtest::VersionEntry;
using sdwtest::VersionListFields;

// Runs the reader under test over the given bytes. The returned run holds what the cases compare:
// the delivered spans joined in text, the single lines, the call counts and the position where
// reading stopped.
PropertyRun Read(const Bytes &stream) {
    return sdwtest::RunPropertyReader(sdw::ReadVersionList, stream);
}
PropertyRun Read(const VersionListFields &fields) {
    return Read(sdwtest::BuildVersionList(fields));
}

TEST(VersionList, NoEntriesReadsTheTwoLeadingFieldsOnly) {
    Bytes stream = sdwtest::BuildVersionList({});
    stream.push_back(0x01);  // never read
    PropertyRun run = Read(stream);
    EXPECT_TRUE(run.lines.empty());
    // The stream is five bytes long. The two leading fields take four, and the byte pushed after
    // them must stay unread because the count announces no entry.
    EXPECT_EQ(run.endPosition, 4u);
}

TEST(VersionList, EachEntryGivesItsTwoTextsThenItsDate) {
    VersionListFields fields;
    fields.entries = {VersionEntry{"1.0", "First", {"Ada"}, 20150603},
                      VersionEntry{"2.0", "Second", {"Bob"}, 19991231}};
    Bytes stream = sdwtest::BuildVersionList(fields);
    PropertyRun run = Read(stream);
    // A date stored as 20150603 comes out as 06/03/15: month, day, then the last two digits of the
    // year. The names Ada and Bob appear in no span.
    EXPECT_EQ(run.text, "[57:1.0][58:First][56:06/03/15][57:2.0][58:Second][56:12/31/99]");
    EXPECT_TRUE(sdwtest::OnlyWellFormedPropertySpans(run.lines));
    EXPECT_TRUE(run.userValuesIntact);
    EXPECT_EQ(run.endPosition, stream.size());
}

TEST(VersionList, EmptyTextsGiveNoSpan) {
    VersionListFields fields;
    // These entries give no date, so they take the builder's default, which shows as 06/03/15. The
    // third entry therefore still yields one span although both its texts are empty.
    fields.entries = {VersionEntry{"", "Comment only"}, VersionEntry{"Text only", ""},
                      VersionEntry{"", ""}};
    PropertyRun run = Read(fields);
    EXPECT_EQ(run.text, "[58:Comment only][56:06/03/15][57:Text only][56:06/03/15][56:06/03/15]");
    EXPECT_TRUE(sdwtest::OnlyWellFormedPropertySpans(run.lines));
}

TEST(VersionList, TextsKeepEveryByteZeroIncluded) {
    VersionListFields fields;
    fields.entries = {VersionEntry{std::string("a\0b", 3), std::string("\0", 1)}};
    PropertyRun run = Read(fields);
    // The explicit length keeps the string from ending at its first zero byte: 8 bytes for the
    // first span, 6 for the second and 13 for the date make 27.
    EXPECT_EQ(run.text, std::string("[57:a\0b][58:\0][56:06/03/15]", 27));
}

TEST(VersionList, LongTextIsDeliveredInFull) {
    VersionListFields fields;
    fields.entries = {VersionEntry{std::string(700, 'v'), "c"}};
    PropertyRun run = Read(fields);
    EXPECT_EQ(run.text, "[57:" + std::string(700, 'v') + "][58:c][56:06/03/15]");
}

// An invalid date gives no span, and the next entry still starts 45 + L1 +
// L2 bytes after the start of this one.
TEST(VersionList, InvalidDatesAreLeftOutAndTheNextEntryFollows) {
    VersionListFields fields;
    fields.entries = {VersionEntry{"a", "b", {"x"}, 0}, VersionEntry{"c", "d", {"y"}, 16010101},
                      VersionEntry{"e", "f", {"z"}, 20001301}, VersionEntry{"g", "h"}};
    PropertyRun run = Read(fields);
    EXPECT_EQ(run.text, "[57:a][58:b][57:c][58:d][57:e][58:f][57:g][58:h][56:06/03/15]");
}

TEST(VersionList, StampNameOfAnEntryIsNeverDelivered) {
    VersionListFields fields;
    fields.entries = {VersionEntry{"a", "b", {"Hidden author"}}};
    EXPECT_EQ(Read(fields).text, "[57:a][58:b][56:06/03/15]");
}

// Streams that end early: no entry begins once the stream has ended, and a
// text stops at the end.

struct CutCase {
    const char *name;
    int entries;        // entries written
    // Stored apart from the number of entries written, so a stream can announce more than it
    // holds. CutStream narrows it to 16 bits, which makes 65535 the largest usable value.
    int count;          // entry count stored
    size_t cutFromEnd;  // bytes cut off the end
    std::string text;
};

// Entries of 45 + 3 + 3 = 51 bytes: "one"/"uno", "two"/"dos", ...
Bytes CutStream(const CutCase &c) {
    // Three samples of each text, so a case may ask for at most three entries.
    const char *texts[] = {"one", "two", "six"};
    const char *comments[] = {"uno", "dos", "sei"};
    VersionListFields fields;
    fields.count = static_cast<uint16_t>(c.count);
    for (int i = 0; i < c.entries; ++i) fields.entries.push_back({texts[i], comments[i]});
    Bytes stream = sdwtest::BuildVersionList(fields);
    // The cut must not exceed the stream's size, or the unsigned subtraction wraps.
    stream.resize(stream.size() - c.cutFromEnd);
    return stream;
}

class VersionListCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(VersionListCut, DeliversOnlyWhatIsInTheStream) {
    PropertyRun run = Read(CutStream(GetParam()));
    EXPECT_EQ(run.text, GetParam().text);
    EXPECT_TRUE(sdwtest::OnlyWellFormedPropertySpans(run.lines));
    // A few host calls in all, not some for each of 65,535 announced entries.
    EXPECT_LT(run.calls.Total(), 200);
}

// With one 51-byte entry, cutting 48 leaves 3 bytes: a two-byte length and the letter o. Cutting
// 45 leaves 6, one byte into the second length, and cutting 42 leaves 9, which ends after "un".
// InLastField removes bytes that follow the second date, so that date is still delivered.
INSTANTIATE_TEST_SUITE_P(
    Cuts, VersionListCut,
    ::testing::Values(CutCase{"Empty", 0, 0, 4, ""}, CutCase{"CountCutShort", 0, 3, 1, ""},
                      CutCase{"CountAboveEntries", 2, 5, 0,
                              "[57:one][58:uno][56:06/03/15][57:two][58:dos][56:06/03/15]"},
                      CutCase{"MaximalCountNoEntries", 0, 65535, 0, ""},
                      CutCase{"InFirstLength", 1, 1, 50, ""},
                      CutCase{"InFirstText", 1, 1, 48, "[57:o]"},
                      CutCase{"InSecondLength", 1, 1, 45, "[57:one]"},
                      CutCase{"InSecondText", 1, 1, 42, "[57:one][58:un]"},
                      CutCase{"InDate", 1, 1, 6, "[57:one][58:uno]"},
                      CutCase{"InLastField", 2, 3, 2,
                              "[57:one][58:uno][56:06/03/15][57:two][58:dos][56:06/03/15]"}),
    [](const ::testing::TestParamInfo<CutCase> &info) { return std::string(info.param.name); });

}  // namespace
