// SPDX-License-Identifier: MIT
#include "cli/document_renderer.h"

namespace sdwcat {

namespace {

// Writes the call trace as the conversion records it; a refused document's
// trace still shows how far the filter got.
class TraceRenderer final : public DocumentRenderer {
public:
    explicit TraceRenderer(DocumentOutput &output) : output_(output) {}

    void BodyBegins(const sdwhost::DocumentModel &) override {}
    void BodyParagraph(std::string_view) override {}
    void SpanParagraph(size_t, std::string_view) override {}
    bool WantsSpanText() const override { return false; }
    void TraceText(std::string_view lines) override {
        traced_ = traced_ || !lines.empty();
        output_.Write(lines);
    }
    void Finish(const sdwhost::ConversionResult &, const DocumentRecord &) override {}
    bool TracedAnything() const override { return traced_; }

private:
    DocumentOutput &output_;
    bool traced_ = false;
};

}  // namespace

std::unique_ptr<DocumentRenderer> MakeTraceRenderer(const RendererSettings &,
                                                    DocumentOutput &output) {
    return std::make_unique<TraceRenderer>(output);
}

}  // namespace sdwcat
