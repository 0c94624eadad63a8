// SPDX-License-Identifier: MIT
#include "tests/support/conversion.h"

#include <algorithm>

#include "sdwhostutil.h"
#include "tests/support/recorder.h"

namespace sdwtest {

namespace {

// Drives one conversion from opening to closing and gathers what the recorder heard. The two
// option objects hold global settings for just that long, Convert makes the calls in the order the
// filter expects, and EndSince tells it when to stop reading. ConvertBody wraps a single stream in
// a storage and goes the same way.
constexpr char kEndOfDocument[] = "OutBreak 2 0";

// Sets option 112 for the life of the object and removes it afterwards.
struct BufferSizeOption {
    explicit BufferSizeOption(uint32_t kib) : set(kib != 0) {
        if (set) UTSetGlobalOption(UT_OPTION_READ_BUFFER_KIB, &kib, sizeof kib);
    }
    ~BufferSizeOption() {
        if (set) UTSetGlobalOption(UT_OPTION_READ_BUFFER_KIB, nullptr, 0);
    }
    bool set;
};

// Sets option 113 for the life of the object when a value is given, and
// removes it afterwards.
struct ExtendedOption {
    // A given value of 0 is still set, unlike a buffer size of 0; only an absent value leaves the
    // option alone.
    explicit ExtendedOption(std::optional<uint32_t> value) : set(value.has_value()) {
        if (set) UTSetGlobalOption(UT_OPTION_EXTENDED_DELIVERY, &*value, sizeof *value);
    }
    ~ExtendedOption() {
        if (set) UTSetGlobalOption(UT_OPTION_EXTENDED_DELIVERY, nullptr, 0);
    }
    bool set;
};

bool EndSince(const Recorder &recorder, size_t from) {
    return std::any_of(recorder.calls.begin() + static_cast<std::ptrdiff_t>(from),
                       recorder.calls.end(),
                       [](const RecordedCall &call) { return call.line == kEndOfDocument; });
}

}  // namespace

Conversion Convert(MemoryStorage &storage, const ConversionOptions &options) {
    // Both are set before the proc is allocated and removed on every return, the early one
    // included, so no setting leaks into the next conversion.
    BufferSizeOption option(options.bufferKiB);
    ExtendedOption extended(options.extendedDelivery);
    // The limit is stored in the caller's storage and stays there after the return.
    if (options.maxBytesPerRead != 0)
        storage.faultsByName["StarWriterDocument"].maxPerRead = options.maxBytesPerRead;

    Conversion result;
    Recorder recorder;
    if (options.stopAfterEveryParagraph)
        recorder.breakAnswer = [](uint32_t kind) { return kind == VW_BREAK_PARAGRAPH ? 1 : 0; };
    VwProc *proc = VwAllocProc();
    if (proc == nullptr) return result;
    recorder.Attach(proc);

    VwFileInfo info{};
    result.openStatus = VwStreamOpen(storage.Handle(), 0, 0, &info, proc);
    if (result.openStatus == VW_STATUS_OK) {
        // Without "SfxDocumentInfo" this stays true and reading starts at once; a failed section
        // call skips the reads but still closes the stream.
        bool sectioned = true;
        if (storage.streams.count("SfxDocumentInfo") != 0) {
            result.sectionStatus = VwStreamSection(storage.Handle(), proc);
            sectioned = result.sectionStatus == VW_STATUS_OK;
        }
        while (sectioned && !result.ended && result.reads < options.maxReads) {
            // Marks where this read's calls begin, so that EndSince searches only the new ones.
            size_t before = recorder.calls.size();
            VwStreamRead(storage.Handle(), proc);
            ++result.reads;
            result.ended = EndSince(recorder, before);
        }
        VwStreamClose(storage.Handle(), proc);
    }
    VwFreeProc(proc);
    // Taken after the close, so any call made during it is in the result too.
    result.lines = recorder.Lines();
    result.text = recorder.Text();
    result.userValuesIntact = recorder.UserValuesIntact();
    return result;
}

Conversion ConvertBody(const Bytes &body, const ConversionOptions &options) {
    auto storage = MakeStorage({{"StarWriterDocument", body}});
    return Convert(*storage, options);
}

}  // namespace sdwtest
