// SPDX-License-Identifier: MIT
// What the HTML and Markdown formats share: the body, as the conversion
// delivers it, turned into calls of a markup (a paragraph of a kind, the
// begin and end of tables, rows and cells, a frame's text, the notes), with
// each footnote's, endnote's and comment's mark placed at its anchor, and
// the page styles' headers (objects of kind 14) and footers (kind 22)
// handed to the markup's head and end.
//
// A note's mark comes after its paragraph was delivered, so the last body
// items are held back (up to 1024 of them and 1 MiB of text), as the text
// format does; a mark for a paragraph no longer held goes at the end of the
// oldest held one.
#ifndef SDWHOST_RENDER_STRUCTURED_RENDERER_H
#define SDWHOST_RENDER_STRUCTURED_RENDERER_H

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "render/document_renderer.h"
#include "render/span_texts.h"

namespace sdwhost {

// A paragraph's text in pieces, with the note marks between them: text[0],
// mark[0], text[1], ..., text[n]; marks are note numbers from 1, 0 where
// no mark stands (the pieces are cut where the emphasis changes too).
// emphasis holds each piece's EmphasisFlag bits; it may be shorter than
// pieces, the rest being plain.
struct MarkedText {
    std::vector<std::string_view> pieces;
    std::vector<size_t> marks;
    std::vector<uint8_t> emphasis;
};

// What a markup writes; each call appends to out.
class Markup {
public:
    virtual ~Markup() = default;
    // The head, before the body: the document's metadata and the headers'
    // paragraphs (empty with page styles off).
    virtual void Begin(std::string &out, const DocumentModel &model,
                       const std::vector<std::string> &headers) = 0;
    virtual void Paragraph(std::string &out, const ParagraphKind &kind, const MarkedText &text) = 0;
    virtual void StructureBegins(std::string &out, StructureKind kind) = 0;
    virtual void StructureEnds(std::string &out, StructureKind kind) = 0;
    // A cell that spans more than one column begins; by default as any.
    virtual void CellBegins(std::string &out, uint32_t columns) {
        (void)columns;
        StructureBegins(out, StructureKind::Cell);
    }
    // A paragraph of a text frame (of a kind, as a body paragraph's), where
    // the frame stands.
    virtual void FrameParagraph(std::string &out, const ParagraphKind &kind,
                                const MarkedText &text) = 0;
    // Whether comments are written where they stand (Comment) rather than
    // only among the notes at the end.
    virtual bool CommentsInPlace() const { return false; }
    // A comment (note number, its author and date when known, its lines),
    // after the paragraph its mark stands in.
    virtual void Comment(std::string &out, size_t number, const CommentInfo *info,
                         const std::vector<std::string> &lines) {
        (void)out;
        (void)number;
        (void)info;
        (void)lines;
    }
    // The document's pictures, after the body (where they stand in it is
    // not known); nothing by default.
    virtual void Pictures(std::string &out, const std::vector<Picture> &pictures) {
        (void)out;
        (void)pictures;
    }
    // The end: the notes (number from 1, paragraphs) and the footers.
    virtual void End(std::string &out, const std::vector<std::vector<std::string>> &notes,
                     const std::vector<std::string> &footers) = 0;
};

class StructuredRenderer : public DocumentRenderer {
public:
    StructuredRenderer(const RendererSettings &settings, RenderSink &output, Markup &markup)
        : pageStyles_(settings.pageStyles), output_(output), markup_(markup) {}

    void BodyBegins(const DocumentModel &model) override;
    void BodyParagraphKind(const ParagraphKind &kind) override { kind_ = kind; }
    void BodyParagraph(std::string_view text) override;
    void SpanBegins(size_t index) override;
    void SpanParagraphKind(size_t, const ParagraphKind &kind) override { frameKind_ = kind; }
    void SpanParagraph(size_t span, std::string_view text) override;
    bool WantsSpanText() const override { return true; }
    // The page styles' span paragraphs come before the body, kept for the
    // head and the end; their text outside spans is left out.
    bool WantsPageStyleText() const override { return true; }
    void PageStyleParagraph(std::string_view) override {}
    void TraceText(std::string_view) override {}
    void StructureBegins(StructureKind kind, uint32_t number) override;
    void StructureEnds(StructureKind kind) override;
    void CellColumns(uint32_t columns) override;
    void Finish(const ConversionResult &result, DocumentStatus status) override;

private:
    struct Item {
        enum class Type { Paragraph, Begins, Ends, Frame, Comment } type = Type::Paragraph;
        uint64_t index = 0;  // a paragraph's among the body's
        std::string text;
        ParagraphKind kind;
        StructureKind structure = StructureKind::Table;
        uint32_t columns = 1;                          // a cell's, spanned
        size_t span = 0;                               // a comment's, in the model's spans
        size_t number = 0;                             // and its note number
        std::unique_ptr<CommentInfo> comment;          // and its author and date
        std::vector<std::pair<size_t, size_t>> marks;  // byte in text, note number
    };
    void Hold(Item item);
    // The item held last is counted, and the oldest written while too many are held.
    void HoldLast();
    void WriteOldest();
    void Drain();

    bool pageStyles_;
    RenderSink &output_;
    Markup &markup_;
    const DocumentModel *model_ = nullptr;
    bool begun_ = false;
    ParagraphKind kind_;
    ParagraphKind frameKind_;                                         // of the next frame paragraph
    std::vector<std::pair<size_t, std::string>> earlyPageStyleText_;  // before the body
    std::vector<std::string> headers_;
    std::vector<std::string> footers_;
    std::vector<size_t> notes_;  // the notes' spans, by number
    SpanTexts noteTexts_;
    std::deque<Item> held_;
    size_t heldBytes_ = 0;
    std::vector<std::string> spareTexts_;  // written items' buffers, for the next ones
    uint64_t nextIndex_ = 0;
    MarkedText marked_;  // the paragraph being written, in pieces
    std::string out_;
};

}  // namespace sdwhost

#endif
