// SPDX-License-Identifier: MIT
// What sdwcat and its worker processes say to each other over a
// socketpair of sequenced packets (each send arrives whole, in order).
//
// The parent sends jobs, a few to a message: each the input's index, the
// input as it was found and its output's place. The worker answers with the
// jobs' results, a few to a message: each the whole document record, whether
// the output is to be written, and where the output is: in the worker's
// output arena (its place there), or its spilled head as a file descriptor
// passed with the message (SCM_RIGHTS) and the rest inline. A message longer than one
// packet goes as pieces followed by the final packet; the descriptor rides on the final one.
#ifndef SDWBATCH_WORKER_PROTOCOL_H
#define SDWBATCH_WORKER_PROTOCOL_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/discovery.h"
#include "batch/document_job.h"
#include "batch/document_record.h"

namespace sdwbatch {

// One job as the parent hands it out.
struct JobRequest {
    JobPlace place;
    Input input;
};

// A job's result as it crosses the socket: the output's spilled head stays
// a descriptor (-1 for none).
struct ResultMessage {
    DocumentRecord record;
    bool hasOutput = false;
    bool inArena = false;  // the output lies in the worker's arena, at arenaStart
    uint64_t arenaStart = 0;
    uint64_t arenaLength = 0;
    uint64_t spillSize = 0;
    std::string tail;
    int spillFd = -1;
    std::string manifestLine;  // written in the worker, for the output written as planned
};

std::string EncodeRequest(const JobRequest &request);
std::optional<JobRequest> DecodeRequest(std::string_view bytes);
// Several jobs go as one message: their encodings one after the other.
std::optional<std::vector<JobRequest>> DecodeRequests(std::string_view bytes);

// The message's bytes; the descriptor goes beside them.
std::string EncodeResult(const ResultMessage &result);
std::optional<ResultMessage> DecodeResult(std::string_view bytes);
// Several results go as one message, one after the other; only the last may
// have a spilled head, so the message's descriptor is the last one's.
std::optional<std::vector<ResultMessage>> DecodeResults(std::string_view bytes);

// Sends a message, in pieces when it is long, with fd (unless -1) on its
// final packet. Returns errno of the failure, or 0.
int SendMessage(int socket, std::string_view bytes, int fd = -1);

// Collects one message's packets as they arrive.
class MessageReader {
public:
    enum class State { Partial, Complete, Closed, Broken };

    // Reads one packet from the socket. Complete: Message() and TakeFd()
    // hold the message until the next call. Closed: the peer is gone.
    State ReadPacket(int socket);
    std::string_view Message() const { return {buffer_.data(), size_}; }
    // The descriptor that came with the message, or -1; the caller owns it.
    int TakeFd();
    // Drops what was collected, for a new peer.
    void Reset();

    MessageReader() = default;
    ~MessageReader();
    MessageReader(const MessageReader &) = delete;
    MessageReader &operator=(const MessageReader &) = delete;

private:
    std::vector<char> buffer_;
    size_t size_ = 0;  // of the message collected so far
    bool complete_ = false;
    int fd_ = -1;
};

}  // namespace sdwbatch

#endif
