// SPDX-License-Identifier: MIT
#include "batch/document_output.h"

#include <new>
#include <tuple>
#include <stdexcept>

namespace sdwbatch {

namespace {
// The buffer of the last direct output gone, for the next on the thread:
// documents converted one after the other each fill one of about the same
// size.
thread_local std::string keptBuffer;
}  // namespace

std::unique_ptr<DocumentOutput> DocumentOutput::Direct(DestinationOpener open) {
    auto output = std::make_unique<DocumentOutput>();
    output->open_ = std::move(open);
    output->buffer_ = std::move(keptBuffer);
    output->buffer_.clear();
    return output;
}

std::unique_ptr<DocumentOutput> DocumentOutput::Spooled(size_t memoryLimit) {
    auto output = std::make_unique<DocumentOutput>();
    output->block_ = memoryLimit;
    return output;
}

std::unique_ptr<DocumentOutput> DocumentOutput::FromSpool(int spillFd, uint64_t spillSize,
                                                          std::string tail) {
    auto output = std::make_unique<DocumentOutput>();
    output->spill_.Adopt(spillFd, spillSize);
    output->buffer_ = std::move(tail);
    output->wrote_ = spillSize > 0 || !output->buffer_.empty();
    return output;
}

std::unique_ptr<DocumentOutput> DocumentOutput::InArena(ArenaWriter &arena, size_t memoryLimit) {
    auto output = Spooled(memoryLimit);
    output->arena_ = &arena;
    output->arenaStart_ = arena.Head();
    return output;
}

std::unique_ptr<DocumentOutput> DocumentOutput::FromArena(std::shared_ptr<ArenaMap> arena,
                                                          uint64_t start, uint64_t length,
                                                          uint64_t held) {
    auto output = std::make_unique<DocumentOutput>();
    output->map_ = std::move(arena);
    output->arenaStart_ = start;
    output->mapLength_ = length;
    output->mapHeld_ = held;
    output->wrote_ = length > 0;
    return output;
}

DocumentOutput::~DocumentOutput() {
    if (map_) map_->Release(mapHeld_);
    if (open_ && buffer_.capacity() <= block_ && buffer_.capacity() > keptBuffer.capacity())
        keptBuffer = std::move(buffer_);
}

bool DocumentOutput::InArenaAt(uint64_t *start, uint64_t *length) const {
    if (!arena_) return false;
    *start = arenaStart_;
    *length = arena_->Head() - arenaStart_;
    return true;
}

bool DocumentOutput::Held(std::string_view *first, std::string_view *second) const {
    if (map_) {
        std::tie(*first, *second) = map_->Bytes(arenaStart_, mapLength_);
        return true;
    }
    if (open_ || spill_.Size() > 0) return false;
    *first = buffer_;
    *second = {};
    return true;
}

int DocumentOutput::TakeSpool(uint64_t *spillSize, std::string *tail) {
    *spillSize = spill_.Size();
    *tail = std::move(buffer_);
    buffer_.clear();
    return spill_.Release();
}

// A direct output's buffer grows up to its block as pieces come; when
// memory is short (a limit of the address space) what it holds goes out
// instead and a piece larger than its room goes straight through, so that
// writing the output never fails for memory and the document's layout
// stays whole (the conversion's own failure then ends it).
void DocumentOutput::Write(std::string_view bytes) {
    wrote_ = wrote_ || !bytes.empty();
    if (arena_) {
        if (arena_->Append(bytes)) return;
        // No room left: what the arena holds of it moves to the spool.
        buffer_ = arena_->CopyOut(arenaStart_);
        arena_->Rewind(arenaStart_);
        arena_ = nullptr;
    }
    if (!open_) {
        buffer_ += bytes;
    } else if (bytes.size() >= kThrough) {
        // A large piece (a renderer's own buffer) is not copied again: what
        // is buffered goes first, then the piece itself.
        Flush();
        WriteThrough(bytes);
        return;
    } else {
        try {
            buffer_ += bytes;
        } catch (const std::bad_alloc &) {
            Flush();
            if (bytes.size() > buffer_.capacity()) {
                WriteThrough(bytes);
                return;
            }
            buffer_ += bytes;
        }
    }
    if (buffer_.size() >= block_) Flush();
}

void DocumentOutput::WriteThrough(std::string_view bytes) {
    if (error_) return;
    if (!destination_) {
        std::string error;
        destination_ = open_(&error);
        if (!destination_) {
            error_ = error;
            return;
        }
    }
    error_ = destination_->Write(bytes);
}

void DocumentOutput::Flush() {
    if (error_ || buffer_.empty()) {
        buffer_.clear();
        return;
    }
    if (!open_) {
        spill_.Append(buffer_);  // throws: the job fails
        buffer_.clear();
        return;
    }
    if (!destination_) {
        std::string error;
        destination_ = open_(&error);
        if (!destination_) {
            error_ = error;
            buffer_.clear();
            return;
        }
    }
    error_ = destination_->Write(buffer_);
    buffer_.clear();
}

std::optional<std::string> DocumentOutput::Finish() {
    if (!open_) return std::nullopt;
    if (!destination_ && !error_) {
        std::string error;
        destination_ = open_(&error);
        if (!destination_) error_ = error;
    }
    Flush();
    if (destination_) {
        if (error_)
            destination_->Abandon();
        else
            error_ = destination_->Close();
        destination_.reset();
    }
    return error_;
}

void DocumentOutput::Discard() {
    buffer_.clear();
    if (destination_) destination_->Abandon();
    destination_.reset();
}

std::optional<std::string> DocumentOutput::CopyTo(Destination &destination) {
    if (map_) {
        const auto [first, second] = map_->Bytes(arenaStart_, mapLength_);
        for (std::string_view piece : {first, second})
            if (!piece.empty())
                if (auto error = destination.Write(piece)) {
                    destination.Abandon();
                    return error;
                }
        return destination.Close();
    }
    std::string piece;
    for (uint64_t at = 0; at < spill_.Size(); at += piece.size()) {
        spill_.Read(at, static_cast<size_t>(std::min<uint64_t>(kDefaultBlock, spill_.Size() - at)),
                    piece);
        if (auto error = destination.Write(piece)) {
            destination.Abandon();
            return error;
        }
    }
    if (!buffer_.empty())
        if (auto error = destination.Write(buffer_)) {
            destination.Abandon();
            return error;
        }
    return destination.Close();
}

}  // namespace sdwbatch
