// SPDX-License-Identifier: MIT
// What a conversion told its renderers, in order, kept with the result so
// that a layout can be written afterwards, from the result alone, with the
// same bytes it gives while the document converts: a caller that wants the
// text layout of some documents only (the Python module's Document.text)
// need not render it for every document.
//
// The tape holds no text: each event names the text by its place in what
// the result's model keeps (the body's paragraphs, a span's, the page
// styles'), and a paragraph's kind by its body paragraph; besides, a copy
// of what the renderers read of the model while the body was read (the
// spans' owners, anchors and parts, the list labels, the paragraphs kept
// before the body).
#ifndef SDWHOST_RENDER_EVENT_TAPE_H
#define SDWHOST_RENDER_EVENT_TAPE_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/conversion.h"
#include "host/text_store.h"
#include "render/document_renderer.h"

namespace sdwhost {

class EventTape {
public:
    explicit EventTape(const RendererSettings &settings) : settings_(settings) {}

    // Recording, as the conversion's listener is called. at is the text's
    // (or kind's) number among those kept so far of its kind (of the span).
    void BodyBegins() { Add(Event::BodyBegins); }
    void BodyParagraph(size_t at) { Add(Event::BodyParagraph, 0, at); }
    void BodyParagraphKind() { Add(Event::BodyParagraphKind); }
    void SpanParagraph(size_t span, size_t at) { Add(Event::SpanParagraph, span, at); }
    void SpanParagraphKind(size_t span, size_t at) { Add(Event::SpanParagraphKind, span, at); }
    void PageStyleParagraph(size_t at) { Add(Event::PageStyleParagraph, 0, at); }
    void SpanBegins(size_t span) { Add(Event::SpanBegins, span); }
    void SpanEnds(size_t span) { Add(Event::SpanEnds, span); }
    void StructureBegins(StructureKind kind, uint32_t number) {
        Add(Event::StructureBegins, static_cast<uint64_t>(kind), number);
    }
    void StructureEnds(StructureKind kind) {
        Add(Event::StructureEnds, static_cast<uint64_t>(kind));
    }
    void CellColumns(uint32_t columns) { Add(Event::CellColumns, 0, columns); }

    // After the conversion, before the texts kept go into the model: where
    // they will stand there, what the renderers read of the model, and how
    // the conversion ended.
    void End(const ConversionResult &result, DocumentStatus status);

    // Writes the document in the layout from the tape and the model the
    // result keeps (whose page styles may have been dropped since): the
    // bytes the layout wrote while the document converted. False when the
    // sink was stopped.
    // bodyTexts are the body's paragraphs the rendering kept apart.
    bool Replay(sdwhost_layout layout, const DocumentModel &kept, const TextStore &bodyTexts,
                RenderSink &sink) const;

private:
    enum class Event : uint8_t {
        BodyBegins,
        BodyParagraph,
        BodyParagraphKind,
        SpanParagraph,
        SpanParagraphKind,
        PageStyleParagraph,
        SpanBegins,
        SpanEnds,
        StructureBegins,
        StructureEnds,
        CellColumns,
    };
    struct Entry {
        Event event;
        uint64_t first;   // the span, the structure's kind
        uint64_t second;  // the text's number, the structure's number, the columns
    };
    void Add(Event event, uint64_t first = 0, uint64_t second = 0) {
        entries_.push_back(Entry{event, first, second});
    }

    RendererSettings settings_;
    std::vector<Entry> entries_;
    // What End saw.
    // Its model: the spans without their texts, the list labels, the
    // paragraphs kept before the body.
    ConversionResult shell_;
    size_t pageStyleBase_ = 0;
    std::vector<size_t> spanTextBase_;  // by span: its paragraphs before the kept ones
    std::vector<size_t> spanKindBase_;
    bool converted_ = false;
    DocumentStatus status_ = DocumentStatus::Failed;
    std::string reason_;
    std::vector<std::string> warnings_;
};

}  // namespace sdwhost

#endif
