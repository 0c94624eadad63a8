// SPDX-License-Identifier: MIT
// Writes a generated document of a given size as an OLE2 compound file, for
// the sdwcat benchmarks; with PAGE-STYLE-BYTES, its page styles are as large
// a generated stream of their own (and the body is TEXT-BYTES as before).
//
//     make_bench_document FILE TEXT-BYTES [PAGE-STYLE-BYTES]
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "benchmarks/document_generator.h"
#include "fixtures/ole_writer.h"

int main(int argc, char **argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: make_bench_document FILE TEXT-BYTES [PAGE-STYLE-BYTES]\n");
        return 2;
    }
    try {
        sdwbench::GeneratedBody body = sdwbench::GenerateBody(std::stoull(argv[2]));
        std::vector<sdwfixture::NamedStream> streams;
        for (auto &[name, bytes] : sdwbench::DocumentStreams(body))
            streams.push_back({name, std::move(bytes)});
        if (argc == 4)
            for (sdwfixture::NamedStream &stream : streams)
                if (stream.name == "SwPageStyleSheets")
                    stream.bytes = sdwbench::GenerateBody(std::stoull(argv[3])).bytes;
        sdwfixture::WriteBytes(argv[1], sdwfixture::BuildOle2(streams));
        std::printf("%s: %llu text bytes, %llu paragraphs\n", argv[1],
                    static_cast<unsigned long long>(body.textBytes),
                    static_cast<unsigned long long>(body.paragraphs));
        return 0;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "make_bench_document: %s\n", error.what());
        return 1;
    }
}
