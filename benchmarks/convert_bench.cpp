// SPDX-License-Identifier: MIT
// Throughput of the filter: the reader's byte path and decoders, and whole
// conversions of generated documents through an in-memory host whose
// routines only count, next to the floor the routine contract sets: one
// OutChar call through the context's slot per text byte.
// Run: ./bench, or build/benchmarks/sdwfilter_bench.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

#include "benchmarks/document_generator.h"
#include "benchmarks/view_storage.h"
#include "frame/context.h"
#include "frame/routines.h"
#include "reader/decoders.h"
#include "reader/stream_reader.h"
#include "sdwfilter.h"
#include "sdwhostutil.h"
#include "tests/support/counting_host.h"
#include "tests/support/memory_stream.h"
#include "tests/support/record_builder.h"

namespace {

using sdwtest::Bytes;

constexpr int64_t kMiB = 1 << 20;

void SetBufferKiB(uint32_t kib) { UTSetGlobalOption(UT_OPTION_READ_BUFFER_KIB, &kib, sizeof kib); }

// Generated once per size and shared by the filter and floor benchmarks.
const sdwbench::GeneratedBody &Body(int64_t megabytes) {
    static std::map<int64_t, std::unique_ptr<sdwbench::GeneratedBody>> bodies;
    auto &body = bodies[megabytes];
    if (!body)
        body = std::make_unique<sdwbench::GeneratedBody>(
            sdwbench::GenerateBody(static_cast<uint64_t>(megabytes * kMiB)));
    return *body;
}

void ReportRead(benchmark::State &state, uint64_t bytes, const sdwtest::MemoryStream &stream) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    const double megabytes = static_cast<double>(bytes) / kMiB;
    state.counters["host_calls_per_MB"] = static_cast<double>(stream.calls.Total()) /
                                          static_cast<double>(state.iterations()) / megabytes;
}

// ReaderGetByte alone, over 8 MiB.
void BM_ReaderBytes(benchmark::State &state) {
    SetBufferKiB(static_cast<uint32_t>(state.range(0)));
    Bytes data(8 * kMiB, 0x41);
    auto stream = sdwtest::MakeStream(data);
    for (auto _ : state) {
        stream->position = 0;
        sdw::StreamReader *reader = sdw::ReaderCreate(&stream->slots);
        uint64_t sum = 0;
        for (uint16_t b; (b = sdw::ReaderGetByte(reader)) != sdw::kEndOfStream;) sum += b;
        benchmark::DoNotOptimize(sum);
        sdw::ReaderRelease(reader);
    }
    ReportRead(state, data.size(), *stream);
}
BENCHMARK(BM_ReaderBytes)->Arg(1)->Arg(2)->Arg(16)->Arg(64);

// The decoders as the walker uses them: a record header, a short block and a
// counted byte string, over a generated body.
void BM_ReaderDecoders(benchmark::State &state) {
    SetBufferKiB(static_cast<uint32_t>(state.range(0)));
    sdwtest::RecordBuilder records;
    while (records.bytes.size() < static_cast<size_t>(8 * kMiB))
        records.Header('X', 24).ShortBlock({1, 2, 3, 4}).CountedBytes(13);
    auto stream = sdwtest::MakeStream(records.Build());
    const uint64_t size = records.bytes.size();
    for (auto _ : state) {
        stream->position = 0;
        sdw::StreamReader *reader = sdw::ReaderCreate(&stream->slots);
        uint64_t sum = 0;
        uint8_t block[16];
        uint8_t count = 0;
        while (sdw::ReaderTell(reader) < size) {
            sum += sdw::ReaderGetU32(reader);
            sdw::ReaderGetShortBlock(reader, block, &count);
            sdw::ReaderSkipCountedBytes(reader);
        }
        benchmark::DoNotOptimize(sum);
        sdw::ReaderRelease(reader);
    }
    ReportRead(state, size, *stream);
}
BENCHMARK(BM_ReaderDecoders)->Arg(1)->Arg(2)->Arg(16)->Arg(64);

// A whole conversion (open, section, body, close) of a generated document of
// range(0) MiB of text through the counting host; bytes processed are text
// bytes.
void BM_FilterThroughput(benchmark::State &state) {
    SetBufferKiB(2);
    const sdwbench::GeneratedBody &body = Body(state.range(0));
    const auto streams = sdwbench::DocumentStreams(body);
    auto storage = sdwbench::MakeViewStorage(streams);
    VwProc *proc = VwAllocProc();
    sdwtest::CountingHost counts;
    counts.Attach(proc);
    for (auto _ : state) {
        counts = sdwtest::CountingHost{};
        storage->open.clear();
        VwFileInfo info;
        if (VwStreamOpen(storage->Handle(), 0, 0, &info, proc) != 0) {
            state.SkipWithError("VwStreamOpen failed");
            break;
        }
        VwStreamSection(storage->Handle(), proc);
        while (!counts.ended) VwStreamRead(storage->Handle(), proc);
        VwStreamClose(storage->Handle(), proc);
    }
    VwFreeProc(proc);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.textBytes));
    state.counters["chars"] = static_cast<double>(counts.chars);
    state.counters["paragraphs"] = static_cast<double>(counts.paragraphBreaks);
}
BENCHMARK(BM_FilterThroughput)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

// The floor: the same counting OutChar, called through the context's slot
// once per text byte of the same document.
void BM_OutCharFloor(benchmark::State &state) {
    const sdwbench::GeneratedBody &body = Body(state.range(0));
    VwProc *proc = VwAllocProc();
    sdwtest::CountingHost counts;
    counts.Attach(proc);
    const sdw::ProcContext *ctx = sdw::ContextOf(proc);
    const auto *text = reinterpret_cast<const uint8_t *>(body.text.data());
    const size_t size = body.text.size();
    for (auto _ : state) {
        for (size_t i = 0; i < size; ++i) sdw::OutChar(ctx, text[i]);
        benchmark::ClobberMemory();
    }
    VwFreeProc(proc);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.textBytes));
}
BENCHMARK(BM_OutCharFloor)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
