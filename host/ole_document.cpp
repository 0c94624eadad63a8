// SPDX-License-Identifier: MIT
#include "host/ole_document.h"

#include <fcntl.h>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "host/document_error.h"

namespace sdwhost {

namespace {

// Opens a path, a descriptor or a block of bytes as an OLE2 compound file and finds the Writer
// body stream in it. The ways in fill a Source and end in Open, which checks the signature, runs
// CheckCompoundFile and then takes one of two routes: a plain file held in memory is read straight
// from its sector chains, while others go through libgsf. On the plain route libgsf objects are
// made only when Root or Body is first asked for them. Failures while opening are thrown as
// DocumentError, often with a flag that tells whether the name or contents mark a Writer document.
constexpr uint8_t kOle2Signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// A file up to this size is read whole, in one call, and parsed in memory;
// a larger one is read through stdio piece by piece, so that memory does not
// grow with the document.
constexpr uintmax_t kReadWholeLimit = 4u << 20;
constexpr size_t kStreamBuffer = 256 << 10;

// Takes over the error: its text is copied before it is freed, and a null error gives "unknown
// reason".
std::string TakeMessage(GError *error) {
    std::string message = error && error->message ? error->message : "unknown reason";
    if (error) g_error_free(error);
    return message;
}

// The caller hands over errno's value from the failed call, before the string work here can change
// it.
[[noreturn]] void ThrowReadError(const char *doing, int error) {
    throw DocumentError(ProblemKind::ReadError,
                        std::string(doing) + " (" + std::strerror(error) + ")");
}

void RequireSignature(const uint8_t *bytes, size_t size) {
    if (size == 0)
        throw DocumentError(ProblemKind::NotOle2, "empty file, not an OLE2 compound file");
    if (!HasOle2Signature(bytes, size))
        throw DocumentError(ProblemKind::NotOle2, "not an OLE2 compound file");
}

// Closes the descriptor on every way out, exceptions included, unless Release has given it away.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    int Release() { return std::exchange(fd, -1); }
};

// Reads to the end of the input, stopping early when its first bytes show
// it is not a compound file (a device such as /dev/zero has no end). The
// bytes go straight into the vector. A file expected to hold `expected`
// bytes is asked for one more; once that many have come in a read that left
// room, it is at its end without a further call (a file that grew is told
// by the caller's second fstat).
FileBytes ReadAll(int fd, size_t expected) {
    // An expected size of 0 stands for an unknown one as well as for an empty file; reading then
    // starts with 64 KiB of room.
    FileBytes bytes(expected ? expected + 1 : 1 << 16);
    size_t size = 0;
    bool signatureSeen = false;
    for (;;) {
        // The room must never be 0: read would return 0 for it, which the loop takes for the end
        // of the input.
        if (size == bytes.size()) bytes.resize(2 * bytes.size());
        const size_t room = bytes.size() - size;
        ssize_t count = ::read(fd, bytes.data() + size, room);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) ThrowReadError("read error", errno);
        if (count == 0) break;
        size += static_cast<size_t>(count);
        // Checked once, as soon as 8 bytes are there. Shorter input gets through to Open, which
        // checks again.
        if (!signatureSeen && size >= sizeof kOle2Signature) {
            RequireSignature(bytes.data(), size);
            signatureSeen = true;
        }
        // With 1000 bytes expected the room is 1001, so a read that brings exactly 1000 ends the
        // loop. If 1001 come, the file has grown and is read on to its end.
        if (expected && size == expected && static_cast<size_t>(count) < room) break;
    }
    bytes.resize(size);
    return bytes;
}

bool SameFile(const struct stat &before, const struct stat &after) {
    return before.st_size == after.st_size && before.st_mtim.tv_sec == after.st_mtim.tv_sec &&
           before.st_mtim.tv_nsec == after.st_mtim.tv_nsec;
}

std::string ChangeText(const struct stat &before, const struct stat &after) {
    if (before.st_size != after.st_size)
        return "the file changed while it was read (" + std::to_string(before.st_size) +
               " bytes, now " + std::to_string(after.st_size) + ")";
    return "the file changed while it was read (its modification time moved)";
}

bool IsStream(GsfInput *child) {
    // libgsf hands out the streams of a compound file as GsfInfile objects too, so the type alone
    // does not tell; a negative number of children marks a stream.
    return !GSF_IS_INFILE(child) || gsf_infile_num_children(GSF_INFILE(child)) < 0;
}

