// SPDX-License-Identifier: MIT
#include "batch/worker_protocol.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sdwbatch {

namespace {

// Well below the kernel's default socket buffer, so a packet always fits.
constexpr size_t kPacketPayload = 32 << 10;
constexpr char kPiece = 'P';
constexpr char kEnd = 'E';

// Builds a message as bare fields without tags or separators, so Reader must ask for the same
// types in the same order.
class Writer {
public:
    // Lowest byte first, whatever the machine's byte order: 258 becomes 2, 1 and six zeros.
    void U64(uint64_t value) {
        for (int i = 0; i < 8; ++i) out_ += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    void Bool(bool value) { out_ += value ? '\1' : '\0'; }
    // The length goes ahead of the text, so the text may hold any byte, zeros included.
    void String(std::string_view text) {
        U64(text.size());
        out_ += text;
    }
    // An absent value takes one byte, a present one nine. A negative value crosses as its 64-bit
    // pattern: -1 is sent as eight 0xFF bytes and the cast in Reader::Optional turns it back into
    // -1.
    template <typename T>
    void Optional(const std::optional<T> &value) {
        Bool(value.has_value());
        if (value) U64(static_cast<uint64_t>(*value));
    }
    std::string Take() { return std::move(out_); }

private:
    std::string out_;
};

// Every read checks what is left; a short or damaged message fails as a
// whole (ok() turns false) instead of reading past its end.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    // Returns 0 when fewer than eight bytes are left, which looks like a real 0; callers tell them
    // apart with Ok() or Done().
    uint64_t U64() {
        if (!Need(8)) return 0;
        uint64_t value = 0;
        for (int i = 0; i < 8; ++i)
            value |= static_cast<uint64_t>(static_cast<uint8_t>(bytes_[at_ + i])) << (8 * i);
        at_ += 8;
        return value;
    }
    bool Bool() {
        if (!Need(1)) return false;
        return bytes_[at_++] != 0;
    }
    std::string String() {
        uint64_t size = U64();
        // The size comes from the message, so it is checked before anything is allocated or
        // copied. If reading the size itself failed, Need fails again because ok_ stays false.
        if (!Need(size)) return {};
        std::string text(bytes_.substr(at_, size));
        at_ += size;
        return text;
    }
    template <typename T>
    std::optional<T> Optional() {
        if (!Bool()) return std::nullopt;
        return static_cast<T>(U64());
    }
    bool Ok() const { return ok_; }
    // Everything was read, and nothing more is there.
    bool Done() const { return ok_ && at_ == bytes_.size(); }

private:
    // at_ never passes the end, so the subtraction cannot wrap, whereas at_ + size could for a
    // huge size. Once a read has failed every later one fails too, so a caller may read a whole
    // structure and check once at the end.
    bool Need(uint64_t size) {
        if (ok_ && size <= bytes_.size() - at_) return true;
        ok_ = false;
        return false;
    }

    std::string_view bytes_;
    size_t at_ = 0;
    bool ok_ = true;
};

// Every field of the record and of the input crosses; a field added to
// either changes its size and stops the build here until WriteRecord and
// ReadRecord (or EncodeRequest and ReadRequest) send it too.
static_assert(sizeof(void *) != 8 || sizeof(DocumentRecord) == 192,
              "DocumentRecord changed: send its new fields to and from the workers");
static_assert(sizeof(void *) != 8 || sizeof(Input) == 168,
              "Input changed: send its new fields to the workers");

// The order of the fields here is the format: ReadRecord must follow it step by step.
void WriteRecord(Writer &out, const DocumentRecord &record) {
    out.U64(static_cast<uint64_t>(record.status));
    out.String(record.reason);
    out.U64(record.warnings.size());
    for (const std::string &warning : record.warnings) out.String(warning);
    out.String(record.outputFile);
    out.U64(record.pictureFiles.size());
    for (const std::string &file : record.pictureFiles) out.String(file);
    out.U64(record.characters);
    out.Optional(record.size);
    out.Optional(record.modifiedSeconds);
    out.String(record.sha256);
}

// True means only that the status was in range; a record cut short after that shows in in.Ok(),
// which ReadResult checks.
bool ReadRecord(Reader &in, DocumentRecord &record) {
    uint64_t status = in.U64();
    // Checked before the cast, so that a number above PassedOver does not become a status.
    if (status > static_cast<uint64_t>(DocumentStatus::PassedOver)) return false;
    record.status = static_cast<DocumentStatus>(status);
    record.reason = in.String();
    uint64_t warnings = in.U64();
    // The count is not trusted to size the vector: a damaged count ends the loop at the first
    // string that cannot be read.
    for (uint64_t i = 0; i < warnings && in.Ok(); ++i) record.warnings.push_back(in.String());
    record.outputFile = in.String();
    uint64_t pictures = in.U64();
    for (uint64_t i = 0; i < pictures && in.Ok(); ++i) record.pictureFiles.push_back(in.String());
    record.characters = in.U64();
    record.size = in.Optional<uint64_t>();
    record.modifiedSeconds = in.Optional<int64_t>();
    record.sha256 = in.String();
    return true;
}

}  // namespace

