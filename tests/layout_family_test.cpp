// SPDX-License-Identifier: MIT
// Documents of Writer 3.x, 4.0 and 5: the body stream header's leading
// bytes choose the record layouts, for the body, the page styles, the
// statistics record and the document information alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/layout_family.h"
#include "tests/support/conversion.h"
#include "tests/support/memory_stream.h"
#include "tests/support/property_builder.h"
#include "tests/support/record_builder.h"

namespace {

using sdw::LayoutFamily;
using sdwtest::Bytes;
using sdwtest::RecordBuilder;

enum class Family { k3, k4, k5 };

std::string_view LeadOf(Family family) {
    switch (family) {
        case Family::k3:
            return sdwtest::kWriter3Lead;
        case Family::k4:
            return sdwtest::kWriter4Lead;
        case Family::k5:
            break;
    }
    return sdwtest::kWriter5Lead;
}

const char *NameOf(Family family) {
    switch (family) {
        case Family::k3:
            return "Writer3";
        case Family::k4:
            return "Writer4";
        case Family::k5:
            break;
    }
    return "Writer5";
}

struct LeadCase {
    std::string lead;
    LayoutFamily family;
};

class LeadBytes : public ::testing::TestWithParam<LeadCase> {};

TEST_P(LeadBytes, NameTheFamily) {
    const LeadCase &c = GetParam();
    ASSERT_EQ(c.lead.size(), static_cast<size_t>(sdw::kHeaderLeadBytes));
    EXPECT_EQ(sdw::LayoutFamilyOf(reinterpret_cast<const uint8_t *>(c.lead.data())), c.family);
}

INSTANTIATE_TEST_SUITE_P(
    Magics, LeadBytes,
    ::testing::Values(LeadCase{std::string("SW3HDR\0", 7), LayoutFamily::kWriter3},
                      LeadCase{std::string("SW4HDR\0", 7), LayoutFamily::kWriter4},
                      LeadCase{std::string("SW5HDR\0", 7), LayoutFamily::kWriter5},
                      LeadCase{std::string("SW3HDR ", 7), LayoutFamily::kWriter5},
                      LeadCase{std::string("sw4hdr\0", 7), LayoutFamily::kWriter5},
                      LeadCase{std::string("SW4HDR\0", 7).replace(0, 1, "X"),
                               LayoutFamily::kWriter5},
                      LeadCase{std::string(7, '\0'), LayoutFamily::kWriter5}));

// A region whose content holds a text record; the trailer after the content
// record only where the family has one. Its counted bytes would read as a
// text record if the trailer were read as records.
void Region(RecordBuilder &b, Family family, std::string_view text) {
    b.Begin('I').CountedBytes(3, 'T').CountedBytes(2, 'T').Raw({'T', 'T', 'T'});
    b.Begin('N').ShortBlock({}).Text(text).End();
    if (family != Family::k3) b.CountedBytes(4, 'T');
    b.End();
}

// One record of every kind whose layout differs between the families, with
// the same content in each family's own layout.
Bytes BodyOf(Family family) {
    RecordBuilder b;
    b.StreamHeader(46, LeadOf(family));
    if (family == Family::k5) {
        b.Raw(sdwtest::BuildStatisticsRecord({.pages = 2, .words = 9, .characters = 61}));
    } else {
        b.Raw(sdwtest::BuildShortStatisticsRecord({.pages = 2, .words = 9, .characters = 61}));
    }
    b.Begin('N').ShortBlock({}).Text("Before the region");
    Region(b, family, "Inside the region");
    b.Begin('r').ShortBlock({});
    if (family != Family::k3) b.CountedBytes(5, 'T');
    b.Text("Inside the container").End();
    b.Begin('T').ShortBlock({}).Run("With a note");
    b.BeginAttribute(sdwtest::kReferenceAttributeId).U16(0x5454).CountedBytes(2, 'T');
    b.Begin('N').ShortBlock({}).Text("The note").End();
    if (family != Family::k3) b.U16(0x5454);
    if (family == Family::k5) b.U8(0x00);  // flags: a reference of kind 1
    b.End().End();
    b.BeginAttribute(sdwtest::kTypedAttributeId).U16(6);
    if (family == Family::k5) b.U32(0x54545454).U16(0x5454).U16(0x5454);
    if (family != Family::k5) b.U16(0x5454).U16(0x5454).U16(0x5454);
    b.Run("Field").End();
    b.Text("After everything").End();
    return b.EndRecord().Build();
}

// The page styles' own header names no family: the body's holds.
Bytes PageStylesOf(Family family) {
    RecordBuilder b;
    b.StreamHeader(2);
    Region(b, family, "Page header");
    return b.Text("Page footer").EndRecord().Build();
}

Bytes InfoOf(Family family) {
    sdwtest::DocumentInfoFields fields;
    fields.editingTime = 1224400;
    fields.revision = 23;
    if (family != Family::k5) fields.templateEntries = {{{"First entry", 1}, {"Second", 2}}};
    return sdwtest::BuildDocumentInfo(fields);
}

sdwtest::Conversion ConvertFamily(Family family, const sdwtest::ConversionOptions &options = {}) {
    auto storage = sdwtest::MakeStorage({{"StarWriterDocument", BodyOf(family)},
                                         {"SwPageStyleSheets", PageStylesOf(family)},
                                         {"SfxDocumentInfo", InfoOf(family)}});
    return sdwtest::Convert(*storage, options);
}

class EveryFamily : public ::testing::TestWithParam<Family> {};

TEST_P(EveryFamily, DeliversWhatItsOwnLayoutHolds) {
    sdwtest::Conversion run = ConvertFamily(GetParam());
    ASSERT_TRUE(run.ended);
    const std::string &text = run.text;
    // Properties, page styles, then the body.
    EXPECT_NE(text.find("[28:01:22:44][48:23]"), std::string::npos) << text;
    EXPECT_NE(text.find("[21:2][22:9][20:61]"), std::string::npos) << text;
    EXPECT_NE(text.find("Page header\nPage footer\n"), std::string::npos) << text;
    const std::string body =
        "Before the region\nInside the region\nInside the container\nWith a note\n"
        "[0:The note\n]Field\nAfter everything\n<END>";
    ASSERT_GE(text.size(), body.size());
    EXPECT_EQ(text.substr(text.size() - body.size()), body) << text;
    EXPECT_NE(std::find(run.lines.begin(), run.lines.end(), "OutEmbeddedTextRef 1 0"),
              run.lines.end());
}

TEST_P(EveryFamily, GivesTheCallsOfTheSameDocumentInWriter5Layout) {
    EXPECT_EQ(ConvertFamily(GetParam()).lines, ConvertFamily(Family::k5).lines);
    sdwtest::ConversionOptions paragraphs{.stopAfterEveryParagraph = true, .bufferKiB = 1};
    EXPECT_EQ(ConvertFamily(GetParam(), paragraphs).text, ConvertFamily(Family::k5).text);
}

INSTANTIATE_TEST_SUITE_P(Families, EveryFamily,
                         ::testing::Values(Family::k3, Family::k4, Family::k5),
                         [](const auto &info) { return std::string(NameOf(info.param)); });

// A body stream cut within its header's 7 leading bytes names no older
// family, even where the zeros standing for the missing bytes complete a
// magic ("SW3HDR" and no NUL): its page styles and document information are
// read with the current layouts, as those of any other header cut short.
TEST(LayoutFamilies, LeadCutShortNamesNoOlderFamily) {
    auto convertWithBody = [](std::string_view body) {
        auto storage =
            sdwtest::MakeStorage({{"StarWriterDocument", Bytes(body.begin(), body.end())},
                                  {"SwPageStyleSheets", PageStylesOf(Family::k5)},
                                  {"SfxDocumentInfo", InfoOf(Family::k5)}});
        return sdwtest::Convert(*storage);
    };
    for (Family family : {Family::k3, Family::k4}) {
        const std::string_view lead = LeadOf(family);
        for (size_t cut = 0; cut < lead.size(); ++cut) {
            SCOPED_TRACE(std::string(NameOf(family)) + " cut after " + std::to_string(cut));
            EXPECT_EQ(convertWithBody(lead.substr(0, cut)).lines,
                      convertWithBody(sdwtest::kWriter5Lead.substr(0, cut)).lines);
        }
        // The whole lead, with nothing after it, does name the family: the
        // same page styles then read differently.
        EXPECT_NE(convertWithBody(lead).lines, convertWithBody(sdwtest::kWriter5Lead).lines)
            << NameOf(family);
    }
}

// The layouts differ enough that reading a document with another family's
// rules goes wrong; otherwise the tests above would prove nothing.
TEST(LayoutFamilies, OlderBodiesReadWithWriter5RulesGoWrong) {
    for (Family family : {Family::k3, Family::k4}) {
        Bytes body = BodyOf(family);
        for (size_t i = 0; i < sdwtest::kWriter5Lead.size(); ++i)
            body[i] = static_cast<uint8_t>(sdwtest::kWriter5Lead[i]);
        EXPECT_NE(sdwtest::ConvertBody(body).text, sdwtest::ConvertBody(BodyOf(family)).text)
            << NameOf(family);
    }
}

// Typed attributes of the older families: their own layouts, every other
// subtype passed over. The bytes around are 'T', so a wrong layout shows in
// what is read as records afterwards.
struct OlderTypedCase {
    Family family;
    uint16_t subtype;
    std::function<void(RecordBuilder &)> fields;
    std::string text;  // delivered text, the contained record's "in" included
};

class OlderTypedAttribute : public ::testing::TestWithParam<OlderTypedCase> {};

TEST_P(OlderTypedAttribute, ReadsTheLayoutOfItsFamily) {
    const OlderTypedCase &c = GetParam();
    RecordBuilder b;
    b.StreamHeader(0, LeadOf(c.family));
    b.BeginAttribute(sdwtest::kTypedAttributeId).U16(c.subtype);
    c.fields(b);
    b.Text("in").End().Text("after");
    EXPECT_EQ(sdwtest::ConvertBody(b.Build()).text, c.text + "after\n<END>");
}

void T16(RecordBuilder &b) { b.U16(0x5454); }

INSTANTIATE_TEST_SUITE_P(
    Subtypes, OlderTypedAttribute,
    ::testing::Values(OlderTypedCase{Family::k3, 6,
                                     [](RecordBuilder &b) {
                                         T16(b);
                                         T16(b);
                                         T16(b);
                                         b.Run("six");
                                     },
                                     "six\nin\n"},
                      OlderTypedCase{Family::k3, 7, [](RecordBuilder &b) { T16(b); }, "in\n"},
                      OlderTypedCase{Family::k3, 8,
                                     [](RecordBuilder &b) {
                                         T16(b);
                                         b.U8('T');
                                     },
                                     "in\n"},
                      OlderTypedCase{Family::k3, 14,
                                     [](RecordBuilder &b) {
                                         T16(b);
                                         b.U32(0x54545454).CountedBytes(3, 'T').Run("f");
                                     },
                                     "f\nin\n"},
                      OlderTypedCase{Family::k3, 30,
                                     [](RecordBuilder &b) {
                                         T16(b);
                                         b.Run("a").Run("b");
                                     },
                                     "a\nb\nin\n"},
                      // Known in Writer 5 files only: the rest of the record is passed over.
                      OlderTypedCase{Family::k3, 10,
                                     [](RecordBuilder &b) {
                                         T16(b);
                                         b.Run("a").Run("b");
                                     },
                                     ""},
                      OlderTypedCase{Family::k3, 24,
                                     [](RecordBuilder &b) {
                                         T16(b);
                                         b.U8('T').Run("x");
                                     },
                                     ""},
                      OlderTypedCase{Family::k4, 6,
                                     [](RecordBuilder &b) {
                                         T16(b);
                                         T16(b);
                                         T16(b);
                                         b.Run("six");
                                     },
                                     "six\nin\n"},
                      OlderTypedCase{Family::k4, 7,
                                     [](RecordBuilder &b) {
                                         T16(b);
                                         b.Run("x");
                                     },
                                     ""},
                      OlderTypedCase{Family::k4, 14,
                                     [](RecordBuilder &b) {
                                         T16(b);
                                         b.U32(0x54545454).CountedBytes(3, 'T').Run("f");
                                     },
                                     ""},
                      OlderTypedCase{Family::k4, 30,
                                     [](RecordBuilder &b) {
                                         T16(b);
                                         b.Run("a").Run("b");
                                     },
                                     ""}));

// References of the older families are all of kind 1: their records end in
// no flags byte, so the last byte says nothing.
TEST(LayoutFamilies, OlderReferencesAreOfKindOneWhateverTheirLastByte) {
    for (Family family : {Family::k3, Family::k4}) {
        RecordBuilder b;
        b.StreamHeader(0, LeadOf(family));
        b.BeginAttribute(sdwtest::kReferenceAttributeId).U16(0).CountedBytes(0);
        b.Begin('N').ShortBlock({}).Text("note").End();
        if (family == Family::k4) b.U16(0x0101);
        b.Raw({'X', 5, 0, 0, 0x01});  // a record passed over, whose byte is the last one
        b.End().Text("after");
        sdwtest::Conversion run = sdwtest::ConvertBody(b.Build());
        EXPECT_EQ(run.text, "[0:note\n]after\n<END>") << NameOf(family);
        EXPECT_EQ(std::count(run.lines.begin(), run.lines.end(), "OutEmbeddedTextRef 1 0"), 1)
            << NameOf(family);
    }
}

// A Writer 5 body of the same records, for comparison: its trailer is
// three bytes long and its flags byte selects the kind.
TEST(LayoutFamilies, Writer5ReferenceStillReadsItsFlagsByte) {
    RecordBuilder b;
    b.StreamHeader(0, sdwtest::kWriter5Lead);
    b.BeginAttribute(sdwtest::kReferenceAttributeId).U16(0).CountedBytes(0);
    b.Begin('N').ShortBlock({}).Text("note").End();
    b.U16(0).U8(0x01).End().Text("after");
    sdwtest::Conversion run = sdwtest::ConvertBody(b.Build());
    EXPECT_EQ(run.text, "[0:note\n]after\n<END>");
    EXPECT_EQ(std::count(run.lines.begin(), run.lines.end(), "OutEmbeddedTextRef 2 0"), 1);
}

// The list of the older document information ends where the stream does.
TEST(LayoutFamilies, TemplateListCutShortEndsTheDocumentInformation) {
    sdwtest::DocumentInfoFields fields;
    fields.templateEntries = {{{"First entry", 1}, {"Second", 2}}};
    Bytes info = sdwtest::BuildDocumentInfo(fields);
    info.resize(info.size() - 12);  // into the second entry
    RecordBuilder body;
    body.StreamHeader(0, sdwtest::kWriter3Lead).Text("x").EndRecord();
    auto storage = sdwtest::MakeStorage({{"StarWriterDocument", body.Build()},
                                         {"SwPageStyleSheets", PageStylesOf(Family::k3)},
                                         {"SfxDocumentInfo", info}});
    sdwtest::Conversion run = sdwtest::Convert(*storage);
    EXPECT_EQ(run.sectionStatus, 0);
    EXPECT_EQ(run.text.find("[28:"), std::string::npos) << run.text;
    EXPECT_EQ(run.text.find("[48:"), std::string::npos) << run.text;
    EXPECT_TRUE(run.ended);
}

}  // namespace
