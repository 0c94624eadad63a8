// SPDX-License-Identifier: MIT
#include "render/document_renderer.h"

namespace sdwhost {

// Picks the factory for a layout, so that a running conversion (Rendering) and a lone failure
// report (RenderFailure) build their renderers alike, each on the sink handed in.
std::unique_ptr<DocumentRenderer> MakeRenderer(sdwhost_layout layout,
                                               const RendererSettings &settings, RenderSink &sink) {
    switch (layout) {
        case SDWHOST_LAYOUT_TEXT:
            return MakeTextRenderer(settings, sink);
        case SDWHOST_LAYOUT_JSON:
            return MakeJsonRenderer(settings, sink);
        case SDWHOST_LAYOUT_JSONL:
            return MakeJsonLinesRenderer(settings, sink);
        case SDWHOST_LAYOUT_TRACE:
            return MakeTraceRenderer(settings, sink);
        case SDWHOST_LAYOUT_HTML:
            return MakeHtmlRenderer(settings, sink);
        case SDWHOST_LAYOUT_MARKDOWN:
            return MakeMarkdownRenderer(settings, sink);
    }
    // A value outside the enumeration matches no case; both callers in render/rendering.cpp turn
    // the null into std::invalid_argument.
    return nullptr;
}

}  // namespace sdwhost
