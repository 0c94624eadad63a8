// SPDX-License-Identifier: MIT
#include <algorithm>
#include <bit>
#include <memory>
#include <stdexcept>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "render/document_renderer.h"
#include "render/render_sink.h"
#include "render/span_texts.h"
#include "sdwfilter.h"

namespace sdwhost {

namespace {

// The byte at which character number offset of the UTF-8 text begins; the
// text's end for an offset past it.
size_t ByteOfCharacter(std::string_view text, uint64_t offset) {
    size_t at = 0;
    for (uint64_t characters = 0; at < text.size(); ++at) {
        if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;  // inside a character
        if (characters++ == offset) return at;
    }
    return text.size();
}

// Footnotes, endnotes and comments: marked at their anchor, their text
// after the body.
bool IsNote(const sdwhost::Span &span) {
    return span.referenceKind.has_value() || (span.owner && span.owner->kind == VW_OBJECT_COMMENT);
}

// A note's mark, "[N]", appended piece by piece: GCC 12 warns (-Wrestrict,
// falsely) on a literal put before a temporary string.
std::string NoteMark(size_t number) {
    std::string mark = "[";
    mark += std::to_string(number);
    mark += ']';
    return mark;
}

bool IsFrame(const sdwhost::Span &span) {
    return span.owner && span.owner->kind == VW_OBJECT_TEXT_FRAME;
}

// With extended delivery the body's paragraphs hold its own text: the text
// of a frame is written where the frame stands, as paragraphs of the body;
// each footnote and endnote leaves its mark ("[1]", numbered in order) at
// its anchor, and the notes follow the body after a blank line, each with
// its mark before its first paragraph. A note's mark comes after the text
// of its paragraph (after all the paragraphs of the same text record, and
// the fields delivered after them), so the last paragraphs are held back, up
// to kHeldParagraphs of them and kHeldBytes, before they are written; a
// mark for a paragraph no longer held goes at the end of the oldest held.
// A table's row is one line, its cells separated by tabs; a list item
// begins with its label ("1. ", "• "). Without extended
// delivery, the body as delivered, notes' text where it stands.
//
// The text is gathered in one buffer, a held paragraph as it will be
// written (its label, its text, the character that follows it), and goes
// out in pieces of kPiece bytes or more: only a note's mark, rare, has to
// be put into a held paragraph's text, and that paragraph is written in
// parts when it leaves.
class TextRenderer final : public DocumentRenderer {
public:
    TextRenderer(const RendererSettings &settings, RenderSink &output)
        : pageStyles_(settings.pageStyles), extended_(settings.extended), output_(output) {}

