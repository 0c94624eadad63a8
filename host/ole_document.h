// SPDX-License-Identifier: MIT
// An OLE2 compound file opened with libgsf, from a path or from memory,
// checked to be a StarOffice Writer storage.
//
// A path is opened once (open, fstat). A regular file up to 4 MiB, and any
// input that is not a regular file (a FIFO, a pipe such as a process
// substitution, a character device), is read whole into memory, as standard
// input is; a larger regular file is read through stdio piece by piece, so
// that memory does not grow with the document. Before libgsf reads it the
// file's own structure is checked (see compound_file_check.h), so that
// damage is named rather than taken for a file that is not a document.
//
// A file in memory that the check finds plain (see CompoundFileCheck::plain)
// and that holds a "StarWriterDocument" stream is not handed to libgsf at
// all: its streams are read straight from its bytes through the chains the
// check followed (Plain, Bytes), and so are its side streams and pictures
// where the check found them plain too (ReadPlainStream, PlainStorage). Root
// and Body open it with libgsf the first time they are asked for, which the
// readers of those streams do only where the check leaves one to libgsf.
#ifndef SDWHOST_OLE_DOCUMENT_H
#define SDWHOST_OLE_DOCUMENT_H

#include <gsf/gsf-infile.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "host/compound_file_check.h"
#include "host/gobject_ptr.h"

namespace sdwhost {

// An allocator whose new elements are left as they are: a file's bytes are
// read straight into the buffer, so filling it with zeros first is waste.
template <class T>
struct UninitialisedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <class U>
    UninitialisedAllocator(const UninitialisedAllocator<U> &) noexcept {}
    template <class U>
    void construct(U *at) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void *>(at)) U;
    }
    template <class U, class... Args>
    void construct(U *at, Args &&...args) {
        std::construct_at(at, std::forward<Args>(args)...);
    }
};

// The bytes of a file read whole.
using FileBytes = std::vector<uint8_t, UninitialisedAllocator<uint8_t>>;

// The stream every Writer document storage holds; its presence is what makes
// an OLE2 file a Writer document.
inline constexpr const char *kBodyStreamName = "StarWriterDocument";

class OleDocument {
public:
    // Moved into place only: assigning over an open document would release
    // its members in declaration order (the stdio buffer before its file).
    OleDocument(OleDocument &&) = default;
    OleDocument &operator=(OleDocument &&) = delete;
    // Both throw DocumentError: Missing, ReadError, NotOle2, DamagedOle2 or
    // NotWriter (see document_error.h).
    static OleDocument FromPath(const std::filesystem::path &path);
    // The file open at fd (which the document takes over and closes), read
    // from its current offset; path is its name, for messages and for what
    // its extension claims.
    static OleDocument FromDescriptor(int fd, const std::filesystem::path &path);
    // As FromDescriptor for a file the caller has just examined (opened is
    // its fstat) and keeps open: fd is read but not closed. Only for a file
    // that ReadsWhole.
    static OleDocument FromExamined(int fd, const std::filesystem::path &path,
                                    const struct stat &opened);
    // Whether a file of this status is read whole into memory; a large
    // regular file is read where it lies instead, through a stream of its
    // own that the document closes.
    static bool ReadsWhole(const struct stat &opened);
    static OleDocument FromBytes(std::vector<uint8_t> bytes);

    GsfInfile *Root() const;
    // The entry `name` at the top of the storage as libgsf opens it; null
    // when libgsf cannot open the file or finds no such entry.
    GObjectPtr<GsfInput> ChildThroughLibgsf(const char *name) const;
    // The "StarWriterDocument" stream, opened once when the file was checked
    // to be a Writer document, at its start; the conversion reads it from
    // there.
    GsfInput *Body() const;
    // Read without libgsf: the streams come from Bytes through Check's chains.
    bool Plain() const { return plain_; }
    const FileBytes &Bytes() const { return *bytes_; }
    // What the structure check found: each top-level stream's chain.
    const CompoundFileCheck &Check() const { return *check_; }

    // How a plain file answers for a stream read from its bytes.
    enum class PlainRead {
        Read,      // the bytes are there
        Missing,   // the storage holds no entry of that name, as libgsf would find
        AskLibgsf  // the file is not plain, or the entry is no plain stream: read it with Root
    };
    // The stream `name` at the top of the storage, whole, into bytes.
    PlainRead ReadPlainStream(const std::string &name, std::vector<uint8_t> &bytes) const;
    // The streams of the storage `name` at the top, in libgsf's order (see
    // CompoundFileCheck::storages); null when the storage is missing
    // (*missing set) or libgsf must list it.
    const std::vector<NamedChain> *PlainStorage(const std::string &name, bool *missing) const;
    // A stream's bytes through the chain the check kept; false when they are
    // not all in the file.
    bool ReadChain(const StreamChain &chain, std::vector<uint8_t> &bytes) const;

    // Set, in words, when the file changed (its size or modification time)
    // between being opened and now (for a file read piece by piece) or
    // while it was read whole.
    std::optional<std::string> Changed() const;

private:
    struct FileClose {
        void operator()(std::FILE *file) const { std::fclose(file); }
    };
    struct Source;

    OleDocument() = default;
    static OleDocument Open(Source source);

    // Declared in the order they are released in reverse: libgsf's objects
    // first, then the bytes or the file they read.
    std::shared_ptr<FileBytes> bytes_;
    std::unique_ptr<char[]> fileBuffer_;  // file_'s stdio buffer
    std::unique_ptr<std::FILE, FileClose> file_;
    struct stat opened_ {};
    std::optional<std::string> changedWhileRead_;
    std::shared_ptr<CompoundFileCheck> check_;
    bool plain_ = false;
    // Opened at once, or for a plain file when first asked for.
    mutable GObjectPtr<GsfInfile> root_;
    mutable GObjectPtr<GsfInput> body_;
};

// True when the bytes begin with the OLE2 compound file signature.
bool HasOle2Signature(const uint8_t *bytes, size_t size);

// True when a file name claims a Writer document: .sdw or .vor, in any case.
bool NameMarksWriter(const std::filesystem::path &path);

}  // namespace sdwhost

#endif
