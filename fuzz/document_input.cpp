// SPDX-License-Identifier: MIT
#include "fuzz/document_input.h"

namespace sdwfuzz {

// Splits a flat byte string into the settings and streams of a conversion, and joins streams back
// into one. Splitting moves one cursor forward, so the order of its reads is the format, which
// joining must match. The order of the names counts too: callers pair each with the stream of the
// same index.
const char *const kStreamNames[kStreamCount] = {"StarWriterDocument", "SwPageStyleSheets",
                                                "SfxDocumentInfo", "VersionList", "SwNumRules"};

namespace {

constexpr int kControlBytes = 5;
constexpr uint32_t kLeftOut = 0xFFFFFFFF;
constexpr uint32_t kBufferKiBChoices = 64;
constexpr uint32_t kShortReadChoices = 16;
constexpr uint8_t kExtendedDeliveryBit = 0x10;

struct Cursor {
    const uint8_t *data;
    size_t size;
    size_t at = 0;
    uint8_t Byte() { return at < size ? data[at++] : 0; }
    // Cannot wrap, as at never passes size.
    bool Has(size_t n) const { return size - at >= n; }
};

}  // namespace

DocumentInput SplitDocumentInput(const uint8_t *data, size_t size) {
    Cursor in{data, size};
    DocumentInput input;
    input.flags = in.Byte();
    input.firstBufferKiB = 1 + in.Byte() % kBufferKiBChoices;
    input.secondBufferKiB = 1 + in.Byte() % kBufferKiBChoices;
    const uint8_t reads = in.Byte();
    input.bytesPerShortRead = 1 + reads % kShortReadChoices;
    input.extendedDelivery = (reads & kExtendedDeliveryBit) != 0;
    const uint8_t points = in.Byte();
    input.roundTripAfterRead = points & 0x0F;
    // 0x2F gives read 15 and allocation 3; adding 1 avoids 0, which means no failure.
    input.failingAllocation = 1 + (points >> 4);
    for (auto &stream : input.streams) {
        // Up to three bytes left here become answers.
        if (!in.Has(4)) break;
        uint32_t length = 0;
        for (int i = 0; i < 4; ++i) length |= static_cast<uint32_t>(in.Byte()) << (8 * i);
        // Tested before the clamp below, which would turn the mark into a stream of all that is
        // left.
        if (length == kLeftOut) continue;
        if (!in.Has(length)) length = static_cast<uint32_t>(in.size - in.at);
        stream = Bytes(data + in.at, data + in.at + length);
        in.at += length;
    }
    // Points into data, which must outlive the result.
    input.answers = data + in.at;
    input.answerBytes = size - in.at;
    return input;
}

Bytes JoinDocumentInput(const uint8_t control[kControlBytes],
                        const std::optional<Bytes> (&streams)[kStreamCount], const Bytes &answers) {
    Bytes out(control, control + kControlBytes);
    for (const auto &stream : streams) {
        // An empty stream gets length 0 and so stays distinct from one left out.
        const uint32_t length = stream ? static_cast<uint32_t>(stream->size()) : kLeftOut;
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(length >> (8 * i)));
        if (stream) out.insert(out.end(), stream->begin(), stream->end());
    }
    out.insert(out.end(), answers.begin(), answers.end());
    return out;
}

}  // namespace sdwfuzz
