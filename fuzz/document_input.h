// SPDX-License-Identifier: MIT
// The input of the whole-conversion fuzz target: five control bytes, the
// five streams of a storage, each a 32-bit little-endian length and that
// many bytes (a length of 0xFFFFFFFF leaves the stream out, so it cannot be
// opened; a length past the input's end takes what is left), then the host's
// answers to paragraph breaks, one bit each, used round and round.
//
//     byte 0  flags: bit 0 short host reads, bit 1 a host that wanders
//             between reads, bit 2 no 64-bit slots, bit 3 record a point
//             and come back to it, bit 4 fail one allocation; bits 5-7
//             faults that change what is read: host seeks fail, host
//             reads fail, the storage refuses to open sub-streams
//     byte 1  the first run's read buffer, KiB - 1 (mod 64)
//     byte 2  the second run's read buffer, KiB - 1 (mod 64)
//     byte 3  low 4 bits: bytes a short host read delivers at most, - 1;
//             bit 4: every run asks for extended delivery (option 113)
//     byte 4  low 4 bits: the read after which the point is recorded;
//             high 4 bits: the allocation that fails, - 1
#ifndef SDWFILTER_FUZZ_DOCUMENT_INPUT_H
#define SDWFILTER_FUZZ_DOCUMENT_INPUT_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace sdwfuzz {

using Bytes = std::vector<uint8_t>;

constexpr int kStreamCount = 5;
// In input order.
extern const char *const kStreamNames[kStreamCount];

enum InputFlag : uint8_t {
    kShortReads = 1,
    kWanderingHost = 2,
    kNo64BitSlots = 4,
    kRoundTrip = 8,
    kFailAllocation = 16,
    kFailingSeeks = 32,
    kFailingReads = 64,
    kRefusingStorage = 128,
};

struct DocumentInput {
    uint8_t flags = 0;
    uint32_t firstBufferKiB = 1;
    uint32_t secondBufferKiB = 1;
    uint32_t bytesPerShortRead = 1;
    bool extendedDelivery = false;
    int roundTripAfterRead = 0;
    int failingAllocation = 1;
    std::optional<Bytes> streams[kStreamCount];  // empty: left out
    const uint8_t *answers = nullptr;            // bit i: the answer to break i
    size_t answerBytes = 0;
};

// Splits a fuzz input; never fails (missing bytes read as 0, missing
// streams are left out).
DocumentInput SplitDocumentInput(const uint8_t *data, size_t size);

// The other way round, for the seed tools.
Bytes JoinDocumentInput(const uint8_t control[5],
                        const std::optional<Bytes> (&streams)[kStreamCount], const Bytes &answers);

}  // namespace sdwfuzz

#endif