// The first top-level stream whose chain is broken, in words.
std::optional<std::string> BrokenChain(const CompoundFileCheck &check) {
    // Names such as "\1CompObj" begin with a control character, which is left out of the message.
    for (const auto &[name, stream] : check.streams)
        if (!stream.damage.empty())
            return "the sector chain of " + std::string(name[0] == 1 ? name.substr(1) : name) +
                   " " + stream.damage;
    return std::nullopt;
}

// The body stream's name counts even when the stream itself cannot be used. This lets Open tell a
// damaged Writer document from another kind of OLE2 file.
bool CheckMarksWriter(const CompoundFileCheck &check) {
    return std::find(check.names.begin(), check.names.end(), kBodyStreamName) !=
               check.names.end() ||
           CompObjNamesWriter(check.compObj);
}

}  // namespace

// Where the bytes come from: memory, or a large regular file.
struct OleDocument::Source {
    std::shared_ptr<FileBytes> bytes;
    std::unique_ptr<char[]> buffer;  // file's stdio buffer, released after it
    std::unique_ptr<std::FILE, FileClose> file;
    std::string name;
    bool nameMarksWriter = false;
    struct stat opened {};
    std::optional<std::string> changedWhileRead;
};

bool HasOle2Signature(const uint8_t *bytes, size_t size) {
    return size >= sizeof kOle2Signature &&
           std::memcmp(bytes, kOle2Signature, sizeof kOle2Signature) == 0;
}

bool NameMarksWriter(const std::filesystem::path &path) {
    std::string extension = path.extension().string();
    // Case does not matter, so "LETTER.SDW" matches. The lambda takes an unsigned char because
    // tolower is undefined for negative values, which bytes above 0x7F can be as plain char.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".sdw" || extension == ".vor";
}

OleDocument OleDocument::FromPath(const std::filesystem::path &path) {
    int fd;
    do fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // ENOTDIR means that a part of the path is a file and not a directory, so nothing can
        // exist under that name either.
        if (errno == ENOENT || errno == ENOTDIR)
            throw DocumentError(ProblemKind::Missing, "no such file");
        throw DocumentError(ProblemKind::ReadError, std::strerror(errno));
    }
    // From here on FromDescriptor owns the descriptor and closes it even when it throws.
    return FromDescriptor(fd, path);
}

bool OleDocument::ReadsWhole(const struct stat &opened) {
    // Pipes and devices have no usable size and may not be able to seek, so they are read whole
    // whatever their length. A regular file of exactly 4 MiB still is; one byte more and it goes
    // through stdio.
    return !S_ISREG(opened.st_mode) || static_cast<uintmax_t>(opened.st_size) <= kReadWholeLimit;
}

// Takes over fd, whatever the outcome. On the whole-read route it is closed on return, as the
// bytes are in memory by then; otherwise the stdio stream takes it.
OleDocument OleDocument::FromDescriptor(int fd, const std::filesystem::path &path) {
    Descriptor descriptor;
    descriptor.fd = fd;
    struct stat opened {};
    if (::fstat(descriptor.fd, &opened) != 0) ThrowReadError("cannot be read", errno);
    if (ReadsWhole(opened)) return FromExamined(fd, path, opened);
    Source source;
    source.name = path.string();
    source.nameMarksWriter = NameMarksWriter(path);
    source.opened = opened;
    std::FILE *file = ::fdopen(descriptor.fd, "rb");
    if (!file) ThrowReadError("cannot be read", errno);
    // Given up only after fdopen has succeeded: before that the stream does not own the
    // descriptor, and afterwards closing both would close it twice.
    descriptor.Release();
    source.file.reset(file);
    // libgsf seeks before each piece it reads; a buffer larger than stdio's
    // 4 KiB holds the pieces that follow a seek, so that most seeks land in
    // it and cost no system call.
    source.buffer.reset(new char[kStreamBuffer]);
    // This has to come before any other use of the stream, and the buffer must live until the
    // stream is closed.
    std::setvbuf(source.file.get(), source.buffer.get(), _IOFBF, kStreamBuffer);
    return Open(std::move(source));
}

// Leaves fd open for the caller to close. The caller must have filled opened with fstat before
// anything was read, because it is compared with the state after reading.
OleDocument OleDocument::FromExamined(int fd, const std::filesystem::path &path,
                                      const struct stat &opened) {
    Source source;
    source.name = path.string();
    source.nameMarksWriter = NameMarksWriter(path);
    source.opened = opened;
    if (S_ISDIR(opened.st_mode)) throw DocumentError(ProblemKind::ReadError, "is a directory");
    const bool regular = S_ISREG(opened.st_mode);
    source.bytes =
        std::make_shared<FileBytes>(ReadAll(fd, regular ? static_cast<size_t>(opened.st_size) : 0));
    struct stat after {};
    // If the second fstat fails, the file counts as unchanged. Pipes and devices are not compared.
    if (regular && ::fstat(fd, &after) == 0 && !SameFile(opened, after))
        source.changedWhileRead = ChangeText(opened, after);
    return Open(std::move(source));
}