    void BodyBegins(const sdwhost::DocumentModel &model) override { model_ = &model; }
    void BodyParagraph(std::string_view text) override {
        if (!extended_) {
            WriteLine(text);
            return;
        }
        const uint64_t begins = End();
        if (!label_.empty()) PutLabel();
        held_.PushBack(Held{nextIndex_++, begins, End(), text.size(), 0});
        pending_.append(text);
        char joiner = '\n';
        if (cellLevels_ > 0) {
            joiner = ' ';
            rowHasText_ = cellHasText_ = true;
        }
        pending_.push_back(joiner);
        heldBytes_ += text.size();
        // The oldest leave; one without notes' marks needs no more than
        // leaving the ring, its bytes already where they are written from.
        while (held_.Size() > kHeldParagraphs || (held_.Size() > 1 && heldBytes_ > kHeldBytes)) {
            const Held &oldest = held_.Front();
            if (oldest.marks != 0) {
                WriteOldest();
                continue;
            }
            heldBytes_ -= oldest.size;
            held_.PopFront();
        }
        if (HeldFrom() - sent_ >= kPiece) WritePending();
    }
    // A list item's label goes before its text, a space between.
    void BodyParagraphKind(const sdwhost::ParagraphKind &kind) override {
        if (kind.headingLevel == 0 && kind.listLevel != 0 && model_ != nullptr)
            label_ = model_->ListLabelOf(kind.listLabel);
    }
    void SpanBegins(size_t index) override {
        if (!extended_ || model_ == nullptr || !IsNote(model_->spans[index])) return;
        const std::string mark = NoteMark(notes_.size() + 1);
        notes_.push_back(index);
        const auto &anchor = model_->spans[index].anchor;
        if (held_.Empty()) {
            WriteLine(mark);  // no paragraph to stand in
            return;
        }
        // The held paragraphs' indexes follow one another.
        const uint64_t first = held_.Front().index;
        if (anchor && anchor->paragraph >= first && anchor->paragraph - first < held_.Size()) {
            Held &paragraph = held_[anchor->paragraph - first];
            AddMark(paragraph, ByteOfCharacter(TextOf(paragraph), anchor->offset), mark);
            return;
        }
        Held &oldest = held_.Front();
        AddMark(oldest, oldest.size, mark);
    }
    // A frame's list item, too.
    void SpanParagraphKind(size_t, const sdwhost::ParagraphKind &kind) override {
        frameLabel_.clear();
        if (kind.headingLevel == 0 && kind.listLevel != 0 && model_ != nullptr)
            frameLabel_ = model_->ListLabelOf(kind.listLabel);
    }
    // Page-style spans come here always, body spans with extended delivery.
    void SpanParagraph(size_t span, std::string_view text) override {
        const bool body = model_ != nullptr && span < model_->spans.size() &&
                          model_->spans[span].part == sdwhost::DocumentPart::Body;
        if (!body) {
            if (pageStyles_) pageStyleTexts_.Add(span, text);
            return;
        }
        if (IsNote(model_->spans[span])) {
            noteTexts_.Add(span, text);
        } else if (IsFrame(model_->spans[span])) {
            while (!held_.Empty()) WriteOldest();
            if (frameLabel_.empty()) {
                WriteLine(text);
            } else {
                WriteLine(frameLabel_ + ' ' + std::string(text));
                frameLabel_.clear();
            }
        }
    }
    bool WantsSpanText() const override { return extended_; }
    // Only notes' and frames' paragraphs are written; a header's or any
    // other body span's text is the body's own, written as such.
    bool WantsTextOf(size_t span) const override {
        return extended_ && model_ != nullptr && span < model_->spans.size() &&
               (IsNote(model_->spans[span]) || IsFrame(model_->spans[span]));
    }
    // A row of a table in the body's text is one line: its cells' texts
    // separated by tabs, the paragraphs of a cell (and of the tables kept in
    // it) by spaces.
    void StructureBegins(sdwhost::StructureKind kind, uint32_t) override {
        if (kind != sdwhost::StructureKind::Cell) return;
        if (cellLevels_++ == 0) cellHasText_ = false;
    }
    void StructureEnds(sdwhost::StructureKind kind) override {
        if (kind == sdwhost::StructureKind::Cell && cellLevels_ > 0 && --cellLevels_ == 0 &&
            cellHasText_ && !held_.Empty())
            JoinerOf(held_.Back()) = '\t';
        if (kind == sdwhost::StructureKind::Row && cellLevels_ == 0 && rowHasText_) {
            if (!held_.Empty()) JoinerOf(held_.Back()) = '\n';
            rowHasText_ = false;
        }
    }
    // Page styles come before the body but are written after it.
    void PageStyleParagraph(std::string_view text) override {
        if (pageStyles_) pageStyleTexts_.Add(SpanTexts::kPageStyleText, text);
    }
    bool WantsPageStyleText() const override { return true; }
    void TraceText(std::string_view) override {}

