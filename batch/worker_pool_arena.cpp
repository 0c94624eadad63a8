// SPDX-License-Identifier: MIT
#include "batch/worker_pool_arena.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <new>

namespace sdwbatch {

namespace {

// The released mark has a page of its own before the ring.
constexpr size_t kMarkPage = 4096;
constexpr size_t kMapped = kMarkPage + kArenaRing;

// The mark is shared by two processes, so it must be lock-free: an atomic built on a lock would
// take a lock that the other process does not see.
static_assert(std::atomic<uint64_t>::is_always_lock_free);

}  // namespace

// On success the caller owns *fd; on failure *fd is -1 and nothing stays open or mapped.
std::shared_ptr<ArenaMap> ArenaMap::Make(int *fd) {
    *fd = ::memfd_create("sdwhost-output", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (*fd < 0) return nullptr;
    void *mapped = MAP_FAILED;
    // The size is set before the seals, since ftruncate fails once shrinking and growing are
    // sealed.
    if (::ftruncate(*fd, kMapped) == 0 &&
        ::fcntl(*fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) == 0)
        mapped = ::mmap(nullptr, kMapped, PROT_READ | PROT_WRITE, MAP_SHARED, *fd, 0);
    // Workers forked later do not inherit it: each maps its own arena only,
    // and the memory limit of a worker counts that one alone.
    if (mapped == MAP_FAILED || ::madvise(mapped, kMapped, MADV_DONTFORK) != 0) {
        if (mapped != MAP_FAILED) ::munmap(mapped, kMapped);
        ::close(*fd);
        *fd = -1;
        return nullptr;
    }
    std::shared_ptr<ArenaMap> arena(new ArenaMap);
    arena->base_ = static_cast<char *>(mapped);
    arena->mark_ = new (arena->base_) std::atomic<uint64_t>(0);
    return arena;
}

ArenaMap::~ArenaMap() {
    if (base_) ::munmap(base_, kMapped);
}

// Positions count all bytes ever laid in the ring and do not wrap; only Bytes reduces them to an
// offset. With the oldest held output at 1,000,000 and end_ at 1,500,000, at most 548,576 more
// bytes are accepted. Testing length alone first keeps a huge value from overflowing the sum.
bool ArenaMap::Accept(uint64_t start, uint64_t length, uint64_t *held) {
    const uint64_t released = held_.empty() ? end_ : held_.front().start;
    if (start != end_ || length > kArenaRing || start + length - released > kArenaRing)
        return false;
    *held = first_ + held_.size();
    held_.push_back(Held{start, false});
    end_ = start + length;
    return true;
}

std::pair<std::string_view, std::string_view> ArenaMap::Bytes(uint64_t start,
                                                              uint64_t length) const {
    const char *ring = base_ + kMarkPage;
    const size_t at = static_cast<size_t>(start % kArenaRing);
    // A start at offset 1,048,000 with length 1,000 gives 576 bytes up to the ring's end and 424
    // from its beginning; without a wrap the second piece is empty.
    const size_t first = static_cast<size_t>(std::min<uint64_t>(length, kArenaRing - at));
    return {std::string_view(ring + at, first),
            std::string_view(ring, static_cast<size_t>(length) - first)};
}

void ArenaMap::Release(uint64_t held) {
    // A number already passed or not yet given out is ignored.
    if (held < first_ || held - first_ >= held_.size()) return;
    held_[held - first_].released = true;
    // With 0, 1 and 2 held, releasing 1 moves nothing; releasing 0 then passes both, and the mark
    // goes to the start of 2.
    while (!held_.empty() && held_.front().released) {
        held_.pop_front();
        ++first_;
    }
    // Pairs with the acquire load in ArenaWriter::Append: the parent's reads of the released bytes
    // are finished before the worker can overwrite them.
    mark_->store(held_.empty() ? end_ : held_.front().start, std::memory_order_release);
}

ArenaWriter::ArenaWriter(int fd) {
    if (fd < 0) return;
    void *mapped = ::mmap(nullptr, kMapped, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (mapped == MAP_FAILED) return;
    base_ = static_cast<char *>(mapped);
    mark_ = reinterpret_cast<const std::atomic<uint64_t> *>(base_);
}

ArenaWriter::~ArenaWriter() {
    if (base_) ::munmap(base_, kMapped);
}

bool ArenaWriter::Append(std::string_view bytes) {
    if (!base_) return false;
    const uint64_t released = mark_->load(std::memory_order_acquire);
    // The room is counted from the released mark, not from the last Rewind, so outputs the parent
    // still holds are not overwritten.
    if (head_ + bytes.size() - released > kArenaRing) return false;
    char *ring = base_ + kMarkPage;
    const size_t at = static_cast<size_t>(head_ % kArenaRing);
    const size_t first = std::min(bytes.size(), kArenaRing - at);
    std::memcpy(ring + at, bytes.data(), first);
    std::memcpy(ring, bytes.data() + first, bytes.size() - first);
    head_ += bytes.size();
    return true;
}

std::string ArenaWriter::CopyOut(uint64_t start) const {
    std::string bytes;
    if (!base_) return bytes;
    bytes.reserve(static_cast<size_t>(head_ - start));
    const char *ring = base_ + kMarkPage;
    // Runs at most twice for a range that fits the ring: up to its end, then from its beginning.
    for (uint64_t at = start; at < head_;) {
        const size_t offset = static_cast<size_t>(at % kArenaRing);
        const size_t take =
            static_cast<size_t>(std::min<uint64_t>(head_ - at, kArenaRing - offset));
        bytes.append(ring + offset, take);
        at += take;
    }
    return bytes;
}

}  // namespace sdwbatch