// The bytes are copied. There is no name to mark a Writer document and no file behind them, so
// Changed has nothing to report.
OleDocument OleDocument::FromBytes(std::vector<uint8_t> bytes) {
    Source source;
    source.bytes = std::make_shared<FileBytes>(bytes.begin(), bytes.end());
    return Open(std::move(source));
}

OleDocument OleDocument::Open(Source source) {
    OleDocument document;
    uint64_t size = 0;
    ReadAt read;
    if (source.bytes) {
        const FileBytes &bytes = *source.bytes;
        RequireSignature(bytes.data(), bytes.size());
        size = bytes.size();
        read = [&bytes](uint64_t offset, void *into, size_t count) {
            // Comparing count with what is left avoids the sum of offset and count, which could
            // overflow. Of 100 bytes, offset 90 with count 20 fails because only 10 are left.
            if (offset > bytes.size() || count > bytes.size() - offset) return false;
            std::memcpy(into, bytes.data() + offset, count);
            return true;
        };
    } else {
        const int fd = fileno(source.file.get());
        size = static_cast<uint64_t>(source.opened.st_size);
        // pread does not move the file position that the stdio stream shares. The result is true
        // only when all of count has been read; reaching the end of the file before that is a
        // failure.
        read = [fd](uint64_t offset, void *into, size_t count) {
            auto *at = static_cast<uint8_t *>(into);
            while (count) {
                ssize_t got = ::pread(fd, at, count, static_cast<off_t>(offset));
                if (got < 0 && errno == EINTR) continue;
                if (got <= 0) return false;
                at += got;
                offset += static_cast<uint64_t>(got);
                count -= static_cast<size_t>(got);
            }
            return true;
        };
        uint8_t prefix[sizeof kOle2Signature] = {};
        RequireSignature(prefix, read(0, prefix, sizeof prefix) ? sizeof prefix : 0);
    }
    document.check_ =
        std::make_shared<CompoundFileCheck>(CheckCompoundFile(size, read, source.bytes != nullptr));
    const CompoundFileCheck &check = *document.check_;
    const bool marked = source.nameMarksWriter || CheckMarksWriter(check);
    if (check.damage)
        throw DocumentError(ProblemKind::DamagedOle2,
                            "damaged OLE2 compound file (" + *check.damage + ")", marked);

    // The bytes must be in memory for this route, since ReadChain copies out of bytes_. A file
    // without the body stream goes on to libgsf and the error messages below.
    if (source.bytes && check.plain && check.streams.count(kBodyStreamName)) {
        document.plain_ = true;
        document.bytes_ = std::move(source.bytes);
        document.opened_ = source.opened;
        document.changedWhileRead_ = std::move(source.changedWhileRead);
        return document;
    }

    EnsureGsfReady();
    GObjectPtr<GsfInput> input;
    if (source.bytes) {
        // No copy: the bytes live as long as the document.
        input.reset(gsf_input_memory_new(source.bytes->data(),
                                         static_cast<gsf_off_t>(source.bytes->size()), FALSE));
    } else {
        // TRUE tells libgsf to leave the stream open; it belongs to source and later to the
        // document, which closes it.
        input.reset(gsf_input_stdio_new_FILE(source.name.c_str(), source.file.get(), TRUE));
    }
    if (!input) throw DocumentError(ProblemKind::OutOfMemory, "out of memory");

    GError *error = nullptr;
    GObjectPtr<GsfInfile> root(gsf_infile_msole_new(input.get(), &error));
    if (!root) {
        // Taken even when BrokenChain has a better reason to give, because the error has to be
        // freed.
        std::string cause = TakeMessage(error);
        throw DocumentError(
            ProblemKind::DamagedOle2,
            "damaged OLE2 compound file (" + BrokenChain(check).value_or(cause) + ")", marked);
    }
    GObjectPtr<GsfInput> body(gsf_infile_child_by_name(root.get(), kBodyStreamName));
    // The reasons are tried from the most exact to the most general: a broken chain of the body
    // stream, contents that mark a Writer document without that stream, and last a file of another
    // kind.
    if (!body || !IsStream(body.get())) {
        auto stream = check.streams.find(kBodyStreamName);
        if (stream != check.streams.end() && !stream->second.damage.empty())
            throw DocumentError(
                ProblemKind::DamagedOle2,
                "damaged OLE2 compound file (the sector chain of StarWriterDocument " +
                    stream->second.damage + ")",
                true);
        // Only the contents count here. A file that merely has the extension is reported as
        // NotWriter, with its name passed on as the mark.
        if (CheckMarksWriter(check))
            throw DocumentError(ProblemKind::DamagedOle2,
                                "damaged OLE2 compound file (no StarWriterDocument stream, though "
                                "it is marked as a StarOffice Writer document)",
                                true);
        throw DocumentError(ProblemKind::NotWriter,
                            "not a StarOffice Writer document (no StarWriterDocument stream)",
                            source.nameMarksWriter);
    }
    // The libgsf objects read from these bytes or this stream without owning them, so the document
    // has to keep them as long as root_ and body_.
    document.bytes_ = std::move(source.bytes);
    document.fileBuffer_ = std::move(source.buffer);
    document.file_ = std::move(source.file);
    document.opened_ = source.opened;
    document.changedWhileRead_ = std::move(source.changedWhileRead);
    document.root_ = std::move(root);
    document.body_ = std::move(body);
    return document;
}

