// SPDX-License-Identifier: MIT
#include "host/storage_stream.h"

#include <gsf/gsf-input.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "host/gobject_ptr.h"
#include "host/side_streams.h"

namespace sdwhost {

constexpr int32_t kOk = 0;
// Refused arguments, unknown queries and failed reads share this answer; where a cause is
// recorded, it is in StorageStream::Problems.
constexpr int32_t kNo = 1;

// A side stream larger than this is not read whole: it is read as the body is.
constexpr gsf_off_t kReadWholeLimit = 16 << 20;

// A sub-stream record comes first, so its address is the stream's handle.
// It reads through libgsf (input set), from a plain file's bytes through the
// stream's chain (chain set) or from bytes read before (the side streams,
// and the stand-ins, which hold none).
struct SubStreamRecord {
    VwHostStream slots;
    // Not owned. The storage deletes the records still open when it goes, so it outlives them.
    StorageStream *storage;
    std::string name;
    GObjectPtr<GsfInput> input;
    // Points into the check's stream map, so the check must outlive the record. Null sends SubRead
    // to input or bytes.
    const StreamChain *chain = nullptr;
    std::vector<uint8_t> bytes;
    // Used only while input is null; libgsf keeps the position of an input itself.
    uint64_t position = 0;  // in bytes
    uint64_t size = 0;
    uint64_t readable = 0;  // where its sector chain breaks (size when whole)
    std::string chainDamage;
    // Must be set before Add, which counts it; Forget counts it down again.
    bool standIn = false;
};

namespace {

// Holds only for handles that Add gave out. The storage's own handle points to a different record
// type.
SubStreamRecord *SubStream(VwHostStream *stream) {
    return reinterpret_cast<SubStreamRecord *>(stream);
}

int32_t VW_CALL SubClose(VwHostStream *stream) {
    if (!stream) return kNo;
    SubStreamRecord *record = SubStream(stream);
    // Before the delete: Forget still reads the record, and a pointer left in open_ would be
    // deleted again by the storage's destructor.
    record->storage->Forget(record);
    delete record;
    return kOk;
}

uint64_t PositionOf(const SubStreamRecord &record) {
    return record.input ? static_cast<uint64_t>(gsf_input_tell(record.input.get()))
                        : record.position;
}

// Delivers what is there up to the end or the break, so a short read is a success and the failure
// comes with the next one. With size 100, readable 60 and position 50, a read of 30 delivers 10;
// the next finds nothing at 60, which is before 100, and fails. At position 100 it succeeds with 0
// bytes.
int32_t VW_CALL SubRead(VwHostStream *stream, void *buffer, uint32_t wanted, uint32_t *delivered) {
    if (!stream || !delivered || (!buffer && wanted)) return kNo;
    SubStreamRecord &record = *SubStream(stream);
    *delivered = 0;
    const uint64_t position = PositionOf(record);
    const uint64_t end = std::min(record.size, record.readable);
    // A seek may go past the break, up to size, so position can exceed end; without the test the
    // unsigned difference would wrap to a huge count.
    const size_t count =
        static_cast<size_t>(std::min<uint64_t>(end > position ? end - position : 0, wanted));
    if (count == 0) {
        if (position < record.size && wanted) {
            record.storage->ReadFailed(record, position, "its sector chain " + record.chainDamage);
            return kNo;
        }
        return kOk;
    }
    // In these two branches the position is moved by hand, and only after the bytes are copied;
    // gsf_input_read moves the input's own.
    if (record.chain) {
        if (!record.storage->ReadFromBytes(*record.chain, position, buffer, count)) return kNo;
        record.position += count;
    } else if (!record.input) {
        std::memcpy(buffer, record.bytes.data() + position, count);
        record.position += count;
    } else if (!gsf_input_read(record.input.get(), count, static_cast<guint8 *>(buffer))) {
        record.storage->ReadFailed(record, position, "a read error");
        return kNo;
    }
    *delivered = static_cast<uint32_t>(count);
    return kOk;
}

GSeekType SeekOrigin(int32_t origin) {
    return origin == 1 ? G_SEEK_CUR : origin == 2 ? G_SEEK_END : G_SEEK_SET;
}

// Shared by both seek slots. A refused seek on a record without an input leaves its position as it
// was.
int32_t SeekTo(VwHostStream *stream, int32_t origin, int64_t position) {
    if (!stream || origin < 0 || origin > 2) return kNo;
    SubStreamRecord &record = *SubStream(stream);
    if (record.input)  // gsf_input_seek answers TRUE when it fails
        return gsf_input_seek(record.input.get(), position, SeekOrigin(origin)) ? kNo : kOk;
    const int64_t base = origin == 1   ? static_cast<int64_t>(record.position)
                         : origin == 2 ? static_cast<int64_t>(record.size)
                                       : 0;
    const int64_t target = base + position;
    // The end itself is allowed: with size 100, origin 2 and -10 give 90, 0 gives 100, and 1 is
    // refused.
    if (target < 0 || static_cast<uint64_t>(target) > record.size) return kNo;
    record.position = static_cast<uint64_t>(target);
    return kOk;
}

// The unsigned offset widens without a sign: 0xFFFFFFFF asks for 4294967295 bytes forward, not one
// back. Steps back need SubSeek64.
int32_t VW_CALL SubSeek(VwHostStream *stream, int32_t origin, uint32_t position) {
    return SeekTo(stream, origin, position);
}

int32_t VW_CALL SubSeek64(VwHostStream *stream, int32_t origin, int64_t position) {
    return SeekTo(stream, origin, position);
}

int32_t VW_CALL SubTell(VwHostStream *stream, uint32_t *position) {
    if (!stream || !position) return kNo;
    *position = static_cast<uint32_t>(PositionOf(*SubStream(stream)));
    return kOk;
}

// Gives the position in full, where SubTell gives its low 32 bits.
int32_t VW_CALL SubTell64(VwHostStream *stream, int64_t *position) {
    if (!stream || !position) return kNo;
    *position = static_cast<int64_t>(PositionOf(*SubStream(stream)));
    return kOk;
}

// The answer is the return code alone; the third argument is not written.
int32_t VW_CALL SubGetInfo(VwHostStream *, int32_t query, void *) {
    return query == VW_QUERY_SEEKS_64 ? kOk : kNo;
}

int32_t VW_CALL SubOpen(VwHostStream **, int32_t, VwSubStreamRequest *, int32_t) {
    return kNo;  // a sub-stream holds no streams of its own
}

// Nothing to free here: the storage's record is a member of its StorageStream and goes with it.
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

// Writes the handle only on success. The storage is found from the request's parent, as handle
// serves only for the answer.
int32_t VW_CALL StorageOpen(VwHostStream **handle, int32_t kind, VwSubStreamRequest *request,
                            int32_t mode) {
    if (!handle || !request || kind != VW_OPEN_SUBSTREAM || mode != VW_OPEN_READ) return kNo;
    StorageStream *storage = StorageStream::FromHandle(request->parent);
    if (!storage) return kNo;
    // The name is a fixed array used as a C string from here on; without a terminator, reading it
    // would run past its end.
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

// An object can be a GsfInfile and still be a stream: libgsf then gives a negative child count,
// while an empty storage gives 0.
bool IsStreamNotStorage(GsfInput *child) {
    return !GSF_IS_INFILE(child) || gsf_infile_num_children(GSF_INFILE(child)) < 0;
}

std::string Position(uint64_t at, uint64_t size) {
    return "byte " + std::to_string(at) + " of " + std::to_string(size);
}

// Reads a side stream whole, in pieces, up to where its chain breaks; the
// failure, in words, when it cannot be read to its end.
std::optional<std::string> ReadWhole(SubStreamRecord &record) {
    record.bytes.resize(static_cast<size_t>(record.size));
    const uint64_t end = std::min(record.size, record.readable);
    constexpr uint64_t kPiece = 4096;
    // An end of 10000 is read as 4096, 4096 and 1808 bytes. A read error is reported at the start
    // of the piece that failed.
    for (uint64_t at = 0; at < end; at += kPiece) {
        const size_t count = static_cast<size_t>(std::min(kPiece, end - at));
        if (!gsf_input_read(record.input.get(), count, record.bytes.data() + at))
            return "reading stopped at " + Position(at, record.size) + ": a read error";
    }
    // Tested after the loop, so a read error before the break is the one reported.
    if (end < record.size)
        return "reading stopped at " + Position(end, record.size) + ": its sector chain " +
               record.chainDamage;
    return std::nullopt;
}

}  // namespace

// Keeps bare pointers, so root and check must outlive the storage. The last two slots, SubSeek64
// and SubTell64 in a sub-stream, stay null.
StorageStream::StorageStream(GsfInfile *root, const CompoundFileCheck *check)
    : root_(root), check_(check) {
    record_.slots = VwHostStream{StorageClose,   StorageRead, nullptr, StorageSeek, StorageTell,
                                 StorageGetInfo, StorageOpen, nullptr, nullptr};
    record_.owner = this;
}

StorageStream::~StorageStream() {
    // Deletes directly, since SubClose would erase from open_ during the walk over it.
    for (SubStreamRecord *stream : open_) delete stream;
}

// A sub-stream's handle carries SubOpen in that slot and gives null, so a request that names one
// as its parent is refused.
StorageStream *StorageStream::FromHandle(VwHostStream *handle) {
    // Only our own storage records carry this Open slot.
    if (!handle || handle->Open != StorageOpen) return nullptr;
    return reinterpret_cast<Record *>(handle)->owner;
}

// Null means either that there is no check or that the check does not list the name.
const StreamChain *StorageStream::ChainOf(const std::string &name) const {
    if (!check_) return nullptr;
    auto found = check_->streams.find(name);
    return found == check_->streams.end() ? nullptr : &found->second;
}

// Takes ownership for open_. The record is released last, so it is still freed if the insertion
// throws.
VwHostStream *StorageStream::Add(std::unique_ptr<SubStreamRecord> record) {
    record->slots = VwHostStream{SubClose,   SubRead, nullptr,   SubSeek,  SubTell,
                                 SubGetInfo, SubOpen, SubSeek64, SubTell64};
    record->storage = this;
    if (record->standIn) ++standInsOpen_;
    open_.insert(record.get());
    ++opened_;
    return &record.release()->slots;
}

// The new record has size 0 and no source, so SubRead succeeds with 0 bytes, as at the end of any
// stream.
VwHostStream *StorageStream::StandIn(const std::string &name, const std::string &why) {
    problems_.push_back(why + "; the document is read without its " + SideStreamContent(name));
    auto record = std::make_unique<SubStreamRecord>();
    record->name = name;
    record->standIn = true;
    return Add(std::move(record));
}

void StorageStream::ServeOpened(const char *name, GsfInput *input) {
    // Without an input nothing changes, and the name is looked up as usual.
    if (!input) return;
    openedName_ = name;
    openedInput_.reset(GSF_INPUT(g_object_ref(input)));
}

// A plain file's stream: as below, but found in the check and read from the
// bytes. Nothing can fail to be read, so only a missing stream is served by
// a stand-in.
VwHostStream *StorageStream::OpenFromBytes(const char *name) {
    const bool side = IsSideStream(name);
    const StreamChain *chain = ChainOf(name);
    if (!chain) {
        // Any other missing stream gives null, which StorageOpen turns into a refusal.
        if (side && SideStreamExpected(name))
            return StandIn(name, std::string("no ") + name + " stream");
        return nullptr;
    }
    auto record = std::make_unique<SubStreamRecord>();
    record->name = name;
    record->size = record->readable = chain->size;
    record->chain = chain;
    if (side && chain->size <= static_cast<uint64_t>(kReadWholeLimit)) {
        record->bytes.resize(static_cast<size_t>(chain->size));
        if (!ReadFromBytes(*chain, 0, record->bytes.data(), record->bytes.size())) return nullptr;
        if (auto damage = SideStreamDamage(name, record->bytes))
            return StandIn(name,
                           "the " + std::string(name) + " stream is damaged (" + *damage + ")");
        // With no chain and no input, SubRead takes the bytes just checked.
        record->chain = nullptr;
    }
    return Add(std::move(record));
}

bool StorageStream::ReadFromBytes(const StreamChain &chain, uint64_t at, void *into,
                                  size_t count) const {
    // Needs check_ to be set. That holds for each caller, as the chains come from the check's own
    // map.
    return ReadStreamBytes(*check_, chain, file_, fileSize_, at, into, count);
}

VwHostStream *StorageStream::OpenChild(const char *name) {
    if (file_ && check_) return OpenFromBytes(name);
    const bool side = IsSideStream(name);
    GObjectPtr<GsfInput> child;
    // The host may have read from the input, so it is rewound first; FALSE means the seek worked.
    // If it fails, the stream is looked up afresh.
    if (openedInput_ && openedName_ == name && !gsf_input_seek(openedInput_.get(), 0, G_SEEK_SET))
        child = std::move(openedInput_);
    else
        child.reset(gsf_infile_child_by_name(root_, name));
    if (!child || !IsStreamNotStorage(child.get())) {
        const StreamChain *chain = ChainOf(name);
        if (side && chain && !chain->damage.empty()) {
            // libgsf does not open a small stream whose chain is broken.
            readInPart_ = true;
            return StandIn(name, "the " + std::string(name) +
                                     " stream cannot be read (reading stopped at " +
                                     Position(chain->readable, chain->size) +
                                     ": its sector chain " + chain->damage + ")");
        }
        if (side && SideStreamExpected(name))
            return StandIn(name, std::string("no ") + name + " stream");
        return nullptr;
    }
    auto record = std::make_unique<SubStreamRecord>();
    record->name = name;
    // A negative size would turn into a huge unsigned one.
    record->size = static_cast<uint64_t>(std::max<gsf_off_t>(gsf_input_size(child.get()), 0));
    const StreamChain *chain = ChainOf(name);
    // Capped at size, so readable equal to size means the chain holds to the end.
    record->readable = chain ? std::min(chain->readable, record->size) : record->size;
    if (chain) record->chainDamage = chain->damage;  // said only where the chain breaks
    record->input = std::move(child);
    // A larger side stream keeps its input and skips the damage check, which needs the whole
    // content.
    if (side && gsf_input_size(record->input.get()) <= kReadWholeLimit) {
        if (auto failure = ReadWhole(*record)) {
            readInPart_ = true;
            return StandIn(
                name, "the " + std::string(name) + " stream cannot be read (" + *failure + ")");
        }
        if (auto damage = SideStreamDamage(name, record->bytes))
            return StandIn(name,
                           "the " + std::string(name) + " stream is damaged (" + *damage + ")");
        // Dropping the input moves the record over to bytes and to its own position, still 0,
        // while the input stands at its end after ReadWhole.
        record->input.reset();
        record->readable = record->size;
    }
    return Add(std::move(record));
}

void StorageStream::Forget(SubStreamRecord *stream) {
    if (stream->standIn) --standInsOpen_;
    open_.erase(stream);
}

void StorageStream::ReadFailed(SubStreamRecord &stream, uint64_t at,
                               const std::string &cause) noexcept {
    // Set before anything that can throw, so the host learns of the failure even when no text can
    // be stored.
    readInPart_ = true;
    try {
        // Keyed by name, so a stream that is closed, opened again and fails again adds no second
        // entry.
        if (!failedStreams_.insert(stream.name).second) return;
        problems_.push_back("reading " + stream.name + " stopped at " + Position(at, stream.size) +
                            " (" + cause + ")");
    } catch (...) {
        // Without memory the failure stays marked, unnamed.
    }
}

}  // namespace sdwhost
