// SPDX-License-Identifier: MIT
// extract_streams: writes the streams at the root of each document's storage
// into a folder of its own, one file a stream (named as stream_file_name.h
// says), for hosts that serve a document's streams from files.
//
//   extract_streams OUT FILE...    ->  OUT/NAME/<one file per stream>
//
// NAME is the file's name without its extension, as sdwcat names its output.
// Storages inside the storage are left out: the host's Open does not open
// them either. Each stream is read through the reference host's own storage
// stream, so the files hold what it serves the filter: a side stream that
// is missing or bad is written as the empty stand-in the host serves.
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/document_error.h"
#include "host/gobject_ptr.h"
#include "host/ole_document.h"
#include "host/storage_stream.h"
#include "tests/windows/stream_file_name.h"

namespace {

namespace fs = std::filesystem;

bool IsStream(GsfInput *child) {
    return !GSF_IS_INFILE(child) || gsf_infile_num_children(GSF_INFILE(child)) < 0;
}

// What the host serves of a stream: its bytes up to the end or to the
// first failed read.
std::vector<guint8> ReadServed(VwHostStream *stream) {
    std::vector<guint8> bytes;
    guint8 buffer[4096];
    uint32_t delivered = 0;
    while (stream->Read(stream, buffer, sizeof buffer, &delivered) == 0 && delivered)
        bytes.insert(bytes.end(), buffer, buffer + delivered);
    stream->Close(stream);
    return bytes;
}

void WriteStream(const fs::path &folder, const std::string &name,
                 const std::vector<guint8> &bytes) {
    std::string fileName(STREAM_FILE_NAME_MAX(name.size()) + 1, '\0');
    fileName.resize(StreamFileName(name.c_str(), fileName.data(), fileName.size()));
    if (fileName.empty()) return;
    std::ofstream stream(folder / fileName, std::ios::binary);
    stream.write(reinterpret_cast<const char *>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
    if (!stream) throw std::runtime_error("cannot write " + (folder / fileName).string());
}

void Extract(const fs::path &file, const fs::path &out) {
    sdwhost::OleDocument document = sdwhost::OleDocument::FromPath(file);
    GsfInfile *root = document.Root();
    fs::path folder = out / file.stem();
    fs::remove_all(folder);
    fs::create_directories(folder);
    sdwhost::StorageStream storage(root, &document.Check());
    std::set<std::string> names = {"SfxDocumentInfo", "SwPageStyleSheets", "VersionList"};
    for (int i = 0, count = gsf_infile_num_children(root); i < count; ++i) {
        const char *name = gsf_infile_name_by_index(root, i);
        sdwhost::GObjectPtr<GsfInput> child(gsf_infile_child_by_index(root, i));
        if (name != nullptr && child && IsStream(child.get())) names.insert(name);
    }
    for (const std::string &name : names)
        if (VwHostStream *stream = storage.OpenChild(name.c_str()))
            WriteStream(folder, name, ReadServed(stream));
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: extract_streams OUT FILE...\n");
        return 2;
    }
    int status = 0;
    for (int i = 2; i < argc; ++i) {
        try {
            Extract(argv[i], argv[1]);
        } catch (const std::exception &error) {
            std::fprintf(stderr, "extract_streams: %s: %s\n", argv[i], error.what());
            status = 1;
        }
    }
    return status;
}
