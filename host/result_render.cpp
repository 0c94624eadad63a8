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
    const sdwhost::DocumentModel &kept = result->document ? result->document->model : kNothing;
    try {
        sdwhost::RenderSink sink(write, user);
        return result->tape->Replay(layout, kept, sink) ? SDWHOST_OK : SDWHOST_ERROR_STOPPED;
    } catch (const std::bad_alloc &) {
        return SDWHOST_ERROR_OUT_OF_MEMORY;
    } catch (...) {
        return SDWHOST_ERROR_FAILED;
    }
}
