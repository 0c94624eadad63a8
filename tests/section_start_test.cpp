// SPDX-License-Identifier: MIT
// VwStreamSection: the section start with the document's properties, the
// page styles and the two section settings; its failures; and whole
// conversions that carry each kind of property stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "frame/context.h"
#include "tests/support/conversion.h"
#include "tests/support/memory_stream.h"
#include "tests/support/property_builder.h"
#include "tests/support/record_builder.h"
#include "tests/support/recorder.h"
#include "tests/support/test_heap.h"

namespace {

using sdwtest::Bytes;
using sdwtest::MemoryStorage;
using sdwtest::RecordBuilder;

// The tests that compare whole request lists expect the storage to be asked for these names in the
// order they stand here.
constexpr char kBody[] = "StarWriterDocument";
constexpr char kInfo[] = "SfxDocumentInfo";
constexpr char kVersions[] = "VersionList";
constexpr char kPageStyles[] = "SwPageStyleSheets";

// The statistics record lies between the two texts, so a scan has to pass over "Body one" to reach
// it, and a scan that moved the body would lose text. The three counts differ, so one delivered
// under another's tag shows in the text.
Bytes Body() {
    RecordBuilder body;
    body.StreamHeader(2).Text("Body one");
    body.Raw(sdwtest::BuildStatisticsRecord({.pages = 2, .words = 5, .characters = 27}));
    return body.Text("Body two").EndRecord().Build();
}

// "Page header" marks where the properties end in the recorded text; PropertiesOf cuts there, so
// no property used in these tests may contain it.
Bytes PageStyles() {
    return RecordBuilder{}.StreamHeader().Text("Page header").EndRecord().Build();
}

// Emptied fields deliver no tag at all, which keeps kInfoText short. The user fields lose only
// their values: a name without a value delivers nothing either. Whatever is not set here comes
// from the defaults of DocumentInfoFields, so a changed default also changes kInfoText.
Bytes Info() {
    sdwtest::DocumentInfoFields fields;
    fields.subject = {};
    fields.comment = {};
    fields.keywords = {};
    for (auto &field : fields.user) field.value = {};
    return sdwtest::BuildDocumentInfo(fields);
}

// The empty comment delivers no tag 58, so kVersionText goes from 57 straight to 56. The date is
// stored as the number 20150603, year first, and arrives as 06/03/15.
Bytes Versions() {
    return sdwtest::BuildVersionList({.entries = {sdwtest::VersionEntry{"v1", "", {}, 20150603}}});
}

// Each "[tag:text]" is one property as the recorder writes it, in the order of delivery. The texts
// must agree with what Info() builds.
const std::string kInfoText =
    "[38:Ada Author][23:06/03/15][3:Bob Editor][46:06/04/15][33:06/05/15]"
    "[6:Quarterly report][28:01:22:44][48:7]";
const std::string kVersionText = "[57:v1][56:06/03/15]";
// Pages, words and characters of Body(), in delivery order; the tags themselves do not ascend,
// since 20 comes last.
const std::string kStatisticsText = "[21:2][22:5][20:27]";
// After the selector come the nine fields of the setting and one more argument. The two lines
// differ only in the selector and in field 4, counted from 0, which is 1 and then 8.
const std::string kSettings[2] = {"OutSectionSetting 1 0,0,0,0,1,0,0,-1,0 0",
                                  "OutSectionSetting 2 0,0,0,0,8,0,0,-1,0 0"};

// The failure tests start from this complete document and erase one stream, so that stream alone
// explains a different result.
std::unique_ptr<MemoryStorage> FullStorage() {
    return sdwtest::MakeStorage(
        {{kBody, Body()}, {kInfo, Info()}, {kVersions, Versions()}, {kPageStyles, PageStyles()}});
}

// An opened document with a recording host, ready for VwStreamSection.
struct OpenDocument {
    // The storage belongs to this object and must outlive the open document. Members are destroyed
    // only after the destructor's body has run, so the closing call there still finds the storage
    // and the recorder alive.
    std::unique_ptr<MemoryStorage> storage;
    VwProc *proc = nullptr;
    sdwtest::Recorder recorder;

