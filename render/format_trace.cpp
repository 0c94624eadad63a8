// SPDX-License-Identifier: MIT
#include "render/document_renderer.h"

namespace sdwhost {

namespace {

// Writes the call trace as the conversion records it; a refused document's
// trace still shows how far the filter got.
class TraceRenderer final : public DocumentRenderer {
public:
    explicit TraceRenderer(RenderSink &output) : output_(output) {}

    void BodyBegins(const sdwhost::DocumentModel &) override {}
    void BodyParagraph(std::string_view) override {}
    void SpanParagraph(size_t, std::string_view) override {}
    bool WantsSpanText() const override { return false; }
    void TraceText(std::string_view lines) override { output_.Write(lines); }
    void Finish(const sdwhost::ConversionResult &, DocumentStatus) override {}

private:
    RenderSink &output_;
};

}  // namespace

std::unique_ptr<DocumentRenderer> MakeTraceRenderer(const RendererSettings &, RenderSink &output) {
    return std::make_unique<TraceRenderer>(output);
}

}  // namespace sdwhost
