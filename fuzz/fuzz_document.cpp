// SPDX-License-Identifier: MIT
// Fuzz target: whole conversions of one storage, split out of the input
// (fuzz/document_input.h), by three hosts that must all see the same calls:
//
//   chosen    the first buffer size, the host faults, break answers and
//             round trip the input asks for, possibly a failing allocation
//             or faults that change what is read (then it is not compared);
//   whole     the second buffer size, a plain host that never stops;
//   stepwise  the first buffer size, a plain host that stops after every
//             paragraph.
//
// Each run aborts on every breach the host can see: a character code of
// 0xFFFF or above, a sub-stream closed twice or left open, the storage
// closed, a call on a closed stream, a VwStreamTell position that
// VwStreamSection moved, a status other than 0 and 9, a block left
// allocated, or more calls than the document's size allows.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz/breach.h"
#include "fuzz/checked_host.h"
#include "fuzz/document_input.h"
#include "sdwfilter.h"
#include "sdwhostutil.h"
#include "tests/support/memory_stream.h"
#include "tests/support/test_heap.h"

namespace {

using sdwfuzz::Answers;
using sdwfuzz::DocumentInput;
using sdwfuzz::Require;

// Calls a document of n stream bytes may cost, output routines and host
// slots together: every byte read a bounded number of times (repetitions
// re-read up to 16 bytes a byte, the padded texts of the document
// information up to 13), at most four host calls a refill, and a fixed
// allowance for the repetitions' 64 KiB and the fixed layouts.
constexpr uint64_t kCallsPerByte = 256;
constexpr uint64_t kFixedCalls = 4u << 20;

struct RunPlan {
    uint32_t bufferKiB = 2;
    sdwtest::StreamFaults faults;
    Answers answers = Answers::kNever;
    bool roundTrip = false;
    int roundTripAfterRead = 0;
    int failingAllocation = 0;  // 0: none
    bool refusingStorage = false;
};

struct RunResult {
    bool converted = false;  // opened and sectioned, body read to its end
    uint64_t hash = 0;       // of every call up to the (first) end of the body
};

std::unique_ptr<sdwtest::MemoryStorage> MakeStorage(const DocumentInput &input,
                                                    const sdwtest::StreamFaults &faults) {
    auto storage = sdwtest::MakeStorage();
    for (int i = 0; i < sdwfuzz::kStreamCount; ++i) {
        if (!input.streams[i]) continue;
        storage->streams[sdwfuzz::kStreamNames[i]] = *input.streams[i];
        storage->faultsByName[sdwfuzz::kStreamNames[i]] = faults;
    }
    return storage;
}

uint64_t StreamBytes(const DocumentInput &input) {
    uint64_t total = 0;
    for (const auto &stream : input.streams)
        if (stream) total += stream->size();
    return total;
}

uint64_t HostCalls(const sdwtest::MemoryStorage &storage) {
    uint64_t total = static_cast<uint64_t>(storage.calls.Total());
    for (const auto &stream : storage.opened) total += static_cast<uint64_t>(stream->calls.Total());
    return total;
}

void CheckStreams(const sdwtest::MemoryStorage &storage, bool bodyMayBeOpen) {
    Require(storage.calls.close == 0, "the storage was closed");
    for (const auto &stream : storage.opened) {
        Require(stream->calls.close <= 1, "a sub-stream was closed twice");
        Require(stream->callsAfterClose == 0, "a call on a closed sub-stream");
        const bool mayBeOpen = bodyMayBeOpen && stream->name == "StarWriterDocument";
        Require(mayBeOpen || stream->calls.close == 1, "a sub-stream was left open");
    }
}

// The body position VwStreamTell records: the save block's first field.
uint32_t TellPosition(VwHostStream *storage, VwProc *proc) {
    unsigned char block[VW_SAVE_BLOCK_SIZE] = {};
    Require(VwStreamTell(storage, proc) == VW_STATUS_OK, "VwStreamTell failed");
    VwGetData(block, proc);
    uint32_t position = 0;
    std::memcpy(&position, block, sizeof position);
    return position;
}

bool IsStatus(uint16_t status) { return status == VW_STATUS_OK || status == VW_STATUS_FAILED; }

// What reading the body needs: the storage, the context, the host and the
// calls the document may cost.
struct BodyReading {
    sdwtest::MemoryStorage *storage;
    VwProc *proc;
    sdwfuzz::CheckedHost *host;
    uint64_t bound;
};

// Reads the body to its end, recording a point into point after read
// number recordAfter (-1: never).
void ReadToEnd(const BodyReading &r, int recordAfter, unsigned char *point, bool *recorded) {
    r.host->ended = false;
    for (int reads = 0; !r.host->ended; ++reads) {
        Require(VwStreamRead(r.storage->Handle(), r.proc) == VW_STATUS_OK, "VwStreamRead failed");
        Require(r.host->calls + HostCalls(*r.storage) <= r.bound,
                "more calls than the document's size allows");
        if (reads == recordAfter) {
            VwStreamTell(r.storage->Handle(), r.proc);
            VwGetData(point, r.proc);
            r.host->NoteTables();
            *recorded = true;
        }
    }
}

RunResult Convert(const DocumentInput &input, const RunPlan &plan) {
    RunResult result;
    uint32_t kib = plan.bufferKiB;
    UTSetGlobalOption(UT_OPTION_READ_BUFFER_KIB, &kib, sizeof kib);
    const uint32_t extended = input.extendedDelivery ? 1 : 0;
    UTSetGlobalOption(UT_OPTION_EXTENDED_DELIVERY, &extended, sizeof extended);
    auto storage = MakeStorage(input, plan.faults);
    storage->refuseQuery4 = plan.refusingStorage;
    const std::ptrdiff_t blocks = sdwtest::OutstandingBlocks();
    sdwfuzz::CheckedHost host;
    host.answers = plan.answers;
    host.answerBits = input.answers;
    host.answerBytes = input.answerBytes;
    const uint64_t bound =
        (kFixedCalls + kCallsPerByte * StreamBytes(input)) * (plan.roundTrip ? 2 : 1);

    sdwtest::FailAllocation(plan.failingAllocation);
    VwProc *proc = VwAllocProc();
    if (proc == nullptr) {
        sdwtest::FailAllocation(0);
        Require(plan.failingAllocation == 1, "VwAllocProc failed");
        Require(sdwtest::OutstandingBlocks() == blocks, "a failed VwAllocProc left a block");
        return result;
    }
    host.Attach(proc);
    VwFileInfo info;
    const uint16_t opened = VwStreamOpen(storage->Handle(), 0, 0, &info, proc);
    Require(IsStatus(opened), "VwStreamOpen gave a status other than 0 and 9");
    CheckStreams(*storage, opened == VW_STATUS_OK);
    bool sectioned = false;
    if (opened == VW_STATUS_OK) {
        const uint32_t before = TellPosition(storage->Handle(), proc);
        const uint16_t section = VwStreamSection(storage->Handle(), proc);
        Require(IsStatus(section), "VwStreamSection gave a status other than 0 and 9");
        CheckStreams(*storage, section == VW_STATUS_OK);
        sectioned = section == VW_STATUS_OK;
        if (sectioned)
            Require(TellPosition(storage->Handle(), proc) == before,
                    "VwStreamSection moved the body position");
    }
    if (sectioned) {
        BodyReading reading{storage.get(), proc, &host, bound};
        unsigned char point[VW_SAVE_BLOCK_SIZE];
        bool recorded = false;
        ReadToEnd(reading, plan.roundTrip ? plan.roundTripAfterRead : -1, point, &recorded);
        result.converted = true;
        result.hash = host.hash;
        if (recorded) {
            VwSetData(point, proc);
            VwStreamSeek(storage->Handle(), proc);
            host.BackToNotedTables();
            ReadToEnd(reading, -1, point, &recorded);
        }
    }
    if (opened == VW_STATUS_OK) VwStreamClose(storage->Handle(), proc);
    VwFreeProc(proc);
    sdwtest::FailAllocation(0);
    CheckStreams(*storage, false);
    Require(sdwtest::OutstandingBlocks() == blocks, "a conversion left a block allocated");
    Require(host.calls + HostCalls(*storage) <= bound,
            "more calls than the document's size allows");
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const DocumentInput input = sdwfuzz::SplitDocumentInput(data, size);

    RunPlan chosen;
    chosen.bufferKiB = input.firstBufferKiB;
    if (input.flags & sdwfuzz::kShortReads) chosen.faults.maxPerRead = input.bytesPerShortRead;
    chosen.faults.wanderAfterRead = (input.flags & sdwfuzz::kWanderingHost) != 0;
    chosen.faults.no64BitSlots = (input.flags & sdwfuzz::kNo64BitSlots) != 0;
    chosen.answers = Answers::kFromBits;
    chosen.roundTrip = (input.flags & sdwfuzz::kRoundTrip) != 0;
    chosen.roundTripAfterRead = input.roundTripAfterRead;
    if (input.flags & sdwfuzz::kFailAllocation) chosen.failingAllocation = input.failingAllocation;
    chosen.faults.seekFails = chosen.faults.seek64Fails =
        (input.flags & sdwfuzz::kFailingSeeks) != 0;
    chosen.faults.readFails = (input.flags & sdwfuzz::kFailingReads) != 0;
    chosen.faults.countOnFailedRead = input.bytesPerShortRead
                                      << 12;  // a count the filter must not trust
    chosen.refusingStorage = (input.flags & sdwfuzz::kRefusingStorage) != 0;
    const bool comparable =
        (input.flags & (sdwfuzz::kFailAllocation | sdwfuzz::kFailingSeeks | sdwfuzz::kFailingReads |
                        sdwfuzz::kRefusingStorage)) == 0;

    RunPlan whole;
    whole.bufferKiB = input.secondBufferKiB;
    RunPlan stepwise;
    stepwise.bufferKiB = input.firstBufferKiB;
    stepwise.answers = Answers::kAlways;

    const RunResult a = Convert(input, chosen);
    const RunResult b = Convert(input, whole);
    const RunResult c = Convert(input, stepwise);
    Require(b.converted == c.converted, "a host that stops after every paragraph fared otherwise");
    if (comparable)
        Require(a.converted == b.converted, "the host's faults or answers changed the outcome");
    if (b.converted) {
        Require(b.hash == c.hash,
                "stopping after every paragraph, or another buffer size, changed the calls");
        if (comparable) Require(a.hash == b.hash, "the host's faults or answers changed the calls");
    }
    return 0;
}
