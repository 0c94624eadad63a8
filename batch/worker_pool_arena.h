// SPDX-License-Identifier: MIT
// A worker's output arena: a ring of memory the worker and the parent share
// (a sealed memfd, made by the parent before the worker is forked and mapped
// by each side), that the worker renders its documents' output into and the
// parent writes it from, so that no output crosses the socket and the parent
// copies none: the result message only says where a document's output lies.
//
// The worker appends one document at a time at its head and takes a
// document's bytes back when the document keeps no output or does not fit
// (it goes to a spool then); so the outputs it reports lie one behind the
// other. The parent hands each output to the caller and then releases it:
// the shared released mark moves over the outputs handed over, oldest first,
// and the worker reuses the room behind it. The worker never waits for room:
// a document that finds too little goes to a spool.
//
// Results the parent has received stay valid after the worker has died: the
// parent keeps the arena mapped while any result in it is held, and the size
// cannot change (the memfd is sealed), so no access can fault.
#ifndef SDWBATCH_WORKER_POOL_ARENA_H
#define SDWBATCH_WORKER_POOL_ARENA_H

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace sdwbatch {

// The room of a worker's ring, beside a page for the released mark.
inline constexpr size_t kArenaRing = 1 << 20;

// The parent's side of one worker's arena.
class ArenaMap {
public:
    // Makes and maps a new arena; null when the system gives none (the
    // worker then spools every output). *fd is the descriptor the worker
    // maps; the parent closes its copy once the worker is started.
    static std::shared_ptr<ArenaMap> Make(int *fd);
    ~ArenaMap();
    ArenaMap(const ArenaMap &) = delete;
    ArenaMap &operator=(const ArenaMap &) = delete;

    // Takes the next output the worker reports, at start with length bytes,
    // and sets *held to its number for Release: it must follow the one
    // before and lie in the ring's unreleased room, else false.
    bool Accept(uint64_t start, uint64_t length, uint64_t *held);
    // The output's bytes, as one or two pieces (the ring wraps).
    std::pair<std::string_view, std::string_view> Bytes(uint64_t start, uint64_t length) const;
    // The output numbered held is handed over; the released mark moves over
    // every output handed over before the oldest that is not.
    void Release(uint64_t held);

private:
    ArenaMap() = default;
    struct Held {
        uint64_t start;
        bool released;
    };

    char *base_ = nullptr;  // the mark's page, then the ring
    std::atomic<uint64_t> *mark_ = nullptr;
    std::deque<Held> held_;  // accepted and not yet released, in the order they lie
    uint64_t first_ = 0;     // the number of held_.front()
    uint64_t end_ = 0;       // where the last accepted output ends
};

// The worker's side, mapped from the descriptor the parent left it.
class ArenaWriter {
public:
    // Maps the arena at fd (and closes fd); an arena that cannot be mapped
    // takes nothing, so every output goes to a spool.
    explicit ArenaWriter(int fd);
    ~ArenaWriter();
    ArenaWriter(const ArenaWriter &) = delete;
    ArenaWriter &operator=(const ArenaWriter &) = delete;

    // Where the next byte goes.
    uint64_t Head() const { return head_; }
    // Appends bytes when the room allows; false (nothing appended) when not.
    bool Append(std::string_view bytes);
    // The bytes from start to the head, copied out (the ring wraps).
    std::string CopyOut(uint64_t start) const;
    // Takes back everything appended since start.
    void Rewind(uint64_t start) { head_ = start; }

private:
    char *base_ = nullptr;
    const std::atomic<uint64_t> *mark_ = nullptr;
    uint64_t head_ = 0;
};

}  // namespace sdwbatch

#endif
