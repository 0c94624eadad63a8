// SPDX-License-Identifier: MIT
// The buffered stream reader: buffer size, refills and host calls, moves
// inside and outside the buffered window, end of stream and host faults.
#include <gtest/gtest.h>

#include <cstring>

#include <numeric>

#include "reader/stream_reader.h"
#include "sdwhostutil.h"
#include "tests/support/memory_stream.h"
#include "tests/support/test_heap.h"

namespace {

using sdw::ReaderCreate;
using sdw::ReaderGetByte;
using sdw::ReaderRelease;
using sdw::ReaderSeek;
using sdw::ReaderSkip;
using sdw::ReaderTell;
using sdw::StreamReader;
using sdwtest::Bytes;
using sdwtest::MakeStream;
using sdwtest::MemoryStream;
using sdwtest::StreamFaults;

// Neighbouring bytes differ, so a read from a wrong place shows: index 0 holds 3, and index 42
// holds 297 - 256 = 41. The pattern repeats every 256 bytes, so positions a multiple of 256 apart
// hold the same value.
Bytes Counting(size_t n) {
    Bytes bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    return bytes;
}

// Sets option 112 for the life of the object; nullopt leaves it unset.
struct BufferOption {
    // The option is global and read when a reader is made, so this object has to be created before
    // the ReaderOn it is meant for. A null pointer clears the option explicitly, so nothing set
    // earlier can count.
    explicit BufferOption(const uint32_t *kib) {
        if (kib)
            UTSetGlobalOption(UT_OPTION_READ_BUFFER_KIB, kib, sizeof *kib);
        else
            UTSetGlobalOption(UT_OPTION_READ_BUFFER_KIB, nullptr, 0);
    }
    // Without this the size would carry over into later tests, several of which count on the
    // default of 2048 bytes.
    ~BufferOption() { UTSetGlobalOption(UT_OPTION_READ_BUFFER_KIB, nullptr, 0); }
};

struct ReaderOn {
    // The stream must be declared before the reader: members are initialised in this order, and
    // the reader is created from the stream's slots.
    std::unique_ptr<MemoryStream> stream;
    StreamReader *reader;
    explicit ReaderOn(Bytes data, StreamFaults faults = {})
        : stream(MakeStream(std::move(data), faults)), reader(ReaderCreate(&stream->slots)) {}
    // Creation may have failed and left a null pointer, which is not passed on. The stream is
    // still alive here, as members go only after this body.
    ~ReaderOn() {
        if (reader) ReaderRelease(reader);
    }
};

struct CapacityCase {
    const char *name;
    // When false, kib is ignored and the option is cleared, which is not the same as setting it to
    // 0.
    bool set;
    uint32_t kib;
    uint32_t capacity;
};

class BufferCapacity : public ::testing::TestWithParam<CapacityCase> {};

TEST_P(BufferCapacity, ComesFromTheGlobalOption) {
    const CapacityCase c = GetParam();
    BufferOption option(c.set ? &c.kib : nullptr);
    ReaderOn on(Counting(10));
    ASSERT_NE(on.reader, nullptr);
    EXPECT_EQ(on.reader->capacity, c.capacity);
}

// The capacity is the option times 1024 in 32 bits. 4 gives 4096, but 0x400000 gives 2^32, which
// wraps to 0, and 0x200000 gives 2^31, one more than a signed count holds. These two and a plain 0
// fall back to 2048.
INSTANTIATE_TEST_SUITE_P(
    Options, BufferCapacity,
    ::testing::Values(CapacityCase{"unset", false, 0, 2048}, CapacityCase{"four", true, 4, 4096},
                      CapacityCase{"one", true, 1, 1024},
                      CapacityCase{"zero_would_read_nothing", true, 0, 2048},
                      CapacityCase{"shift_overflows_to_zero", true, 0x400000, 2048},
                      CapacityCase{"beyond_signed_count", true, 0x200000, 2048}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(StreamReader, ReadsFromPositionZeroWhereverTheHostStands) {
    ReaderOn on(Counting(100));
    // The host stands at 42 when the first byte is asked for, so a reader that did not seek first
    // would deliver 41 in place of 3.
    on.stream->position = 42;
    EXPECT_EQ(ReaderGetByte(on.reader), Counting(100)[0]);
    ASSERT_FALSE(on.stream->seekTargets.empty());
    EXPECT_EQ(on.stream->seekTargets.front(), 0u);
}

TEST(StreamReader, ReadsToTheEndThenAnswersEndMarkerForEver) {
    uint32_t kib = 1;
    BufferOption option(&kib);
    const Bytes data = Counting(2500);
    ReaderOn on(data);
    for (size_t i = 0; i < data.size(); ++i) ASSERT_EQ(ReaderGetByte(on.reader), data[i]) << i;
    // 2500 bytes through a buffer of 1024 take reads of 1024, 1024 and 452. Taking the last byte
    // does not count as meeting the end; only a request beyond it does.
    EXPECT_EQ(on.stream->calls.read, 3);
    EXPECT_EQ(sdw::ReaderEndsMet(on.reader), 0u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ReaderGetByte(on.reader), sdw::kEndOfStream);
    // Requests past the end do not move the position, however many are made.
    EXPECT_EQ(ReaderTell(on.reader), 2500u);
    EXPECT_EQ(sdw::ReaderEndsMet(on.reader), 3u);
    // Each request past the end asks the host again.
    EXPECT_EQ(on.stream->calls.read, 6);
}

TEST(StreamReader, FailedReadDeliversNothingWhateverCountItReports) {
    StreamFaults faults;
    faults.readFails = true;
    // The failed read still reports 100 bytes. Trusting that count would hand out buffer contents
    // that were never filled.
    faults.countOnFailedRead = 100;
    ReaderOn on(Counting(200), faults);
    EXPECT_EQ(ReaderGetByte(on.reader), sdw::kEndOfStream);
    EXPECT_EQ(ReaderTell(on.reader), 0u);
}

TEST(StreamReader, HostThatClaimsMoreThanAskedIsHeldToTheBuffer) {
    uint32_t kib = 1;
    BufferOption option(&kib);
    StreamFaults faults;
    faults.readFails = false;
    ReaderOn on(Counting(5000), faults);
    // A Read that says it delivered more than the buffer holds.
    on.stream->slots.Read = [](VwHostStream *h, void *buffer, uint32_t wanted,
                               uint32_t *delivered) -> int32_t {
        // Only the wanted bytes are written, while the reported count is four times that: 4096 for
        // a buffer of 1024. The position after 1024 bytes must be 1024, with the excess ignored.
        std::memset(buffer, 0x41, wanted);
        *delivered = wanted * 4;
        (void)h;
        return 0;
    };
    for (int i = 0; i < 1024; ++i) ASSERT_EQ(ReaderGetByte(on.reader), 0x41);
    EXPECT_EQ(ReaderTell(on.reader), 1024u);
}

struct FaultCase {
    const char *name;
    StreamFaults faults;
    bool uses64;
};

// Lets a set of faults be written inside an expression, as the parameter lists need. Only lambdas
// without captures fit, since the parameter is a plain function pointer.
StreamFaults With(void (*set)(StreamFaults &)) {
    StreamFaults f;
    set(f);
    return f;
}

class Positioning : public ::testing::TestWithParam<FaultCase> {};

TEST_P(Positioning, ChoosesThe64BitSlotsOnlyWhenTheHostOffersThem) {
    const FaultCase c = GetParam();
    ReaderOn on(Counting(50), c.faults);
    // A position other than 0 makes the reader position the host before it reads, so one pair of
    // slots has to be called. The two checks together also rule out a mix of both pairs.
    on.stream->position = 9;
    EXPECT_EQ(ReaderGetByte(on.reader), Counting(50)[0]);
    EXPECT_EQ(on.stream->calls.seek64 + on.stream->calls.tell64 > 0, c.uses64);
    EXPECT_EQ(on.stream->calls.seek + on.stream->calls.tell > 0, !c.uses64);
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, Positioning,
    ::testing::Values(FaultCase{"both_slots", {}, true},
                      FaultCase{"no_64_bit_slots",
                                With([](StreamFaults &f) { f.no64BitSlots = true; }), false},
                      FaultCase{"query_24_refused",
                                With([](StreamFaults &f) { f.refuseQuery24 = true; }), false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(StreamReader, FailingSeekReadsAsTheEnd) {
    for (bool sixtyFour : {true, false}) {
        StreamFaults faults;
        // Only the seek of the pair the reader will choose is made to fail, so each round tests
        // one path.
        faults.no64BitSlots = !sixtyFour;
        faults.seekFails = !sixtyFour;
        faults.seek64Fails = sixtyFour;
        ReaderOn on(Counting(50), faults);
        on.stream->position = 3;
        EXPECT_EQ(ReaderGetByte(on.reader), sdw::kEndOfStream) << sixtyFour;
        // A host that could not be positioned must not be read, as its bytes would come from
        // position 3 and pass for those at 0.
        EXPECT_EQ(on.stream->calls.read, 0);
    }
}

TEST(StreamReader, ShortReadsAndAWanderingHostGiveTheSameBytes) {
    const Bytes data = Counting(9000);
    // With 7 bytes a read, a short count must not be taken for the end. A host that wanders after
    // each read has to be positioned again before the next, here with and without the 64-bit
    // slots.
    for (StreamFaults faults :
         {With([](StreamFaults &f) { f.maxPerRead = 7; }),
          With([](StreamFaults &f) { f.wanderAfterRead = true; }), With([](StreamFaults &f) {
              f.wanderAfterRead = true;
              f.no64BitSlots = true;
          })}) {
        ReaderOn on(data, faults);
        Bytes got;
        // The result is kept in 16 bits so that the end marker stays distinct from every byte
        // value.
        for (uint16_t b; (b = ReaderGetByte(on.reader)) != sdw::kEndOfStream;) got.push_back(b);
        EXPECT_EQ(got, data);
    }
}

TEST(StreamReader, MovesInsideTheWindowWithoutTheHost) {
    const Bytes data = Counting(1000);
    ReaderOn on(data);
    // The first of these reads buffers the whole stream, since 1000 bytes fit into the default
    // 2048; the moves that follow can then do without the host.
    for (int i = 0; i < 10; ++i) ReaderGetByte(on.reader);
    int callsBefore = on.stream->calls.Total();
    ReaderSeek(on.reader, 500);
    EXPECT_EQ(ReaderTell(on.reader), 500u);
    EXPECT_EQ(ReaderGetByte(on.reader), data[500]);
    // Reading the byte at 500 left the position at 501, so -101 leads to 400.
    ReaderSkip(on.reader, -101);
    EXPECT_EQ(ReaderTell(on.reader), 400u);
    EXPECT_EQ(ReaderGetByte(on.reader), data[400]);
    ReaderSeek(on.reader, 0);
    EXPECT_EQ(ReaderGetByte(on.reader), data[0]);
    ReaderSkip(on.reader, 0);
    ReaderSeek(on.reader, 999);
    EXPECT_EQ(ReaderGetByte(on.reader), data[999]);
    EXPECT_EQ(on.stream->calls.Total(), callsBefore);
    // Spent exactly at the window's end, even a move of 0 asks the host.
    int seeksBefore = on.stream->calls.seek;
    // The move is counted under the plain seek although this host offers the 64-bit slots, which
    // the reader uses when it fills its buffer.
    ReaderSkip(on.reader, 0);
    EXPECT_EQ(on.stream->calls.seek, seeksBefore + 1);
    EXPECT_EQ(ReaderTell(on.reader), 1000u);
}

TEST(StreamReader, MovesOutsideTheWindowThroughTheHost) {
    uint32_t kib = 1;
    BufferOption option(&kib);
    const Bytes data = Counting(5000);
    ReaderOn on(data);
    ReaderGetByte(on.reader);
    int seeksBefore = on.stream->calls.seek;
    // Bytes 0 to 1023 are buffered, so 1024 is the first position outside the window.
    ReaderSeek(on.reader, 1024);  // just past the buffered bytes
    EXPECT_EQ(on.stream->calls.seek, seeksBefore + 1);
    EXPECT_EQ(ReaderTell(on.reader), 1024u);
    EXPECT_EQ(ReaderGetByte(on.reader), data[1024]);
    ReaderSeek(on.reader, 4000);
    EXPECT_EQ(ReaderTell(on.reader), 4000u);
    EXPECT_EQ(ReaderGetByte(on.reader), data[4000]);
    // The read at 4000 left the position at 4001, and 4001 - 3990 = 11.
    ReaderSkip(on.reader, -3990);
    EXPECT_EQ(ReaderGetByte(on.reader), data[11]);
}

TEST(StreamReader, SeekBackFromTheEndReadsAgain) {
    const Bytes data = Counting(20);
    ReaderOn on(data);
    // Meeting the end must not be final: a move back to 5 has to make the bytes readable again.
    while (ReaderGetByte(on.reader) != sdw::kEndOfStream) {
    }
    ReaderSeek(on.reader, 5);
    EXPECT_EQ(ReaderGetByte(on.reader), data[5]);
}

TEST(StreamReader, CreationFailuresLeaveNothingAllocated) {
    auto stream = MakeStream(Counting(10));
    // A reader takes two blocks. When the second fails, the first is already allocated and must be
    // given back before null is returned.
    for (int n : {1, 2}) {
        std::ptrdiff_t before = sdwtest::OutstandingBlocks();
        sdwtest::FailAllocation(n);
        EXPECT_EQ(ReaderCreate(&stream->slots), nullptr) << n;
        sdwtest::FailAllocation(0);
        EXPECT_EQ(sdwtest::OutstandingBlocks(), before) << n;
    }
}

TEST(StreamReader, ReleaseFreesBothBlocksAndHandsBackTheStream) {
    auto stream = MakeStream(Counting(10));
    std::ptrdiff_t before = sdwtest::OutstandingBlocks();
    StreamReader *reader = ReaderCreate(&stream->slots);
    EXPECT_EQ(sdwtest::OutstandingBlocks(), before + 2);
    // Release returns the stream it was created on and does not close it, so closing remains the
    // caller's task.
    EXPECT_EQ(ReaderRelease(reader), &stream->slots);
    EXPECT_EQ(sdwtest::OutstandingBlocks(), before);
    EXPECT_EQ(stream->calls.close, 0);
}

}  // namespace
