#include "host/storage_stream.h"

#include <gsf/gsf-input.h>

#include <algorithm>
#include <cstring>

#include "host/gobject_ptr.h"

namespace sdwhost {

constexpr int32_t kOk = 0;
constexpr int32_t kNo = 1;

// A sub-stream record comes first, so its address is the stream's handle.
struct SubStreamRecord {
    VwHostStream slots;
    GObjectPtr<GsfInput> input;
    StorageStream *storage;
};

namespace {

SubStreamRecord *SubStream(VwHostStream *stream) {
    return reinterpret_cast<SubStreamRecord *>(stream);
}

int32_t VW_CALL SubClose(VwHostStream *stream) {
    if (!stream) return kNo;
    SubStreamRecord *record = SubStream(stream);
    record->storage->Forget(record);
    delete record;
    return kOk;
}

int32_t VW_CALL SubRead(VwHostStream *stream, void *buffer, uint32_t wanted, uint32_t *delivered) {
    if (!stream || !delivered || (!buffer && wanted)) return kNo;
    GsfInput *input = SubStream(stream)->input.get();
    *delivered = 0;
    gsf_off_t left = gsf_input_remaining(input);
    size_t count = static_cast<size_t>(std::min<gsf_off_t>(left < 0 ? 0 : left, wanted));
    if (count == 0) return kOk;
    if (!gsf_input_read(input, count, static_cast<guint8 *>(buffer))) return kNo;
    *delivered = static_cast<uint32_t>(count);
    return kOk;
}

GSeekType SeekOrigin(int32_t origin) {
    return origin == 1 ? G_SEEK_CUR : origin == 2 ? G_SEEK_END : G_SEEK_SET;
}

int32_t SeekTo(VwHostStream *stream, int32_t origin, int64_t position) {
    if (!stream || origin < 0 || origin > 2) return kNo;
    // gsf_input_seek answers TRUE when it fails.
    return gsf_input_seek(SubStream(stream)->input.get(), position, SeekOrigin(origin)) ? kNo : kOk;
}

int32_t VW_CALL SubSeek(VwHostStream *stream, int32_t origin, uint32_t position) {
    return SeekTo(stream, origin, position);
}

int32_t VW_CALL SubSeek64(VwHostStream *stream, int32_t origin, int64_t position) {
    return SeekTo(stream, origin, position);
}

int32_t VW_CALL SubTell(VwHostStream *stream, uint32_t *position) {
    if (!stream || !position) return kNo;
    *position = static_cast<uint32_t>(gsf_input_tell(SubStream(stream)->input.get()));
    return kOk;
}

int32_t VW_CALL SubTell64(VwHostStream *stream, int64_t *position) {
    if (!stream || !position) return kNo;
    *position = gsf_input_tell(SubStream(stream)->input.get());
    return kOk;
}

int32_t VW_CALL SubGetInfo(VwHostStream *, int32_t query, void *) {
    return query == VW_QUERY_SEEKS_64 ? kOk : kNo;
}

int32_t VW_CALL SubOpen(VwHostStream **, int32_t, VwSubStreamRequest *, int32_t) {
    return kNo;  // a sub-stream holds no streams of its own
}

int32_t VW_CALL StorageClose(VwHostStream *) { return kNo; }
int32_t VW_CALL StorageRead(VwHostStream *, void *, uint32_t, uint32_t *delivered) {
    if (delivered) *delivered = 0;
    return kNo;
}
int32_t VW_CALL StorageSeek(VwHostStream *, int32_t, uint32_t) { return kNo; }
int32_t VW_CALL StorageTell(VwHostStream *, uint32_t *) { return kNo; }

int32_t VW_CALL StorageGetInfo(VwHostStream *, int32_t query, void *) {
    return query == VW_QUERY_OPENS_SUBSTREAMS ? kOk : kNo;
}

int32_t VW_CALL StorageOpen(VwHostStream **handle, int32_t kind, VwSubStreamRequest *request,
                            int32_t mode) {
    if (!handle || !request || kind != VW_OPEN_SUBSTREAM || mode != VW_OPEN_READ) return kNo;
    StorageStream *storage = StorageStream::FromHandle(request->parent);
    if (!storage) return kNo;
    if (std::memchr(request->name, '\0', sizeof request->name) == nullptr) return kNo;
    try {
        VwHostStream *child = storage->OpenChild(request->name);
        if (!child) return kNo;
        *handle = child;
        return kOk;
    } catch (...) {
        return kNo;  // nothing may cross back into the filter
    }
}

bool IsStreamNotStorage(GsfInput *child) {
    return !GSF_IS_INFILE(child) || gsf_infile_num_children(GSF_INFILE(child)) < 0;
}

}  // namespace

StorageStream::StorageStream(GsfInfile *root) : root_(root) {
    record_.slots = VwHostStream{StorageClose, StorageRead, nullptr, StorageSeek, StorageTell,
                                 StorageGetInfo, StorageOpen, nullptr, nullptr};
    record_.owner = this;
}

StorageStream::~StorageStream() {
    for (SubStreamRecord *stream : open_) delete stream;
}

StorageStream *StorageStream::FromHandle(VwHostStream *handle) {
    // Only our own storage records carry this Open slot.
    if (!handle || handle->Open != StorageOpen) return nullptr;
    return reinterpret_cast<Record *>(handle)->owner;
}

VwHostStream *StorageStream::OpenChild(const char *name) {
    GObjectPtr<GsfInput> child(gsf_infile_child_by_name(root_, name));
    if (!child || !IsStreamNotStorage(child.get())) return nullptr;
    auto record = std::make_unique<SubStreamRecord>();
    record->slots = VwHostStream{SubClose, SubRead, nullptr, SubSeek, SubTell,
                                 SubGetInfo, SubOpen, SubSeek64, SubTell64};
    record->input = std::move(child);
    record->storage = this;
    open_.insert(record.get());
    ++opened_;
    return &record.release()->slots;
}

void StorageStream::Forget(SubStreamRecord *stream) {
    open_.erase(stream);
}

}  // namespace sdwhost
