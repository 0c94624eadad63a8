// SPDX-License-Identifier: MIT
#include "render/structured_renderer.h"

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__)
#  include <emmintrin.h>
#endif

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

// The code point of the UTF-8 sequence at text[at] and its length; a byte
// that begins no valid sequence is U+FFFD of length 1.
char32_t DecodeAt(std::string_view text, size_t at, size_t *length) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    *length = 1;
    if (lead < 0x80) return lead;
    size_t extra = 0;
    char32_t code = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        code = lead & 0x07;
    } else {
        return 0xFFFD;
    }
    if (text.size() - at <= extra) return 0xFFFD;
    for (size_t i = 1; i <= extra; ++i) {
        const unsigned char next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) return 0xFFFD;
        code = code << 6 | (next & 0x3F);
    }
    *length = extra + 1;
    return code;
}

bool AllowedInHtml(char32_t code) {
    if (code == '\t' || code == '\n') return true;
    if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) return false;
    if (code >= 0xD800 && code <= 0xDFFF) return false;
    if ((code >= 0xFDD0 && code <= 0xFDEF) || (code & 0xFFFE) == 0xFFFE) return false;
    return code <= 0x10FFFF;
}

}  // namespace

namespace {

// The ASCII characters of a format's special set, and tab and line feed,
// which go through its writer of ASCII.
struct AsciiSet {
    uint64_t bits[2] = {};

    explicit AsciiSet(std::string_view special) {
        for (char c : special) Add(static_cast<unsigned char>(c) & 0x7F);
        Add('\t');
        Add('\n');
    }
    void Add(unsigned c) { bits[c >> 6] |= uint64_t{1} << (c & 63); }
    bool Has(unsigned char c) const { return c < 0x80 && ((bits[c >> 6] >> (c & 63)) & 1) != 0; }
};

// A byte that is appended as it is, alone: printable ASCII outside the set.
bool PlainAscii(unsigned char byte, const AsciiSet &set) {
    return byte >= 0x20 && byte < 0x7F && !set.Has(byte);
}

#if defined(__SSE2__)
// Where in the sixteen bytes at p the first one stands that needs a look
// (16 when none does): a control character or DEL, a character of the set,
// or a byte above ASCII that is not part of a two-byte sequence HTML allows
// (lead C2 to DF, then a continuation byte; after C2 not one of the C1
// controls, 80 to 9F) wholly before the first of the others. Punctuation is
// looked at one by one, since only the set's needs a look.
[[gnu::always_inline]] inline unsigned FirstToLookAt(__m128i bytes, const char *p,
                                                     const AsciiSet &set) {
    const __m128i controls =
        _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(0x1F)), bytes),
                     _mm_cmpeq_epi8(bytes, _mm_set1_epi8(0x7F)));
    // ASCII punctuation: 21-2F, 3A-40, 5B-60, 7B-7E.
    const auto within = [&bytes](char low, char high) {
        return _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(static_cast<char>(low - 1))),
                             _mm_cmplt_epi8(bytes, _mm_set1_epi8(static_cast<char>(high + 1))));
    };
    const __m128i punctuation = _mm_or_si128(_mm_or_si128(within(0x21, 0x2F), within(0x3A, 0x40)),
                                             _mm_or_si128(within(0x5B, 0x60), within(0x7B, 0x7E)));
    unsigned stop = static_cast<unsigned>(_mm_movemask_epi8(controls));
    const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(bytes));
    for (unsigned marks = static_cast<unsigned>(_mm_movemask_epi8(punctuation)); marks != 0;
         marks &= marks - 1) {
        const unsigned at = static_cast<unsigned>(__builtin_ctz(marks));
        if (set.Has(static_cast<unsigned char>(p[at]))) {
            stop |= 1u << at;
            break;
        }
    }
    if ((stop | high) == 0) return 16;
    const unsigned limit = stop ? static_cast<unsigned>(__builtin_ctz(stop)) : 16;
    const unsigned before = (1u << limit) - 1;
    // Compared as signed bytes: C2 to DF is -62 to -33, 80 to BF below -64,
    // A0 and above above -97.
    const unsigned leads = static_cast<unsigned>(_mm_movemask_epi8(
                               _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(-63)),
                                             _mm_cmplt_epi8(bytes, _mm_set1_epi8(-32))))) &
                           before;
    const unsigned continuations =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmplt_epi8(bytes, _mm_set1_epi8(-64)))) &
        before;
    const unsigned c2 = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(0xC2)))));
    const unsigned fromA0 =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(-97))));
    if (continuations == ((leads << 1) & before) && (leads | continuations) == (high & before) &&
        ((c2 & before) << 1 & before & ~fromA0) == 0)
        return (leads << 1) > before ? limit - 1 : limit;
    return static_cast<unsigned>(__builtin_ctz(stop | high));
}

