// SPDX-License-Identifier: MIT
// Writes fuzz inputs made from the streams of real documents: for every
// Writer document in CORPUS, its five streams as a whole-conversion input
// (FOLDER/document/corpus-NAME), the start of its body as a reader input
// (FOLDER/reader/corpus-NAME) and its style sheets as a style sheet input
// (FOLDER/style_sheets/corpus-NAME). A missing corpus folder writes nothing.
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "fuzz/document_input.h"
#include "host/gobject_ptr.h"
#include "host/ole_document.h"

namespace {

using sdwfuzz::Bytes;

std::optional<Bytes> StreamBytes(GsfInfile *root, const char *name) {
    sdwhost::GObjectPtr<GsfInput> child(gsf_infile_child_by_name(root, name));
    if (!child) return std::nullopt;
    Bytes bytes(static_cast<size_t>(gsf_input_size(child.get())));
    if (!bytes.empty() && !gsf_input_read(child.get(), bytes.size(), bytes.data()))
        return std::nullopt;
    return bytes;
}

void Write(const std::filesystem::path &folder, const std::string &name, const Bytes &bytes) {
    std::filesystem::create_directories(folder);
    std::ofstream file(folder / name, std::ios::binary);
    file.write(reinterpret_cast<const char *>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// The reader's stream length is 16 bits.
constexpr size_t kReaderStreamMax = 0xFFFF;

void WriteSeeds(const std::filesystem::path &document, const std::filesystem::path &out) {
    sdwhost::OleDocument ole = sdwhost::OleDocument::FromPath(document);
    std::optional<Bytes> streams[sdwfuzz::kStreamCount];
    for (int i = 0; i < sdwfuzz::kStreamCount; ++i)
        streams[i] = StreamBytes(ole.Root(), sdwfuzz::kStreamNames[i]);
    const std::string name = "corpus-" + document.stem().string();
    const uint8_t control[5] = {0x00, 1, 0, 0, 0x00};
    Write(out / "document", name, sdwfuzz::JoinDocumentInput(control, streams, {}));
    if (!streams[0]) return;
    const Bytes &body = *streams[0];
    const size_t length = std::min(body.size(), kReaderStreamMax);
    Bytes reader{0, 0, static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8)};
    reader.insert(reader.end(), body.begin(), body.begin() + static_cast<std::ptrdiff_t>(length));
    reader.insert(reader.end(), {4, 2, 2, 2, 3, 3, 1, 0});
    Write(out / "reader", name, reader);
    if (const std::optional<Bytes> sheets = StreamBytes(ole.Root(), "SfxStyleSheets")) {
        Bytes input{0};
        input.insert(input.end(), sheets->begin(), sheets->end());
        Write(out / "style_sheets", name, input);
    }
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: extract_seeds CORPUS FOLDER\n");
        return 2;
    }
    const std::filesystem::path corpus = argv[1];
    std::error_code error;
    if (!std::filesystem::is_directory(corpus, error)) return 0;
    int written = 0;
    for (const auto &entry : std::filesystem::directory_iterator(corpus)) {
        if (!entry.is_regular_file()) continue;
        try {
            WriteSeeds(entry.path(), argv[2]);
            ++written;
        } catch (const std::exception &) {
            // not a Writer document: no seed
        }
    }
    std::printf("%d documents\n", written);
    return 0;
}
