#include "host/ole_document.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

#include "host/document_error.h"

namespace sdwhost {

namespace {

constexpr uint8_t kOle2Signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

std::string TakeMessage(GError *error) {
    std::string message = error && error->message ? error->message : "unknown reason";
    if (error) g_error_free(error);
    return message;
}

// Reads the first bytes of a file, to tell its kind before libgsf sees it.
std::vector<uint8_t> ReadPrefix(const std::filesystem::path &path, size_t count) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        int saved = errno;
        throw DocumentError(ProblemKind::Missing, saved ? std::strerror(saved) : "cannot be read");
    }
    std::vector<uint8_t> bytes(count);
    in.read(reinterpret_cast<char *>(bytes.data()), static_cast<std::streamsize>(count));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

void RequireSignature(const uint8_t *bytes, size_t size) {
    if (size == 0) throw DocumentError(ProblemKind::NotOle2, "empty file, not an OLE2 compound file");
    if (!HasOle2Signature(bytes, size))
        throw DocumentError(ProblemKind::NotOle2, "not an OLE2 compound file");
}

bool IsStream(GsfInput *child) {
    return !GSF_IS_INFILE(child) || gsf_infile_num_children(GSF_INFILE(child)) < 0;
}

}  // namespace

bool HasOle2Signature(const uint8_t *bytes, size_t size) {
    return size >= sizeof kOle2Signature &&
           std::memcmp(bytes, kOle2Signature, sizeof kOle2Signature) == 0;
}

// A file up to this size is read whole, in one call, and parsed in memory;
// a larger one is read through stdio piece by piece, so that memory does not
// grow with the document.
constexpr uintmax_t kReadWholeLimit = 4u << 20;

OleDocument OleDocument::FromPath(const std::filesystem::path &path) {
    std::error_code ignored;
    std::filesystem::file_status status = std::filesystem::status(path, ignored);
    if (!std::filesystem::exists(status)) throw DocumentError(ProblemKind::Missing, "no such file");
    if (std::filesystem::is_directory(status))
        throw DocumentError(ProblemKind::Missing, "is a directory");
    const uintmax_t size = std::filesystem::file_size(path, ignored);
    if (size != static_cast<uintmax_t>(-1) && size <= kReadWholeLimit) {
        std::vector<uint8_t> bytes = ReadPrefix(path, static_cast<size_t>(size) + 1);
        if (bytes.size() <= kReadWholeLimit) return FromBytes(std::move(bytes));
    }
    std::vector<uint8_t> prefix = ReadPrefix(path, sizeof kOle2Signature);
    RequireSignature(prefix.data(), prefix.size());

    EnsureGsfReady();
    GError *error = nullptr;
    GObjectPtr<GsfInput> input(gsf_input_stdio_new(path.c_str(), &error));
    if (!input) throw DocumentError(ProblemKind::Missing, TakeMessage(error));
    return FromInput(std::move(input));
}

OleDocument OleDocument::FromBytes(std::vector<uint8_t> bytes) {
    RequireSignature(bytes.data(), bytes.size());
    EnsureGsfReady();
    // The clone owns its copy, so the input outlives the caller's bytes.
    GObjectPtr<GsfInput> input(gsf_input_memory_new_clone(
        bytes.data(), static_cast<gsf_off_t>(bytes.size())));
    if (!input) throw DocumentError(ProblemKind::HostFailure, "out of memory");
    return FromInput(std::move(input));
}

OleDocument OleDocument::FromInput(GObjectPtr<GsfInput> input) {
    GError *error = nullptr;
    GObjectPtr<GsfInfile> root(gsf_infile_msole_new(input.get(), &error));
    if (!root)
        throw DocumentError(ProblemKind::DamagedOle2,
                            "damaged OLE2 compound file (" + TakeMessage(error) + ")");
    GObjectPtr<GsfInput> body(gsf_infile_child_by_name(root.get(), kBodyStreamName));
    if (!body || !IsStream(body.get()))
        throw DocumentError(ProblemKind::NotWriter,
                            "not a StarOffice Writer document (no StarWriterDocument stream)");
    return OleDocument(std::move(root));
}

}  // namespace sdwhost