    // The recorder is attached before the document is opened, so no call can come too early to be
    // recorded. A failed open is reported with EXPECT because ASSERT returns from the function,
    // which a constructor does not allow; the test then carries on.
    explicit OpenDocument(std::unique_ptr<MemoryStorage> s) : storage(std::move(s)) {
        proc = VwAllocProc();
        recorder.Attach(proc);
        VwFileInfo info{};
        EXPECT_EQ(VwStreamOpen(Handle(), 0, 0, &info, proc), VW_STATUS_OK);
    }
    // Closing needs the proc, so it is freed last. A test whose section start failed, or which
    // closed the document itself, gets here with the body already closed; close counts are
    // therefore checked before the object goes.
    ~OpenDocument() {
        VwStreamClose(Handle(), proc);
        VwFreeProc(proc);
    }
    VwHostStream *Handle() { return storage->Handle(); }
    sdw::ProcContext *Ctx() { return sdw::ContextOf(proc); }
    uint16_t Section() { return VwStreamSection(Handle(), proc); }
    // The position is not taken from the call's result: VwStreamTell leaves it in the context's
    // save area, and it is read back from there.
    uint32_t Tell() {
        VwStreamTell(Handle(), proc);
        return Ctx()->area.save.savedPosition;
    }
    // Names the storage does not hold are listed too: with "SfxDocumentInfo" erased, the list
    // still ends with it. This shows how far the section start came.
    std::vector<std::string> Requested() const {
        std::vector<std::string> names;
        for (const auto &request : storage->requests) names.push_back(request.name);
        return names;
    }
    // Exactly one close counts, so a body closed twice gives false just as an open one does.
    bool BodyClosed() const { return storage->Opened(kBody)->calls.close == 1; }
};

TEST(SectionStart, DeliversEverythingInOrderAndEndsWithTheTwoSettings) {
    OpenDocument doc(FullStorage());
    ASSERT_EQ(doc.Section(), VW_STATUS_OK);
    std::vector<std::string> lines = doc.recorder.Lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), "OutSectionInfo 0 0 0");
    EXPECT_EQ(lines[lines.size() - 2], kSettings[0]);
    EXPECT_EQ(lines.back(), kSettings[1]);
    std::string text = doc.recorder.Text();
    // A find result of 0 means the text starts with this sequence, which fixes the order of
    // information, versions, statistics and page styles; what follows it is left open.
    EXPECT_EQ(text.find(kInfoText + kVersionText + kStatisticsText + "Page header"), 0u) << text;
    // The statistics scan runs through the body's records, but their text must not reach the host
    // until the body itself is read.
    EXPECT_EQ(text.find("Body"), std::string::npos);
    EXPECT_EQ(doc.Requested(), (std::vector<std::string>{kBody, kInfo, kVersions, kPageStyles}));
    // The property streams are finished once the section start returns, while the body stays open
    // for the reading that follows.
    for (const char *name : {kInfo, kVersions, kPageStyles})
        EXPECT_EQ(doc.storage->Opened(name)->calls.close, 1) << name;
    EXPECT_EQ(doc.storage->Opened(kBody)->calls.close, 0);
    EXPECT_EQ(doc.Ctx()->area.propertyReader, nullptr);
    EXPECT_TRUE(doc.recorder.UserValuesIntact());
}

// What a routine sees of the section setting record during each call.
struct SeenSetting {
    // The address serves only to compare the two calls. The fields are copied during each call
    // because the second call reuses the record, so looking through the pointer later would not
    // show the first call's values.
    const VwSectionSetting *address;
    uint32_t selector;
    VwSectionSetting fields;
};
// The routine is a plain function pointer and cannot capture anything, so what it sees goes into a
// variable outside the test.
std::vector<SeenSetting> seenSettings;

