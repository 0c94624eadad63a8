// SPDX-License-Identifier: MIT
// What a host that writes as it converts is told, so that no document's text
// piles up in memory: the body's paragraphs, the page styles' and those of
// the embedded text spans are handed over as each ends instead of being kept
// in the model, and the call trace in pieces. Properties and the spans'
// other fields stay in the model.
#ifndef SDWHOST_CONVERSION_LISTENER_H
#define SDWHOST_CONVERSION_LISTENER_H

#include <cstddef>
#include <string_view>

#include "host/document_model.h"

namespace sdwhost {

class ConversionListener {
public:
    virtual ~ConversionListener() = default;

    // The section is read: properties, versions, statistics and page styles
    // are in the model; the body comes next.
    virtual void BodyBegins(const DocumentModel &model) = 0;
    // A body paragraph, valid UTF-8 (as every paragraph's text here).
    virtual void BodyParagraph(std::string_view text) = 0;
    // With extended delivery, right before each BodyParagraph: its style
    // (named in model.styleNames) and kind.
    virtual void BodyParagraphKind(const ParagraphKind &kind) { (void)kind; }
    // Whether the model keeps the body paragraphs' kinds too
    // (DocumentModel::paragraphKinds), for what is written from the model
    // at the end; a listener that takes each kind as it comes needs none.
    virtual bool WantsParagraphKinds() const { return true; }
    // A paragraph of the span model.spans[span]: of a body span only when
    // WantsSpanText says so, of a page-style span only when
    // WantsPageStyleText does (else it stays in the span).
    virtual void SpanParagraph(size_t span, std::string_view text) = 0;
    // With extended delivery, right before each SpanParagraph of a body
    // text frame's span: the paragraph's style and kind, as a body
    // paragraph's (its lists numbered among the body's).
    virtual void SpanParagraphKind(size_t span, const ParagraphKind &kind) {
        (void)span;
        (void)kind;
    }
    virtual bool WantsSpanText() const = 0;
    // Whether the paragraphs of the body span model.spans[span] are wanted,
    // asked once as it opens (its owner and reference known): a listener
    // that uses only some spans' text spares the others' delivery.
    virtual bool WantsTextOf(size_t span) const {
        (void)span;
        return WantsSpanText();
    }
    // A paragraph of page-style text outside any span, UTF-8; only when
    // WantsPageStyleText says so (else it stays in the model). Page styles
    // are read before the body.
    virtual void PageStyleParagraph(std::string_view) {}
    virtual bool WantsPageStyleText() const { return false; }
    // Lines of the call trace, in order (only when the trace is recorded).
    virtual void TraceText(std::string_view lines) = 0;
    // The body span model.spans[span] opened (its owner and reference are
    // set), or closed (closedByHost is set).
    virtual void SpanBegins(size_t span) { (void)span; }
    virtual void SpanEnds(size_t span) { (void)span; }
    // With extended delivery, a table, row, cell or section of the body
    // begins (number: a table's or a section's level, from 1, a row's
    // number in its table or a cell's column, from 0) or the one open
    // innermost ends; they nest, and the paragraphs handed over in between
    // are theirs.
    virtual void StructureBegins(StructureKind kind, uint32_t number) {
        (void)kind;
        (void)number;
    }
    virtual void StructureEnds(StructureKind kind) { (void)kind; }
    // Right after StructureBegins of a cell that spans more than one
    // column: how many.
    virtual void CellColumns(uint32_t columns) { (void)columns; }
};

}  // namespace sdwhost

#endif
