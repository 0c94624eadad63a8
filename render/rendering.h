// SPDX-License-Identifier: MIT
// One conversion rendered in several layouts at once: the conversion's
// listener hands each event to every renderer that wants it, and, when the
// caller keeps the texts, also keeps the paragraphs the renderers took, so
// that the result holds the whole document afterwards (the body's in a
// TextStore of their own, the others in the model).
//
// With keepEvents (and keepTexts) it also records the events on a tape
// (render/event_tape.h) that the result keeps, so that the text layout can
// be written afterwards without being rendered now.
//
// When a renderer's sink is stopped (its caller's callback answered
// non-zero), the next listener call that can fail ends the conversion.
#ifndef SDWHOST_RENDER_RENDERING_H
#define SDWHOST_RENDER_RENDERING_H

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "render/document_renderer.h"
#include "render/event_tape.h"
#include "host/text_store.h"
#include "sdwhost.h"

namespace sdwhost {

class Rendering final : public ConversionListener {
public:
    // Throws std::invalid_argument for an unknown layout.
    Rendering(const sdwhost_output *outputs, size_t count, const RendererSettings &settings,
              bool keepTexts, bool keepEvents = false);
    // The sinks hold the address of its stopped flag: it stays where it is made.
    Rendering(const Rendering &) = delete;
    Rendering &operator=(const Rendering &) = delete;

    // A layout records the filter's calls.
    bool WantsTrace() const { return wantsTrace_; }
    // A sink was stopped by its caller.
    bool Stopped() const;

    // After the conversion: each renderer writes its end (or its failure
    // object when the status says the document failed); then the texts kept
    // go into the result's model.
    void End(ConversionResult &result, DocumentStatus status);
    // The tape, after End; null without keepEvents.
    std::shared_ptr<const EventTape> TakeTape() { return std::move(tape_); }
    // The body's paragraphs kept (with keepTexts), after End: they follow
    // the model's own (those kept before the body).
    TextStore TakeBodyTexts() { return std::move(bodyTexts_); }

    void BodyBegins(const DocumentModel &model) override;
    void BodyParagraph(std::string_view text) override;
    void SpanParagraph(size_t span, std::string_view text) override;
    void SpanParagraphKind(size_t span, const ParagraphKind &kind) override;
    bool WantsSpanText() const override { return wantsSpanText_; }
    bool WantsTextOf(size_t span) const override;
    void PageStyleParagraph(std::string_view text) override;
    bool WantsPageStyleText() const override { return wantsPageStyleText_; }
    bool WantsParagraphKinds() const override { return wantsParagraphKinds_; }
    void TraceText(std::string_view lines) override;
    void SpanBegins(size_t span) override;
    void SpanEnds(size_t span) override;
    void BodyParagraphKind(const ParagraphKind &kind) override;
    void StructureBegins(StructureKind kind, uint32_t number) override;
    void CellColumns(uint32_t columns) override;
    void StructureEnds(StructureKind kind) override;

private:
    // The check inline, the throw out of line.
    void FailIfStopped() {
        if (stopped_ && !failedConversion_) FailStopped();
    }
    [[noreturn]] void FailStopped();

    std::vector<std::unique_ptr<RenderSink>> sinks_;
    std::vector<std::unique_ptr<DocumentRenderer>> renderers_;
    bool keep_;
    bool wantsTrace_ = false;
    bool wantsSpanText_ = false;
    bool wantsPageStyleText_ = false;
    bool wantsParagraphKinds_ = false;
    bool failedConversion_ = false;
    bool stopped_ = false;         // a sink is stopped (the sinks set it)
    std::vector<bool> bodySpans_;  // by span: it opened in the body
    // Kept texts, with keep_.
    TextStore bodyTexts_;
    std::vector<std::string> pageStyleParagraphs_;
    std::map<size_t, std::vector<std::string>> spanParagraphs_;
    std::map<size_t, std::vector<ParagraphKind>> spanKinds_;  // of text frames' paragraphs
    std::shared_ptr<EventTape> tape_;                         // with keepEvents
};

// The failure object alone, for an input that gave no conversion (its
// worker died, it could not be opened): the layouts that write one write it.
void RenderFailure(const sdwhost_output *outputs, size_t count, const RendererSettings &settings,
                   DocumentStatus status, std::string_view reason,
                   const std::vector<std::string> &warnings);

}  // namespace sdwhost

#endif
