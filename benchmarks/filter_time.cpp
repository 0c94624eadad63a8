// SPDX-License-Identifier: MIT
// The filter's own time on a document file: the reference host's OLE2
// storage streams and a host whose routines only count, so that sdwcat's
// time on the same file can be set against it. With --extended the filter
// delivers as sdwcat asks it to by default (global option 113).
//
//     filter_time FILE|DIRECTORY [REPEATS] [--extended]
//
// A directory: every file in it, one after the other, timed as a whole;
// then each file's streams are read into memory first (not timed) and the
// filter's CPU time is taken over those alone, through a storage that
// copies nothing (benchmarks/view_storage.h): the filter's own share,
// without opening the compound file.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gsf/gsf-infile.h>
#include <gsf/gsf-input.h>

#include "benchmarks/view_storage.h"
#include "host/document_error.h"
#include "host/gobject_ptr.h"
#include "host/ole_document.h"
#include "host/storage_stream.h"
#include "sdwfilter.h"
#include "sdwhostutil.h"

namespace {

struct Counts {
    unsigned long long chars = 0;
    bool ended = false;
};

int32_t VW_CALL CountChar(uint32_t, VwUser user1, VwUser) {
    ++reinterpret_cast<Counts *>(user1)->chars;
    return 0;
}

int32_t VW_CALL CountBreak(uint32_t kind, uint32_t, VwUser user1, VwUser) {
    if (kind == VW_BREAK_DOCUMENT) reinterpret_cast<Counts *>(user1)->ended = true;
    return 0;
}

// Counts what the filter delivers from the storage.
void Convert(VwHostStream *storage, Counts &counts) {
    VwProc *proc = VwAllocProc();
    uint32_t ignored = 0;
    VwLocalUp(0, &ignored, proc);
    VwSetSoRtn(VW_OUT_CHAR, reinterpret_cast<VwFunc>(CountChar), proc);
    VwSetSoRtn(VW_OUT_BREAK, reinterpret_cast<VwFunc>(CountBreak), proc);
    VwSetUser(reinterpret_cast<VwUser>(&counts), 0, proc);
    VwFileInfo info{};
    if (VwStreamOpen(storage, 0, 0, &info, proc) == VW_STATUS_OK) {
        if (VwStreamSection(storage, proc) == VW_STATUS_OK)
            while (!counts.ended) VwStreamRead(storage, proc);
        VwStreamClose(storage, proc);
    }
    VwFreeProc(proc);
}

double ConvertOnce(const char *path, Counts &counts) {
    auto started = std::chrono::steady_clock::now();
    sdwhost::OleDocument document = sdwhost::OleDocument::FromPath(path);
    sdwhost::StorageStream storage(document.Root());
    Convert(storage.Handle(), counts);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

// The streams at the top of the file's storage, each read whole.
std::map<std::string, sdwtest::Bytes> ReadStreams(const char *path) {
    sdwhost::OleDocument document = sdwhost::OleDocument::FromPath(path);
    std::map<std::string, sdwtest::Bytes> streams;
    GsfInfile *root = document.Root();
    for (int i = 0; i < gsf_infile_num_children(root); ++i) {
        sdwhost::GObjectPtr<GsfInput> child(gsf_infile_child_by_index(root, i));
        const char *name = gsf_infile_name_by_index(root, i);
        if (!child || !name) continue;
        sdwtest::Bytes bytes(static_cast<size_t>(gsf_input_size(child.get())));
        if (!bytes.empty() && !gsf_input_read(child.get(), bytes.size(), bytes.data())) continue;
        streams.emplace(name, std::move(bytes));
    }
    return streams;
}

// The files to convert: FILE itself, or the files in the directory FILE, in
// name order.
std::vector<std::string> Inputs(const char *path) {
    std::vector<std::string> files;
    if (!std::filesystem::is_directory(path)) return {path};
    for (const auto &entry : std::filesystem::directory_iterator(path))
        if (entry.is_regular_file()) files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

double CpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace

// Prints the best wall-clock seconds of the repeats, the characters
// delivered, the best CPU seconds (user and system) of the repeats, and the
// filter's CPU seconds over the streams in memory.
int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: filter_time FILE|DIRECTORY [REPEATS] [--extended]\n");
        return 2;
    }
    int repeats = argc > 2 ? std::atoi(argv[2]) : 3;
    if (argc > 3 && std::strcmp(argv[3], "--extended") == 0) {
        const uint32_t on = 1;
        UTSetGlobalOption(UT_OPTION_EXTENDED_DELIVERY, &on, sizeof on);
    }
    try {
        const std::vector<std::string> files = Inputs(argv[1]);
        double best = 1e30, bestCpu = 1e30;
        unsigned long long chars = 0;
        for (int i = 0; i < repeats; ++i) {
            const double cpu = CpuSeconds();
            double seconds = 0;
            chars = 0;
            for (const std::string &file : files) {
                Counts counts;
                try {
                    seconds += ConvertOnce(file.c_str(), counts);
                } catch (const sdwhost::DocumentError &) {
                    continue;  // not a document the host opens: left out
                }
                chars += counts.chars;
            }
            best = std::min(best, seconds);
            bestCpu = std::min(bestCpu, CpuSeconds() - cpu);
        }
        // What taking the CPU clock twice costs, left out of the figure below.
        double clockCost = CpuSeconds();
        for (int i = 0; i < 1000; ++i) CpuSeconds();
        clockCost = (CpuSeconds() - clockCost) / 1000 * 2;
        double memoryCpu = 0;  // CPU seconds of the filter over streams in memory
        for (const std::string &file : files) {
            std::map<std::string, sdwtest::Bytes> streams;
            try {
                streams = ReadStreams(file.c_str());
            } catch (const sdwhost::DocumentError &) {
                continue;
            }
            auto storage = sdwbench::MakeViewStorage(streams);
            Counts counts;
            const double cpu = CpuSeconds();
            Convert(storage->Handle(), counts);
            memoryCpu += std::max(0.0, CpuSeconds() - cpu - clockCost);
        }
        std::printf("%.3f %llu %.3f %.3f\n", best, chars, bestCpu, memoryCpu);
        return 0;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "filter_time: %s\n", error.what());
        return 1;
    }
}