// Encoded requests carry no frame of their own, so several laid end to end form a message that
// DecodeRequests can read.
std::string EncodeRequest(const JobRequest &request) {
    Writer out;
    out.U64(request.place.index);
    out.String(request.place.outputPath);
    out.Bool(request.place.outputExists);
    const Input &input = request.input;
    out.String(input.display);
    out.String(input.path.native());
    out.Bool(input.standardInput);
    out.Bool(input.fromDirectory);
    // The flag tells an error with empty text from no error; the text is sent in both cases, so
    // the layout stays the same.
    out.Bool(input.error.has_value());
    out.String(input.error.value_or(""));
    out.Bool(input.passOver);
    out.String(input.folderBelowRoot.native());
    return out.Take();
}

namespace {

bool ReadRequest(Reader &in, JobRequest &request) {
    request.place.index = in.U64();
    request.place.outputPath = in.String();
    request.place.outputExists = in.Bool();
    Input &input = request.input;
    input.display = in.String();
    input.path = in.String();
    input.standardInput = in.Bool();
    input.fromDirectory = in.Bool();
    bool hasError = in.Bool();
    std::string error = in.String();
    if (hasError) input.error = std::move(error);
    input.passOver = in.Bool();
    input.folderBelowRoot = in.String();
    return in.Ok();
}

}  // namespace

// Takes exactly one request: bytes left over after it are refused as well as a short message.
std::optional<JobRequest> DecodeRequest(std::string_view bytes) {
    Reader in(bytes);
    JobRequest request;
    if (!ReadRequest(in, request) || !in.Done()) return std::nullopt;
    return request;
}

// Reads until the bytes run out exactly. One damaged request discards the whole batch, and an
// empty message gives an empty list, where DecodeResults refuses it.
std::optional<std::vector<JobRequest>> DecodeRequests(std::string_view bytes) {
    Reader in(bytes);
    std::vector<JobRequest> requests;
    while (!in.Done()) {
        JobRequest request;
        if (!ReadRequest(in, request)) return std::nullopt;
        requests.push_back(std::move(request));
    }
    return requests;
}

std::string EncodeResult(const ResultMessage &result) {
    Writer out;
    WriteRecord(out, result.record);
    out.Bool(result.hasOutput);
    out.Bool(result.inArena);
    out.U64(result.arenaStart);
    out.U64(result.arenaLength);
    out.U64(result.spillSize);
    out.String(result.tail);
    out.String(result.manifestLine);
    return out.Take();
}

namespace {

// A bad status ends the reading at once; any other damage is caught by the final Ok().
bool ReadResult(Reader &in, ResultMessage &result) {
    if (!ReadRecord(in, result.record)) return false;
    result.hasOutput = in.Bool();
    result.inArena = in.Bool();
    result.arenaStart = in.U64();
    result.arenaLength = in.U64();
    result.spillSize = in.U64();
    result.tail = in.String();
    result.manifestLine = in.String();
    return in.Ok();
}

}  // namespace

std::optional<ResultMessage> DecodeResult(std::string_view bytes) {
    Reader in(bytes);
    ResultMessage result;
    if (!ReadResult(in, result) || !in.Done()) return std::nullopt;
    return result;
}

std::optional<std::vector<ResultMessage>> DecodeResults(std::string_view bytes) {
    Reader in(bytes);
    std::vector<ResultMessage> results;
    while (!in.Done()) {
        ResultMessage result;
        if (!ReadResult(in, result)) return std::nullopt;
        results.push_back(std::move(result));
    }
    // A message of results must hold at least one, so an empty message counts as damaged.
    if (results.empty()) return std::nullopt;
    return results;
}

