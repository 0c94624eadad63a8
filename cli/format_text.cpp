#include <vector>

#include "cli/document_renderer.h"

namespace sdwcat {

namespace {

void WriteLines(DocumentOutput &output, const std::vector<std::string> &lines) {
    for (const std::string &line : lines) {
        output.Write(line);
        output.Write("\n");
    }
}

class TextRenderer final : public DocumentRenderer {
public:
    TextRenderer(bool pageStyles, DocumentOutput &output) : pageStyles_(pageStyles), output_(output) {}

    void BodyBegins(const sdwhost::DocumentModel &) override {}
    void BodyParagraph(std::string_view text) override {
        output_.Write(text);
        output_.Write("\n");
    }
    void SpanParagraph(size_t, std::string_view) override {}
    bool WantsSpanText() const override { return false; }  // body spans are in the body
    void TraceText(std::string_view) override {}

    void Finish(const sdwhost::ConversionResult &result, const DocumentRecord &) override {
        const sdwhost::DocumentModel &model = result.model;
        WriteLines(output_, model.paragraphs);  // empty unless delivered before the body
        if (!pageStyles_) return;
        std::vector<const std::vector<std::string> *> blocks;
        if (!model.pageStyleParagraphs.empty()) blocks.push_back(&model.pageStyleParagraphs);
        for (const sdwhost::Span &span : model.spans)
            if (span.part == sdwhost::DocumentPart::PageStyles && !span.paragraphs.empty())
                blocks.push_back(&span.paragraphs);
        for (const auto *block : blocks) {
            output_.Write("\n");
            WriteLines(output_, *block);
        }
    }

private:
    bool pageStyles_;
    DocumentOutput &output_;
};

}  // namespace

std::unique_ptr<DocumentRenderer> MakeTextRenderer(const RendererSettings &settings,
                                                   DocumentOutput &output) {
    return std::make_unique<TextRenderer>(settings.pageStyles, output);
}

}  // namespace sdwcat
