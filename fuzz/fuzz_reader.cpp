// SPDX-License-Identifier: MIT
// Fuzz target: the stream reader and the field decoders alone, checked
// against a model of the stream (a byte vector and a position), under
// operations, seeks and skips the input chooses.
//
// Input: byte 0 the read buffer, KiB - 1 (mod 64); byte 1 flags (bit 0
// short host reads of 1 to 8 bytes, from bits 4-6; bit 1 a host that
// wanders between reads; bit 2 no 64-bit slots; bit 3 the reader's record,
// bit 7 its buffer cannot be allocated); bytes 2-3 the stream's length, then
// the stream; the rest are operations (256 at most), each an opcode byte
// and its operands.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/breach.h"
#include "reader/decoders.h"
#include "reader/stream_reader.h"
#include "sdwhostutil.h"
#include "tests/support/memory_stream.h"
#include "tests/support/test_heap.h"

namespace {

using sdwfuzz::Require;

constexpr uint16_t kEnd = sdw::kEndOfStream;

struct Input {
    const uint8_t *data;
    size_t size;
    size_t at = 0;
    bool Empty() const { return at >= size; }
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    uint16_t U16() {
        uint16_t low = Byte();
        return static_cast<uint16_t>(low | (Byte() << 8));
    }
};

// What the reader must do: bytes from a vector, the end marker past it, a
// position that the end does not move.
struct Model {
    std::vector<uint8_t> bytes;
    uint32_t position = 0;
    uint32_t endsMet = 0;

    uint16_t Byte() {
        if (position >= bytes.size()) {
            ++endsMet;
            return kEnd;
        }
        return bytes[position++];
    }
    uint16_t U16() {
        uint16_t b0 = Byte(), b1 = Byte();
        return b1 == kEnd ? 0xFFFF : static_cast<uint16_t>(b0 | (b1 << 8));
    }
    uint32_t U32() {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            uint16_t byte = Byte();
            if (byte == kEnd) {
                if (i == 3) return 0xFFFFFFFFu;
                value |= 0xFFFFFFFFu << (8 * i);
            } else {
                value |= static_cast<uint32_t>(byte) << (8 * i);
            }
        }
        return value;
    }
    void Take(uint32_t count) {
        for (uint32_t i = 0; i < count; ++i)
            if (Byte() == kEnd) return;
    }
};

enum Op : uint8_t {
    kGetByte,
    kGetU16,
    kGetU32,
    kShortBlock,
    kSkipHeader,
    kTakeBytes,
    kSkipCounted,
    kSeek,
    kSkip,
    kOpCount
};

// Byte requests an operation makes at most (its operand aside), and host
// calls a request may cost: a refill asks GetInfo, Tell and Seek before its
// Read. Seeks and skips cost one host call at most.
constexpr uint64_t kRequestsOf[kOpCount] = {1, 2, 4, 16, 7 + 1 + 255, 0, 2 + 0xFFFF, 0, 0};
constexpr uint64_t kHostCallsPerRequest = 4;
constexpr uint64_t kHostCallsPerOperation = 1;
// Enough to reach every state; more would only make an input slow.
constexpr int kMaxOperations = 256;