int32_t SeeSetting(uint32_t selector, const VwSectionSetting *setting, uint32_t, VwUser, VwUser) {
    seenSettings.push_back({setting, selector, *setting});
    return 0;
}

TEST(SectionStart, BothSettingsComeInTheSameRecord) {
    OpenDocument doc(FullStorage());
    seenSettings.clear();
    // This must follow the making of doc, whose constructor attaches the recorder: the routine set
    // last takes the place of the recorder's own for this call.
    VwSetSoRtn(VW_OUT_SECTION_SETTING, reinterpret_cast<VwFunc>(SeeSetting), doc.proc);
    ASSERT_EQ(doc.Section(), VW_STATUS_OK);
    ASSERT_EQ(seenSettings.size(), 2u);
    EXPECT_EQ(seenSettings[0].address, seenSettings[1].address);
    for (int call = 0; call < 2; ++call) {
        EXPECT_EQ(seenSettings[call].selector, static_cast<uint32_t>(call + 1));
        for (int field = 0; field < 9; ++field) {
            // Field 4 is 1 in the first call and 8 in the second, field 7 is -1 in both, and the
            // remaining seven are 0.
            int32_t expected = field == 4 ? (call == 0 ? 1 : 8) : field == 7 ? -1 : 0;
            EXPECT_EQ(seenSettings[call].fields.field[field], expected)
                << "call " << call << " field " << field;
        }
    }
}

TEST(SectionStart, LeavesTheBodyWhereItWas) {
    OpenDocument doc(FullStorage());
    // The statistics are found by reading through the body, so the position has to be put back
    // afterwards, or the conversion would begin in the wrong place.
    uint32_t before = doc.Tell();
    ASSERT_EQ(doc.Section(), VW_STATUS_OK);
    EXPECT_EQ(doc.Tell(), before);
}

// The body's text after the section start is what a conversion without any
// property stream delivers.
TEST(SectionStart, BodyReadsAsIfNoScanHadRun) {
    auto storage = FullStorage();
    sdwtest::Conversion full = sdwtest::Convert(*storage);
    sdwtest::Conversion bodyOnly = sdwtest::ConvertBody(Body());
    ASSERT_EQ(full.sectionStatus, VW_STATUS_OK);
    ASSERT_TRUE(full.ended);
    // The second setting is the last line of the section start, so the line after it is the first
    // one the body causes.
    auto afterSettings = std::find(full.lines.begin(), full.lines.end(), kSettings[1]) + 1;
    EXPECT_EQ(std::vector<std::string>(afterSettings, full.lines.end()), bodyOnly.lines);
    EXPECT_TRUE(storage->AllClosedOnce());
}

TEST(SectionStart, WithoutVersionListGoesOnWithoutHistory) {
    auto storage = FullStorage();
    // Of the three property streams this is the only one whose absence is accepted; the page
    // styles and both settings still come.
    storage->streams.erase(kVersions);
    OpenDocument doc(std::move(storage));
    ASSERT_EQ(doc.Section(), VW_STATUS_OK);
    EXPECT_EQ(doc.recorder.Text().find(kInfoText + kStatisticsText + "Page header"), 0u);
    EXPECT_EQ(doc.recorder.Lines().back(), kSettings[1]);
}

TEST(SectionStart, WithoutDocumentInfoFailsAfterTheSectionInfoAndClosesTheBody) {
    auto storage = FullStorage();
    storage->streams.erase(kInfo);
    OpenDocument doc(std::move(storage));
    EXPECT_EQ(doc.Section(), VW_STATUS_FAILED);
    EXPECT_EQ(doc.recorder.Lines(), std::vector<std::string>{"OutSectionInfo 0 0 0"});
    // The failure comes before the version list is asked for, so neither it nor the page styles
    // appear here.
    EXPECT_EQ(doc.Requested(), (std::vector<std::string>{kBody, kInfo}));
    EXPECT_TRUE(doc.BodyClosed());
    EXPECT_EQ(doc.Ctx()->area.bodyReader, nullptr);
}

