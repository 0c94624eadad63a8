// SPDX-License-Identifier: MIT
// Where one document's rendered output goes while it is converted: straight
// to its destination in large blocks (one document at a time), or into a
// spool, kept in memory up to 1 MiB and in a temporary file beyond, that the
// main thread copies to the destination when the document's turn comes. In
// a worker the spool begins in the worker's output arena, which the parent
// reads in place; an output that finds no room there moves to memory and a
// temporary file.
#ifndef SDWBATCH_DOCUMENT_OUTPUT_H
#define SDWBATCH_DOCUMENT_OUTPUT_H

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "batch/worker_pool_arena.h"
#include "render/spill_file.h"

namespace sdwbatch {

// A document's place on standard output or its file.
class Destination {
public:
    virtual ~Destination() = default;
    // Each returns why it failed, or nullopt.
    virtual std::optional<std::string> Write(std::string_view bytes) = 0;
    // The document is complete: an output file gets its name.
    virtual std::optional<std::string> Close() = 0;
    // The document is given up: an output file is removed.
    virtual void Abandon() = 0;
};

// Opens a document's destination; returns null and sets *error when it cannot.
using DestinationOpener = std::function<std::unique_ptr<Destination>(std::string *error)>;

class DocumentOutput {
public:
    // Writes go to the destination, opened at the first block.
    static std::unique_ptr<DocumentOutput> Direct(DestinationOpener open);
    // The spool keeps up to memoryLimit bytes in memory.
    static std::unique_ptr<DocumentOutput> Spooled(size_t memoryLimit = kDefaultBlock);
    // A spool made elsewhere: the spilled head in a file, the rest in memory.
    static std::unique_ptr<DocumentOutput> FromSpool(int spillFd, uint64_t spillSize,
                                                     std::string tail);
    // A spool that keeps the output in the worker's arena while it has room.
    static std::unique_ptr<DocumentOutput> InArena(ArenaWriter &arena, size_t memoryLimit);
    // An output a worker left in its arena (the parent's side): length bytes
    // at start, the arena's output numbered held, released when this goes.
    static std::unique_ptr<DocumentOutput> FromArena(std::shared_ptr<ArenaMap> arena,
                                                     uint64_t start, uint64_t length,
                                                     uint64_t held);
    ~DocumentOutput();
    DocumentOutput() = default;
    DocumentOutput(const DocumentOutput &) = delete;
    DocumentOutput &operator=(const DocumentOutput &) = delete;

    void Write(std::string_view bytes);
    bool Spooling() const { return !open_; }
    // Some bytes were written.
    bool WroteAnything() const { return wrote_; }

    // Direct: writes what is buffered and closes the destination, opening it
    // first when nothing was written yet; after a failed write the
    // destination is abandoned. Spooled: copies the spool to the
    // destination. Either returns why it failed, or nullopt.
    std::optional<std::string> Finish();
    std::optional<std::string> CopyTo(Destination &destination);
    // Direct: drops what is buffered and abandons the destination.
    void Discard();
    // Spooled: hands the spool over as FromSpool takes it: the spill file
    // (-1 when there is none) and its size; *tail gets the rest.
    int TakeSpool(uint64_t *spillSize, std::string *tail);
    // A spool whose output lies whole in the worker's arena: where (start
    // and length); false when it is not there.
    bool InArenaAt(uint64_t *start, uint64_t *length) const;
    // A spool held whole in memory (nothing spilled): its bytes as one or two
    // pieces; false when part of it is in a temporary file.
    bool Held(std::string_view *first, std::string_view *second) const;

    static constexpr size_t kDefaultBlock = 1 << 20;

private:
    void Flush();
    // Direct: bytes written to the destination without the buffer.
    void WriteThrough(std::string_view bytes);

    DestinationOpener open_;  // empty for a spool
    std::unique_ptr<Destination> destination_;
    std::string buffer_;
    sdwhost::SpillFile spill_;
    std::optional<std::string> error_;
    bool wrote_ = false;
    size_t block_ = kDefaultBlock;
    ArenaWriter *arena_ = nullptr;  // a worker's spool still in its arena, from arenaStart_
    uint64_t arenaStart_ = 0;
    std::shared_ptr<ArenaMap> map_;  // the parent's: the output lies there
    uint64_t mapLength_ = 0;
    uint64_t mapHeld_ = 0;
};

}  // namespace sdwbatch

#endif