// Runs one operation on both and compares; returns the byte requests it
// may have made.
uint64_t Step(Op op, Input &in, sdw::StreamReader *reader, Model &model) {
    uint64_t requests = kRequestsOf[op];
    switch (op) {
        case kGetByte:
            Require(sdw::ReaderGetByte(reader) == model.Byte(), "ReaderGetByte");
            break;
        case kGetU16:
            Require(sdw::ReaderGetU16(reader) == model.U16(), "ReaderGetU16");
            break;
        case kGetU32:
            Require(sdw::ReaderGetU32(reader) == model.U32(), "ReaderGetU32");
            break;
        case kShortBlock: {
            uint8_t data[sdw::kShortBlockMax + 1];
            uint8_t count = 0;
            data[sdw::kShortBlockMax] = 0xA5;
            sdw::ReaderGetShortBlock(reader, data, &count);
            Require(data[sdw::kShortBlockMax] == 0xA5, "ReaderGetShortBlock wrote past 15 bytes");
            const uint8_t expected = static_cast<uint8_t>(model.Byte() & 0x0F);
            Require(count == expected, "ReaderGetShortBlock count");
            for (uint8_t i = 0; i < count; ++i)
                Require(data[i] == static_cast<uint8_t>(model.Byte() & 0xFF), "short block data");
            break;
        }
        case kSkipHeader: {
            sdw::ReaderSkipHeader(reader);
            bool cut = false;
            for (int i = 0; i < 7 && !cut; ++i) cut = model.Byte() == kEnd;
            if (cut) break;
            uint16_t count = model.Byte();
            if (count != kEnd) model.Take(count);
            break;
        }
        case kTakeBytes: {
            uint16_t count = in.U16();
            requests = count;
            sdw::ReaderTakeBytes(reader, count);
            model.Take(count);
            break;
        }
        case kSkipCounted: {
            sdw::ReaderSkipCountedBytes(reader);
            const uint32_t mark = model.endsMet;
            uint16_t count = model.U16();
            if (model.endsMet == mark) model.Take(count);
            break;
        }
        case kSeek: {
            uint32_t target = in.U16();
            if (target & 0x8000) target = 0xFFFF0000u | target;  // far past the end, near 4 GiB
            sdw::ReaderSeek(reader, target);
            model.position = target;
            break;
        }
        case kSkip: {
            const int32_t distance = static_cast<int16_t>(in.U16());
            sdw::ReaderSkip(reader, distance);
            model.position += static_cast<uint32_t>(distance);
            break;
        }
        case kOpCount:
            break;
    }
    Require(sdw::ReaderTell(reader) == model.position, "ReaderTell");
    Require(sdw::ReaderEndsMet(reader) == model.endsMet, "ReaderEndsMet");
    return requests;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Input in{data, size};
    uint32_t kib = 1 + in.Byte() % 64;
    const uint8_t flags = in.Byte();
    sdwtest::StreamFaults faults;
    if (flags & 1) faults.maxPerRead = 1 + ((flags >> 4) & 7);
    faults.wanderAfterRead = (flags & 2) != 0;
    faults.no64BitSlots = (flags & 4) != 0;
    const size_t length = in.U16();
    std::vector<uint8_t> stream;
    while (stream.size() < length && !in.Empty()) stream.push_back(in.Byte());

    UTSetGlobalOption(UT_OPTION_READ_BUFFER_KIB, &kib, sizeof kib);
    auto host = sdwtest::MakeStream(stream, faults);
    const std::ptrdiff_t blocks = sdwtest::OutstandingBlocks();
    const int failing = (flags & 8) ? 1 : (flags & 0x80) ? 2 : 0;
    sdwtest::FailAllocation(failing);
    sdw::StreamReader *reader = sdw::ReaderCreate(&host->slots);
    sdwtest::FailAllocation(0);
    if (reader == nullptr) {
        Require(failing != 0, "ReaderCreate failed");
        Require(sdwtest::OutstandingBlocks() == blocks, "a failed ReaderCreate left a block");
        return 0;
    }
    Require(failing == 0, "ReaderCreate made a reader without its blocks");
    Model model;
    model.bytes = stream;
    uint64_t allowed = 0;
    for (int operations = 0; operations < kMaxOperations && !in.Empty(); ++operations) {
        const Op op = static_cast<Op>(in.Byte() % kOpCount);
        allowed += kHostCallsPerRequest * Step(op, in, reader, model) + kHostCallsPerOperation;
    }
    Require(static_cast<uint64_t>(host->calls.Total()) <= allowed,
            "more host calls than byte requests allow");
    Require(sdw::ReaderRelease(reader) == &host->slots, "ReaderRelease gave another stream");
    Require(sdwtest::OutstandingBlocks() == blocks, "ReaderRelease left a block");
    return 0;
}
