// SPDX-License-Identifier: MIT
// The filter's own time on a document file: the reference host's OLE2
// storage streams and a host whose routines only count, so that sdwcat's
// time on the same file can be set against it.
//
//     filter_time FILE [REPEATS]     prints the best time in seconds
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "host/document_error.h"
#include "host/ole_document.h"
#include "host/storage_stream.h"
#include "sdwfilter.h"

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

double ConvertOnce(const char *path, Counts &counts) {
    auto started = std::chrono::steady_clock::now();
    sdwhost::OleDocument document = sdwhost::OleDocument::FromPath(path);
    sdwhost::StorageStream storage(document.Root());
    VwProc *proc = VwAllocProc();
    uint32_t ignored = 0;
    VwLocalUp(0, &ignored, proc);
    VwSetSoRtn(VW_OUT_CHAR, reinterpret_cast<VwFunc>(CountChar), proc);
    VwSetSoRtn(VW_OUT_BREAK, reinterpret_cast<VwFunc>(CountBreak), proc);
    VwSetUser(reinterpret_cast<VwUser>(&counts), 0, proc);
    VwFileInfo info{};
    if (VwStreamOpen(storage.Handle(), 0, 0, &info, proc) == VW_STATUS_OK) {
        if (VwStreamSection(storage.Handle(), proc) == VW_STATUS_OK)
            while (!counts.ended) VwStreamRead(storage.Handle(), proc);
        VwStreamClose(storage.Handle(), proc);
    }
    VwFreeProc(proc);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: filter_time FILE [REPEATS]\n");
        return 2;
    }
    int repeats = argc > 2 ? std::atoi(argv[2]) : 3;
    try {
        double best = 1e30;
        Counts counts;
        for (int i = 0; i < repeats; ++i) {
            counts = Counts{};
            double seconds = ConvertOnce(argv[1], counts);
            if (seconds < best) best = seconds;
        }
        std::printf("%.3f %llu\n", best, counts.chars);
        return 0;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "filter_time: %s\n", error.what());
        return 1;
    }
}
