// SPDX-License-Identifier: MIT
// In-memory host streams for the tests: a storage of named sub-streams and
// the sub-streams it opens, with switchable faults and a count of every slot
// call.
#ifndef SDWFILTER_TESTS_MEMORY_STREAM_H
#define SDWFILTER_TESTS_MEMORY_STREAM_H

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sdwfilter.h"

namespace sdwtest {

using Bytes = std::vector<uint8_t>;

struct StreamFaults {
    bool readFails = false;          // Read answers 1
    uint32_t countOnFailedRead = 0;  // ...and writes this count anyway
    bool seekFails = false;          // Seek answers 1
    bool seek64Fails = false;        // Seek64 answers 1
    bool no64BitSlots = false;       // Seek64 and Tell64 are null
    bool refuseQuery24 = false;      // GetInfo 24 answers 1
    uint32_t maxPerRead = 0;         // deliver at most this many bytes a Read (0: all asked)
    bool wanderAfterRead = false;    // move the position elsewhere after each Read
};

struct SlotCalls {
    int close = 0, read = 0, seek = 0, tell = 0, getInfo = 0, open = 0, seek64 = 0, tell64 = 0;
    int Total() const { return close + read + seek + tell + getInfo + open + seek64 + tell64; }
};

// One sub-stream over a byte vector. The VwHostStream record comes first, so
// its address is the stream's handle.
struct MemoryStream {
    VwHostStream slots;
    Bytes data;
    uint64_t position = 0;
    StreamFaults faults;
    SlotCalls calls;
    std::string name;
    std::vector<uint64_t> seekTargets;  // every Seek/Seek64 target, in order
    int callsAfterClose = 0;            // slot calls made after Close
};

// Builds a stand-alone stream (not opened through a storage).
std::unique_ptr<MemoryStream> MakeStream(Bytes data, StreamFaults faults = {});

struct OpenRequest {
    int32_t kind;
    int32_t mode;
    std::string name;
    VwHostStream *parent;
};

// A storage of named sub-streams. Open creates a MemoryStream that stays
// owned by the storage, so tests can look at it after the filter closed it.
struct MemoryStorage {
    VwHostStream slots;
    std::map<std::string, Bytes> streams;
    std::map<std::string, StreamFaults> faultsByName;
    bool refuseQuery4 = false;
    std::vector<OpenRequest> requests;                  // every Open call
    std::vector<std::unique_ptr<MemoryStream>> opened;  // every stream opened
    SlotCalls calls;                                    // calls on the storage record

    VwHostStream *Handle() { return &slots; }
    // The stream opened last under name, or null.
    MemoryStream *Opened(const std::string &name) const;
    // True when every opened stream was closed exactly once.
    bool AllClosedOnce() const;
};

std::unique_ptr<MemoryStorage> MakeStorage(std::map<std::string, Bytes> streams = {});

}  // namespace sdwtest

#endif
