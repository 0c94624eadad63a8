// SPDX-License-Identifier: MIT
// StreamReader: a buffered reader over one host sub-stream that hands out
// bytes one at a time. The byte fast path is inline here; only a spent
// buffer goes out of line to ReaderRefill.
//
// End of stream is a value: a byte request at the end gives kEndOfStream
// (0xFFFF), and every further request does too until a ReaderSeek moves the
// reader back. A failing host Read, Seek or Seek64 reads as the end.
#ifndef SDWFILTER_READER_STREAM_READER_H
#define SDWFILTER_READER_STREAM_READER_H

#include <cstdint>

#include "sdwfilter.h"

namespace sdw {

constexpr uint16_t kEndOfStream = 0xFFFF;

// The buffer size in KiB without the host's global option
// UT_OPTION_READ_BUFFER_KIB.
constexpr uint32_t kDefaultBufferKiB = 2;

struct StreamReader {
    int32_t remaining;     // unread bytes in the buffer; negative: spent
    uint32_t filled;       // bytes the last host Read delivered (it writes here)
    uint64_t bufferStart;  // stream position of buffer[0]
    const uint8_t *next;   // next unread byte
    VwHostStream *stream;  // the sub-stream read
    StreamReader *self;    // this record's heap block
    uint8_t *buffer;
    uint32_t capacity;
    uint32_t endsMet;  // byte requests that returned kEndOfStream so far
};

// A reader on a freshly opened sub-stream, standing at position 0; null when
// the heap refuses the record or its buffer.
StreamReader *ReaderCreate(VwHostStream *stream);

// Frees the buffer and the record; returns the sub-stream for the caller to
// close.
VwHostStream *ReaderRelease(StreamReader *reader);

// Refills the buffer from exactly bufferStart + filled and returns its first
// byte, or kEndOfStream.
uint16_t ReaderRefill(StreamReader *reader);

// The next byte (0 to 255) or kEndOfStream.
inline uint16_t ReaderGetByte(StreamReader *reader) {
    if (--reader->remaining < 0) return ReaderRefill(reader);
    return *reader->next++;
}

// Up to wanted bytes at once from what the buffer holds, with no host call:
// sets *bytes to them, moves past them and returns their number (0 when the
// buffer is spent). The bytes stay valid until the next reader call.
inline uint32_t ReaderTakeBuffered(StreamReader *reader, uint32_t wanted, const uint8_t **bytes) {
    uint32_t held = reader->remaining > 0 ? static_cast<uint32_t>(reader->remaining) : 0;
    uint32_t taken = wanted < held ? wanted : held;
    *bytes = reader->next;
    reader->next += taken;
    reader->remaining -= static_cast<int32_t>(taken);
    return taken;
}

// Current position, truncated to 32 bits.
inline uint32_t ReaderTell(const StreamReader *reader) {
    return static_cast<uint32_t>(reader->bufferStart + reader->filled -
                                 static_cast<uint32_t>(reader->remaining));
}

// Makes position the current one; inside the buffered window without a host
// call.
void ReaderSeek(StreamReader *reader, uint32_t position);

// Moves the current position by distance (32-bit arithmetic); a skip
// forward to a byte the buffer holds is a pointer step, anything else goes
// through ReaderSeek.
inline void ReaderSkip(StreamReader *reader, int32_t distance) {
    if (distance >= 0 && distance < reader->remaining) {
        reader->next += distance;
        reader->remaining -= distance;
        return;
    }
    ReaderSeek(reader, ReaderTell(reader) + static_cast<uint32_t>(distance));
}

// Counts the byte requests that met the end: a field whose reading changed
// the count was cut short, whatever value it decoded to.
inline uint32_t ReaderEndsMet(const StreamReader *reader) { return reader->endsMet; }
inline bool ReaderMetEndSince(const StreamReader *reader, uint32_t mark) {
    return reader->endsMet != mark;
}

}  // namespace sdw

#endif
