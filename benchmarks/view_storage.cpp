// SPDX-License-Identifier: MIT
#include "benchmarks/view_storage.h"

#include <cstring>

namespace sdwbench {

namespace {

constexpr int32_t kOk = 0;
constexpr int32_t kNo = 1;

// Holds only for handles StorageOpen gave out; a ViewStorage handle goes to the Storage functions
// instead.
ViewStream *Of(VwHostStream *stream) { return reinterpret_cast<ViewStream *>(stream); }

int32_t VW_CALL Read(VwHostStream *stream, void *buffer, uint32_t wanted, uint32_t *delivered) {
    ViewStream *view = Of(stream);
    uint64_t size = view->data->size();
    // Seek accepts positions past the end, where the unsigned subtraction would wrap to a huge
    // count.
    uint64_t left = view->position < size ? size - view->position : 0;
    // With size 10, position 8 and wanted 5, left is 2, so 2 bytes are copied and position becomes
    // 10.
    uint32_t count = left < wanted ? static_cast<uint32_t>(left) : wanted;
    if (count != 0) std::memcpy(buffer, view->data->data() + view->position, count);
    view->position += count;
    *delivered = count;
    // A short or empty read still answers kOk; only *delivered shows that the data ran out.
    return kOk;
}

int32_t VW_CALL Seek(VwHostStream *stream, int32_t origin, uint32_t position) {
    // Only origin 0, an offset from the start, is taken; otherwise the position stays as it was.
    if (origin != 0) return kNo;
    Of(stream)->position = position;
    return kOk;
}

int32_t VW_CALL Tell(VwHostStream *stream, uint32_t *position) {
    *position = static_cast<uint32_t>(Of(stream)->position);
    return kOk;
}

// Frees nothing: a stream stays in its storage's open list until the storage is destroyed.
int32_t VW_CALL Close(VwHostStream *) { return kOk; }
int32_t VW_CALL GetInfo(VwHostStream *, int32_t, void *) { return kNo; }
int32_t VW_CALL SubOpen(VwHostStream **, int32_t, VwSubStreamRequest *, int32_t) { return kNo; }

int32_t VW_CALL StorageRead(VwHostStream *, void *, uint32_t, uint32_t *delivered) {
    *delivered = 0;
    return kNo;
}
int32_t VW_CALL StorageSeek(VwHostStream *, int32_t, uint32_t) { return kNo; }
int32_t VW_CALL StorageTell(VwHostStream *, uint32_t *position) {
    *position = 0;
    return kOk;
}
int32_t VW_CALL StorageGetInfo(VwHostStream *, int32_t query, void *) {
    return query == VW_QUERY_OPENS_SUBSTREAMS ? kOk : kNo;
}

int32_t VW_CALL StorageOpen(VwHostStream **handle, int32_t kind, VwSubStreamRequest *request,
                            int32_t mode) {
    auto *storage = reinterpret_cast<ViewStorage *>(request->parent);
    // The bound lets a name fill its whole array with no terminating zero.
    std::string name(request->name, strnlen(request->name, sizeof request->name));
    auto found = storage->streams->find(name);
    // A refusal leaves *handle unwritten.
    if (kind != VW_OPEN_SUBSTREAM || mode != VW_OPEN_READ || found == storage->streams->end())
        return kNo;
    auto stream = std::make_unique<ViewStream>();
    stream->slots =
        VwHostStream{Close, Read, nullptr, Seek, Tell, GetInfo, SubOpen, nullptr, nullptr};
    stream->data = &found->second;
    *handle = &stream->slots;
    // The list owns the stream on the heap, so its growth never moves a handle already given out.
    // Opening one name twice gives two independent positions.
    storage->open.push_back(std::move(stream));
    return kOk;
}

}  // namespace

std::unique_ptr<ViewStorage> MakeViewStorage(const std::map<std::string, sdwtest::Bytes> &streams) {
    auto storage = std::make_unique<ViewStorage>();
    storage->slots = VwHostStream{Close,          StorageRead, nullptr, StorageSeek, StorageTell,
                                  StorageGetInfo, StorageOpen, nullptr, nullptr};
    storage->streams = &streams;
    return storage;
}

}  // namespace sdwbench