TEST(SectionStart, WithoutPageStylesFailsAfterThePropertiesAndClosesTheBody) {
    auto storage = FullStorage();
    storage->streams.erase(kPageStyles);
    OpenDocument doc(std::move(storage));
    EXPECT_EQ(doc.Section(), VW_STATUS_FAILED);
    // The page styles come last, so the host already has all the properties when the failure is
    // found. Only the page style text and the two settings are held back.
    EXPECT_EQ(doc.recorder.Text(), kInfoText + kVersionText + kStatisticsText);
    EXPECT_TRUE(doc.recorder.Lines("OutSectionSetting").empty());
    EXPECT_TRUE(doc.BodyClosed());
    EXPECT_TRUE(doc.storage->AllClosedOnce());
    EXPECT_EQ(doc.Ctx()->area.propertyReader, nullptr);
}

// A reader that cannot be made counts as a sub-stream that cannot be
// opened; the sub-stream is closed at once and nothing is left allocated.
struct HeapFailureCase {
    const char *name;
    int failing;  // allocation number within VwStreamSection
    uint16_t status;
    std::string text;
};

class SectionStartHeapFailure : public ::testing::TestWithParam<HeapFailureCase> {};

TEST_P(SectionStartHeapFailure, ActsAsAMissingSubStream) {
    // Counted before the document exists and compared after the inner block has destroyed it, so
    // the document's own blocks cancel out and only a leak leaves a difference.
    std::ptrdiff_t blocks = sdwtest::OutstandingBlocks();
    {
        OpenDocument doc(FullStorage());
        // Set after the document is open, so that number 1 is the first allocation of the section
        // start and not one made by opening. The 0 after the call turns the failure off again.
        sdwtest::FailAllocation(GetParam().failing);
        EXPECT_EQ(doc.Section(), GetParam().status);
        sdwtest::FailAllocation(0);
        EXPECT_EQ(doc.recorder.Text(), GetParam().text);
        bool settings = !doc.recorder.Lines("OutSectionSetting").empty();
        EXPECT_EQ(settings, GetParam().status == VW_STATUS_OK);
        EXPECT_EQ(doc.Ctx()->area.propertyReader, nullptr);
        // After a success the body is still open and this closes it; after a failure it is closed
        // already, and this call must not close it again. Doing it here lets the count be checked
        // while the storage still exists.
        VwStreamClose(doc.Handle(), doc.proc);
        EXPECT_TRUE(doc.storage->AllClosedOnce());
    }
    EXPECT_EQ(sdwtest::OutstandingBlocks(), blocks);
}

// Each reader is two blocks, its record and its buffer, made in the order
// "SfxDocumentInfo", "VersionList", "SwPageStyleSheets".
INSTANTIATE_TEST_SUITE_P(
    Allocations, SectionStartHeapFailure,
    ::testing::Values(HeapFailureCase{"InfoReader", 1, VW_STATUS_FAILED, ""},
                      HeapFailureCase{"InfoBuffer", 2, VW_STATUS_FAILED, ""},
                      HeapFailureCase{"VersionReader", 3, VW_STATUS_OK,
                                      kInfoText + kStatisticsText + "Page header\n"},
                      HeapFailureCase{"VersionBuffer", 4, VW_STATUS_OK,
                                      kInfoText + kStatisticsText + "Page header\n"},
                      HeapFailureCase{"PageStyleReader", 5, VW_STATUS_FAILED,
                                      kInfoText + kVersionText + kStatisticsText},
                      HeapFailureCase{"PageStyleBuffer", 6, VW_STATUS_FAILED,
                                      kInfoText + kVersionText + kStatisticsText}),
    [](const ::testing::TestParamInfo<HeapFailureCase> &info) {
        return std::string(info.param.name);
    });

