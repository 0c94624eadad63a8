// SPDX-License-Identifier: MIT
// A host that returns to a point it recorded: it opens a body under
// extended delivery, stops after every paragraph, records its place after
// some reads and reads to the end twice, the second time after going back.
#ifndef SDWTEST_RECORDED_POINT_H
#define SDWTEST_RECORDED_POINT_H

#include <cstddef>
#include <string>
#include <vector>

#include "sdwhostutil.h"
#include "tests/support/conversion.h"
#include "tests/support/memory_stream.h"
#include "tests/support/recorder.h"

namespace sdwtest {

struct PointReads {
    bool opened = false;             // VwStreamOpen took the body
    std::vector<std::string> first;  // the calls from the point to the end
    std::vector<std::string> again;  // the same after returning to it
};

// The calls from the point after `reads` reads of `body` to the document's
// end, the first time and after VwSetData and VwStreamSeek back to it.
inline PointReads ReadFromARecordedPoint(const Bytes &body, int reads) {
    PointReads result;
    UTSetGlobalOption(UT_OPTION_EXTENDED_DELIVERY, "\1\0\0\0", 4);
    auto storage = MakeStorage({{"StarWriterDocument", body}});
    Recorder recorder;
    recorder.breakAnswer = [](uint32_t kind) { return kind == VW_BREAK_PARAGRAPH ? 1 : 0; };
    VwProc *proc = VwAllocProc();
    recorder.Attach(proc);
    VwFileInfo info{};
    result.opened = VwStreamOpen(storage->Handle(), 0, 0, &info, proc) == 0;
    UTSetGlobalOption(UT_OPTION_EXTENDED_DELIVERY, nullptr, 0);
    if (!result.opened) {
        VwFreeProc(proc);
        return result;
    }
    auto readToEnd = [&] {
        const size_t from = recorder.calls.size();
        for (int read = 0; read < 100; ++read) {
            VwStreamRead(storage->Handle(), proc);
            if (recorder.calls.back().line == "OutBreak 2 0") break;
        }
        const std::vector<std::string> lines = recorder.Lines();
        return std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(from),
                                        lines.end());
    };
    for (int read = 0; read < reads; ++read) VwStreamRead(storage->Handle(), proc);
    VwStreamTell(storage->Handle(), proc);
    unsigned char point[VW_SAVE_BLOCK_SIZE];
    VwGetData(point, proc);
    result.first = readToEnd();
    VwSetData(point, proc);
    VwStreamSeek(storage->Handle(), proc);
    result.again = readToEnd();
    VwStreamClose(storage->Handle(), proc);
    VwFreeProc(proc);
    return result;
}

}  // namespace sdwtest

#endif
