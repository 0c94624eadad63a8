// SPDX-License-Identifier: MIT
// The out-of-line decoders: short blocks, the stream header and dropped bytes.
#include "reader/decoders.h"

namespace sdw {

// Copies or drops runs of bytes in two steps: first what the buffer still holds, through
// ReaderTakeBuffered, then the rest through ReaderGetByte, which refills the buffer. The header
// and counted-string skips read a count and hand the run to ReaderTakeBytes, which gives up at
// kEndOfStream; the short block copy instead runs to its full count, masking 0xFFFF down to a
// byte.
void ReaderGetShortBlockSlowly(StreamReader *reader, uint8_t *destination, uint8_t *count) {
    uint8_t n = static_cast<uint8_t>(ReaderGetByte(reader) & 0x0F);
    *count = n;
    const uint8_t *held = nullptr;
    uint8_t i = static_cast<uint8_t>(ReaderTakeBuffered(reader, n, &held));
    for (uint8_t k = 0; k < i; ++k) destination[k] = held[k];
    for (; i < n; ++i) destination[i] = static_cast<uint8_t>(ReaderGetByte(reader) & 0xFF);
}

void ReaderSkipHeader(StreamReader *reader) {
    uint8_t lead[kHeaderLeadBytes];
    ReaderSkipHeaderKeepingLead(reader, lead);
}

int ReaderSkipHeaderKeepingLead(StreamReader *reader, uint8_t lead[kHeaderLeadBytes]) {
    // Cleared up front, since the loop below can return before it has filled the array.
    for (int i = 0; i < kHeaderLeadBytes; ++i) lead[i] = 0;
    for (int i = 0; i < kHeaderLeadBytes; ++i) {
        uint16_t byte = ReaderGetByte(reader);
        if (byte == kEndOfStream) return i;
        lead[i] = static_cast<uint8_t>(byte);
    }
    uint16_t count = ReaderGetByte(reader);
    if (count != kEndOfStream) ReaderTakeBytes(reader, count);
    return kHeaderLeadBytes;
}

void ReaderTakeBytes(StreamReader *reader, uint32_t count) {
    const uint8_t *held = nullptr;
    // The call returns at most count, so this subtraction cannot wrap.
    count -= ReaderTakeBuffered(reader, count, &held);
    for (uint32_t i = 0; i < count; ++i)
        if (ReaderGetByte(reader) == kEndOfStream) return;
}

void ReaderSkipCountedBytes(StreamReader *reader) {
    uint16_t count;
    if (ReaderGetWhole(reader, &count)) ReaderTakeBytes(reader, count);
}

}  // namespace sdw
