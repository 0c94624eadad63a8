// SPDX-License-Identifier: MIT
// The slow paths of the StreamReader: creation, refill, repositioning and
// release.
#include "reader/stream_reader.h"

#include "platform/heap.h"
#include "sdwhostutil.h"

namespace sdw {

namespace {

constexpr int32_t kOriginStart = 0;

// The buffer size the host asked for with UT_OPTION_READ_BUFFER_KIB (112),
// in bytes. A size that comes out as 0 bytes (0 KiB, or a shift past 32
// bits) would make every stream read as empty, and one past the range of `remaining` would lose
// bytes at each refill; both fall back to the default.
uint32_t BufferCapacity() {
    uint32_t value[4] = {0, 0, 0, 0};
    uint32_t size = sizeof value;
    uint32_t kib = kDefaultBufferKiB;
    if (UTGetGlobalOption(UT_OPTION_READ_BUFFER_KIB, value, &size) == 0) kib = value[0];
    uint32_t capacity = kib << 10;
    if (capacity == 0 || capacity > static_cast<uint32_t>(INT32_MAX))
        capacity = kDefaultBufferKiB << 10;
    return capacity;
}

// Brings the host stream to bufferStart; false when it refuses.
bool PositionHost(StreamReader *reader) {
    VwHostStream *stream = reader->stream;
    if (stream->GetInfo(stream, VW_QUERY_SEEKS_64, nullptr) == 0 && stream->Seek64 != nullptr &&
        stream->Tell64 != nullptr) {
        int64_t at = 0;
        stream->Tell64(stream, &at);
        if (static_cast<uint64_t>(at) == reader->bufferStart) return true;
        return stream->Seek64(stream, kOriginStart, static_cast<int64_t>(reader->bufferStart)) == 0;
    }
    uint32_t at = 0;
    stream->Tell(stream, &at);
    uint32_t low = static_cast<uint32_t>(reader->bufferStart);
    if (at == low && (reader->bufferStart >> 32) == 0) return true;
    return stream->Seek(stream, kOriginStart, low) == 0;
}

}  // namespace

StreamReader *ReaderCreate(VwHostStream *stream) {
    uint32_t capacity = BufferCapacity();
    HeapHandle heap = PlatformGetProcessHeap();
    auto *reader = static_cast<StreamReader *>(PlatformHeapAlloc(heap, sizeof(StreamReader)));
    if (reader == nullptr) return nullptr;
    auto *buffer = static_cast<uint8_t *>(PlatformHeapAlloc(heap, capacity));
    if (buffer == nullptr) {
        PlatformHeapFree(heap, reader);
        return nullptr;
    }
    *reader = StreamReader{};
    reader->self = reader;
    reader->buffer = buffer;
    reader->next = buffer;
    reader->capacity = capacity;
    reader->stream = stream;
    return reader;
}

VwHostStream *ReaderRelease(StreamReader *reader) {
    VwHostStream *stream = reader->stream;
    HeapHandle heap = PlatformGetProcessHeap();
    PlatformHeapFree(heap, reader->buffer);
    PlatformHeapFree(heap, reader->self);
    return stream;
}

uint16_t ReaderRefill(StreamReader *reader) {
    reader->bufferStart += reader->filled;
    if (!PositionHost(reader)) {
        reader->filled = 0;
    } else {
        VwHostStream *stream = reader->stream;
        if (stream->Read(stream, reader->buffer, reader->capacity, &reader->filled) != 0)
            reader->filled = 0;
        // A host that claims more than it was asked for is held to the buffer.
        if (reader->filled > reader->capacity) reader->filled = reader->capacity;
    }
    if (reader->filled == 0) {
        reader->remaining = 0;
        ++reader->endsMet;
        return kEndOfStream;
    }
    reader->remaining = static_cast<int32_t>(reader->filled - 1);
    reader->next = reader->buffer + 1;
    return reader->buffer[0];
}

void ReaderSeek(StreamReader *reader, uint32_t position) {
    uint64_t target = position;
    if (target >= reader->bufferStart && target < reader->bufferStart + reader->filled) {
        uint32_t offset = static_cast<uint32_t>(target - reader->bufferStart);
        reader->remaining = static_cast<int32_t>(reader->filled - offset);
        reader->next = reader->buffer + offset;
        return;
    }
    reader->filled = 0;
    reader->remaining = 0;
    reader->stream->Seek(reader->stream, kOriginStart, position);
    reader->bufferStart = target;
}

}  // namespace sdw
