// SPDX-License-Identifier: MIT
// sdwhost_result_render: the text layout written afterwards from what a
// rendering's result kept (its model's texts and the tape of its events).
#include <new>

#include "host/result.h"
#include "render/event_tape.h"
#include "render/render_sink.h"
#include "sdwhost.h"

extern "C" sdwhost_status sdwhost_result_render(const sdwhost_result *result, sdwhost_layout layout,
                                                sdwhost_writer write, void *user) {
    if (!result || !result->tape || !write || layout != SDWHOST_LAYOUT_TEXT)
        return SDWHOST_ERROR_INVALID_ARGUMENT;
    static const sdwhost::DocumentModel kNothing;
    static const sdwhost::TextStore kNoTexts;
    const sdwhost::DocumentModel &kept = result->document ? result->document->model : kNothing;
    const sdwhost::TextStore &bodyTexts = result->document ? result->document->bodyTexts : kNoTexts;
    try {
        sdwhost::RenderSink sink(write, user);
        return result->tape->Replay(layout, kept, bodyTexts, sink) ? SDWHOST_OK
                                                                   : SDWHOST_ERROR_STOPPED;
    } catch (const std::bad_alloc &) {
        return SDWHOST_ERROR_OUT_OF_MEMORY;
    } catch (...) {
        return SDWHOST_ERROR_FAILED;
    }
}
