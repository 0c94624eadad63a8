// SPDX-License-Identifier: MIT
// The document stream lifecycle: opening the body through the storage, the
// file information, reading it in one go or paragraph by paragraph, coming
// back to a recorded point, and closing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frame/context.h"
#include "tests/support/conversion.h"
#include "tests/support/record_builder.h"
#include "tests/support/recorder.h"
#include "tests/support/test_heap.h"

namespace {

using sdwtest::Bytes;
using sdwtest::MakeStorage;
using sdwtest::MemoryStorage;
using sdwtest::RecordBuilder;
using sdwtest::Recorder;
using Lines = std::vector<std::string>;

// The key under which the tests put the body into their memory storage, and the name VwStreamOpen
// has to ask for. A storage made without this entry serves as the case of a missing body.
constexpr char kBody[] = "StarWriterDocument";

Bytes SmallBody() { return RecordBuilder{}.StreamHeader(5).Text("hello").EndRecord().Build(); }

// A context with a recorder attached, freed at the end.
struct Host {
    // Declared before proc, so it is built first and destroyed last: the destructor frees proc
    // while the recorder attached to it still exists.
    Recorder recorder;
    VwProc *proc = VwAllocProc();
    Host() { recorder.Attach(proc); }
    ~Host() { VwFreeProc(proc); }
    sdw::ProcContext *Ctx() const { return sdw::ContextOf(proc); }
};

TEST(StreamOpen, FillsTheFileInformationAndNothingElse) {
    auto storage = MakeStorage({{kBody, SmallBody()}});
    Host host;
    // Raw bytes rather than a VwFileInfo, so that the bytes the call must leave alone can be
    // checked one by one against the 0xCC fill.
    unsigned char info[sizeof(VwFileInfo)];
    std::memset(info, 0xCC, sizeof info);
    ASSERT_EQ(
        VwStreamOpen(storage->Handle(), 7, 8, reinterpret_cast<VwFileInfo *>(info), host.proc), 0);
    const unsigned char head[8] = {120, 0, 0, 0, 0x00, 0x01, 0x03, 0x00};
    EXPECT_EQ(std::memcmp(info, head, 8), 0);
    for (int i = 8; i < 16; ++i) EXPECT_EQ(info[i], 0xCC) << i;
    // 17 letters and the terminating zero make 18 bytes, so the name covers offsets 16 to 33.
    // Whatever follows from 34 on must still hold the fill, which rules out clearing the rest of
    // the name's field.
    EXPECT_EQ(std::memcmp(info + 16, "StarOffice Writer", 18), 0);
    for (size_t i = 34; i < sizeof info; ++i) EXPECT_EQ(info[i], 0xCC) << i;
    VwStreamClose(storage->Handle(), host.proc);
}

TEST(StreamOpen, AsksTheStorageForTheBodyByName) {
    auto storage = MakeStorage({{kBody, SmallBody()}});
    Host host;
    VwFileInfo info{};
    ASSERT_EQ(VwStreamOpen(storage->Handle(), 0, 0, &info, host.proc), 0);
    ASSERT_EQ(storage->requests.size(), 1u);
    EXPECT_EQ(storage->requests[0].kind, 11);
    EXPECT_EQ(storage->requests[0].mode, 1);
    EXPECT_EQ(storage->requests[0].name, kBody);
    EXPECT_EQ(storage->requests[0].parent, storage->Handle());
    // Right after opening the body stands after its 8 + 5 header bytes.
    VwStreamTell(storage->Handle(), host.proc);
    // VwStreamTell leaves the position in the context's save area, so the test looks there and not
    // at a return value.
    EXPECT_EQ(host.Ctx()->area.save.savedPosition, 13u);
    VwStreamClose(storage->Handle(), host.proc);
}

// One way for opening to fail. opens is the number of open calls the storage should have seen by
// then, which shows how far the attempt got.
struct OpenFailure {
    const char *name;
    bool refuseQuery4;
    bool withBody;
    int opens;
};

class StreamOpenFails : public ::testing::TestWithParam<OpenFailure> {};

TEST_P(StreamOpenFails, ReturnsNineLeavesTheInformationAndNothingOpen) {
    const OpenFailure &c = GetParam();
    auto storage = c.withBody ? MakeStorage({{kBody, SmallBody()}}) : MakeStorage();
    storage->refuseQuery4 = c.refuseQuery4;
    Host host;
    // Filled with a pattern instead of zeros, so that even a zero written by the failing call
    // shows up in the loop below.
    VwFileInfo info;
    std::memset(&info, 0xAB, sizeof info);
    EXPECT_EQ(VwStreamOpen(storage->Handle(), 0, 0, &info, host.proc), 9);
    EXPECT_EQ(storage->calls.open, c.opens);
    const auto *bytes = reinterpret_cast<const unsigned char *>(&info);
    for (size_t i = 0; i < sizeof info; ++i) ASSERT_EQ(bytes[i], 0xAB);
    EXPECT_EQ(host.Ctx()->area.bodyReader, nullptr);
    // A read after the failed open must be harmless: it returns 0 and makes no call to the host.
    EXPECT_EQ(VwStreamRead(storage->Handle(), host.proc), 0);
    EXPECT_TRUE(host.recorder.calls.empty());
}

// The refusing storage does hold a body, so only the refusal can be the cause, and it comes before
// any open call. Without a body the one open is tried and fails.
INSTANTIATE_TEST_SUITE_P(Cases, StreamOpenFails,
                         ::testing::Values(OpenFailure{"StorageRefusesQuery4", true, true, 0},
                                           OpenFailure{"NoBodyStream", false, false, 1}),
                         [](const auto &info) { return std::string(info.param.name); });

// Fails a later allocation in each round until opening succeeds. Rounds 1 and 2 must give status 9
// with the block count back at its start; round 3 opens, is closed, and ends the loop. One more
// allocation in the open path changes the count expected at the end.
TEST(StreamOpen, AllocationFailureLeavesNothingOpenOrAllocated) {
    int failures = 0;
    for (int n = 1; n < 10; ++n) {
        auto storage = MakeStorage({{kBody, SmallBody()}});
        Host host;
        // Counted after the storage and the host are set up, so that only blocks left over from
        // opening make a difference.
        const std::ptrdiff_t before = sdwtest::OutstandingBlocks();
        VwFileInfo info{};
        sdwtest::FailAllocation(n);
        uint16_t status = VwStreamOpen(storage->Handle(), 0, 0, &info, host.proc);
        // Disarmed straight after the call, before the close and the checks, so that the injected
        // failure can hit nothing but the opening.
        sdwtest::FailAllocation(0);
        if (status == 0) {
            VwStreamClose(storage->Handle(), host.proc);
            EXPECT_EQ(sdwtest::OutstandingBlocks(), before);
            EXPECT_TRUE(storage->AllClosedOnce());
            break;
        }
        ++failures;
        EXPECT_EQ(status, 9);
        EXPECT_EQ(sdwtest::OutstandingBlocks(), before) << "failing allocation " << n;
        EXPECT_TRUE(storage->AllClosedOnce()) << "failing allocation " << n;
        // calls.close counts closes of the storage itself, which belongs to the caller; streams
        // opened from it are covered by AllClosedOnce.
        EXPECT_EQ(storage->calls.close, 0);
        EXPECT_EQ(info.fileType, 0u);
    }
    EXPECT_EQ(failures, 2);  // the reader's record, then its buffer
}

TEST(StreamClose, ClosesTheBodyOnceAndNeverTheStorage) {
    auto storage = MakeStorage({{kBody, SmallBody()}});
    Host host;
    VwFileInfo info{};
    ASSERT_EQ(VwStreamOpen(storage->Handle(), 0, 0, &info, host.proc), 0);
    EXPECT_EQ(VwStreamRead(storage->Handle(), host.proc), 0);
    VwStreamClose(storage->Handle(), host.proc);
    // The second close must do nothing. If it closed the body again, AllClosedOnce below would
    // fail.
    VwStreamClose(storage->Handle(), host.proc);
    // Drops the calls of the read made while the stream was open, so that the empty check sees
    // only what read, tell and seek do after closing.
    host.recorder.Clear();
    EXPECT_EQ(VwStreamRead(storage->Handle(), host.proc), 0);
    EXPECT_EQ(VwStreamTell(storage->Handle(), host.proc), 0);
    EXPECT_EQ(VwStreamSeek(storage->Handle(), host.proc), 0);
    EXPECT_TRUE(host.recorder.calls.empty());
    ASSERT_EQ(storage->opened.size(), 1u);
    EXPECT_TRUE(storage->AllClosedOnce());
    EXPECT_EQ(storage->calls.close, 0);
}

// The same host and context open the document twice. The ids are counted in the context, so if
// opening did not reset them the second round would not report 0 0 0 again.
TEST(StreamOpen, EachDocumentStartsFromZeroIds) {
    auto body = RecordBuilder{}.StreamHeader(0);
    body.BeginAttribute(sdwtest::kObjectAttribute14Id).U8(0).End();
    auto storage = MakeStorage({{kBody, body.Build()}});
    Host host;
    VwFileInfo info{};
    for (int document = 0; document < 2; ++document) {
        ASSERT_EQ(VwStreamOpen(storage->Handle(), 0, 0, &info, host.proc), 0);
        VwStreamRead(storage->Handle(), host.proc);
        VwStreamClose(storage->Handle(), host.proc);
    }
    EXPECT_EQ(host.recorder.Lines("OutEmbeddedTextOwner"),
              (Lines{"OutEmbeddedTextOwner 0 0 0", "OutEmbeddedTextOwner 0 0 0"}));
    EXPECT_TRUE(storage->AllClosedOnce());
}

// A document of several KiB, so that reads cross buffer ends inside records,
// repeats and reference looks: every record kind, with text in each part.
Bytes LargeBody() {
    // Each of the 60 rounds is one 'P' record with the other records nested in it, closed by the
    // last End() of the loop. Begin and End must stay balanced, or later rounds would end up
    // inside earlier ones.
    RecordBuilder b;
    b.StreamHeader(20);
    for (int i = 0; i < 60; ++i) {
        const std::string n = std::to_string(i);
        b.Begin('P').ShortBlock({1, 2});
        b.Text("para " + n + "\tcol\nline");
        // The counts run 0, 1, 2, so a repeat of nothing is covered along with real ones.
        b.Repeat(i % 3);
        b.Begin('I').CountedBytes(5).CountedBytes(9).Raw({1, 2, 3});
        b.Begin('N').ShortBlock({}).Text("region " + n).Text("").End().U16(4).Raw({1, 2, 3, 4});
        b.End();
        b.BeginAttribute(sdwtest::kReferenceAttributeId).U16(0).CountedBytes(3);
        b.Begin('N').ShortBlock({}).Text("ref " + n).End().U16(0).U8(static_cast<uint8_t>(i)).End();
        // Odd rounds use one object attribute and even rounds the other, so both kinds appear 30
        // times.
        b.BeginAttribute(i % 2 ? sdwtest::kObjectAttribute14Id : sdwtest::kObjectAttribute22Id)
            .U8(0)
            .Text("obj " + n)
            .End();
        b.BeginAttribute(sdwtest::kTypedAttributeId)
            .U16(13)
            .U32(0)
            .U16(0)
            .U8(0)
            .Run("k" + n)
            .Run("v" + n)
            .End();
        b.BeginAttribute(0x4444).CountedBytes(40).End();
        b.Begin('Q').CountedBytes(30).End();
        b.End();
    }
    b.EndRecord();
    return b.Build();
}

struct ReadingCase {
    uint32_t bufferKiB;
    uint32_t maxBytesPerRead;
};

class ParagraphByParagraph : public ::testing::TestWithParam<ReadingCase> {};

// Converts the body once without stops and once with a stop after each paragraph, and wants
// identical calls. Any state lost between two reads, such as a place inside nested records or an
// id counter, shows as a differing line.
TEST_P(ParagraphByParagraph, GivesTheSameDocumentAsReadingInOneGo) {
    const Bytes body = LargeBody();
    // Keeps the test meaningful if LargeBody changes: above 3072 bytes, a buffer of 1 KiB has to
    // be filled at least four times.
    ASSERT_GT(body.size(), 3u * 1024);
    auto whole = sdwtest::ConvertBody(body);
    ASSERT_TRUE(whole.ended);
    EXPECT_EQ(whole.reads, 1);
    sdwtest::ConversionOptions options;
    options.stopAfterEveryParagraph = true;
    options.bufferKiB = GetParam().bufferKiB;
    options.maxBytesPerRead = GetParam().maxBytesPerRead;
    auto stepped = sdwtest::ConvertBody(body, options);
    EXPECT_TRUE(stepped.ended);
    // More than 300 stops over 60 rounds means over five a round, so stops also fall inside the
    // nested records and not just between rounds.
    EXPECT_GT(stepped.reads, 300);
    EXPECT_EQ(stepped.lines, whole.lines);
    EXPECT_TRUE(stepped.userValuesIntact);
}

INSTANTIATE_TEST_SUITE_P(Readers, ParagraphByParagraph,
                         ::testing::Values(ReadingCase{0, 0}, ReadingCase{1, 0}, ReadingCase{4, 0},
                                           ReadingCase{1, 1}, ReadingCase{2, 3},
                                           ReadingCase{1, 1000}));

// No stops are asked for here, so the buffer size and the bytes per read are the only things that
// differ from the reference.
TEST(ReadingInOneGo, DoesNotDependOnTheReader) {
    const Bytes body = LargeBody();
    auto reference = sdwtest::ConvertBody(body);
    for (ReadingCase c : {ReadingCase{1, 1}, ReadingCase{1, 7}, ReadingCase{3, 0}}) {
        sdwtest::ConversionOptions options;
        options.bufferKiB = c.bufferKiB;
        options.maxBytesPerRead = c.maxBytesPerRead;
        EXPECT_EQ(sdwtest::ConvertBody(body, options).lines, reference.lines);
    }
}

TEST(ReadingInOneGo, AllocatesNothing) {
    auto storage = MakeStorage({{kBody, LargeBody()}});
    Host host;
    VwFileInfo info{};
    ASSERT_EQ(VwStreamOpen(storage->Handle(), 0, 0, &info, host.proc), 0);
    // Taken after opening, which may allocate. This counts allocations made, not blocks
    // outstanding, so a block taken and freed again during the read would be noticed too.
    const long before = sdwtest::AllocationsMade();
    VwStreamRead(storage->Handle(), host.proc);
    EXPECT_EQ(sdwtest::AllocationsMade(), before);
    // Shows that the single read reached the end of the document; a read that gave up early could
    // pass the allocation check without proving anything.
    EXPECT_EQ(host.recorder.Lines().back(), "OutBreak 2 0");
    VwStreamClose(storage->Handle(), host.proc);
}

// Reads until the host has seen `paragraphs` kind-1 breaks or the end.
struct SteppingHost : Host {
    // Not owned. The storage must outlive this host, whose destructor closes the stream through
    // its handle, so the tests declare the storage first.
    MemoryStorage *storage;
    explicit SteppingHost(MemoryStorage *s) : storage(s) {
        // Answering 1 to a kind-1 break makes VwStreamRead return there; other breaks get 0 and
        // the read goes on.
        recorder.breakAnswer = [](uint32_t kind) { return kind == 1 ? 1 : 0; };
        VwFileInfo info{};
        EXPECT_EQ(VwStreamOpen(storage->Handle(), 0, 0, &info, proc), 0);
    }
    // Runs before ~Host, so the stream is closed while proc is still allocated.
    ~SteppingHost() { VwStreamClose(storage->Handle(), proc); }
    // Returns only the calls recorded since it was entered, so two passes over the same stretch
    // can be compared although the recorder keeps both. If the end never comes, the limit on reads
    // stops the loop and the comparison fails instead of the test hanging.
    Lines ReadToEnd() {
        const size_t from = recorder.calls.size();
        for (int i = 0; i < 100000; ++i) {
            // Only the lines of this one read are searched for the end. On a second pass the
            // recorder still holds the end of the first, which would otherwise stop the loop at
            // once.
            size_t before = recorder.calls.size();
            VwStreamRead(storage->Handle(), proc);
            bool ended = false;
            for (size_t k = before; k < recorder.calls.size(); ++k)
                ended = ended || recorder.calls[k].line == "OutBreak 2 0";
            if (ended) break;
        }
        Lines lines = recorder.Lines();
        return Lines(lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end());
    }
};

TEST(RecordedPoint, SeekBringsBackThePositionAndTheIdCounters) {
    auto storage = MakeStorage({{kBody, LargeBody()}});
    SteppingHost host(storage.get());
    for (int i = 0; i < 37; ++i) VwStreamRead(storage->Handle(), host.proc);
    VwStreamTell(storage->Handle(), host.proc);
    unsigned char point[VW_SAVE_BLOCK_SIZE];
    VwGetData(point, host.proc);
    const sdw::SaveBlock atPoint = host.Ctx()->area.save;
    // With a counter still at 0, a seek that merely reset the ids would look the same as one that
    // restores them.
    ASSERT_GT(atPoint.nextTagId, 0u);

    const Lines first = host.ReadToEnd();
    // The counter must have moved on since the point was taken, or finding the old value after the
    // seek would prove nothing.
    EXPECT_NE(host.Ctx()->area.save.nextTagId, atPoint.nextTagId);
    // The block goes back into the context before the seek, because VwStreamSeek takes its target
    // from there and has no argument for it.
    VwSetData(point, host.proc);
    VwStreamSeek(storage->Handle(), host.proc);
    EXPECT_EQ(host.Ctx()->area.save.savedPosition, atPoint.savedPosition);
    EXPECT_EQ(host.Ctx()->area.save.nextObjectId, atPoint.nextObjectId);
    EXPECT_EQ(host.Ctx()->area.save.nextTagId, atPoint.nextTagId);
    EXPECT_EQ(host.ReadToEnd(), first);
}

// There is no end record, yet the reader still reports "OutBreak 2 0" when the bytes run out after
// "b".
Bytes TextThenRepeat() {
    return RecordBuilder{}.StreamHeader(0).Text("a").Repeat(1).Text("b").Build();
}

TEST(RecordedPoint, ARepeatAtTheRecordedPointRepeatsAsTheFirstTime) {
    auto storage = MakeStorage({{kBody, TextThenRepeat()}});
    SteppingHost host(storage.get());
    VwStreamRead(storage->Handle(), host.proc);  // stops after "a"
    VwStreamTell(storage->Handle(), host.proc);
    const Lines first = host.ReadToEnd();
    EXPECT_EQ(first,
              (Lines{"OutChar 97", "OutBreak 1 0", "OutChar 98", "OutBreak 1 0", "OutBreak 2 0"}));
    // No VwSetData is needed: the position noted by the tell is still the one in the context. The
    // "a" to be repeated lies before that position, so it has to be kept from the tell and cannot
    // be read again from there.
    VwStreamSeek(storage->Handle(), host.proc);
    EXPECT_EQ(host.ReadToEnd(), first);
}

TEST(RecordedPoint, ARepeatAtAPositionNotNotedLastRepeatsNothing) {
    auto storage = MakeStorage({{kBody, TextThenRepeat()}});
    SteppingHost host(storage.get());
    VwStreamRead(storage->Handle(), host.proc);  // stops after "a", at the repeat record
    VwStreamTell(storage->Handle(), host.proc);
    unsigned char atRepeat[VW_SAVE_BLOCK_SIZE];
    VwGetData(atRepeat, host.proc);
    // The calls are not looked at; this only moves the stream on, so that the next tell notes a
    // different position.
    host.ReadToEnd();
    VwStreamTell(storage->Handle(), host.proc);  // a later point is noted last
    VwSetData(atRepeat, host.proc);
    VwStreamSeek(storage->Handle(), host.proc);
    // Compared with the test above, "OutChar 97" and its break are missing: the seek still lands
    // on the repeat record, but the paragraph to repeat belonged to the earlier tell, so the walk
    // goes straight on to "b".
    EXPECT_EQ(host.ReadToEnd(), (Lines{"OutChar 98", "OutBreak 1 0", "OutBreak 2 0"}));
}

}  // namespace
