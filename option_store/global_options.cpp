// SPDX-License-Identifier: MIT
// The global option store of the host's utility library.
#define SDWHOSTUTIL_BUILDING
#include "sdwhostutil.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <new>
#include <vector>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <mutex>
#endif

namespace {

// One lock around the store: hosts convert documents on several threads.
#if defined(_WIN32)
// MinGW's win32 thread model has no std::mutex; a slim reader/writer lock
// does the same.
SRWLOCK storeLock = SRWLOCK_INIT;
struct StoreGuard {
    StoreGuard() { AcquireSRWLockExclusive(&storeLock); }
    ~StoreGuard() { ReleaseSRWLockExclusive(&storeLock); }
};
#else
std::mutex storeLock;
struct StoreGuard {
    std::lock_guard<std::mutex> hold{storeLock};
};
#endif
std::map<uint32_t, std::vector<unsigned char>> &Store() {
    static std::map<uint32_t, std::vector<unsigned char>> store;
    return store;
}

}  // namespace

extern "C" UT_API int32_t UT_CALL UTGetGlobalOption(uint32_t option, void *value, uint32_t *size) {
    StoreGuard guard;
    auto found = Store().find(option);
    if (found == Store().end()) return 1;
    if (value != nullptr && size != nullptr) {
        std::size_t copied = std::min<std::size_t>(*size, found->second.size());
        if (copied != 0) std::memcpy(value, found->second.data(), copied);
    }
    return 0;
}

extern "C" UT_API int32_t UT_CALL UTSetGlobalOption(uint32_t option, const void *value,
                                                    uint32_t size) {
    StoreGuard guard;
    if (value == nullptr) {
        if (size != 0) return 1;
        Store().erase(option);
        return 0;
    }
    try {
        const auto *bytes = static_cast<const unsigned char *>(value);
        Store()[option].assign(bytes, bytes + size);
    } catch (const std::bad_alloc &) {
        return 1;
    }
    return 0;
}
