// Throughput of the filter: the reader's byte path, and whole conversions of
// generated documents through an in-memory host, at several reader buffer
// sizes. Run: build/bench/sdwfilter_bench
#include <benchmark/benchmark.h>

#include <string>

#include "reader/decoders.h"
#include "reader/stream_reader.h"
#include "sdwfilter.h"
#include "sdwhostutil.h"
#include "tests/support/counting_host.h"
#include "tests/support/memory_stream.h"
#include "tests/support/property_builder.h"
#include "tests/support/record_builder.h"

namespace {

using sdwtest::Bytes;

// A body of paragraphs of ordinary prose, each a container holding a text
// record and a formatting attribute the filter passes over.
Bytes MakeBody(int paragraphs) {
    sdwtest::RecordBuilder body;
    body.StreamHeader();
    const std::string line =
        "The quick brown fox jumps over the lazy dog, and then\tsome more words follow.";
    for (int i = 0; i < paragraphs; ++i) {
        // The paragraph record stays open while the attribute is written, so the attribute nests
        // inside it; the first End closes the attribute, the one below closes the paragraph.
        body.Begin('P').ShortBlock({}).Text(line);
        body.BeginAttribute(0x1234).CountedBytes(12).End();
        body.End();
    }
    body.EndRecord();
    return body.Build();
}

// The option is global and outlasts a run, so each benchmark sets it before it creates a reader or
// opens a stream.
void SetBufferKiB(uint32_t kib) { UTSetGlobalOption(112, &kib, sizeof kib); }

void BM_ReaderBytes(benchmark::State &state) {
    SetBufferKiB(static_cast<uint32_t>(state.range(0)));
    Bytes data(1 << 20, 0x41);
    auto stream = sdwtest::MakeStream(data);
    for (auto _ : state) {
        sdw::StreamReader *reader = sdw::ReaderCreate(&stream->slots);
        uint64_t sum = 0;
        // b is wider than a byte so that the end marker can differ from all 256 data values.
        for (uint16_t b; (b = sdw::ReaderGetByte(reader)) != sdw::kEndOfStream;) sum += b;
        // Using the sum keeps the compiler from dropping the read loop.
        benchmark::DoNotOptimize(sum);
        sdw::ReaderRelease(reader);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * data.size());
}
BENCHMARK(BM_ReaderBytes)->Arg(1)->Arg(2)->Arg(16)->Arg(64);

void BM_ConvertDocument(benchmark::State &state) {
    SetBufferKiB(static_cast<uint32_t>(state.range(0)));
    auto storage = sdwtest::MakeStorage({{"StarWriterDocument", MakeBody(5000)},
                                          {"SwPageStyleSheets", MakeBody(2)},
                                          {"SfxDocumentInfo", sdwtest::BuildDocumentInfo({})}});
    // Throughput counts the body stream alone, record framing included: its 5000 lines of 77
    // characters make 385,000 bytes of text, and the rest is headers and attributes. The two
    // smaller streams are left out.
    size_t bytes = storage->streams["StarWriterDocument"].size();
    VwProc *proc = VwAllocProc();
    sdwtest::CountingHost counts;
    counts.Attach(proc);
    for (auto _ : state) {
        // The host and proc serve every pass. Left set from the pass before, ended would skip the
        // read loop below.
        counts.ended = false;
        storage->opened.clear();
        VwFileInfo info;
        VwStreamOpen(storage->Handle(), 0, 0, &info, proc);
        VwStreamSection(storage->Handle(), proc);
        while (!counts.ended) VwStreamRead(storage->Handle(), proc);
        VwStreamClose(storage->Handle(), proc);
    }
    VwFreeProc(proc);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
    // chars is not reset between passes, so it holds the total of them all; kAvgIterations divides
    // it back to the characters of one conversion.
    state.counters["chars"] =
        benchmark::Counter(static_cast<double>(counts.chars), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ConvertDocument)->Arg(2)->Arg(16)->Arg(64);

}  // namespace

BENCHMARK_MAIN();
