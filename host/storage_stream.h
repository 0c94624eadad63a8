// SPDX-License-Identifier: MIT
// The document storage and its sub-streams as the filter sees them: host
// stream records over a libgsf compound file.
//
// The storage answers GetInfo VW_QUERY_OPENS_SUBSTREAMS with 0 and opens,
// through its Open slot with VW_OPEN_SUBSTREAM and VW_OPEN_READ, the named
// stream of the request's parent. Each sub-stream offers Close, Read, Seek,
// Tell, Seek64, Tell64 and GetInfo (VW_QUERY_SEEKS_64 answers 0). No slot lets an exception out.
//
// What could not be read is recorded, not hidden:
// - A failed read (a broken sector chain, which the structure check found,
//   or a read error) answers the filter with a failure, which it takes for
//   the end of the stream, and is recorded once per stream with the byte
//   where reading stopped; the document is then read in part.
// - The side streams "SfxDocumentInfo", "SwPageStyleSheets" and
//   "VersionList" are read whole when the filter opens them. One that is
//   missing (a missing "VersionList" is normal and not reported), cannot be
//   read to its end, or is too short for what it says it holds, is replaced
//   by an empty stand-in stream, with a warning naming it, so the body is
//   still read. What the filter delivers while a stand-in is open comes from
//   no stored bytes; StandInOpen lets the host drop it.
#ifndef SDWHOST_STORAGE_STREAM_H
#define SDWHOST_STORAGE_STREAM_H

#include <gsf/gsf-infile.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/compound_file_check.h"
#include "host/gobject_ptr.h"
#include "sdwfilter.h"

namespace sdwhost {

struct SubStreamRecord;

class StorageStream {
public:
    // The check, when given, gives each stream's readable length.
    explicit StorageStream(GsfInfile *root, const CompoundFileCheck *check = nullptr);
    ~StorageStream();  // closes any sub-stream the filter left open
    StorageStream(const StorageStream &) = delete;
    StorageStream &operator=(const StorageStream &) = delete;

    VwHostStream *Handle() { return &record_.slots; }
    // The filter's first open of the stream name gets input, already opened
    // by the host (and held here with a reference of its own) instead of a
    // second look-up; later opens look it up.
    void ServeOpened(const char *name, GsfInput *input);
    // Every stream is read from the bytes of a plain file (which must
    // outlive the storage) through the check's chains, not through libgsf;
    // see CompoundFileCheck::plain.
    void ServeFromBytes(const uint8_t *file, size_t size) {
        file_ = file;
        fileSize_ = size;
    }
    GsfInfile *Root() const { return root_; }

    int OpenedCount() const { return opened_; }
    int StillOpen() const { return static_cast<int>(open_.size()); }

    // A stand-in for a bad side stream is open now.
    bool StandInOpen() const { return standInsOpen_ > 0; }
    // Some stream could not be read to its end.
    bool ReadInPart() const { return readInPart_; }
    // The failed reads and the stand-ins, in words, in the order they came.
    const std::vector<std::string> &Problems() const { return problems_; }

    // Used by the slots.
    static StorageStream *FromHandle(VwHostStream *handle);
    VwHostStream *OpenChild(const char *name);
    void Forget(SubStreamRecord *stream);
    // A read of the stream failed at byte `at`; recorded once per stream.
    void ReadFailed(SubStreamRecord &stream, uint64_t at, const std::string &cause) noexcept;
    bool ReadFromBytes(const StreamChain &chain, uint64_t at, void *into, size_t count) const;

private:
    // The record comes first, so its address is the storage's handle.
    struct Record {
        VwHostStream slots;
        StorageStream *owner;
    };

    VwHostStream *Add(std::unique_ptr<SubStreamRecord> record);
    VwHostStream *StandIn(const std::string &name, const std::string &why);
    VwHostStream *OpenFromBytes(const char *name);
    const StreamChain *ChainOf(const std::string &name) const;

    Record record_;
    GsfInfile *root_;
    const CompoundFileCheck *check_;
    const uint8_t *file_ = nullptr;
    size_t fileSize_ = 0;
    std::string openedName_;
    GObjectPtr<GsfInput> openedInput_;
    std::set<SubStreamRecord *> open_;
    int opened_ = 0;
    int standInsOpen_ = 0;
    bool readInPart_ = false;
    std::set<std::string> failedStreams_;
    std::vector<std::string> problems_;
};

}  // namespace sdwhost

#endif
