// SPDX-License-Identifier: MIT
// write_letter_streams DIR: writes the streams of the sample letter's
// storage into DIR, one file a stream under the stream's own name, for the
// README's host over a folder.
#include <cstdio>
#include <exception>
#include <filesystem>

#include "fixtures/ole_writer.h"
#include "fixtures/writer_document.h"

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_letter_streams DIR\n");
        return 2;
    }
    try {
        std::filesystem::create_directories(argv[1]);
        for (const sdwfixture::NamedStream &stream :
             sdwfixture::Streams(sdwfixture::SampleLetter()))
            sdwfixture::WriteBytes(std::filesystem::path(argv[1]) / stream.name, stream.bytes);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "write_letter_streams: %s\n", error.what());
        return 1;
    }
    return 0;
}
