// SPDX-License-Identifier: MIT
#include "render/structured_renderer.h"

#include <algorithm>
#include <cstdint>

#include "sdwfilter.h"

namespace sdwhost {

namespace {

constexpr size_t kHeldItems = 1024;
constexpr size_t kHeldBytes = 1 << 20;
constexpr size_t kPiece = 1 << 16;

// The byte at which character number offset of the UTF-8 text begins; the
// text's end for an offset past it.
size_t ByteOfCharacter(std::string_view text, uint64_t offset) {
    size_t at = 0;
    for (uint64_t characters = 0; at < text.size(); ++at) {
        if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;
        if (characters++ == offset) return at;
    }
    return text.size();
}

// A run of emphasis in bytes of the text.
struct ByteRun {
    size_t first;
    size_t end;
    uint8_t emphasis;
};

// The text cut at its notes' marks (sorted by byte) and where its emphasis
// changes, into marked (its vectors reused from paragraph to paragraph). A
// paragraph with neither is one piece, with nothing allocated.
void MarkedTextOf(std::string_view text, const ParagraphKind &kind,
                  const std::vector<std::pair<size_t, size_t>> &marks, MarkedText &marked) {
    marked.pieces.clear();
    marked.marks.clear();
    marked.emphasis.clear();
    if (marks.empty() && kind.stretches.empty()) {
        marked.pieces.push_back(text);
        marked.emphasis.push_back(0);
        return;
    }
    std::vector<ByteRun> runs;
    std::vector<std::pair<size_t, size_t>> cuts = marks;
    for (const EmphasisRun &run : EmphasisRunsOf(kind)) {
        const ByteRun bytes{ByteOfCharacter(text, run.first), ByteOfCharacter(text, run.end),
                            run.emphasis};
        if (bytes.first >= bytes.end) continue;
        runs.push_back(bytes);
        cuts.emplace_back(bytes.first, 0);
        cuts.emplace_back(bytes.end, 0);
    }
    std::stable_sort(cuts.begin(), cuts.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    auto emphasisAt = [&runs](size_t at) -> uint8_t {
        for (const ByteRun &run : runs)
            if (run.first <= at && at < run.end) return run.emphasis;
        return 0;
    };
    size_t from = 0;
    for (const auto &[at, number] : cuts) {
        if (number == 0 && (at == from || at >= text.size())) continue;
        marked.pieces.push_back(text.substr(from, at - from));
        marked.emphasis.push_back(emphasisAt(from));
        marked.marks.push_back(number);
        from = at;
    }
    marked.pieces.push_back(text.substr(from));
    marked.emphasis.push_back(emphasisAt(from));
}

bool OwnedBy(const Span &span, uint32_t kind) { return span.owner && span.owner->kind == kind; }

// Footnotes, endnotes and comments: marked at their anchor, their text
// after the body, as the text layout writes them.
bool IsNote(const Span &span) {
    return span.referenceKind.has_value() || OwnedBy(span, VW_OBJECT_COMMENT);
}

}  // namespace

void StructuredRenderer::BodyBegins(const DocumentModel &model) {
    model_ = &model;
    // The page styles were read before the body: their spans' paragraphs
    // came here already (or stayed in the model, when the conversion kept
    // them there).
    if (pageStyles_) {
        for (size_t index = 0; index < model.spans.size(); ++index) {
            const Span &span = model.spans[index];
            if (span.part != DocumentPart::PageStyles) continue;
            if (!OwnedBy(span, 14) && !OwnedBy(span, 22)) continue;
            std::vector<std::string> &into = OwnedBy(span, 22) ? footers_ : headers_;
            into.insert(into.end(), span.paragraphs.begin(), span.paragraphs.end());
            for (const auto &[owner, text] : earlyPageStyleText_)
                if (owner == index) into.push_back(text);
        }
    }
    earlyPageStyleText_.clear();
    markup_.Begin(out_, model, headers_);
    begun_ = true;
    Drain();
}

void StructuredRenderer::Hold(Item item) {
    held_.push_back(std::move(item));
    HoldLast();
}

void StructuredRenderer::HoldLast() {
    heldBytes_ += held_.back().text.size();
    while (held_.size() > kHeldItems || (held_.size() > 1 && heldBytes_ > kHeldBytes))
        WriteOldest();
    Drain();
}

// The paragraph is made where it is held, its kind moved there.
void StructuredRenderer::BodyParagraph(std::string_view text) {
    Item &item = held_.emplace_back();
    try {
        item.type = Item::Type::Paragraph;
        if (!spareTexts_.empty()) {  // a buffer written before, so no allocation
            item.text = std::move(spareTexts_.back());
            spareTexts_.pop_back();
        }
        item.text.assign(text);
    } catch (...) {
        held_.pop_back();
        throw;
    }
    item.index = nextIndex_++;
    item.kind = std::move(kind_);
    kind_ = {};
    HoldLast();
}

void StructuredRenderer::StructureBegins(StructureKind kind, uint32_t) {
    Item item;
    item.type = Item::Type::Begins;
    item.structure = kind;
    Hold(std::move(item));
}

// The cell whose begin was held last spans columns.
void StructuredRenderer::CellColumns(uint32_t columns) {
    if (held_.empty()) return;
    Item &last = held_.back();
    if (last.type == Item::Type::Begins && last.structure == StructureKind::Cell)
        last.columns = columns;
}

void StructuredRenderer::StructureEnds(StructureKind kind) {
    Item item;
    item.type = Item::Type::Ends;
    item.structure = kind;
    Hold(std::move(item));
}

void StructuredRenderer::SpanBegins(size_t index) {
    if (model_ == nullptr || !IsNote(model_->spans[index])) return;
    notes_.push_back(index);
    const size_t number = notes_.size();
    const Span &span = model_->spans[index];
    const auto &anchor = span.anchor;
    // A comment the markup writes in place follows the paragraph its mark
    // is in; its lines have come by the time it is written, since the body
    // goes on only after them.
    Item comment;
    comment.type = Item::Type::Comment;
    comment.span = index;
    comment.number = number;
    if (span.comment) comment.comment = std::make_unique<CommentInfo>(*span.comment);
    const bool inPlace = OwnedBy(span, VW_OBJECT_COMMENT) && markup_.CommentsInPlace();
    // The anchor's paragraph, looked for from the newest (a note follows
    // its paragraph closely): the body's paragraphs have numbers of their
    // own, so it is the one a look from the oldest finds.
    size_t found = held_.size();
    const auto isAnchor = [&](const Item &item) {
        return anchor && item.type == Item::Type::Paragraph && item.index == anchor->paragraph;
    };
    if (anchor && anchor->paragraph != UINT64_MAX) {
        for (size_t at = held_.size(); at-- > 0;)
            if (isAnchor(held_[at])) {
                found = at;
                break;
            }
    } else {
        for (size_t at = 0; at < held_.size() && found == held_.size(); ++at)
            if (isAnchor(held_[at])) found = at;
    }
    if (found != held_.size()) {
        Item &item = held_[found];
        item.marks.emplace_back(ByteOfCharacter(item.text, anchor->offset), number);
        if (inPlace)
            held_.insert(held_.begin() + static_cast<std::ptrdiff_t>(found + 1),
                         std::move(comment));
        return;
    }
    size_t last = 0;  // the oldest held paragraph
    while (last < held_.size() && held_[last].type != Item::Type::Paragraph) ++last;
    if (last != held_.size()) {
        held_[last].marks.emplace_back(held_[last].text.size(), number);
        if (inPlace)
            held_.insert(held_.begin() + static_cast<std::ptrdiff_t>(last + 1), std::move(comment));
    } else {
        Item item;
        item.type = Item::Type::Paragraph;
        item.index = UINT64_MAX;  // no paragraph to stand in
        item.marks.emplace_back(0, number);
        Hold(std::move(item));
        if (inPlace) Hold(std::move(comment));
    }
}

void StructuredRenderer::SpanParagraph(size_t span, std::string_view text) {
    if (model_ == nullptr) {
        earlyPageStyleText_.emplace_back(span, std::string(text));  // a page style's
        return;
    }
    if (span >= model_->spans.size()) return;
    const Span &owner = model_->spans[span];
    if (owner.part != DocumentPart::Body) return;
    if (IsNote(owner)) {
        noteTexts_.Add(span, text);
    } else if (OwnedBy(owner, VW_OBJECT_TEXT_FRAME)) {
        Item item;
        item.type = Item::Type::Frame;
        item.text = std::string(text);
        item.kind = std::move(frameKind_);
        frameKind_ = {};
        Hold(std::move(item));
    }
}

// The oldest item is written where it is held, then goes.
void StructuredRenderer::WriteOldest() {
    Item &item = held_.front();
    heldBytes_ -= item.text.size();
    switch (item.type) {
        case Item::Type::Paragraph: {
            std::stable_sort(item.marks.begin(), item.marks.end(),
                             [](const auto &a, const auto &b) { return a.first < b.first; });
            MarkedTextOf(item.text, item.kind, item.marks, marked_);
            markup_.Paragraph(out_, item.kind, marked_);
            break;
        }
        case Item::Type::Begins:
            if (item.structure == StructureKind::Cell && item.columns > 1)
                markup_.CellBegins(out_, item.columns);
            else
                markup_.StructureBegins(out_, item.structure);
            break;
        case Item::Type::Ends:
            markup_.StructureEnds(out_, item.structure);
            break;
        case Item::Type::Frame:
            MarkedTextOf(item.text, item.kind, {}, marked_);
            markup_.FrameParagraph(out_, item.kind, marked_);
            break;
        case Item::Type::Comment: {
            std::vector<std::string> lines;
            noteTexts_.ForEach(item.span, [&](std::string_view line) { lines.emplace_back(line); });
            markup_.Comment(out_, item.number, item.comment.get(), lines);
            break;
        }
    }
    if (spareTexts_.size() < 16 && item.text.capacity() <= 4096)
        spareTexts_.push_back(std::move(item.text));
    held_.pop_front();
}

void StructuredRenderer::Drain() {
    if (!begun_ || out_.size() < kPiece) return;
    output_.Write(out_);
    out_.clear();
}

void StructuredRenderer::Finish(const ConversionResult &result, DocumentStatus) {
    const DocumentModel &model = result.model;
    if (!begun_) BodyBegins(model);
    // Paragraphs the model kept (delivered before the body began).
    for (const std::string &paragraph : model.paragraphs) BodyParagraph(paragraph);
    while (!held_.empty()) WriteOldest();
    std::vector<std::vector<std::string>> notes;
    for (size_t span : notes_) {
        std::vector<std::string> &lines = notes.emplace_back();
        noteTexts_.ForEach(span, [&](std::string_view line) { lines.emplace_back(line); });
    }
    markup_.Pictures(out_, model.pictures);
    markup_.End(out_, notes, footers_);
    output_.Write(out_);
    out_.clear();
}

}  // namespace sdwhost