// OpenDocument is not used because its constructor opens the document. Here the proc has never
// seen an open, and the call must fail before it asks the storage for anything.
TEST(SectionStart, WithoutAnOpenDocumentFailsAndDeliversNothing) {
    auto storage = FullStorage();
    VwProc *proc = VwAllocProc();
    sdwtest::Recorder recorder;
    recorder.Attach(proc);
    EXPECT_EQ(VwStreamSection(storage->Handle(), proc), VW_STATUS_FAILED);
    EXPECT_TRUE(recorder.Lines().empty());
    EXPECT_TRUE(storage->requests.empty());
    VwFreeProc(proc);
}

// Whole conversions, one for each kind of property stream.

std::string PropertiesOf(const sdwtest::Conversion &conversion) {
    std::string text = conversion.text;
    // If "Page header" is missing, find gives npos and substr returns the whole text, so the
    // comparison fails and shows all that was delivered.
    return text.substr(0, text.find("Page header"));
}

TEST(ConversionWithProperties, DeliversTheDocumentInformation) {
    sdwtest::DocumentInfoFields fields;
    fields.title = {"A title"};
    // A user field without a value is skipped and does not end the list: one, three and four still
    // arrive under tag 500.
    fields.user[1].value = {};
    auto storage =
        sdwtest::MakeStorage({{kBody, RecordBuilder{}.StreamHeader().Text("x").EndRecord().Build()},
                              {kInfo, sdwtest::BuildDocumentInfo(fields)},
                              {kPageStyles, PageStyles()}});
    sdwtest::Conversion c = sdwtest::Convert(*storage);
    EXPECT_EQ(c.sectionStatus, VW_STATUS_OK);
    EXPECT_EQ(PropertiesOf(c),
              "[38:Ada Author][23:06/03/15][3:Bob Editor][46:06/04/15][33:06/05/15]"
              "[6:A title][5:Sales][1:Draft for review][2:sales report]"
              "[500:one][500:three][500:four][28:01:22:44][48:7]");
    EXPECT_TRUE(c.text.ends_with("x\n<END>"));
    EXPECT_TRUE(storage->AllClosedOnce());
    EXPECT_TRUE(c.userValuesIntact);
}

TEST(ConversionWithProperties, DeliversTheVersionHistory) {
    // With these fields empty only tag 48 is left of the information. The editing time 99999999
    // delivers no tag 28, where the default value gives 01:22:44.
    sdwtest::DocumentInfoFields empty{.created = {},
                                      .changed = {},
                                      .printed = {},
                                      .title = {},
                                      .subject = {},
                                      .comment = {},
                                      .keywords = {},
                                      .user = {},
                                      .editingTime = 99999999};
    sdwtest::VersionListFields versions;
    // Versions arrive in stored order, each as name, comment and date, so all of the first comes
    // before any of the second.
    versions.entries = {sdwtest::VersionEntry{"1", "first", {}, 20010203},
                        sdwtest::VersionEntry{"2", "second", {}, 20020304}};
    auto storage =
        sdwtest::MakeStorage({{kBody, RecordBuilder{}.StreamHeader().Text("x").EndRecord().Build()},
                              {kInfo, sdwtest::BuildDocumentInfo(empty)},
                              {kVersions, sdwtest::BuildVersionList(versions)},
                              {kPageStyles, PageStyles()}});
    sdwtest::Conversion c = sdwtest::Convert(*storage);
    EXPECT_EQ(PropertiesOf(c), "[48:7][57:1][58:first][56:02/03/01][57:2][58:second][56:03/04/02]");
    EXPECT_TRUE(c.ended);
    EXPECT_TRUE(storage->AllClosedOnce());
}

TEST(ConversionWithProperties, DeliversTheStatistics) {
    auto storage = FullStorage();
    storage->streams.erase(kVersions);
    sdwtest::Conversion c = sdwtest::Convert(*storage);
    EXPECT_EQ(PropertiesOf(c), kInfoText + kStatisticsText);
    // Both body texts follow whole, although the statistics record between them was already read
    // during the section start.
    EXPECT_TRUE(c.text.ends_with("Body one\nBody two\n<END>"));
    EXPECT_TRUE(storage->AllClosedOnce());
}

}  // namespace
