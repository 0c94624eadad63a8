// SPDX-License-Identifier: MIT
#include "tests/support/property_run.h"

#include <sstream>

#include "reader/stream_reader.h"
#include "tests/support/recorder.h"

namespace sdwtest {

// Runs one property reader over an in-memory stream and collects what it emitted, where it stopped
// and which slots it called; OnlyWellFormedPropertySpans then checks such lines. The recorder is
// attached before the read so that no output is missed.
PropertyRun RunPropertyReader(PropertyReadFn read, const Bytes &data) {
    PropertyRun run;
    VwProc *proc = VwAllocProc();
    Recorder recorder;
    recorder.Attach(proc);
    auto stream = MakeStream(data);
    sdw::StreamReader *reader = sdw::ReaderCreate(&stream->slots);
    read(sdw::ContextOf(proc), reader);
    // The position must be taken before the reader is released.
    run.endPosition = sdw::ReaderTell(reader);
    sdw::ReaderRelease(reader);
    VwFreeProc(proc);
    run.lines = recorder.Lines();
    run.text = recorder.Text();
    // Copied after the release, so slot calls made while releasing are included.
    run.calls = stream->calls;
    run.userValuesIntact = recorder.UserValuesIntact();
    return run;
}

bool OnlyWellFormedPropertySpans(const std::vector<std::string> &lines) {
    bool open = false;
    int characters = 0;
    for (const std::string &line : lines) {
        std::istringstream in(line);
        std::string routine, kind, id, info;
        in >> routine >> kind >> id >> info;
        if (routine == "OutTagBegin") {
            if (open || kind != "0xA0010004" || id != info) return false;
            open = true;
            characters = 0;
        } else if (routine == "OutChar") {
            if (!open) return false;
            ++characters;
        } else if (routine == "OutTagEnd") {
            // A span needs at least one character, so a begin followed directly by an end fails.
            if (!open || kind != "0xA0010004" || id != "-1" || characters == 0) return false;
            open = false;
        } else {
            return false;
        }
    }
    // A span left open fails, while an empty list of lines passes.
    return !open;
}

}  // namespace sdwtest