GsfInfile *OleDocument::Root() const {
    // Built at the first call for a plain document and kept. If libgsf cannot open it the result
    // is null, and the next call tries again. The method fills root_ although it is const, so two
    // threads must not make that first call on one document at once.
    if (!root_ && plain_) {
        EnsureGsfReady();
        GObjectPtr<GsfInput> input(
            gsf_input_memory_new(bytes_->data(), static_cast<gsf_off_t>(bytes_->size()), FALSE));
        if (input) root_.reset(gsf_infile_msole_new(input.get(), nullptr));
    }
    return root_.get();
}

// Missing is a final answer; AskLibgsf sends the caller to libgsf, also when the name is a storage
// or the chain cannot be read. The vector is resized before the read, so its contents count only
// with Read.
OleDocument::PlainRead OleDocument::ReadPlainStream(const std::string &name,
                                                    std::vector<uint8_t> &bytes) const {
    if (!plain_) return PlainRead::AskLibgsf;
    auto stream = check_->streams.find(name);
    if (stream != check_->streams.end())
        return ReadChain(stream->second, bytes) ? PlainRead::Read : PlainRead::AskLibgsf;
    // The entries at the top of a plain file are its streams and storages.
    return check_->storages.count(name) ? PlainRead::AskLibgsf : PlainRead::Missing;
}

const std::vector<NamedChain> *OleDocument::PlainStorage(const std::string &name,
                                                         bool *missing) const {
    *missing = false;
    if (!plain_) return nullptr;
    auto storage = check_->storages.find(name);
    // Null without missing set means that the storage is there but its streams are not known here.
    // A pointer that is returned leads into check_ and is valid only as long as that is.
    if (storage != check_->storages.end()) return storage->second ? &*storage->second : nullptr;
    *missing = !check_->streams.count(name);
    return nullptr;
}

bool OleDocument::ReadChain(const StreamChain &chain, std::vector<uint8_t> &bytes) const {
    bytes.resize(static_cast<size_t>(chain.size));
    return ReadStreamBytes(*check_, chain, bytes_->data(), bytes_->size(), 0, bytes.data(),
                           bytes.size());
}

GObjectPtr<GsfInput> OleDocument::ChildThroughLibgsf(const char *name) const {
    GsfInfile *root = Root();
    return GObjectPtr<GsfInput>(root ? gsf_infile_child_by_name(root, name) : nullptr);
}

GsfInput *OleDocument::Body() const {
    // Root is called for its effect as well: it fills root_, which the next line uses.
    if (!body_ && plain_ && Root())
        body_.reset(gsf_infile_child_by_name(root_.get(), kBodyStreamName));
    return body_.get();
}

std::optional<std::string> OleDocument::Changed() const {
    // A file read whole was compared right after reading, and that result stands. One read through
    // stdio is compared at the time of this call, so the call belongs after the last read. If
    // fstat fails, no change is reported.
    if (changedWhileRead_) return changedWhileRead_;
    if (!file_) return std::nullopt;
    struct stat now {};
    if (::fstat(fileno(file_.get()), &now) != 0) return std::nullopt;
    if (SameFile(opened_, now)) return std::nullopt;
    return ChangeText(opened_, now);
}

}  // namespace sdwhost
