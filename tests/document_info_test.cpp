// SPDX-License-Identifier: MIT
// The "SfxDocumentInfo" stream delivered as tagged properties.
#include <gtest/gtest.h>

#include <string>

#include "properties/document_info.h"
#include "tests/support/property_builder.h"
#include "tests/support/property_run.h"

namespace {

using sdwtest::Bytes;
using sdwtest::DocumentInfoFields;
using sdwtest::PropertyRun;

PropertyRun Read(const Bytes &stream) {
    return sdwtest::RunPropertyReader(sdw::ReadDocumentInfo, stream);
}
PropertyRun Read(const DocumentInfoFields &fields) {
    return Read(sdwtest::BuildDocumentInfo(fields));
}

// The text the builder's default fields deliver, property by property.
const std::string kDefaultText =
    "[38:Ada Author][23:06/03/15]"
    "[3:Bob Editor][46:06/04/15]"
    "[33:06/05/15]"
    "[6:Quarterly report][5:Sales][1:Draft for review][2:sales report]"
    "[500:one][500:two][500:three][500:four]"
    "[28:01:22:44][48:7]";

TEST(DocumentInfo, CompleteStreamDeliversFifteenPropertiesInLayoutOrder) {
    DocumentInfoFields fields;
    fields.trailing = {0xEE, 0xEE, 0xEE};  // after the revision: never read
    Bytes stream = sdwtest::BuildDocumentInfo(fields);
    PropertyRun run = Read(stream);
    EXPECT_EQ(run.text, kDefaultText);
    EXPECT_TRUE(sdwtest::OnlyWellFormedPropertySpans(run.lines));
    EXPECT_TRUE(run.userValuesIntact);
    EXPECT_EQ(run.endPosition, stream.size() - fields.trailing.size());
}

TEST(DocumentInfo, EmptyTextsGiveNoSpanAndTheNextFieldsFollow) {
    DocumentInfoFields fields;
    fields.created.name = {};
    fields.comment = {};
    fields.user[3].value = {};
    PropertyRun run = Read(fields);
    EXPECT_EQ(run.text,
              "[23:06/03/15][3:Bob Editor][46:06/04/15][33:06/05/15]"
              "[6:Quarterly report][5:Sales][2:sales report]"
              "[500:one][500:two][500:three][28:01:22:44][48:7]");
    EXPECT_TRUE(sdwtest::OnlyWellFormedPropertySpans(run.lines));
}

TEST(DocumentInfo, TextsAreDeliveredByteForByteUntranslated) {
    DocumentInfoFields fields;
    fields.title = {std::string("a\0b\tc\n\xE9\xFF", 8)};
    PropertyRun run = Read(fields);
    EXPECT_NE(run.text.find(std::string("[6:a\0b\tc\n\xE9\xFF]", 12)), std::string::npos);
}

// A length of 70 in the title's 63-byte area takes the subject's two length
// bytes and the first five bytes of its area; the subject is then read from
// its own field as usual.
TEST(DocumentInfo, TextLongerThanItsAreaReachesIntoTheNextField) {
    DocumentInfoFields fields;
    fields.title = {std::string(63, 't'), 70};
    fields.subject = {"Subject text"};
    PropertyRun run = Read(fields);
    std::string expectedTitle = std::string(63, 't') + std::string("\x0C\0", 2) + "Subje";
    EXPECT_NE(run.text.find("[6:" + expectedTitle + "][5:Subject text][1:"), std::string::npos);
    EXPECT_TRUE(run.text.ends_with("[28:01:22:44][48:7]"));
}

TEST(DocumentInfo, TextFillingItsWholeAreaIsDelivered) {
    DocumentInfoFields fields;
    fields.comment = {std::string(255, 'c')};
    PropertyRun run = Read(fields);
    EXPECT_NE(run.text.find("[1:" + std::string(255, 'c') + "][2:sales report]"),
              std::string::npos);
}

TEST(DocumentInfo, InvalidDatesAndTimesAreLeftOutOnTheirOwn) {
    DocumentInfoFields fields;
    fields.created.date = 0;
    fields.changed.date = 20001301;
    fields.printed.date = 16010101;  // never printed
    fields.editingTime = 24000000;
    PropertyRun run = Read(fields);
    EXPECT_EQ(run.text,
              "[38:Ada Author][3:Bob Editor]"
              "[6:Quarterly report][5:Sales][1:Draft for review][2:sales report]"
              "[500:one][500:two][500:three][500:four][48:7]");
}

TEST(DocumentInfo, EditingTimesOfAfternoonHoursAreDelivered) {
    DocumentInfoFields fields;
    fields.editingTime = 14224400;
    EXPECT_TRUE(Read(fields).text.ends_with("[28:14:22:44][48:7]"));
}

TEST(DocumentInfo, UserFieldValuesComeInStreamOrderAndTheirNamesNever) {
    DocumentInfoFields fields;
    fields.user[0] = {{"Name A"}, {"x"}};
    fields.user[1] = {{"Name B"}, {}};
    fields.user[2] = {{"Name C"}, {"y"}};
    fields.user[3] = {{}, {"z"}};
    PropertyRun run = Read(fields);
    EXPECT_NE(run.text.find("[2:sales report][500:x][500:y][500:z][28:"), std::string::npos);
    EXPECT_EQ(run.text.find("Name"), std::string::npos);
}

TEST(DocumentInfo, PrintStampNameAndStampTimesAreNeverDelivered) {
    DocumentInfoFields fields;
    fields.printed.name = {"Secret printer"};
    PropertyRun run = Read(fields);
    EXPECT_EQ(run.text.find("Secret"), std::string::npos);
    EXPECT_NE(run.text.find("[33:06/05/15]"), std::string::npos);
    EXPECT_EQ(run.text.find("10:20:30"), std::string::npos);  // the creation time
}

TEST(DocumentInfo, TemplateNamesOfAnyLengthAreTakenAndDropped) {
    DocumentInfoFields fields;
    fields.templateName = std::string(300, 'n');
    fields.templateFile = "";
    PropertyRun run = Read(fields);
    EXPECT_EQ(run.text, kDefaultText);
}

struct RevisionCase {
    uint16_t stored;
    const char *text;
};

class Revision : public ::testing::TestWithParam<RevisionCase> {};

TEST_P(Revision, IsDeliveredWhateverItsValue) {
    DocumentInfoFields fields;
    fields.revision = GetParam().stored;
    PropertyRun run = Read(fields);
    EXPECT_TRUE(run.text.ends_with(std::string("[48:") + GetParam().text + "]"));
}

INSTANTIATE_TEST_SUITE_P(Values, Revision,
                         ::testing::Values(RevisionCase{0, "0"}, RevisionCase{7, "7"},
                                           RevisionCase{65535, "65535"}),
                         [](const ::testing::TestParamInfo<RevisionCase> &info) {
                             return std::string("r") + info.param.text;
                         });

// The heading is a u16 length H, H bytes and 7 more; the move over it is
// computed in 16 bits.
struct HeadingCase {
    uint16_t storedLength;
    size_t headingBytes;  // bytes actually before the creation stamp, after the length
};

class Heading : public ::testing::TestWithParam<HeadingCase> {};

TEST_P(Heading, CreationStampIsReadWhereTheLengthPutsIt) {
    DocumentInfoFields fields;
    fields.heading = "";
    fields.headingLength = GetParam().storedLength;
    fields.headingTail = Bytes(GetParam().headingBytes, 'h');
    PropertyRun run = Read(fields);
    EXPECT_EQ(run.text, kDefaultText);
}

INSTANTIATE_TEST_SUITE_P(Lengths, Heading,
                         ::testing::Values(HeadingCase{0, 7}, HeadingCase{15, 22},
                                           HeadingCase{20, 27},    // stamp at offset 29
                                           HeadingCase{65529, 0},  // (H + 7) mod 65536
                                           HeadingCase{65530, 1}, HeadingCase{65535, 6}),
                         [](const ::testing::TestParamInfo<HeadingCase> &info) {
                             return "h" + std::to_string(info.param.storedLength);
                         });

// Streams that end early deliver only what is in them.

TEST(DocumentInfoCut, EmptyStreamDeliversNothing) {
    PropertyRun run = Read(Bytes{});
    EXPECT_TRUE(run.lines.empty());
    // A few host calls per field, not a refill for each of 65,535 missing
    // bytes of every text.
    EXPECT_LT(run.calls.Total(), 1000);
}

struct CutCase {
    const char *name;
    size_t cut;  // bytes left of the default stream
    std::string text;
};

Bytes DefaultStream() { return sdwtest::BuildDocumentInfo({}); }

// Offsets of the default stream (heading "SfxDocumentInfo", 15 bytes).
constexpr size_t kStamp = sdwtest::FirstStampOffset(15);
constexpr size_t kTitle = sdwtest::TitleOffset(15);

class DocumentInfoCutAt : public ::testing::TestWithParam<CutCase> {};

TEST_P(DocumentInfoCutAt, DeliversOnlyBytesThatAreInTheStream) {
    Bytes stream = DefaultStream();
    stream.resize(GetParam().cut);
    PropertyRun run = Read(stream);
    EXPECT_EQ(run.text, GetParam().text);
    EXPECT_TRUE(sdwtest::OnlyWellFormedPropertySpans(run.lines));
    EXPECT_EQ(run.text.find("<U+FFFF>"), std::string::npos);
    EXPECT_LT(run.calls.Total(), 1000);
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, DocumentInfoCutAt,
    ::testing::Values(CutCase{"InHeading", 10, ""}, CutCase{"BeforeCreationAuthor", kStamp, ""},
                      CutCase{"InCreationAuthorLength", kStamp + 1, ""},
                      CutCase{"AfterCreationAuthorLength", kStamp + 2, ""},
                      CutCase{"InCreationAuthor", kStamp + 2 + 3, "[38:Ada]"},
                      CutCase{"InCreationDate", kStamp + 33 + 2, "[38:Ada Author]"},
                      CutCase{"InTitle", kTitle + 2 + 9,
                              "[38:Ada Author][23:06/03/15][3:Bob Editor]"
                              "[46:06/04/15][33:06/05/15][6:Quarterly]"},
                      CutCase{"InEditingTime", DefaultStream().size() - 4,
                              kDefaultText.substr(0, kDefaultText.find("[28:"))},
                      CutCase{"InRevision", DefaultStream().size() - 1,
                              kDefaultText.substr(0, kDefaultText.find("[48:"))}),
    [](const ::testing::TestParamInfo<CutCase> &info) { return std::string(info.param.name); });

// A text longer than its area that the end of the stream cuts off: the
// reader goes back to the end of the area, and the next field, which is in
// the stream, is read from there.
TEST(DocumentInfoCut, OverlongTextCutShortStillLeavesTheNextFieldReadable) {
    DocumentInfoFields fields;
    fields.title = {std::string(63, 't'), 70};
    Bytes stream = sdwtest::BuildDocumentInfo(fields);
    stream.resize(kTitle + 2 + 66);  // the title's area, the subject's length, "S"
    PropertyRun run = Read(stream);
    std::string title = std::string(63, 't') + std::string("\x05\0", 2) + "S";
    EXPECT_TRUE(run.text.ends_with("[6:" + title + "][5:S]")) << run.text;
}

}  // namespace
