// SPDX-License-Identifier: MIT
// The body's statistics record: found by a scan over the body's records and
// delivered without moving the body reader.
#include <gtest/gtest.h>

#include <string>

#include "properties/document_statistics.h"
#include "reader/decoders.h"
#include "tests/support/property_builder.h"
#include "tests/support/record_builder.h"
#include "tests/support/walk_harness.h"

namespace {

using sdwtest::Bytes;
using sdwtest::RecordBuilder;
using sdwtest::StatisticsFields;

struct Scan {
    std::string text;
    std::vector<std::string> lines;
    uint32_t before = 0;
    uint32_t after = 0;
    uint16_t nextByte = 0;  // the byte the body reader gives after the scan
};

// Stands the body reader at `at` (after the stream header when unset), as
// the body may stand when the scan runs, scans, and looks where it is.
Scan ScanBody(const Bytes &body, std::optional<uint32_t> at = {}) {
    sdwtest::WalkHarness h(body);
    if (at) {
        sdw::ReaderSeek(h.reader, *at);
    } else {
        sdw::ReaderSkipHeader(h.reader);
    }
    Scan scan;
    scan.before = sdw::ReaderTell(h.reader);
    sdw::ReadDocumentStatistics(h.ctx, h.reader);
    scan.after = sdw::ReaderTell(h.reader);
    scan.nextByte = sdw::ReaderGetByte(h.reader);
    scan.text = h.recorder.Text();
    scan.lines = h.Lines();
    EXPECT_TRUE(h.recorder.UserValuesIntact());
    return scan;
}

Bytes WithStatisticsAfterText(const StatisticsFields &fields) {
    RecordBuilder body;
    body.StreamHeader(3).Text("Hello").Raw(sdwtest::BuildStatisticsRecord(fields)).Text("World");
    return body.EndRecord().Build();
}

TEST(Statistics, RecordDeliversPagesWordsAndCharactersInThatOrder) {
    Scan scan = ScanBody(WithStatisticsAfterText({}));  // fields 1, 2, 3, 10, 20, 30, 40
    EXPECT_EQ(scan.text, "[21:10][22:30][20:40]");
    EXPECT_EQ(scan.lines,
              (std::vector<std::string>{"OutTagBegin 0xA0010004 21 21", "OutChar 49", "OutChar 48",
                                        "OutTagEnd 0xA0010004 -1", "OutTagBegin 0xA0010004 22 22",
                                        "OutChar 51", "OutChar 48", "OutTagEnd 0xA0010004 -1",
                                        "OutTagBegin 0xA0010004 20 20", "OutChar 52", "OutChar 48",
                                        "OutTagEnd 0xA0010004 -1"}));
    EXPECT_EQ(scan.after, scan.before);
}

TEST(Statistics, EveryCountIsDeliveredWhateverItsValue) {
    StatisticsFields fields;
    fields.pages = 0;
    fields.words = 0xFFFFFFFF;  // stored whole: a count like any other
    fields.characters = 1234567;
    EXPECT_EQ(ScanBody(WithStatisticsAfterText(fields)).text, "[21:0][22:4294967295][20:1234567]");
}

// The seven fields are read whatever the record's length says: a short
// record's fields run on into the bytes after it.
TEST(Statistics, RecordIsReadWhateverItsLengthField) {
    for (uint32_t length : {0u, 4u, 10u, 25u, 4000u}) {
        StatisticsFields fields;
        fields.length = length;
        EXPECT_EQ(ScanBody(WithStatisticsAfterText(fields)).text, "[21:10][22:30][20:40]")
            << "length " << length;
    }
}

TEST(Statistics, OnlyTheFirstRecordCounts) {
    RecordBuilder body;
    body.StreamHeader().Raw(sdwtest::BuildStatisticsRecord({}));
    body.Raw(sdwtest::BuildStatisticsRecord({.pages = 99, .words = 98, .characters = 97}));
    EXPECT_EQ(ScanBody(body.EndRecord().Build()).text, "[21:10][22:30][20:40]");
}

struct NotFoundCase {
    const char *name;
    Bytes body;
    std::vector<std::string> lines;  // what the host receives
};

Bytes BodyWithout() {
    return RecordBuilder{}.StreamHeader().Text("One").Text("Two").EndRecord().Build();
}
Bytes AfterEndRecord() {
    RecordBuilder body;
    body.StreamHeader().Text("One").EndRecord().Raw(sdwtest::BuildStatisticsRecord({}));
    return body.Build();
}
Bytes AfterTagFF() {
    RecordBuilder body;
    body.StreamHeader().Header(0xFF, 8).U32(0).Raw(sdwtest::BuildStatisticsRecord({}));
    return body.EndRecord().Build();
}
Bytes InsideAnotherRecord() {
    RecordBuilder body;
    body.StreamHeader().Begin('P').Raw(sdwtest::BuildStatisticsRecord({})).End();
    return body.EndRecord().Build();
}
Bytes NoEndRecord() { return RecordBuilder{}.StreamHeader().Text("One").Build(); }
Bytes HeaderOnly() { return RecordBuilder{}.StreamHeader(20).Build(); }
Bytes HeaderCutShort() { return Bytes{1, 2, 3, 4, 5}; }
Bytes AfterZeroHeader() {
    RecordBuilder body;
    body.StreamHeader().Text("One").U32(0).Raw(sdwtest::BuildStatisticsRecord({}));
    return body.EndRecord().Build();
}
Bytes AfterLength(uint32_t length) {
    RecordBuilder body;
    body.StreamHeader().Header('x', length).Raw(sdwtest::BuildStatisticsRecord({}));
    return body.EndRecord().Build();
}

class StatisticsNotFound : public ::testing::TestWithParam<NotFoundCase> {};

TEST_P(StatisticsNotFound, DeliversNoCountAndRestoresThePosition) {
    Scan scan = ScanBody(GetParam().body);
    EXPECT_EQ(scan.lines, GetParam().lines);
    EXPECT_EQ(scan.after, scan.before);
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, StatisticsNotFound,
    ::testing::Values(NotFoundCase{"NoStatisticsRecord", BodyWithout(), {}},
                      NotFoundCase{"AfterTheEndRecord", AfterEndRecord(), {}},
                      NotFoundCase{"AfterTagFF", AfterTagFF(), {}},
                      NotFoundCase{"InsideAnotherRecord", InsideAnotherRecord(), {}},
                      NotFoundCase{"StreamEndsWithoutEndRecord", NoEndRecord(), {}},
                      NotFoundCase{"OnlyAStreamHeader", HeaderOnly(), {}},
                      NotFoundCase{"StreamHeaderCutShort", HeaderCutShort(), {}},
                      NotFoundCase{"EmptyStream", Bytes{}, {}},
                      // A header of 0 is reported; the scan cannot step past it and ends.
                      NotFoundCase{"AfterAZeroHeader", AfterZeroHeader(), {"OutError 9"}},
                      // Lengths below the header's own 4 bytes end the scan too.
                      NotFoundCase{"AfterLength0", AfterLength(0), {}},
                      NotFoundCase{"AfterLength3", AfterLength(3), {}}),
    [](const ::testing::TestParamInfo<NotFoundCase> &info) {
        return std::string(info.param.name);
    });

// A length of exactly 4 is an empty record: the next header follows it.
TEST(Statistics, EmptyRecordsArePassedOver) {
    Scan scan = ScanBody(AfterLength(4));
    EXPECT_EQ(scan.text, "[21:10][22:30][20:40]");
}

struct CutCase {
    const char *name;
    size_t keep;  // bytes of the statistics record left in the stream
    std::string text;
};

class StatisticsCut : public ::testing::TestWithParam<CutCase> {};

// A count whose bytes are not all in the stream is not delivered.
TEST_P(StatisticsCut, DeliversOnlyTheCountsThatAreWhole) {
    RecordBuilder body;
    body.StreamHeader().Text("One");
    Bytes record = sdwtest::BuildStatisticsRecord({});
    record.resize(GetParam().keep);
    Scan scan = ScanBody(body.Raw(record).Build());
    EXPECT_EQ(scan.text, GetParam().text);
    EXPECT_EQ(scan.after, scan.before);
}

// The record: header 0-3, unused u16s 4-9, pages 10-13, unused 14-17,
// words 18-21, characters 22-25.
INSTANTIATE_TEST_SUITE_P(
    Cuts, StatisticsCut,
    ::testing::Values(CutCase{"InHeader", 3, ""}, CutCase{"InUnusedFields", 7, ""},
                      CutCase{"InPages", 12, ""}, CutCase{"AfterPages", 14, "[21:10]"},
                      CutCase{"InWords", 20, "[21:10]"},
                      CutCase{"InCharacters", 25, "[21:10][22:30]"},
                      CutCase{"Whole", 26, "[21:10][22:30][20:40]"}),
    [](const ::testing::TestParamInfo<CutCase> &info) { return std::string(info.param.name); });

// Wherever the body reader stands, within the buffered bytes or beyond
// them, the scan leaves it there: the next byte is the one at that place.
TEST(Statistics, BodyReaderGivesTheSameNextByteAfterTheScan) {
    RecordBuilder body;
    body.StreamHeader().Text(std::string(3000, 'a')).Text(std::string(3000, 'b'));
    body.Raw(sdwtest::BuildStatisticsRecord({})).Text("c");
    Bytes bytes = body.EndRecord().Build();
    for (uint32_t at : {8u, 100u, 2047u, 2048u, 4000u, static_cast<uint32_t>(bytes.size() - 1)}) {
        Scan scan = ScanBody(bytes, at);
        EXPECT_EQ(scan.text, "[21:10][22:30][20:40]");
        EXPECT_EQ(scan.after, at);
        EXPECT_EQ(scan.nextByte, bytes[at]) << "at " << at;
    }
    Scan atEnd = ScanBody(bytes, static_cast<uint32_t>(bytes.size()));
    EXPECT_EQ(atEnd.after, bytes.size());
    EXPECT_EQ(atEnd.nextByte, sdw::kEndOfStream);
}

}  // namespace
