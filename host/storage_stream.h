// The document storage and its sub-streams as the filter sees them: host
// stream records over a libgsf compound file.
//
// The storage answers GetInfo VW_QUERY_OPENS_SUBSTREAMS with 0 and opens,
// through its Open slot with VW_OPEN_SUBSTREAM and VW_OPEN_READ, the named
// stream of the request's parent. Each sub-stream offers Close, Read, Seek,
// Tell, Seek64, Tell64 and GetInfo (VW_QUERY_SEEKS_64 answers 0). No slot lets an exception out.
#ifndef SDWHOST_STORAGE_STREAM_H
#define SDWHOST_STORAGE_STREAM_H

#include <gsf/gsf-infile.h>

#include <memory>
#include <set>

#include "sdwfilter.h"

namespace sdwhost {

struct SubStreamRecord;

class StorageStream {
public:
    explicit StorageStream(GsfInfile *root);
    ~StorageStream();  // closes any sub-stream the filter left open
    StorageStream(const StorageStream &) = delete;
    StorageStream &operator=(const StorageStream &) = delete;

    VwHostStream *Handle() { return &record_.slots; }
    GsfInfile *Root() const { return root_; }

    int OpenedCount() const { return opened_; }
    int StillOpen() const { return static_cast<int>(open_.size()); }

    // Used by the slots.
    static StorageStream *FromHandle(VwHostStream *handle);
    VwHostStream *OpenChild(const char *name);
    void Forget(SubStreamRecord *stream);

private:
    // The record comes first, so its address is the storage's handle.
    struct Record {
        VwHostStream slots;
        StorageStream *owner;
    };

    Record record_;
    GsfInfile *root_;
    std::set<SubStreamRecord *> open_;
    int opened_ = 0;
};

}  // namespace sdwhost

#endif
