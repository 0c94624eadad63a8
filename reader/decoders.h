// SPDX-License-Identifier: MIT
// Decoders of the format's fields, on top of ReaderGetByte. The plain ones do
// not report the end of the stream; it shows in their values (0xFFFF,
// 0xFFFFFFFF), and ReaderGetWhole tells a field cut short from a stored one.
#ifndef SDWFILTER_READER_DECODERS_H
#define SDWFILTER_READER_DECODERS_H

#include <cstdint>

#include "reader/stream_reader.h"

namespace sdw {

// Room a short block's data needs: its lead byte's low four bits count 0..15.
constexpr int kShortBlockMax = 15;

// Unsigned little-endian 16-bit field; 0xFFFF when either byte is missing.
// A field the buffer holds whole is taken in one step.
inline uint16_t ReaderGetU16(StreamReader *reader) {
    if (reader->remaining >= 2) {
        const uint8_t *bytes = reader->next;
        reader->next += 2;
        reader->remaining -= 2;
        return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
    }
    uint16_t b0 = ReaderGetByte(reader);
    uint16_t b1 = ReaderGetByte(reader);
    if (b1 == kEndOfStream) return 0xFFFF;
    return static_cast<uint16_t>(b0 | (b1 << 8));
}

// Little-endian 32-bit field; 0xFFFFFFFF when it is cut short anywhere.
inline uint32_t ReaderGetU32(StreamReader *reader) {
    if (reader->remaining >= 4) {
        const uint8_t *bytes = reader->next;
        reader->next += 4;
        reader->remaining -= 4;
        return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
               (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    }
    // A missing byte widens to all bits set, so it fills its place upward.
    auto widen = [](uint16_t byte) -> uint32_t {
        return byte == kEndOfStream ? 0xFFFFFFFFu : byte;
    };
    uint32_t b0 = widen(ReaderGetByte(reader));
    uint32_t b1 = widen(ReaderGetByte(reader));
    uint32_t b2 = widen(ReaderGetByte(reader));
    uint16_t b3 = ReaderGetByte(reader);
    if (b3 == kEndOfStream) return 0xFFFFFFFFu;
    return b0 | (b1 << 8) | (b2 << 16) | (static_cast<uint32_t>(b3) << 24);
}

// Reads a u16 or u32 field into *value and answers whether the stream held
// it whole. A field cut short by the end of the stream still moves the
// reader and decodes as ReaderGetU16 and ReaderGetU32 give it, so a stored
// 0xFFFF is told from a missing one only by the answer.
inline bool ReaderGetWhole(StreamReader *reader, uint16_t *value) {
    const uint32_t ends = ReaderEndsMet(reader);
    *value = ReaderGetU16(reader);
    return !ReaderMetEndSince(reader, ends);
}
inline bool ReaderGetWhole(StreamReader *reader, uint32_t *value) {
    const uint32_t ends = ReaderEndsMet(reader);
    *value = ReaderGetU32(reader);
    return !ReaderMetEndSince(reader, ends);
}

// Reads a short block: a lead byte whose low four bits are n, then n data
// bytes stored in destination (room for kShortBlockMax). A missing lead byte
// gives n = 15, a missing data byte 0xFF. Writes nothing past n. A block the
// buffer holds whole is copied inline; the rest goes out of line.
void ReaderGetShortBlockSlowly(StreamReader *reader, uint8_t *destination, uint8_t *count);
inline void ReaderGetShortBlock(StreamReader *reader, uint8_t *destination, uint8_t *count) {
    if (reader->remaining > kShortBlockMax) {
        const uint8_t n = static_cast<uint8_t>(*reader->next & 0x0F);
        for (uint8_t i = 0; i < n; ++i) destination[i] = reader->next[1 + i];
        reader->next += 1 + n;
        reader->remaining -= 1 + n;
        *count = n;
        return;
    }
    ReaderGetShortBlockSlowly(reader, destination, count);
}

// A stream header: 7 leading bytes, a count byte k, k bytes.
constexpr int kHeaderLeadBytes = 7;

// Passes over a stream header. Stops at the first byte request that meets
// the end of the stream.
void ReaderSkipHeader(StreamReader *reader);

// The same, keeping the 7 leading bytes in lead; those the stream does not
// hold are 0. Returns how many of the 7 the stream holds.
int ReaderSkipHeaderKeepingLead(StreamReader *reader, uint8_t lead[kHeaderLeadBytes]);

// Takes count bytes and drops them, stopping at the end of the stream.
void ReaderTakeBytes(StreamReader *reader, uint32_t count);

// Drops a counted byte string: a u16 count and that many bytes. A count cut
// short by the end of the stream takes nothing more.
void ReaderSkipCountedBytes(StreamReader *reader);

}  // namespace sdw

#endif
