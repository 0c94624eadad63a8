// SPDX-License-Identifier: MIT
#include "tests/support/memory_stream.h"

#include <algorithm>
#include <cstring>

namespace sdwtest {

namespace {

// Every slot call goes through here: a call on a closed stream is counted.
MemoryStream *StreamOf(VwHostStream *handle) {
    MemoryStream *s = reinterpret_cast<MemoryStream *>(handle);
    // StreamClose raises the close count only after this check, so the first Close is not counted
    // as a late call but a second one is.
    if (s->calls.close != 0) ++s->callsAfterClose;
    return s;
}
// The cast relies on slots being the first member of MemoryStorage. Unlike StreamOf, it does not
// track calls made after Close.
MemoryStorage *StorageOf(VwHostStream *handle) { return reinterpret_cast<MemoryStorage *>(handle); }

int32_t StreamClose(VwHostStream *handle) {
    ++StreamOf(handle)->calls.close;
    return 0;
}

int32_t StreamRead(VwHostStream *handle, void *buffer, uint32_t wanted, uint32_t *delivered) {
    MemoryStream *s = StreamOf(handle);
    ++s->calls.read;
    // A failing read leaves the buffer and the position untouched, yet still reports the
    // configured count, so a caller that trusts the count without checking the result is exposed.
    if (s->faults.readFails) {
        *delivered = s->faults.countOnFailedRead;
        return 1;
    }
    // A seek may leave the position past the end. The comparison keeps the unsigned subtraction
    // from wrapping and makes such a read deliver 0 bytes with a success result.
    uint64_t left = s->position < s->data.size() ? s->data.size() - s->position : 0;
    uint64_t count = std::min<uint64_t>(wanted, left);
    // With 10 bytes of data, position 7, 8 bytes wanted and a limit of 2, left is 3 and the read
    // delivers 2.
    if (s->faults.maxPerRead != 0) count = std::min<uint64_t>(count, s->faults.maxPerRead);
    // An empty vector may have a null data pointer, which memcpy must not be given even for 0
    // bytes.
    if (count != 0) std::memcpy(buffer, s->data.data() + s->position, count);
    s->position += count;
    *delivered = static_cast<uint32_t>(count);
    // Position 10 becomes 6 and position 0 becomes 1, so a reader that does not seek again before
    // its next read gets the wrong bytes.
    if (s->faults.wanderAfterRead) s->position = s->position / 2 + 1;
    return 0;
}

int32_t StreamSeek(VwHostStream *handle, int32_t origin, uint32_t position) {
    MemoryStream *s = StreamOf(handle);
    ++s->calls.seek;
    // Recorded before the checks, so refused seeks show up in seekTargets too.
    s->seekTargets.push_back(position);
    if (s->faults.seekFails || origin != 0) return 1;
    s->position = position;
    return 0;
}

int32_t StreamTell(VwHostStream *handle, uint32_t *position) {
    MemoryStream *s = StreamOf(handle);
    ++s->calls.tell;
    *position = static_cast<uint32_t>(s->position);
    return 0;
}

int32_t StreamGetInfo(VwHostStream *handle, int32_t query, void *) {
    MemoryStream *s = StreamOf(handle);
    ++s->calls.getInfo;
    // The 64-bit query is the only one that can succeed; any other query is answered with 1.
    if (query == VW_QUERY_SEEKS_64) return s->faults.refuseQuery24 ? 1 : 0;
    return 1;
}

int32_t StreamOpen(VwHostStream **, int32_t, VwSubStreamRequest *, int32_t) { return 1; }

int32_t StreamSeek64(VwHostStream *handle, int32_t origin, int64_t position) {
    MemoryStream *s = StreamOf(handle);
    ++s->calls.seek64;
    s->seekTargets.push_back(static_cast<uint64_t>(position));
    // Only offsets from origin 0 are accepted. A negative position is refused, though it has
    // already been recorded as a large unsigned value.
    if (s->faults.seek64Fails || origin != 0 || position < 0) return 1;
    s->position = static_cast<uint64_t>(position);
    return 0;
}

int32_t StreamTell64(VwHostStream *handle, int64_t *position) {
    MemoryStream *s = StreamOf(handle);
    ++s->calls.tell64;
    *position = static_cast<int64_t>(s->position);
    return 0;
}

// Reads no64BitSlots once, so the faults must be set before this call. The other faults are looked
// up on each slot call and can be switched later.
void FillStreamSlots(MemoryStream *s) {
    s->slots = VwHostStream{};
    s->slots.Close = StreamClose;
    s->slots.Read = StreamRead;
    s->slots.Seek = StreamSeek;
    s->slots.Tell = StreamTell;
    s->slots.GetInfo = StreamGetInfo;
    s->slots.Open = StreamOpen;
    // The record was zeroed above, so skipping this leaves both 64-bit slots null.
    if (!s->faults.no64BitSlots) {
        s->slots.Seek64 = StreamSeek64;
        s->slots.Tell64 = StreamTell64;
    }
}

int32_t StorageClose(VwHostStream *handle) {
    ++StorageOf(handle)->calls.close;
    return 0;
}
int32_t StorageRead(VwHostStream *handle, void *, uint32_t, uint32_t *delivered) {
    ++StorageOf(handle)->calls.read;
    *delivered = 0;
    return 1;
}
int32_t StorageSeek(VwHostStream *handle, int32_t, uint32_t) {
    ++StorageOf(handle)->calls.seek;
    return 1;
}
int32_t StorageTell(VwHostStream *handle, uint32_t *position) {
    ++StorageOf(handle)->calls.tell;
    *position = 0;
    return 0;
}
int32_t StorageGetInfo(VwHostStream *handle, int32_t query, void *) {
    MemoryStorage *storage = StorageOf(handle);
    ++storage->calls.getInfo;
    if (query == VW_QUERY_OPENS_SUBSTREAMS) return storage->refuseQuery4 ? 1 : 0;
    return 1;
}

int32_t StorageOpen(VwHostStream **handle, int32_t kind, VwSubStreamRequest *request,
                    int32_t mode) {
    // The storage is found through the request, since handle is only where the new stream's
    // address goes.
    MemoryStorage *storage = StorageOf(request->parent);
    ++storage->calls.open;
    // The length is bounded by the array, so a name that fills it without a terminating zero is
    // still read correctly.
    std::string name(request->name, strnlen(request->name, sizeof request->name));
    // Logged before the checks, so refused requests are listed as well.
    storage->requests.push_back({kind, mode, name, request->parent});
    auto found = storage->streams.find(name);
    if (kind != VW_OPEN_SUBSTREAM || mode != VW_OPEN_READ || found == storage->streams.end())
        return 1;
    // Each open gets its own copy of the data and its own position, so opening one name twice
    // gives two independent streams.
    auto stream = std::make_unique<MemoryStream>();
    stream->data = found->second;
    stream->name = name;
    auto faults = storage->faultsByName.find(name);
    if (faults != storage->faultsByName.end()) stream->faults = faults->second;
    FillStreamSlots(stream.get());
    *handle = &stream->slots;
    // Moving the unique_ptr does not move the stream itself, so the handle just given out stays
    // valid while opened grows.
    storage->opened.push_back(std::move(stream));
    return 0;
}

}  // namespace

std::unique_ptr<MemoryStream> MakeStream(Bytes data, StreamFaults faults) {
    auto stream = std::make_unique<MemoryStream>();
    stream->data = std::move(data);
    stream->faults = faults;
    FillStreamSlots(stream.get());
    return stream;
}

MemoryStream *MemoryStorage::Opened(const std::string &name) const {
    // Walks backwards so that the latest of several streams with the same name is found first.
    for (auto it = opened.rbegin(); it != opened.rend(); ++it)
        if ((*it)->name == name) return it->get();
    return nullptr;
}

bool MemoryStorage::AllClosedOnce() const {
    // True as well when nothing was opened; a stream closed twice makes it false.
    return std::all_of(opened.begin(), opened.end(),
                       [](const auto &stream) { return stream->calls.close == 1; });
}

std::unique_ptr<MemoryStorage> MakeStorage(std::map<std::string, Bytes> streams) {
    // make_unique value-initialises the storage, so the 64-bit slots, which are not set below,
    // stay null.
    auto storage = std::make_unique<MemoryStorage>();
    storage->streams = std::move(streams);
    storage->slots.Close = StorageClose;
    storage->slots.Read = StorageRead;
    storage->slots.Seek = StorageSeek;
    storage->slots.Tell = StorageTell;
    storage->slots.GetInfo = StorageGetInfo;
    storage->slots.Open = StorageOpen;
    return storage;
}

}  // namespace sdwtest
