// SPDX-License-Identifier: MIT
#include <map>
#include <optional>

#include "render/document_renderer.h"
#include "render/json_blocks.h"
#include "render/json_metadata.h"
#include "render/json_writer.h"
#include "render/path_text.h"
#include "render/span_texts.h"
#include "sdwfilter.h"

namespace sdwhost {

namespace {

void Strings(JsonWriter &json, const std::vector<std::string> &values) {
    json.BeginArray();
    for (const std::string &value : values) json.String(value);
    json.EndArray();
}

void Properties(JsonWriter &json, const sdwhost::DocumentModel &model) {
    json.BeginObject();
    std::vector<std::string> userFields;
    for (const sdwhost::Property &property : model.properties) {
        if (property.id == VW_PROP_USER_FIELD)
            userFields.push_back(property.value);
        else
            json.Key(property.name).String(property.value);
    }
    json.Key("userFields");
    Strings(json, userFields);
    json.EndObject();
}

// With extended delivery each entry says who saved it and when, in full.
void Versions(JsonWriter &json, const sdwhost::DocumentModel &model, bool extended) {
    json.BeginArray();
    for (const sdwhost::Version &version : model.versions) {
        json.BeginObject();
        json.Key("text");
        json.StringOrNull(version.text);
        json.Key("comment");
        json.StringOrNull(version.comment);
        json.Key("date");
        json.StringOrNull(version.date);
        if (extended) {
            json.Key("author");
            json.StringOrNull(version.author);
            json.Key("dateTime");
            json.StringOrNull(version.dateTime);
        }
        json.EndObject();
    }
    json.EndArray();
}

void Owner(JsonWriter &json, const std::optional<sdwhost::OwnerObject> &owner) {
    if (!owner) {
        json.Null();
        return;
    }
    json.BeginObject();
    json.Key("id").Number(owner->id);
    json.Key("kind").Number(owner->kind);
    json.Key("info").BeginInlineArray();
    for (int32_t field : owner->info) json.Number(field);
    json.EndArray();
    json.EndObject();
}

// With extended delivery a span says what it is and where it stands.
void SpanFields(JsonWriter &json, const sdwhost::Span &span, bool extended) {
    json.Key("tag").Number(span.tagId);
    if (extended) {
        json.Key("type").String(SpanType(span));
        json.Key("anchor");
        WriteAnchor(json, span);
        if (span.comment) WriteComment(json, *span.comment);
    }
    json.Key("part").String(span.part == sdwhost::DocumentPart::Body ? "body" : "pageStyles");
    json.Key("object");
    Owner(json, span.owner);
    json.Key("reference");
    if (span.referenceKind)
        json.Number(*span.referenceKind);
    else
        json.Null();
    json.Key("closedByHost").Bool(span.closedByHost);
}

// Writes the object's head when the body begins, the body's paragraphs as
// they come, and the rest at the end; page-style text and spans' paragraphs
// wait in SpanTexts as the output's own bytes (each string after the
// separator it takes in its array), so that they are handed on at the end
// in large pieces as they lie: a body span's paragraph that is the whole
// body paragraph just written (it comes right after it, before any span
// begins or ends) takes its quoted bytes from the writer's buffer, so each
// text is quoted once.
class JsonRenderer final : public DocumentRenderer {
public:
    JsonRenderer(const RendererSettings &settings, bool oneLine, RenderSink &output)
        : file_(settings.file),
          extended_(settings.extended),
          json_(!oneLine),
          output_(output),
          spanSeparator_(json_.Separator(kSpanParagraphDepth)),
          pageStyleSeparator_(json_.Separator(kPageStyleParagraphDepth)) {}

    void BodyBegins(const sdwhost::DocumentModel &model) override {
        json_.BeginObject();
        PathField(json_, "file", file_);
        json_.Key("properties");
        Properties(json_, model);
        if (extended_) {
            json_.Key("metadata");
            WriteMetadata(json_, model);
        }
        json_.Key("versions");
        Versions(json_, model, extended_);
        json_.Key("statistics");
        WriteStatistics(json_, model.statistics);
        json_.Key("paragraphs");
        json_.BeginArray();
        for (const std::string &paragraph : model.paragraphs) json_.String(paragraph);
        begun_ = true;
        model_ = &model;
        Drain(0);
    }

    // The writer's buffer is drained before a paragraph, not after it, so
    // that the paragraph's quoted bytes are there for the spans over it.
    void BodyParagraph(std::string_view text) override {
        lastQuoted_ = {};
        Drain(kPiece);
        const size_t from = json_.Pending();
        json_.Utf8String(text);
        const std::string_view written = json_.Written().substr(from);
        lastQuoted_ = written.substr(written.find('"'));
        lastBody_ = text;
    }

    void SpanParagraph(size_t span, std::string_view text) override {
        const bool body = model_ != nullptr && span < model_->spans.size() &&
                          model_->spans[span].part == sdwhost::DocumentPart::Body;
        if (body && !lastQuoted_.empty() && text.data() == lastBody_.data() &&
            text.size() == lastBody_.size())
            spans_.AddBytes(span, spanSeparator_, lastQuoted_);
        else
            spans_.AddBytes(span, spanSeparator_, Quote(text));
    }
    void SpanBegins(size_t) override { lastQuoted_ = {}; }
    void SpanEnds(size_t) override { lastQuoted_ = {}; }
    void SpanParagraphKind(size_t span, const sdwhost::ParagraphKind &kind) override {
        frameKinds_[span].push_back(kind);
    }
    bool WantsSpanText() const override { return true; }
    void PageStyleParagraph(std::string_view text) override {
        lastQuoted_ = {};
        spans_.AddBytes(SpanTexts::kPageStyleText, pageStyleSeparator_, Quote(text));
    }
    bool WantsPageStyleText() const override { return true; }
    bool WantsParagraphKinds() const override { return true; }  // for the blocks
    void TraceText(std::string_view) override {}

