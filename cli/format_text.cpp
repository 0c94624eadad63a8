/*
 * Writes a document as plain text, sending body paragraphs to the output as they arrive and
 * keeping page-style texts in memory until Finish. The conversion calls the paragraph methods
 * first; Finish then writes the model's own paragraphs, followed by the stored blocks. When page
 * styles are not wanted, nothing is stored and Finish stops after the paragraphs.
 */
#include <vector>

#include "cli/document_renderer.h"
#include "cli/span_texts.h"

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
    // Only page-style spans come here: body spans' text is in the body.
    void SpanParagraph(size_t span, std::string_view text) override {
        // The key is the span's index, which Finish uses again to look the text up by its position
        // in model.spans.
        if (pageStyles_) pageStyleTexts_.Add(span, text);
    }
    bool WantsSpanText() const override { return false; }
    // Page styles come before the body but are written after it.
    void PageStyleParagraph(std::string_view text) override {
        if (pageStyles_) pageStyleTexts_.Add(SpanTexts::kPageStyleText, text);
    }
    bool WantsPageStyleText() const override { return true; }
    void TraceText(std::string_view) override {}

    void Finish(const sdwhost::ConversionResult &result, const DocumentRecord &) override {
        const sdwhost::DocumentModel &model = result.model;
        WriteLines(output_, model.paragraphs);  // empty unless delivered before the body
        if (!pageStyles_) return;
        WriteBlock(SpanTexts::kPageStyleText);
        // Blocks follow the order of the spans: with a body span at 0 and page-style spans at 1
        // and 2, blocks 1 and 2 are tried.
        for (size_t index = 0; index < model.spans.size(); ++index)
            if (model.spans[index].part == sdwhost::DocumentPart::PageStyles) WriteBlock(index);
    }

private:
    // A block of page-style text, after a blank line.
    void WriteBlock(size_t key) {
        // Leaving before the newline keeps a key without text from adding a stray blank line.
        if (!pageStyleTexts_.Has(key)) return;
        output_.Write("\n");
        pageStyleTexts_.ForEach(key, [&](std::string_view line) {
            output_.Write(line);
            output_.Write("\n");
        });
    }

    bool pageStyles_;
    // Held by reference, so the output must outlive the renderer.
    DocumentOutput &output_;
    SpanTexts pageStyleTexts_;
};

}  // namespace

std::unique_ptr<DocumentRenderer> MakeTextRenderer(const RendererSettings &settings,
                                                   DocumentOutput &output) {
    return std::make_unique<TextRenderer>(settings.pageStyles, output);
}

}  // namespace sdwcat
