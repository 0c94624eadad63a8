// SPDX-License-Identifier: MIT
// A document storage over byte vectors the caller keeps: opening a stream
// copies nothing, so a conversion's cost is the filter's and the reads'
// copies into its buffer, as with a host that maps its files.
#ifndef SDWFILTER_BENCHMARKS_VIEW_STORAGE_H
#define SDWFILTER_BENCHMARKS_VIEW_STORAGE_H

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sdwfilter.h"
#include "tests/support/memory_stream.h"

namespace sdwbench {

struct ViewStream {
    VwHostStream slots;  // first: its address is the stream's handle
    const sdwtest::Bytes *data;
    uint64_t position = 0;
};

struct ViewStorage {
    VwHostStream slots;  // first: its address is the storage's handle
    const std::map<std::string, sdwtest::Bytes> *streams;
    std::vector<std::unique_ptr<ViewStream>> open;

    VwHostStream *Handle() { return &slots; }
};

// The storage over streams, which must outlive it.
std::unique_ptr<ViewStorage> MakeViewStorage(const std::map<std::string, sdwtest::Bytes> &streams);

}  // namespace sdwbench

#endif