    void Finish(const sdwhost::ConversionResult &result, DocumentStatus status) override {
        const sdwhost::DocumentModel &model = result.model;
        lastQuoted_ = {};
        model_ = nullptr;
        if (!begun_) BodyBegins(model);
        json_.EndArray();
        json_.Key("pageStyleParagraphs");
        json_.BeginArray();
        for (const std::string &paragraph : model.pageStyleParagraphs) json_.String(paragraph);
        WriteKept(SpanTexts::kPageStyleText);
        json_.EndArray();
        json_.Key("spans");
        json_.BeginArray();
        for (size_t index = 0; index < model.spans.size(); ++index) {
            const sdwhost::Span &span = model.spans[index];
            json_.BeginObject();
            SpanFields(json_, span, extended_);
            json_.Key("paragraphs");
            json_.BeginArray();
            for (const std::string &paragraph : span.paragraphs) json_.String(paragraph);
            WriteKept(index);
            json_.EndArray();
            WriteFrameBlocks(model, index);
            json_.EndObject();
        }
        json_.EndArray();
        if (extended_) {
            WriteStorageParts(json_, model);
            json_.Key("blocks");
            WriteBlocks(json_, model, [&] { Drain(kPiece); });
            json_.Key("sections");
            WriteSections(json_, model);
        }
        json_.Key("warnings");
        Strings(json_, result.warnings);
        json_.Key("status").String(StatusName(status));
        json_.EndObject();
        Drain(0);
        output_.Write("\n");
    }

    // A document that failed is an object too, so a reader of the stream
    // meets every document: its file, status, error and warnings, after
    // what was written of it before it failed.
    void Failed(DocumentStatus status, std::string_view reason,
                const std::vector<std::string> &warnings) override {
        if (begun_) {
            json_.EndArray();
        } else {
            json_.BeginObject();
            PathField(json_, "file", file_);
        }
        json_.Key("status").String(StatusName(status));
        json_.Key("error").String(reason);
        json_.Key("warnings");
        Strings(json_, warnings);
        json_.EndObject();
        Drain(0);
        output_.Write("\n");
    }

private:
    static constexpr size_t kPiece = 1 << 16;
    // How deep the arrays of a span's paragraphs and of the page-style
    // paragraphs lie: the document's object, "spans", the span's object.
    static constexpr size_t kSpanParagraphDepth = 4;
    static constexpr size_t kPageStyleParagraphDepth = 2;

    // The paragraphs kept aside under key, as strings of the open array:
    // pieces read from the file go on as they are, past the writer.
    void WriteKept(size_t key) {
        if (!spans_.Has(key)) return;
        size_t comma = json_.ValuesFollow();
        spans_.ForEachPiece(key, [&](std::string_view piece) {
            piece.remove_prefix(comma);
            comma = 0;
            if (piece.size() < kPiece) {
                json_.Raw(piece);
                Drain(kPiece);
                return;
            }
            Drain(0);
            output_.Write(piece);
        });
    }

    // A paragraph's text as a JSON string, valid until the next call.
    std::string_view Quote(std::string_view text) {
        quoter_.ClearWritten();
        quoter_.Utf8String(text);
        return quoter_.Written();
    }

    // A text frame's paragraphs as blocks, each named by its index among
    // the span's paragraphs (extended delivery only).
    void WriteFrameBlocks(const sdwhost::DocumentModel &model, size_t index) {
        const sdwhost::Span &span = model.spans[index];
        const auto kept = frameKinds_.find(index);
        const std::vector<sdwhost::ParagraphKind> &kinds =
            kept != frameKinds_.end() ? kept->second : span.kinds;
        if (!extended_ ||
            (kinds.empty() && !(span.owner && span.owner->kind == VW_OBJECT_TEXT_FRAME &&
                                span.part == sdwhost::DocumentPart::Body)))
            return;
        json_.Key("blocks").BeginArray();
        for (size_t at = 0; at < kinds.size(); ++at)
            WriteParagraphBlock(json_, model, kinds[at], at);
        json_.EndArray();
    }

    void Drain(size_t atLeast) {
        if (json_.Pending() < atLeast) return;
        output_.Write(json_.Written());
        json_.ClearWritten();
    }

    std::string file_;
    bool extended_;
    JsonWriter json_;
    RenderSink &output_;
    std::string spanSeparator_;       // before a span's paragraph
    std::string pageStyleSeparator_;  // before a page-style paragraph
    SpanTexts spans_;                 // each after its separator, quoted
    JsonWriter quoter_{false};
    const sdwhost::DocumentModel *model_ = nullptr;  // the builder's, while the body is read
    std::string_view lastBody_;                      // the last body paragraph's text, as given
    std::string_view lastQuoted_;  // and its quoted bytes in json_'s buffer (empty: none)
    std::map<size_t, std::vector<sdwhost::ParagraphKind>>
        frameKinds_;  // a frame span's paragraphs'
    bool begun_ = false;
};

}  // namespace

std::unique_ptr<DocumentRenderer> MakeJsonRenderer(const RendererSettings &settings,
                                                   RenderSink &output) {
    return std::make_unique<JsonRenderer>(settings, false, output);
}

std::unique_ptr<DocumentRenderer> MakeJsonLinesRenderer(const RendererSettings &settings,
                                                        RenderSink &output) {
    return std::make_unique<JsonRenderer>(settings, true, output);
}

}  // namespace sdwhost