// Each packet is a piece of the message followed by one byte that says
// whether more pieces follow.
int SendMessage(int socket, std::string_view bytes, int fd) {
    // The body runs once even for an empty message, which goes out as a lone end marker. 70,000
    // bytes go as 32,768 and 32,768 marked kPiece, then 4,464 marked kEnd; exactly 32,768 bytes go
    // as one packet marked kEnd.
    do {
        const size_t take = std::min(bytes.size(), kPacketPayload);
        const bool last = take == bytes.size();
        char marker = last ? kEnd : kPiece;
        iovec parts[2] = {{const_cast<char *>(bytes.data()), take}, {&marker, 1}};
        bytes.remove_prefix(take);

        msghdr message{};
        message.msg_iov = parts;
        message.msg_iovlen = 2;
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        // The descriptor travels with the last packet only, so the receiver gets it once, as the
        // message becomes complete.
        if (last && fd >= 0) {
            message.msg_control = control;
            message.msg_controllen = sizeof control;
            cmsghdr *header = CMSG_FIRSTHDR(&message);
            header->cmsg_level = SOL_SOCKET;
            header->cmsg_type = SCM_RIGHTS;
            header->cmsg_len = CMSG_LEN(sizeof(int));
            std::memcpy(CMSG_DATA(header), &fd, sizeof fd);
        }
        ssize_t sent;
        // MSG_NOSIGNAL turns a vanished peer into an EPIPE return instead of a SIGPIPE that could
        // end the process. After an error, earlier pieces may already have been sent.
        do sent = ::sendmsg(socket, &message, MSG_NOSIGNAL);
        while (sent < 0 && errno == EINTR);
        if (sent < 0) return errno;
    } while (!bytes.empty());
    return 0;
}

// Drops the message and closes a descriptor nobody took; the buffer keeps its size for the next
// message.
void MessageReader::Reset() {
    size_ = 0;
    complete_ = false;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// The packet lands straight behind the pieces before it; the buffer only
// grows, so it is cleared only when it does.
MessageReader::State MessageReader::ReadPacket(int socket) {
    // A complete message stays in place until the next read, so its bytes and descriptor must be
    // taken before then.
    if (complete_) Reset();
    if (buffer_.size() < size_ + kPacketPayload + 1) buffer_.resize(size_ + kPacketPayload + 1);
    iovec part{buffer_.data() + size_, kPacketPayload + 1};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t received;
    do received = ::recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
    while (received < 0 && errno == EINTR);
    // A peer that ended with messages of ours unread reports ECONNRESET once,
    // ahead of what it sent before it ended; that is still there to read.
    if (received < 0 && errno == ECONNRESET) {
        // recvmsg writes these fields as results, so they are set again before the second try.
        message.msg_controllen = sizeof control;
        message.msg_flags = 0;
        do received = ::recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
        while (received < 0 && errno == EINTR);
    }
    // Every packet carries at least its marker byte, so zero bytes can only mean that the peer has
    // closed.
    if (received == 0) return State::Closed;
    if (received < 0) return errno == ECONNRESET ? State::Closed : State::Broken;
    for (cmsghdr *header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header))
        if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS) {
            int fd = -1;
            std::memcpy(&fd, CMSG_DATA(header), sizeof fd);
            // Only one descriptor is kept; a later one replaces it, and the earlier is closed so
            // that it does not leak.
            if (fd_ >= 0) ::close(fd_);
            fd_ = fd;
        }
    const char marker = buffer_[size_ + static_cast<size_t>(received) - 1];
    // A packet cut short has lost its real marker, and cut control data may have lost a
    // descriptor, so the flags count as failure whatever the last byte says.
    if ((message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) || (marker != kPiece && marker != kEnd))
        return State::Broken;
    // The marker is not counted, so the next piece overwrites it: after a packet of 32,769 bytes
    // size_ is 32,768, just where the next one lands.
    size_ += static_cast<size_t>(received) - 1;
    complete_ = marker == kEnd;
    return complete_ ? State::Complete : State::Partial;
}

// The caller owns the descriptor from here on and must close it; -1 when none came or it was
// already taken.
int MessageReader::TakeFd() {
    int fd = fd_;
    fd_ = -1;
    return fd;
}

MessageReader::~MessageReader() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace sdwbatch