    void Finish(const sdwhost::ConversionResult &result, DocumentStatus) override {
        const sdwhost::DocumentModel &model = result.model;
        while (!held_.Empty()) WriteOldest();
        for (const std::string &line : model.paragraphs)  // none unless delivered before the body
            WriteLine(line);
        WriteNotes();
        if (pageStyles_) {
            WriteBlock(SpanTexts::kPageStyleText);
            for (size_t index = 0; index < model.spans.size(); ++index)
                if (model.spans[index].part == sdwhost::DocumentPart::PageStyles) WriteBlock(index);
        }
        WritePending();
    }
    // What was ready before the failure goes out, as it would have; the
    // held paragraphs do not.
    void Failed(DocumentStatus, std::string_view, const std::vector<std::string> &) override {
        WritePending();
    }

private:
    struct Held;

    // A list item's label and the space after it, before its text.
    void PutLabel() {
        pending_ += label_;
        pending_ += ' ';
        label_.clear();
    }
    // Bytes after the held paragraphs (none held): gathered, written once
    // there are kPiece of them.
    void Put(std::string_view text) {
        pending_ += text;
        if (HeldFrom() - sent_ >= kPiece) WritePending();
    }
    void WriteLine(std::string_view text) {
        pending_ += text;
        Put("\n");
    }

    // Offsets count the bytes gathered since the start; pending_ holds
    // those from dropped_ on, those before sent_ written.
    uint64_t End() const { return dropped_ + pending_.size(); }
    // Where the held paragraphs begin (the end when none is held).
    uint64_t HeldFrom() const { return held_.Empty() ? End() : held_.Front().begins; }
    std::string_view TextOf(const Held &paragraph) const {
        return std::string_view(pending_).substr(paragraph.text - dropped_, paragraph.size);
    }
    char &JoinerOf(const Held &paragraph) {
        return pending_[paragraph.text + paragraph.size - dropped_];
    }

    // The bytes before the held paragraphs go out.
    void WritePending() { WriteUpTo(HeldFrom()); }
    void WriteUpTo(uint64_t end) {
        if (end == sent_) return;
        output_.Write(std::string_view(pending_).substr(sent_ - dropped_, end - sent_));
        sent_ = end;
        DropSent();
    }
    // Written bytes are dropped from the buffer's front once there are
    // kDropAt of them and no fewer than the bytes that move down, so that
    // each byte moves less than once on average.
    void DropSent() {
        const size_t sent = static_cast<size_t>(sent_ - dropped_);
        if (sent < kDropAt || sent < pending_.size() - sent) return;
        pending_.erase(0, sent);
        dropped_ = sent_;
    }

