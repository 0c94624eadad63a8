// SPDX-License-Identifier: MIT
// Extended delivery (global option 113). Unset or 0, every call is as
// without it; set, the document information's full stamps, user field names
// and template, the version entries' stamps, the frame table's text and the
// anchors of footnotes and endnotes come too.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sdwhostutil.h"
#include "tests/support/conversion.h"
#include "tests/support/damage_sweep.h"
#include "tests/support/memory_stream.h"
#include "tests/support/property_builder.h"
#include "tests/support/record_builder.h"
#include "tests/support/recorded_point.h"
#include "tests/support/recorder.h"
#include "tests/support/sample_bodies.h"
#include "tests/support/walk_harness.h"

namespace {

using sdwtest::Bytes;
using sdwtest::ConversionOptions;
using sdwtest::RecordBuilder;

ConversionOptions Extended(uint32_t value = 1) {
    ConversionOptions options;
    options.extendedDelivery = value;
    return options;
}

Bytes PageStyles() {
    RecordBuilder b;
    b.StreamHeader(2);
    return b.Text("Page").EndRecord().Build();
}

Bytes PlainBody() {
    RecordBuilder b;
    b.StreamHeader(0, sdwtest::kWriter5Lead);
    return b.Text("Body").EndRecord().Build();
}

sdwtest::Conversion ConvertDocument(const Bytes &body, const Bytes &info,
                                    const ConversionOptions &options,
                                    std::optional<Bytes> versions = std::nullopt) {
    std::map<std::string, Bytes> streams = {{"StarWriterDocument", body},
                                            {"SwPageStyleSheets", PageStyles()},
                                            {"SfxDocumentInfo", info}};
    if (versions) streams["VersionList"] = *versions;
    auto storage = sdwtest::MakeStorage(streams);
    return sdwtest::Convert(*storage, options);
}

// What a conversion delivered before the page styles: the properties.
std::string PropertiesOf(const sdwtest::Conversion &run) {
    return run.text.substr(0, run.text.find("Page\n"));
}

// The spans of the extended property ids (0x201 on), in order; the
// hundredths of the stamps only when asked for.
std::string ExtendedPropertiesOf(const sdwtest::Conversion &run, bool hundredths = false) {
    const std::string all = PropertiesOf(run);
    std::string out;
    for (size_t at = all.find('['); at != std::string::npos; at = all.find('[', at + 1)) {
        const size_t colon = all.find(':', at);
        const size_t end = all.find(']', colon);
        const unsigned long id = std::stoul(all.substr(at + 1, colon - at - 1));
        if (id >= 0x201 && (hundredths || id != VW_PROP_STAMP_HUNDREDTHS))
            out += all.substr(at, end - at + 1);
    }
    return out;
}

// ---------------------------------------------------------------------------
// The option unset or 0: no call changes.

TEST(ExtendedDeliveryOff, ZeroAndUnsetGiveTheSameCalls) {
    const Bytes info = sdwtest::BuildDocumentInfo({});
    const Bytes versions = sdwtest::BuildVersionList({.entries = {sdwtest::VersionEntry{}}});
    for (const Bytes &body : {sdwtest::FrameTableBody(sdwtest::kWriter5Lead),
                              sdwtest::EveryRecordKindBody(sdwtest::kWriter5Lead),
                              sdwtest::EveryRecordKindBody(sdwtest::kWriter3Lead)}) {
        const auto unset = ConvertDocument(body, info, {}, versions);
        EXPECT_EQ(ConvertDocument(body, info, Extended(0), versions).lines, unset.lines);
        ConversionOptions stopping = Extended(0);
        stopping.stopAfterEveryParagraph = true;
        ConversionOptions stoppingUnset;
        stoppingUnset.stopAfterEveryParagraph = true;
        EXPECT_EQ(ConvertDocument(body, info, stopping, versions).lines,
                  ConvertDocument(body, info, stoppingUnset, versions).lines);
        // Without the option the frame table is skipped, as any record the
        // walker does not know.
        EXPECT_EQ(unset.text.find("Frame one"), std::string::npos);
        EXPECT_EQ(unset.text.find("[525:"), std::string::npos);
    }
}

// A value shorter than 32 bits is read as its bytes and zeros.
TEST(ExtendedDeliveryOff, AShortValueIsItsBytes) {
    const uint8_t zero = 0;
    const uint8_t one = 1;
    for (uint8_t value : {zero, one}) {
        UTSetGlobalOption(UT_OPTION_EXTENDED_DELIVERY, &value, sizeof value);
        auto run = ConvertDocument(PlainBody(), sdwtest::BuildDocumentInfo({}), {});
        UTSetGlobalOption(UT_OPTION_EXTENDED_DELIVERY, nullptr, 0);
        EXPECT_EQ(run.text.find("[513:") != std::string::npos, value == 1);
    }
}

// The calls the classic delivery makes where extended delivery makes these:
// a line break is a paragraph break there, a soft hyphen nothing.
std::vector<std::string> AsClassicCalls(const std::vector<std::string> &lines) {
    const std::string lineBreak = "OutBreak " + std::to_string(VW_BREAK_LINE) + " 0";
    const std::string softHyphen = "OutSpecialChar " + std::to_string(VW_SPECIAL_SOFT_HYPHEN);
    std::vector<std::string> classic;
    for (const std::string &line : lines) {
        if (line == softHyphen) continue;
        classic.push_back(line == lineBreak ? "OutBreak 1 0" : line);
    }
    return classic;
}

// Set, the option adds calls and changes none of the others but the line
// breaks and soft hyphens: without the extended spans a document with no
// frame table gives today's calls.
TEST(ExtendedDeliveryOn, AddsToTheCallsOfTheDocumentWithoutChangingThem) {
    const Bytes info = sdwtest::BuildDocumentInfo({});
    const Bytes versions =
        sdwtest::BuildVersionList({.entries = {sdwtest::VersionEntry{}, sdwtest::VersionEntry{}}});
    const Bytes body = sdwtest::EveryRecordKindBody(sdwtest::kWriter5Lead);
    const auto plain = ConvertDocument(body, info, {}, versions);
    const auto extended = ConvertDocument(body, info, Extended(), versions);
    std::vector<std::string> kept;
    bool inExtended = false;
    for (const std::string &line : extended.lines) {
        if (line.starts_with("OutTagBegin 0xA0010004 ") && std::stoul(line.substr(23)) >= 0x201)
            inExtended = true;
        if (!inExtended) kept.push_back(line);
        if (inExtended && line.starts_with("OutTagEnd 0xA0010004")) inExtended = false;
    }
    EXPECT_NE(kept.size(), extended.lines.size());
    EXPECT_EQ(AsClassicCalls(kept), plain.lines);
}

// ---------------------------------------------------------------------------
// The document information.

struct InfoCase {
    const char *name;
    std::function<void(sdwtest::DocumentInfoFields &)> change;
    std::string extended;  // the extended spans, in order
    size_t cutTo = 0;      // non-zero: the stream cut to this many bytes
};

const std::string kDefaultPairs =
    "[518:Info 1][519:one][518:Info 2][519:two][518:Info 3][519:three][518:Info 4][519:four]";
const std::string kDefaultTemplate = "[520:Default][521:normal.vor][522:2014-01-01T08:00:00]";
const std::string kDefaultStamps =
    "[513:2015-06-03T10:20:30][514:2015-06-04T11:12:13][516:Cy Printer][515:2015-06-05T09:08:07]";

class ExtendedInfo : public ::testing::TestWithParam<InfoCase> {};

TEST_P(ExtendedInfo, DeliversTheFieldsTheFirstReadingLeavesOut) {
    const InfoCase &c = GetParam();
    sdwtest::DocumentInfoFields fields;
    if (c.change) c.change(fields);
    Bytes info = sdwtest::BuildDocumentInfo(fields);
    if (c.cutTo != 0) info.resize(c.cutTo);
    const auto off = ConvertDocument(PlainBody(), info, {});
    const auto on = ConvertDocument(PlainBody(), info, Extended());
    EXPECT_EQ(ExtendedPropertiesOf(on), c.extended);
    EXPECT_EQ(ExtendedPropertiesOf(off), "");
    // The first reading's spans come first, as without the option.
    EXPECT_EQ(PropertiesOf(on).substr(0, PropertiesOf(off).size()), PropertiesOf(off));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExtendedInfo,
    ::testing::Values(
        InfoCase{"Complete", nullptr,
                 kDefaultStamps + kDefaultPairs + kDefaultTemplate + "[517:PT1H22M44S]"},
        InfoCase{"InvalidTimeGivesTheDateAlone",
                 [](auto &f) {
                     f.created.time = 24000000;
                     f.changed.time = 10607000;
                 },
                 "[513:2015-06-03][514:2015-06-04][516:Cy Printer][515:2015-06-05T09:08:07]" +
                     kDefaultPairs + kDefaultTemplate + "[517:PT1H22M44S]"},
        InfoCase{
            "InvalidAndNoDatesGiveNothing",
            [](auto &f) {
                f.created.date = 0;
                f.changed.date = 20151301;
                f.printed.date = 16010101;   // "no date": never printed
                f.templateDate = 100000101;  // year 10000
            },
            "[516:Cy Printer]" + kDefaultPairs + "[520:Default][521:normal.vor][517:PT1H22M44S]"},
        InfoCase{"EmptyNamesAndValuesStillPair",
                 [](auto &f) {
                     f.user[0] = {{""}, {"lonely value"}};
                     f.user[1] = {{"Empty"}, {""}};
                     f.user[2] = {{""}, {""}};
                     f.printed.name = {""};
                 },
                 "[513:2015-06-03T10:20:30][514:2015-06-04T11:12:13][515:2015-06-05T09:08:07]"
                 "[518:][519:lonely value][518:Empty][519:][518:Info 4][519:four]" +
                     kDefaultTemplate + "[517:PT1H22M44S]"},
        InfoCase{"NameLongerThanItsArea", [](auto &f) { f.user[0].name.length = 23; },
                 kDefaultStamps + "[518:Info 1" + std::string(13, '\0') +
                     std::string("\x03\0on", 4) + "][519:one]" +
                     "[518:Info 2][519:two][518:Info 3][519:three][518:Info 4][519:four]" +
                     kDefaultTemplate + "[517:PT1H22M44S]"},
        InfoCase{"LongEditingTimesAreDurations",
                 [](auto &f) {
                     f.editingTime = 130000000;
                     f.templateName = "";
                 },
                 kDefaultStamps + kDefaultPairs +
                     "[521:normal.vor][522:2014-01-01T08:00:00]"
                     "[517:PT130H0M0S]"},
        InfoCase{"InvalidEditingTimeGivesNoDuration", [](auto &f) { f.editingTime = 1600000; },
                 kDefaultStamps + kDefaultPairs + kDefaultTemplate},
        // Cut within the third user field's value: the pairs stop there.
        InfoCase{"CutInTheUserFields", nullptr,
                 kDefaultStamps + "[518:Info 1][519:one][518:Info 2][519:two]",
                 sdwtest::TitleOffset(15) + 65 + 65 + 257 + 129 + 2 * 42 + 21 + 1},
        // Cut within the print stamp's time: its date alone.
        InfoCase{
            "CutInThePrintTime", nullptr,
            "[513:2015-06-03T10:20:30][514:2015-06-04T11:12:13][516:Cy Printer][515:2015-06-05]",
            sdwtest::TitleOffset(15) - 2},
        InfoCase{"Empty", nullptr, "", 1}),
    [](const auto &info) { return std::string(info.param.name); });

// Each date-time stamp is followed by its hundredths; a date alone by none.
TEST(ExtendedStamps, EachDateTimeGivesItsHundredths) {
    sdwtest::DocumentInfoFields fields;
    fields.created.time = 10203057;
    fields.changed.time = 24000000;  // no time of day: the date alone
    fields.printed.time = 9080700;
    const auto run = ConvertDocument(PlainBody(), sdwtest::BuildDocumentInfo(fields), Extended());
    const std::string all = ExtendedPropertiesOf(run, true);
    EXPECT_EQ(all.substr(0, all.find("[518:")),
              "[513:2015-06-03T10:20:30][548:57][514:2015-06-04][516:Cy Printer]"
              "[515:2015-06-05T09:08:07][548:00]");
    EXPECT_NE(all.find("[522:2014-01-01T08:00:00][548:00]"), std::string::npos) << all;
}

// Files of Writer 3.x hold a list before the editing time; the duration is
// read after it.
TEST(ExtendedInfoFamilies, TheOlderLayoutGivesTheSame) {
    sdwtest::DocumentInfoFields fields;
    fields.templateEntries = {{{"First entry", 1}, {"Second", 2}}};
    RecordBuilder body;
    body.StreamHeader(0, sdwtest::kWriter3Lead).Text("x").EndRecord();
    const auto run = ConvertDocument(body.Build(), sdwtest::BuildDocumentInfo(fields), Extended());
    EXPECT_EQ(ExtendedPropertiesOf(run),
              kDefaultStamps + kDefaultPairs + kDefaultTemplate + "[517:PT1H22M44S]");
}

TEST(ExtendedVersions, EachEntryGivesWhoSavedItAndWhen) {
    sdwtest::VersionEntry second;
    second.author = {""};
    second.time = 99999999;  // no time of day: the date alone
    second.text = "Version 2";
    const Bytes versions =
        sdwtest::BuildVersionList({.entries = {sdwtest::VersionEntry{}, second}});
    const auto run =
        ConvertDocument(PlainBody(), sdwtest::BuildDocumentInfo({}), Extended(), versions);
    const std::string text = PropertiesOf(run);
    EXPECT_NE(
        text.find("[57:Version 1][58:First draft][56:06/03/15][523:Ada Author]"
                  "[524:2015-06-03T10:20:30][548:40][57:Version 2][58:First draft][56:06/03/15]"
                  "[524:2015-06-03]"),
        std::string::npos)
        << text;
}

// ---------------------------------------------------------------------------
// The frame table and the anchors.

TEST(ExtendedFrames, EachTextFrameIsASpanOfItsOwnWhereTheTableStands) {
    const auto run =
        sdwtest::ConvertBody(sdwtest::FrameTableBody(sdwtest::kWriter5Lead), Extended());
    EXPECT_EQ(run.text,
              "[0:Frame one\nsecond line\n][1:Outer frame\nkept in its text\n]Before\n"
              "A\tnote here<LB>and there\n"
              "[525:1][526:6][2:The footnote\n][525:1][526:15][3:The endnote\n]After\n<END>");
    const std::vector<std::string> frameCalls = {"OutObjectInfo 40 0", "OutEmbeddedTextOwner 0 0 0",
                                                 "OutTagBegin 0xA00A0000 0 -"};
    auto first =
        std::search(run.lines.begin(), run.lines.end(), frameCalls.begin(), frameCalls.end(),
                    [](const std::string &line, const std::string &wanted) {
                        return line.starts_with(wanted);
                    });
    EXPECT_NE(first, run.lines.end());
    EXPECT_EQ(
        std::count_if(run.lines.begin(), run.lines.end(),
                      [](const std::string &l) { return l.starts_with("OutObjectInfo 40 "); }),
        2);
}

TEST(ExtendedFrames, TheTableIsDeliveredWholeAndTheHostsStopComesAfterIt) {
    ConversionOptions stopping = Extended();
    stopping.stopAfterEveryParagraph = true;
    const Bytes body = sdwtest::FrameTableBody(sdwtest::kWriter5Lead);
    const auto whole = sdwtest::ConvertBody(body, Extended());
    const auto stopped = sdwtest::ConvertBody(body, stopping);
    EXPECT_EQ(stopped.text, whole.text);
    EXPECT_TRUE(stopped.ended);
    // One read each for the table, "Before", the paragraph of the notes
    // (whose line feed's answer is not looked at), the footnote, the
    // endnote, "After" and the end.
    EXPECT_EQ(stopped.reads, 7);
}

// Several footnotes in a paragraph, a field between them and more marked
// bytes than the run's notes keep.
TEST(ExtendedAnchors, FootnotesOfOneParagraphEachNameTheirPlace) {
    RecordBuilder b;
    b.StreamHeader(0, sdwtest::kWriter5Lead);
    std::string many(300, '\xff');
    b.Begin('T').ShortBlock({}).Run(
        "ab\xff"
        "cd\xff" +
        many + "e\xff");
    b.BeginAttribute(sdwtest::kTypedAttributeId).U16(7).U32(0).U16(0).Run("field").End();
    auto reference = [&](uint16_t offset) {
        b.Begin('A').ShortBlock({0x02, 0x30, 0x00, 0x00, static_cast<uint8_t>(offset),
                                 static_cast<uint8_t>(offset >> 8)});
        b.U16(0).CountedBytes(0).Begin('N').ShortBlock({}).Text("n").End().U16(0).U8(0).End();
    };
    reference(2);
    reference(5);
    reference(307);    // past the 256th marked byte: those after it count
    reference(60000);  // past the run (308 bytes): its end
    b.End().Text("next").EndRecord();
    const auto run = sdwtest::ConvertBody(b.Build(), Extended());
    EXPECT_EQ(run.text,
              "abcde\nfield\n[525:0][526:2][0:n\n][525:0][526:4][1:n\n]"
              "[525:0][526:" +
                  std::to_string(307 - 256) + "][2:n\n][525:0][526:" + std::to_string(308 - 256) +
                  "][3:n\n]next\n<END>");
}

// A host that returns to a recorded point gets the same anchors again: the
// paragraph count comes back with the position.
TEST(ExtendedAnchors, AReturnToARecordedPointAnchorsAsTheFirstTime) {
    // The point: after the frame table and "Before".
    const auto reads =
        sdwtest::ReadFromARecordedPoint(sdwtest::FrameTableBody(sdwtest::kWriter5Lead), 2);
    ASSERT_TRUE(reads.opened);
    EXPECT_NE(std::find(reads.first.begin(), reads.first.end(), "OutTagBegin 0xA0010004 525 525"),
              reads.first.end());
    EXPECT_EQ(reads.again, reads.first);
}

// A reference outside a text record, or with a short block too short to
// hold its place, has no anchor.
TEST(ExtendedAnchors, NoPlaceNoAnchor) {
    RecordBuilder b;
    b.StreamHeader(0, sdwtest::kWriter5Lead);
    b.Text("para");
    b.BeginAttribute(sdwtest::kReferenceAttributeId).U16(0).CountedBytes(0);
    b.Begin('N').ShortBlock({}).Text("outside").End().U16(0).U8(0).End();
    b.Begin('T').ShortBlock({}).Run("x\xff");
    b.BeginAttribute(sdwtest::kReferenceAttributeId).U16(0).CountedBytes(0);
    b.Begin('N').ShortBlock({}).Text("short block").End().U16(0).U8(0).End();
    b.End().EndRecord();
    const auto run = sdwtest::ConvertBody(b.Build(), Extended());
    EXPECT_EQ(run.text, "para\n[0:outside\n]x\n[1:short block\n]<END>");
}

// ---------------------------------------------------------------------------
// Hostile frame tables: every walk ends, the span of each frame is closed,
// the host's stops change nothing, and what lies outside the frames' spans
// is what the walk without the option delivers.

// The calls without the frames' spans (an OutObjectInfo of kind 40 up to the
// close of the span it owns) and the anchors, with the spans' tag ids left
// out (the frames take ids too); a frame span left open gives no calls.
std::vector<std::string> WithoutFrameSpans(const std::vector<std::string> &lines) {
    std::vector<std::string> kept;
    int depth = 0;
    bool inAnchor = false;
    for (std::string line : AsClassicCalls(lines)) {
        if (line.starts_with("OutTagBegin 0xA0010004 52")) inAnchor = true;
        if (inAnchor) {
            inAnchor = !line.starts_with("OutTagEnd 0xA0010004");
            continue;
        }
        if (depth == 0 && line.starts_with("OutObjectInfo 40 ")) {
            depth = -1;  // until its span opens
            continue;
        }
        if (depth != 0) {
            if (line.starts_with("OutTagBegin 0xA00A0000"))
                depth = depth < 0 ? 1 : depth + 1;
            else if (line.starts_with("OutTagEnd 0xA00A0000"))
                --depth;
            continue;
        }
        if (line.starts_with("OutTagBegin 0xA00A0000 ")) line = "OutTagBegin 0xA00A0000 #";
        if (line.starts_with("OutEmbeddedTextRef ")) line = line.substr(0, 21);
        kept.push_back(line);
    }
    if (depth != 0) return {};
    return kept;
}

// Every frame's span that opens is closed.
bool FrameSpansClose(const std::vector<std::string> &lines) {
    int depth = 0;
    bool inFrame = false;
    for (const std::string &line : lines) {
        if (!inFrame && line.starts_with("OutObjectInfo 40 ")) inFrame = true;
        if (!inFrame) continue;
        if (line.starts_with("OutTagBegin 0xA00A0000")) ++depth;
        if (line.starts_with("OutTagEnd 0xA00A0000") && --depth == 0) inFrame = false;
    }
    return depth == 0;
}

void ExpectSoundFrameWalk(const Bytes &body) {
    const auto plain = sdwtest::ConvertBody(body);
    const auto whole = sdwtest::ConvertBody(body, Extended());
    ASSERT_TRUE(whole.ended);
    ASSERT_EQ(whole.reads, plain.reads);
    ConversionOptions stopping = Extended();
    stopping.stopAfterEveryParagraph = true;
    stopping.maxReads = 10000;
    const auto stopped = sdwtest::ConvertBody(body, stopping);
    ASSERT_TRUE(stopped.ended);
    ASSERT_EQ(stopped.lines, whole.lines);
    ASSERT_EQ(WithoutFrameSpans(whole.lines), WithoutFrameSpans(plain.lines));

    // The same bytes as page styles: the frames' text, no end of document.
    sdwtest::WalkHarness styles(body);
    styles.ctx->extended.on = 1;
    styles.WalkPageStyles();
    const std::vector<std::string> lines = styles.Lines();
    ASSERT_EQ(std::find(lines.begin(), lines.end(), "OutBreak 2 0"), lines.end());
    ASSERT_TRUE(FrameSpansClose(lines));
}

RecordBuilder Table() {
    RecordBuilder b;
    b.StreamHeader(0, sdwtest::kWriter5Lead);
    b.Text("before");
    b.Begin('F');
    return b;
}

Bytes Finish(RecordBuilder &b) { return b.End().Text("after").EndRecord().Build(); }

struct HostileFrameCase {
    const char *name;
    std::function<Bytes()> body;
};

class HostileFrameTable : public ::testing::TestWithParam<HostileFrameCase> {};

TEST_P(HostileFrameTable, EndsAndKeepsToItsBounds) { ExpectSoundFrameWalk(GetParam().body()); }

std::vector<HostileFrameCase> HostileFrameCases() {
    std::vector<HostileFrameCase> cases;
    static std::vector<std::string> names;
    names.reserve(64);
    for (uint8_t tag : {'l', 'S', 'A', 'N', 'T', 'o', 'X'}) {
        for (uint32_t length : {0u, 1u, 3u, 4u, 5u}) {
            names.push_back(std::string("Tag") + std::to_string(tag) + "Length" +
                            std::to_string(length));
            cases.push_back({names.back().c_str(), [tag, length] {
                                 RecordBuilder b = Table();
                                 sdwtest::AppendTextFrame(b, {"one"});
                                 b.Header(tag, length);
                                 sdwtest::AppendTextFrame(b, {"two"});
                                 return Finish(b);
                             }});
        }
    }
    cases.push_back({"FrameClaimsMoreThanTheTable", [] {
                         RecordBuilder b = Table();
                         b.Begin('l').ShortBlock({}).Begin('S');
                         b.BeginAttribute(0x5007).Begin('N').ShortBlock({}).Text("in").End().End();
                         b.End().EndClaiming(5000);
                         return Finish(b);
                     }});
    cases.push_back({"ContentClaimsMoreThanItsFrame", [] {
                         RecordBuilder b = Table();
                         b.Begin('l').ShortBlock({}).Begin('S');
                         b.BeginAttribute(0x5007).Begin('N').ShortBlock({}).Text("in").EndClaiming(
                             90);
                         b.End().End().End();
                         sdwtest::AppendTextFrame(b, {"next"});
                         return Finish(b);
                     }});
    cases.push_back({"RunLongerThanItsRecord", [] {
                         RecordBuilder b = Table();
                         b.Begin('l').ShortBlock({}).Begin('S');
                         b.BeginAttribute(0x5007).Begin('N').ShortBlock({});
                         b.Begin('T').ShortBlock({}).U16(400).Raw({'a', 'b'}).End();
                         b.Text("kept").End().End().End().End();
                         return Finish(b);
                     }});
    cases.push_back({"ShortBlockPastItsRecord", [] {
                         RecordBuilder b = Table();
                         b.Begin('l').Raw({0x0F, 1, 2}).End();
                         sdwtest::AppendTextFrame(b, {"next"});
                         return Finish(b);
                     }});
    cases.push_back({"TableClaimsTheWholeStream", [] {
                         RecordBuilder b = Table();
                         sdwtest::AppendTextFrame(b, {"one"});
                         return b.EndClaiming(0xFFFFFF).Text("after").Build();
                     }});
    cases.push_back({"TableCutInAFrame", [] {
                         RecordBuilder b = Table();
                         sdwtest::AppendTextFrame(b, {"one", "two"});
                         Bytes bytes = b.End().Build();
                         bytes.resize(bytes.size() - 12);
                         return bytes;
                     }});
    cases.push_back({"TextRightInTheTable", [] {
                         RecordBuilder b = Table();
                         b.Text("not in a frame");
                         return Finish(b);
                     }});
    cases.push_back({"FramesNestedDeeperThanTheWalkKeeps", [] {
                         RecordBuilder b = Table();
                         for (int level = 0; level < 40; ++level) {
                             b.Begin('l').ShortBlock({}).Begin('S').BeginAttribute(0x5007);
                             b.Begin('N').ShortBlock({}).Begin('T').ShortBlock({}).Run("level");
                         }
                         for (int level = 0; level < 40; ++level) b.End().End().End().End().End();
                         return Finish(b);
                     }});
    cases.push_back({"TwoTablesAndARepeat", [] {
                         RecordBuilder b = Table();
                         sdwtest::AppendTextFrame(b, {"one"});
                         b.End().Repeat(3);
                         b.Begin('F');
                         sdwtest::AppendTextFrame(b, {"two"});
                         return Finish(b);
                     }});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Tables, HostileFrameTable, ::testing::ValuesIn(HostileFrameCases()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(HostileFrameVariants, CutAndChangedTablesAllEnd) {
    const Bytes frames = sdwtest::FrameTableBody(sdwtest::kWriter5Lead);
    sdwtest::ForEachCut(frames, ExpectSoundFrameWalk);
    if (HasFatalFailure()) return;
    sdwtest::ForEachChange(frames, 4711, 300, [](const Bytes &changed) {
        const auto whole = sdwtest::ConvertBody(changed, Extended());
        ASSERT_TRUE(whole.ended);
        ConversionOptions stopping = Extended();
        stopping.stopAfterEveryParagraph = true;
        stopping.maxReads = 10000;
        ASSERT_TRUE(sdwtest::ConvertBody(changed, stopping).ended);
    });
}

}  // namespace