// Sixteen bytes of 0xFF, then sixteen of zero: loaded from 16 - n, the
// first n bytes of a mask.
alignas(16) constexpr uint8_t kFirstBytes[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
#endif

// Where the run of bytes appended as they are ends, from at (where a
// character begins): sixteen bytes at a time, the last few as the end of the
// text's last sixteen with those before at taken as spaces; a text shorter
// than sixteen bytes, or without SSE2, byte by byte. A byte above ASCII it
// stops at may still begin a sequence that is appended as it is.
size_t EndOfPlain(std::string_view text, size_t at, const AsciiSet &set) {
    const size_t size = text.size();
#if defined(__SSE2__)
    const char *data = text.data();
    for (; at + 16 <= size; at += 16) {
        const unsigned first = FirstToLookAt(
            _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + at)), data + at, set);
        if (first < 16) return at + first;
    }
    if (at == size) return at;
    if (size >= 16) {
        const size_t seen = 16 - (size - at);  // bytes of the window before at
        const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + size - 16));
        const __m128i before =
            _mm_loadu_si128(reinterpret_cast<const __m128i *>(kFirstBytes + 16 - seen));
        const __m128i bytes =
            _mm_or_si128(_mm_andnot_si128(before, last), _mm_and_si128(before, _mm_set1_epi8(' ')));
        alignas(16) char window[16];
        _mm_store_si128(reinterpret_cast<__m128i *>(window), bytes);
        const unsigned first = FirstToLookAt(bytes, window, set);
        return first < 16 ? size - 16 + first : size;
    }
#endif
    while (at < size && PlainAscii(static_cast<unsigned char>(text[at]), set)) ++at;
    return at;
}

}  // namespace

// Stretches appended as they are go in one copy each; a character that is
// written otherwise is looked at as before, one by one.
void AppendCleanText(std::string &out, std::string_view text,
                     void (*ascii)(std::string &out, char c), std::string_view special) {
    if (text.empty()) return;
    const AsciiSet set(special);
    size_t plain = 0;  // the start of what is not appended yet
    for (size_t at = EndOfPlain(text, 0, set); at < text.size(); at = EndOfPlain(text, at, set)) {
        size_t length = 1;
        const char32_t code = DecodeAt(text, at, &length);
        if (code != 0xFFFD && AllowedInHtml(code) && code >= 0x80) {
            at += length;  // a sequence appended as it is
            continue;
        }
        out.append(text.substr(plain, at - plain));
        if (code == 0xFFFD || !AllowedInHtml(code))
            out += "\xEF\xBF\xBD";
        else
            ascii(out, static_cast<char>(code));
        at += length;
        plain = at;
    }
    out.append(text.substr(plain));
}

std::string CleanText(std::string_view text) {
    std::string clean;
    clean.reserve(text.size());
    AppendCleanText(clean, text, [](std::string &out, char c) { out += c; }, {});
    return clean;
}

namespace {

void AppendHtmlAscii(std::string &out, char c) {
    switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
    }
}

}  // namespace

void AppendHtmlEscaped(std::string &out, std::string_view text) {
    AppendCleanText(out, text, AppendHtmlAscii, "&<>\"'");
}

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
    size_t last = held_.size();
    for (size_t at = 0; at < held_.size(); ++at) {
        Item &item = held_[at];
        if (item.type != Item::Type::Paragraph) continue;
        if (last == held_.size()) last = at;  // the oldest held
        if (anchor && item.index == anchor->paragraph) {
            item.marks.emplace_back(ByteOfCharacter(item.text, anchor->offset), number);
            if (inPlace)
                held_.insert(held_.begin() + static_cast<std::ptrdiff_t>(at + 1),
                             std::move(comment));
            return;
        }
    }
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