    // The oldest held paragraph leaves; with notes' marks, in the order of
    // their places, it is written at once, in parts.
    void WriteOldest() {
        Held &paragraph = held_.Front();
        heldBytes_ -= paragraph.size;
        if (paragraph.marks == 0) {
            held_.PopFront();
            return;
        }
        // Its marks, in the order they came, leave the list.
        std::vector<std::pair<size_t, std::string>> marks;
        marks.reserve(paragraph.marks);
        std::erase_if(marks_, [&](Mark &entry) {
            if (entry.paragraph != paragraph.index) return false;
            marks.emplace_back(entry.at, std::move(entry.mark));
            return true;
        });
        std::stable_sort(marks.begin(), marks.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        WriteUpTo(paragraph.text);  // what comes before, its label with it
        const std::string_view text = TextOf(paragraph);
        size_t from = 0;
        for (const auto &[at, mark] : marks) {
            output_.Write(text.substr(from, at - from));
            output_.Write(mark);
            from = at;
        }
        output_.Write(text.substr(from));
        output_.Write(std::string_view(&JoinerOf(paragraph), 1));
        sent_ = paragraph.text + paragraph.size + 1;
        held_.PopFront();
        DropSent();
    }

    void WriteNotes() {
        if (notes_.empty()) return;
        Put("\n");
        for (size_t number = 0; number < notes_.size(); ++number) {
            const std::string mark = NoteMark(number + 1);
            bool first = true;
            noteTexts_.ForEach(notes_[number], [&](std::string_view line) {
                if (first) {
                    Put(mark);
                    if (!line.empty()) Put(" ");
                }
                first = false;
                WriteLine(line);
            });
            if (first) WriteLine(mark);
        }
    }

    // A block of page-style text, after a blank line.
    void WriteBlock(size_t key) {
        if (!pageStyleTexts_.Has(key)) return;
        Put("\n");
        pageStyleTexts_.ForEach(key, [&](std::string_view line) { WriteLine(line); });
    }

    bool pageStyles_;
    bool extended_;
    RenderSink &output_;
    const sdwhost::DocumentModel *model_ = nullptr;  // the builder's, while the body is read
    SpanTexts pageStyleTexts_;
    SpanTexts noteTexts_;
    static constexpr size_t kHeldParagraphs = 1024;
    static constexpr size_t kHeldBytes = 1 << 20;
    static constexpr size_t kPiece = 32 << 10;
    static constexpr size_t kDropAt = 1 << 20;
    // A held paragraph's place among the gathered bytes: its label (with
    // the space after it) from begins, then its text of size bytes, then
    // the character that follows it (a line's end, or a table's tab or
    // space).
    struct Held {
        uint64_t index;  // among the body's paragraphs
        uint64_t begins;
        uint64_t text;
        size_t size;
        size_t marks;  // notes' marks in marks_
    };
    // A note's mark in a held paragraph's text.
    struct Mark {
        uint64_t paragraph;  // its index
        size_t at;           // byte in its text
        std::string mark;
    };
    void AddMark(Held &paragraph, size_t at, const std::string &mark) {
        marks_.push_back(Mark{paragraph.index, at, mark});
        ++paragraph.marks;
    }
    // The held paragraphs, oldest first, in a ring of fixed room: no
    // allocation per paragraph.
    class HeldRing {
    public:
        HeldRing() : slots_(new Held[kRoom]) {}
        size_t Size() const { return size_; }
        bool Empty() const { return size_ == 0; }
        Held &operator[](size_t i) { return slots_[(first_ + i) & (kRoom - 1)]; }
        Held &Front() { return slots_[first_]; }
        const Held &Front() const { return slots_[first_]; }
        Held &Back() { return (*this)[size_ - 1]; }
        void PushBack(const Held &paragraph) {
            if (size_ == kRoom) throw std::length_error("too many held paragraphs");
            (*this)[size_++] = paragraph;
        }
        void PopFront() {
            first_ = (first_ + 1) & (kRoom - 1);
            --size_;
        }

    private:
        // Room for kHeldParagraphs and the one just added.
        static constexpr size_t kRoom = std::bit_ceil(kHeldParagraphs + 1);
        std::unique_ptr<Held[]> slots_;
        size_t first_ = 0;
        size_t size_ = 0;
    };
    std::string label_;       // of the next body paragraph
    std::string frameLabel_;  // of the next frame paragraph

    HeldRing held_;            // the last body paragraphs, not yet written
    std::vector<Mark> marks_;  // the held paragraphs' marks, in the order they came
    size_t heldBytes_ = 0;     // their texts' bytes
    std::string pending_;      // the bytes gathered, those written first
    uint64_t dropped_ = 0;     // the bytes gathered before them
    uint64_t sent_ = 0;        // the bytes written
    uint64_t nextIndex_ = 0;
    std::vector<size_t> notes_;  // the notes' spans, in the order of their numbers
    int cellLevels_ = 0;         // cells open, of tables nested in one another
    bool cellHasText_ = false;   // the outermost open cell has a paragraph
    bool rowHasText_ = false;    // the outermost open row has a paragraph
};

}  // namespace

std::unique_ptr<DocumentRenderer> MakeTextRenderer(const RendererSettings &settings,
                                                   RenderSink &output) {
    return std::make_unique<TextRenderer>(settings, output);
}

}  // namespace sdwhost
