// SPDX-License-Identifier: MIT
#include "render/rendering.h"

#include <stdexcept>

#include "host/document_error.h"

namespace sdwhost {

// Fans one conversion out to several outputs: each event goes to the renderers in turn, which
// write through sinks that share one stop flag. The constructor asks the renderers what they need,
// and span and page-style text is handed on by those answers. Texts to be kept gather here, beside
// an optional tape that is given their indices, until End moves them into the result's model.
// SpanBegins has to come before a span's paragraphs, since it marks the span as body.
Rendering::Rendering(const sdwhost_output *outputs, size_t count, const RendererSettings &settings,
                     bool keepTexts, bool keepEvents)
    : keep_(keepTexts) {
    for (size_t index = 0; index < count; ++index) {
        // Each sink is allocated on its own, so the reference its renderer gets stays valid while
        // the vector grows.
        sinks_.push_back(
            std::make_unique<RenderSink>(outputs[index].write, outputs[index].user, &stopped_));
        std::unique_ptr<DocumentRenderer> renderer =
            MakeRenderer(outputs[index].layout, settings, *sinks_.back());
        if (!renderer) throw std::invalid_argument("unknown layout");
        // These flags are the union over the outputs: one renderer that wants something is enough.
        wantsTrace_ = wantsTrace_ || outputs[index].layout == SDWHOST_LAYOUT_TRACE;
        wantsSpanText_ = wantsSpanText_ || renderer->WantsSpanText();
        wantsPageStyleText_ = wantsPageStyleText_ || renderer->WantsPageStyleText();
        wantsParagraphKinds_ = wantsParagraphKinds_ || renderer->WantsParagraphKinds();
        renderers_.push_back(std::move(renderer));
    }
    // Kept texts need the span texts and paragraph kinds even if no output asks for them.
    wantsSpanText_ = wantsSpanText_ || keep_;
    wantsParagraphKinds_ = wantsParagraphKinds_ || keep_;
    if (keep_ && keepEvents) {
        // The events the text layout is written from afterwards: those it
        // asks for, as if it were rendered now.
        RenderSink none(nullptr, nullptr);
        // This renderer is only asked what it wants and then dropped; its sink has no callback, so
        // nothing could be written.
        std::unique_ptr<DocumentRenderer> text = MakeTextRenderer(settings, none);
        wantsSpanText_ = wantsSpanText_ || text->WantsSpanText();
        wantsPageStyleText_ = wantsPageStyleText_ || text->WantsPageStyleText();
        wantsParagraphKinds_ = wantsParagraphKinds_ || text->WantsParagraphKinds();
        tape_ = std::make_shared<EventTape>(settings);
    }
}

bool Rendering::Stopped() const { return stopped_; }

void Rendering::FailStopped() {
    // Set before the throw, so that it still tells of the failure once the exception has left.
    failedConversion_ = true;
    throw DocumentError(ProblemKind::HostFailure, "stopped by a callback");
}

void Rendering::BodyBegins(const DocumentModel &model) {
    FailIfStopped();
    for (auto &renderer : renderers_) renderer->BodyBegins(model);
    if (tape_) tape_->BodyBegins();
}

void Rendering::BodyParagraph(std::string_view text) {
    FailIfStopped();
    for (auto &renderer : renderers_) renderer->BodyParagraph(text);
    // The count before Add is the index this text is about to get, so the tape has to be told
    // first.
    if (tape_) tape_->BodyParagraph(bodyTexts_.Count());
    if (keep_) bodyTexts_.Add(text);
}

// Body spans' paragraphs go to the renderers that want them, page-style
// spans' to those that want page-style text; the others find them in the
// model.
void Rendering::SpanParagraph(size_t span, std::string_view text) {
    FailIfStopped();
    // A span that SpanBegins has not announced counts as page-style, also when its number lies
    // beyond the vector.
    const bool body = span < bodySpans_.size() && bodySpans_[span];
    for (auto &renderer : renderers_)
        if (body ? renderer->WantsSpanText() : renderer->WantsPageStyleText())
            renderer->SpanParagraph(span, text);
    if (!keep_) return;
    std::vector<std::string> &texts = spanParagraphs_[span];
    // As with body texts, the size before the append is the new paragraph's index within its span.
    if (tape_) tape_->SpanParagraph(span, texts.size());
    texts.emplace_back(text);
}

// Kept texts and the event tape take every span's; else the span's text is
// wanted if a renderer wants it.
bool Rendering::WantsTextOf(size_t span) const {
    // With texts kept the constructor has set wantsSpanText_, so the answer is then yes for every
    // span.
    if (keep_ || tape_) return wantsSpanText_;
    for (const auto &renderer : renderers_)
        if (renderer->WantsTextOf(span)) return true;
    return false;
}

void Rendering::SpanParagraphKind(size_t span, const ParagraphKind &kind) {
    // Kinds go to renderers for body spans alone; those of page-style spans are just kept.
    const bool body = span < bodySpans_.size() && bodySpans_[span];
    for (auto &renderer : renderers_)
        if (body && renderer->WantsSpanText()) renderer->SpanParagraphKind(span, kind);
    if (!keep_) return;
    std::vector<ParagraphKind> &kinds = spanKinds_[span];
    // Kinds are counted apart from the span's texts, so this index is one into spanKinds_.
    if (tape_) tape_->SpanParagraphKind(span, kinds.size());
    kinds.push_back(kind);
}

void Rendering::PageStyleParagraph(std::string_view text) {
    FailIfStopped();
    for (auto &renderer : renderers_)
        if (renderer->WantsPageStyleText()) renderer->PageStyleParagraph(text);
    // Told before the append, for the same reason as in BodyParagraph.
    if (tape_) tape_->PageStyleParagraph(pageStyleParagraphs_.size());
    if (keep_) pageStyleParagraphs_.emplace_back(text);
}

void Rendering::TraceText(std::string_view lines) {
    // Handed on before the check, unlike the other events: a callback that stops at these lines
    // ends the conversion here, not at the next event.
    for (auto &renderer : renderers_) renderer->TraceText(lines);
    FailIfStopped();
}

void Rendering::SpanBegins(size_t span) {
    FailIfStopped();
    // Numbers skipped are filled in as not body: if span 3 comes first, 0 to 2 are false.
    if (span >= bodySpans_.size()) bodySpans_.resize(span + 1);
    bodySpans_[span] = true;
    for (auto &renderer : renderers_) renderer->SpanBegins(span);
    if (tape_) tape_->SpanBegins(span);
}

void Rendering::SpanEnds(size_t span) {
    FailIfStopped();
    for (auto &renderer : renderers_) renderer->SpanEnds(span);
    if (tape_) tape_->SpanEnds(span);
}

void Rendering::BodyParagraphKind(const ParagraphKind &kind) {
    for (auto &renderer : renderers_) renderer->BodyParagraphKind(kind);
    if (tape_) tape_->BodyParagraphKind();
}

void Rendering::StructureBegins(StructureKind kind, uint32_t number) {
    FailIfStopped();
    for (auto &renderer : renderers_) renderer->StructureBegins(kind, number);
    if (tape_) tape_->StructureBegins(kind, number);
}

void Rendering::CellColumns(uint32_t columns) {
    for (auto &renderer : renderers_) renderer->CellColumns(columns);
    if (tape_) tape_->CellColumns(columns);
}

void Rendering::StructureEnds(StructureKind kind) {
    FailIfStopped();
    for (auto &renderer : renderers_) renderer->StructureEnds(kind);
    if (tape_) tape_->StructureEnds(kind);
}

namespace {

// The items kept go after those of to: taken whole when to is empty (as it
// mostly is: the model keeps a text only when nobody took it).
template <typename Item>
void MoveAfter(std::vector<Item> &to, std::vector<Item> &kept) {
    // The swap takes the whole buffer without moving single items and leaves kept empty.
    if (to.empty()) {
        to.swap(kept);
        return;
    }
    to.reserve(to.size() + kept.size());
    for (Item &item : kept) to.push_back(std::move(item));
}

}  // namespace

void Rendering::End(ConversionResult &result, DocumentStatus status) {
    for (auto &renderer : renderers_) {
        // An error with any status other than Failed or Unreadable reaches no renderer: neither
        // Finish nor Failed is called.
        if (!result.error)
            renderer->Finish(result, status);
        else if (status == DocumentStatus::Failed || status == DocumentStatus::Unreadable)
            renderer->Failed(status, result.error->what(), result.warnings);
    }
    if (!keep_) return;
    if (tape_) tape_->End(result, status);
    DocumentModel &model = result.model;
    MoveAfter(model.pageStyleParagraphs, pageStyleParagraphs_);
    // Texts of a span number the model does not have are not moved, and go with the clear below.
    for (auto &[span, texts] : spanParagraphs_)
        if (span < model.spans.size()) MoveAfter(model.spans[span].paragraphs, texts);
    for (auto &[span, kinds] : spanKinds_)
        if (span < model.spans.size()) MoveAfter(model.spans[span].kinds, kinds);
    // What was moved from is still in these containers, so they are emptied.
    pageStyleParagraphs_.clear();
    spanParagraphs_.clear();
    spanKinds_.clear();
}

void RenderFailure(const sdwhost_output *outputs, size_t count, const RendererSettings &settings,
                   DocumentStatus status, std::string_view reason,
                   const std::vector<std::string> &warnings) {
    for (size_t index = 0; index < count; ++index) {
        // Each output has a sink of its own without a shared flag, so one that stops does not keep
        // the next from getting its failure.
        RenderSink sink(outputs[index].write, outputs[index].user);
        std::unique_ptr<DocumentRenderer> renderer =
            MakeRenderer(outputs[index].layout, settings, sink);
        if (!renderer) throw std::invalid_argument("unknown layout");
        renderer->Failed(status, reason, warnings);
    }
}

}  // namespace sdwhost
