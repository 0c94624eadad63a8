// SPDX-License-Identifier: MIT
// Little-endian fields, short blocks and the stream header, in the stream
// and at its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "reader/decoders.h"
#include "tests/support/memory_stream.h"

namespace {

using namespace sdw;
using sdwtest::Bytes;

// Runs the reader's field, short-block, header and skip functions over small in-memory byte
// strings, checking values, positions and what happens at the end of the stream. Each test builds
// a Reading from its bytes, calls the decoder through its reader and then asks that reader where
// it stands. The reader is created on the stream's slots, so stream has to be declared, and so
// constructed, before it. The destructor releases the reader while the stream still exists, since
// members are destroyed only after its body.
struct Reading {
    std::unique_ptr<sdwtest::MemoryStream> stream;
    StreamReader *reader;
    explicit Reading(Bytes data)
        : stream(sdwtest::MakeStream(std::move(data))), reader(ReaderCreate(&stream->slots)) {}
    ~Reading() { ReaderRelease(reader); }
};

// One byte string decoded twice, from its start each time. A field cut by the end reads as all
// ones, the same as a stored 0xFFFF, so each value has its own flag.
struct FieldCase {
    const char *name;
    Bytes bytes;
    uint32_t u16;
    bool u16CutShort;
    uint32_t u32;
    bool u32CutShort;
};

class Fields : public ::testing::TestWithParam<FieldCase> {};

TEST_P(Fields, DecodeLittleEndianAndTellACutFromAStoredValue) {
    const FieldCase c = GetParam();
    {
        Reading r(c.bytes);
        // Taken before the read, because the later question is whether the end was met after this
        // mark.
        uint32_t mark = ReaderEndsMet(r.reader);
        EXPECT_EQ(ReaderGetU16(r.reader), c.u16);
        EXPECT_EQ(ReaderMetEndSince(r.reader, mark), c.u16CutShort);
    }
    {
        Reading r(c.bytes);
        uint32_t mark = ReaderEndsMet(r.reader);
        EXPECT_EQ(ReaderGetU32(r.reader), c.u32);
        EXPECT_EQ(ReaderMetEndSince(r.reader, mark), c.u32CutShort);
    }
}

// The decoder the record readers use: the same value, and whether the
// stream held the field whole; then the same position as the plain field.
TEST_P(Fields, GetWholeAnswersWhetherTheStreamHeldTheField) {
    const FieldCase c = GetParam();
    {
        Reading r(c.bytes);
        // Starting from zero shows that a cut field still writes its all-ones value when the call
        // answers false.
        uint16_t value = 0;
        EXPECT_EQ(ReaderGetWhole(r.reader, &value), !c.u16CutShort);
        EXPECT_EQ(value, c.u16);
        // A cut field uses up what is there: one byte of a two-byte field leaves the position at
        // 1, not 0 or 2.
        EXPECT_EQ(ReaderTell(r.reader), std::min<uint32_t>(2, c.bytes.size()));
    }
    {
        Reading r(c.bytes);
        uint32_t value = 0;
        EXPECT_EQ(ReaderGetWhole(r.reader, &value), !c.u32CutShort);
        EXPECT_EQ(value, c.u32);
        EXPECT_EQ(ReaderTell(r.reader), std::min<uint32_t>(4, c.bytes.size()));
    }
}

// "three_bytes" holds the short field whole (0x201) but cuts the long one, which then equals the
// value of "stored_all_ones" and differs only in the flag.
INSTANTIATE_TEST_SUITE_P(
    Values, Fields,
    ::testing::Values(
        FieldCase{"ordinary", {0x78, 0x56, 0x34, 0x12}, 0x5678, false, 0x12345678, false},
        FieldCase{"low_byte_first", {0x01, 0x02, 0x00, 0x00}, 0x201, false, 0x201, false},
        FieldCase{"stored_all_ones", {0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFF, false, 0xFFFFFFFF, false},
        FieldCase{"three_bytes", {0x01, 0x02, 0x03}, 0x201, false, 0xFFFFFFFF, true},
        FieldCase{"one_byte", {0x01}, 0xFFFF, true, 0xFFFFFFFF, true},
        FieldCase{"empty", {}, 0xFFFF, true, 0xFFFFFFFF, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ShortBlock, KeepsTheLowFourBitsAsCountAndCopiesThatMany) {
    // The low four bits of 0x23 give 3 and the 2 above them is ignored; one lead byte and three
    // data bytes end at 4, with 'd' unread.
    Reading r({0x23, 'a', 'b', 'c', 'd'});
    uint8_t data[kShortBlockMax];
    // The filler shows at data[3] that nothing is written past the count.
    std::memset(data, 0x55, sizeof data);
    uint8_t count = 0;
    ReaderGetShortBlock(r.reader, data, &count);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(data[0], 'a');
    EXPECT_EQ(data[2], 'c');
    EXPECT_EQ(data[3], 0x55);
    EXPECT_EQ(ReaderTell(r.reader), 4u);
}

TEST(ShortBlock, HighNibbleAloneMeansEmpty) {
    Reading r({0xF0, 'a'});
    uint8_t data[kShortBlockMax] = {};
    // Not zero beforehand, so the call itself must store the empty count.
    uint8_t count = 9;
    ReaderGetShortBlock(r.reader, data, &count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(ReaderTell(r.reader), 1u);
}

TEST(ShortBlock, AtTheEndReadsFifteenBytesOfAllOnes) {
    // The missing lead byte reads as 0xFF, whose low four bits make the count 15.
    Reading r({});
    uint8_t data[kShortBlockMax] = {};
    uint8_t count = 0;
    ReaderGetShortBlock(r.reader, data, &count);
    EXPECT_EQ(count, 15);
    for (uint8_t b : data) EXPECT_EQ(b, 0xFF);
}

TEST(ShortBlock, CutAfterItsLeadByteFillsTheRestWithAllOnes) {
    Reading r({0x03, 'a'});
    uint8_t data[kShortBlockMax] = {};
    uint8_t count = 0;
    ReaderGetShortBlock(r.reader, data, &count);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(data[0], 'a');
    EXPECT_EQ(data[1], 0xFF);
    EXPECT_EQ(data[2], 0xFF);
}

struct HeaderCase {
    const char *name;
    uint8_t count;
    // Position after the header: 8 plus count, so 255 gives 263.
    uint32_t end;
};

class StreamHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(StreamHeader, IsEightBytesAndItsCountedTail) {
    const HeaderCase c = GetParam();
    Bytes bytes(7, 0xEE);
    bytes.push_back(c.count);
    bytes.insert(bytes.end(), c.count, 0xDD);
    // A marker unlike both fillers, directly after the tail, so stopping short reads a different
    // byte.
    bytes.push_back(0x42);
    Reading r(bytes);
    ReaderSkipHeader(r.reader);
    EXPECT_EQ(ReaderTell(r.reader), c.end);
    EXPECT_EQ(ReaderGetByte(r.reader), 0x42);
}

INSTANTIATE_TEST_SUITE_P(Counts, StreamHeader,
                         ::testing::Values(HeaderCase{"none", 0, 8}, HeaderCase{"some", 10, 18},
                                           HeaderCase{"most", 255, 263}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(StreamHeader, CutShortStopsAtTheEndWithoutAskingOnAndOn) {
    for (size_t length : {0u, 3u, 7u, 8u, 20u}) {
        Bytes bytes(7, 0);
        bytes.push_back(200);
        // Lengths 0, 3 and 7 lose the count byte; 8 keeps the count of 200 with no tail, and 20
        // keeps only 12 of its bytes.
        bytes.resize(length, 0);
        Reading r(bytes);
        ReaderSkipHeader(r.reader);
        EXPECT_EQ(ReaderTell(r.reader), length);
        // The number of stream reads must not grow with the number of missing bytes.
        EXPECT_LE(r.stream->calls.read, 2) << length;
    }
}

TEST(TakeBytes, StopsAtTheEnd) {
    Reading r({1, 2, 3});
    ReaderTakeBytes(r.reader, 65535);
    EXPECT_EQ(ReaderTell(r.reader), 3u);
    EXPECT_LE(r.stream->calls.read, 2);
}

}  // namespace

namespace {

TEST(CountedBytes, SkipsTheCountAndItsBytes) {
    // The count is a little-endian 16-bit field: 3, 0 means three bytes to pass over.
    Reading r({3, 0, 'a', 'b', 'c', 0x42});
    sdw::ReaderSkipCountedBytes(r.reader);
    EXPECT_EQ(sdw::ReaderGetByte(r.reader), 0x42);
}

TEST(CountedBytes, ACountCutShortAsksForNothingMore) {
    Reading r({7});
    sdw::ReaderSkipCountedBytes(r.reader);
    EXPECT_EQ(sdw::ReaderTell(r.reader), 1u);
    // The end is met once, by the count itself; skipping the 65535 bytes an all-ones count would
    // claim must not follow.
    EXPECT_EQ(sdw::ReaderEndsMet(r.reader), 1u);
}

}  // namespace
