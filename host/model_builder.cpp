// SPDX-License-Identifier: MIT
#include "host/model_builder.h"

#include <algorithm>

#include "host/decimal_number.h"
#include "host/property_names.h"

namespace sdwhost {

// Collects the filter's calls, which come in document order, around three things that can be open:
// the line of the current paragraph, one property and a stack of embedded text spans. Many
// property values describe what comes next, so they wait in pending members until a paragraph or
// span takes them. EndParagraph is where text leaves the line, for the listener or the model and
// for the open spans that collect it. An open property's text may lie at the end of that same
// line, so code that measures or ends the paragraph must first have it moved away by
// PropertyOffLine or cut off by FinishProperty.
void ModelBuilder::EnterPart(DocumentPart part) {
    PropertyOffLine();
    FlushPendingLine();
    part_ = part;
    if (part == DocumentPart::Body && listener_) listener_->BodyBegins(model_);
}

// Decodes property text that has left the line. A code above 0xFF is counted and taken as a
// Unicode character, so 0x263A adds three bytes of UTF-8; a byte goes through the character set's
// table.
void ModelBuilder::AppendDecoded(std::string &out, uint32_t code) {
    code &= 0xFFFF;  // only the low 16 bits carry the code
    if (code > 0xFF) {
        ++model_.nonByteCodes;
        AppendUtf8(out, static_cast<char32_t>(code));
        return;
    }
    const std::optional<std::string> &text = charset_.Decode(static_cast<unsigned char>(code));
    if (text) {
        out += *text;
    } else {
        ++model_.unmappedBytes;
        AppendUtf8(out, kReplacementCharacter);
    }
}

// The open property's text leaves the line for propertyText_, so that
// what comes next (a character the fast path does not take, a span, the
// paragraph's end) finds the line as the paragraph left it.
void ModelBuilder::PropertyOffLine() {
    // The text is copied before the line is cut back. With the quick path off, the property's
    // later characters come through CharSlowly and reach propertyText_; left on, it would add them
    // to the paragraph. FinishProperty turns it on again.
    if (!property_ || !property_->onLine) return;
    propertyText_.assign(line_.Text(property_->from));
    line_.CutTo(property_->from);
    line_.SetQuick(false);
    property_->onLine = false;
}

// Takes the characters that the quick path declines. Those of a dropped property are taken off the
// line like others, so that they cannot reach the paragraph, and are then thrown away.
void ModelBuilder::CharSlowly(uint32_t code) {
    if (property_) {
        PropertyOffLine();
        if (!property_->dropped) AppendDecoded(propertyText_, code);
        return;
    }
    // For property text AppendDecoded keeps this count; for paragraph text it is kept here.
    if (code > 0xFF) ++model_.nonByteCodes;
    AppendCode(code);
}

void ModelBuilder::Tab() {
    if (property_) {
        PropertyOffLine();
        if (!property_->dropped) propertyText_ += '\t';
        return;
    }
    line_.AddTab();
}

void ModelBuilder::SpecialChar(uint32_t kind) {
    if (kind == 1) {
        Tab();
        return;
    }
    if (kind != VW_SPECIAL_SOFT_HYPHEN) return;
    constexpr char32_t kSoftHyphen = 0xAD;
    if (property_) {
        PropertyOffLine();
        if (!property_->dropped) AppendUtf8(propertyText_, kSoftHyphen);
        return;
    }
    line_.AddUnicode(kSoftHyphen);
}

void ModelBuilder::AppendCode(char32_t code) { line_.Add(code); }

// A body text frame's paragraph gets kind (with the body's own text
// apart; a paragraph cut short by the span's end, none).
void ModelBuilder::StoreSpanLine(OpenSpan &span, const ParagraphKind *kind) {
    // What lies before from was on the line when the span opened and is not the span's: with
    // "before note" on the line and from at 7, the span gets "note".
    const size_t from = span.from;
    span.from = 0;  // the next paragraph's text is all the span's
    if (!span.collects) return;
    const std::string_view text = line_.Text(from);
    Span &stored = model_.spans[span.index];
    const bool framed = ownBodyText_ && span.bodyFrame;
    // Page-style spans go to the listener only if it wants such text, and stay in the model
    // otherwise. A framed paragraph gets a kind in either case, a plain one when none was passed,
    // so that kinds and paragraphs stay paired; the listener hears the kind before the text.
    if (listener_ && (stored.part == DocumentPart::Body || listener_->WantsPageStyleText())) {
        if (framed) listener_->SpanParagraphKind(span.index, kind ? *kind : ParagraphKind{});
        listener_->SpanParagraph(span.index, text);
    } else {
        stored.paragraphs.emplace_back(text);
        if (framed) stored.kinds.push_back(kind ? *kind : ParagraphKind{});
    }
}

bool ModelBuilder::IsBodyFrame(const Span &span) {
    return span.part == DocumentPart::Body && span.owner &&
           span.owner->kind == VW_OBJECT_TEXT_FRAME;
}

// A text frame's paragraph is grouped into lists of its own, numbered
// among the body's.
bool ModelBuilder::GroupFrameParagraph() {
    // Only the innermost span decides: the paragraph of a note opened inside a frame is not
    // grouped as the frame's.
    if (!ownBodyText_ || openSpans_.empty() || !openSpans_.back().bodyFrame) return false;
    frameLists_.CountAfter(lists_);
    frameLists_.Paragraph(pendingKind_);
    frameLists_.CountAfter(lists_);
    return true;
}

void ModelBuilder::EndParagraph() {
    // The view points into the line's buffer, so the line may be cleared only at the very end,
    // after the listener or model and the spans have taken their text.
    const std::string_view text = line_.Text();
    model_.unmappedBytes += line_.Unmapped();
    const size_t characters = line_.Count();
    model_.characters += characters;
    if (part_ == DocumentPart::Body) {
        model_.bodyCharacters += characters;
        // With ownBodyText_ on, a paragraph that ends inside a note, comment or frame is left to
        // its spans. It does not advance bodyParagraphs_ or lastBodyLength_, so anchors and table
        // positions keep counting the body's own paragraphs, yet its characters are in
        // bodyCharacters.
        if (!ownBodyText_ || !InNoteOrFrame()) {
            lists_.Paragraph(pendingKind_);
            if (keepKinds_) AddParagraphKind(model_.paragraphKinds, bodyParagraphs_, pendingKind_);
            if (listener_) {
                if (ownBodyText_) listener_->BodyParagraphKind(pendingKind_);
                listener_->BodyParagraph(text);
            } else {
                model_.paragraphs.emplace_back(text);
            }
            ++bodyParagraphs_;
            lastBodyLength_ = characters;
        }
    } else if (openSpans_.empty()) {
        if (listener_ && listener_->WantsPageStyleText())
            listener_->PageStyleParagraph(text);
        else
            model_.pageStyleParagraphs.emplace_back(text);
    }
    // A paragraph goes through one grouping at most: without ownBodyText_ this call returns false,
    // and with it an open body frame has already kept the paragraph out of the branch above. It
    // comes before the loop because StoreSpanLine copies the kind, and the kind is cleared after
    // it.
    const bool framed = part_ == DocumentPart::Body && GroupFrameParagraph();
    for (OpenSpan &span : openSpans_) StoreSpanLine(span, framed ? &pendingKind_ : nullptr);
    if (part_ == DocumentPart::Body) ClearPendingKind();
    line_.Clear();
}

// The next paragraph's kind is plain again; its stretches' room is kept.
void ModelBuilder::ClearPendingKind() {
    std::vector<EmphasisRun> stretches = std::move(pendingKind_.stretches);
    stretches.clear();
    pendingKind_ = {};
    pendingKind_.stretches = std::move(stretches);
}

// Text delivered without a closing break still counts as a paragraph.
void ModelBuilder::FlushPendingLine() {
    // An empty line adds nothing here, whereas a paragraph break calls EndParagraph directly and
    // so stores empty paragraphs too.
    if (!line_.Empty()) EndParagraph();
}

void ModelBuilder::Break(uint32_t kind) {
    // A break inside a property neither adds to its value nor ends the paragraph around it.
    if (property_) return;
    if (kind == VW_BREAK_LINE) line_.AddUnicode(U'\n');
    if (kind == VW_BREAK_PARAGRAPH) EndParagraph();
    if (kind == VW_BREAK_DOCUMENT) FlushPendingLine();
}

void ModelBuilder::TagBegin(uint32_t kind, uint32_t tagId, bool drop) {
    if (kind == VW_TAG_PROPERTY) {
        // There is room for one open property, so a new one ends the one before as if its end tag
        // had come.
        FinishProperty();
        property_ = OpenProperty{tagId, drop, true, line_.Size()};
        return;
    }
    if (kind != VW_TAG_EMBEDDED_TEXT) return;
    // The span's start and its anchor are measured on the line below; with property text still
    // there, both would lie too far on.
    PropertyOffLine();
    Span span{tagId, part_, std::nullopt, std::nullopt, false, {}, {}, std::nullopt, std::nullopt};
    if (auto owner = pendingOwners_.find(tagId); owner != pendingOwners_.end()) {
        // Owner and Reference are delivered before the tag they name. Their entries are erased
        // once used, so that a later tag with the same id does not inherit them. An owner whose
        // object was never delivered keeps its id, with kind 0.
        auto object = objects_.find(owner->second);
        span.owner = object != objects_.end() ? object->second : OwnerObject{owner->second, 0, {}};
        pendingOwners_.erase(owner);
    }
    if (auto reference = pendingReferences_.find(tagId); reference != pendingReferences_.end()) {
        span.referenceKind = reference->second;
        pendingReferences_.erase(reference);
    }
    if (span.owner && span.owner->kind == VW_OBJECT_COMMENT)
        span.comment = std::move(pendingComment_);
    // Cleared whatever the span is, so that a date or author followed by some other span cannot
    // end up on a later comment.
    pendingComment_ = {};
    // AnchorOf reads the delivered anchor, so it has to run before the two resets below, which
    // keep that anchor from serving the next span as well.
    if (part_ == DocumentPart::Body) span.anchor = AnchorOf(span);
    if (IsBodyFrame(span)) frameLists_.Break();
    anchorParagraph_.reset();
    anchorOffset_.reset();
    model_.spans.push_back(std::move(span));
    // The span is already in the model, because its index is what names it to the listener.
    // Without a listener, and outside the body, a span always collects.
    const bool collects = !(listener_ && part_ == DocumentPart::Body &&
                            !listener_->WantsTextOf(model_.spans.size() - 1));
    const Span &opened = model_.spans.back();
    const bool noteOrFrame = IsNoteOrFrame(opened);
    openSpans_.push_back(OpenSpan{model_.spans.size() - 1, collects, line_.Size(), noteOrFrame,
                                  IsBodyFrame(opened)});
    if (noteOrFrame) ++noteOrFrameSpans_;
    // The listener is told last, when the span is complete in the model and on the stack.
    if (listener_ && part_ == DocumentPart::Body) listener_->SpanBegins(model_.spans.size() - 1);
}

void ModelBuilder::TagEnd(uint32_t kind) {
    if (kind == VW_TAG_PROPERTY) FinishProperty();
    // The end tag carries no id here, so it closes the span opened last; one that comes with no
    // span open is ignored.
    if (kind == VW_TAG_EMBEDDED_TEXT && !openSpans_.empty()) {
        PropertyOffLine();
        CloseInnermostSpan(false);
    }
}

void ModelBuilder::CloseInnermostSpan(bool byHost) {
    OpenSpan span = std::move(openSpans_.back());
    openSpans_.pop_back();
    if (span.noteOrFrame) --noteOrFrameSpans_;
    // Text since the last break becomes a paragraph of the span, without a kind. If the span has
    // nothing new on the line, no empty paragraph is stored. The line itself is not cut, so spans
    // further out still get this text when the paragraph ends.
    if (line_.Size() > span.from) StoreSpanLine(span, nullptr);
    model_.spans[span.index].closedByHost = byHost;
    if (listener_ && model_.spans[span.index].part == DocumentPart::Body)
        listener_->SpanEnds(span.index);
}

void ModelBuilder::Object(uint32_t kind, uint32_t objectId, const VwObjectInfo *info) {
    // A later delivery for the same id replaces the earlier one, but spans already opened keep the
    // copy they took. Without info the fields stay zero.
    OwnerObject object{objectId, kind, {}};
    if (info) std::copy(std::begin(info->field), std::end(info->field), object.info.begin());
    objects_[objectId] = object;
}

void ModelBuilder::Owner(uint32_t tagId, uint32_t objectId) { pendingOwners_[tagId] = objectId; }

void ModelBuilder::Reference(uint32_t kind, uint32_t tagId) { pendingReferences_[tagId] = kind; }

void ModelBuilder::Error(uint32_t) { ++model_.recordErrors; }

// A body note's, comment's or text frame's span.
bool ModelBuilder::IsNoteOrFrame(const Span &span) {
    if (span.part != DocumentPart::Body) return false;
    return span.referenceKind || (span.owner && (span.owner->kind == VW_OBJECT_TEXT_FRAME ||
                                                 span.owner->kind == VW_OBJECT_COMMENT));
}

// The anchor the filter delivered for the span; else where the span opens:
// a frame before the next paragraph, anything else at the end of the text
// delivered last (the paragraph open now, or the one before).
Anchor ModelBuilder::AnchorOf(const Span &span) {
    // A delivered anchor counts only with both its halves. Otherwise, with 3 body paragraphs done,
    // the last of them 40 characters long, and an empty line, a frame gets paragraph 3, offset 0,
    // and a note gets paragraph 2, offset 40. With 5 characters on the line both get paragraph 3,
    // offset 5. Offsets count characters, not bytes of UTF-8.
    if (anchorParagraph_ && anchorOffset_) return Anchor{*anchorParagraph_, *anchorOffset_};
    if (!line_.Empty()) return Anchor{bodyParagraphs_, line_.Count()};
    const bool frame = span.owner && span.owner->kind == VW_OBJECT_TEXT_FRAME;
    if (frame || bodyParagraphs_ == 0) return Anchor{bodyParagraphs_, 0};
    return Anchor{bodyParagraphs_ - 1, lastBodyLength_};
}

// A version entry is delivered as text, comment, date and, with extended
// delivery, author and date-time, each optional; a part that does not come
// later than the last one begins the next entry.
void ModelBuilder::StoreVersionPart(uint32_t id, std::string value) {
    int slot = 0;
    switch (id) {
        case VW_PROP_VERSION_TEXT:
            slot = 0;
            break;
        case VW_PROP_VERSION_COMMENT:
            slot = 1;
            break;
        case VW_PROP_VERSION_DATE:
            slot = 2;
            break;
        case VW_PROP_VERSION_AUTHOR:
            slot = 3;
            break;
        default:
            slot = 4;
            break;
    }
    // Slots must rise within an entry. Text, date, comment are slots 0, 2, 1: the comment is not
    // above 2 and so begins a second entry.
    if (model_.versions.empty() || slot <= lastVersionSlot_) model_.versions.emplace_back();
    Version &version = model_.versions.back();
    std::optional<std::string> *const parts[] = {&version.text, &version.comment, &version.date,
                                                 &version.author, &version.dateTime};
    *parts[slot] = std::move(value);
    lastVersionSlot_ = slot;
}

// The parts of extended delivery's document information; false for any
// other id. A user field's value pairs with the name before it.
bool ModelBuilder::StoreMetadata(uint32_t id, std::string &value) {
    Metadata &metadata = model_.metadata;
    // Handled before lastStampId_ is overwritten, as the hundredths need the id of the stamp that
    // came before them.
    if (id == VW_PROP_STAMP_HUNDREDTHS) {
        StoreHundredths(value);
        return true;
    }
    // Other ids that get here overwrite it too, so hundredths that follow a template name, for
    // example, match no stamp.
    lastStampId_ = id;
    switch (id) {
        case VW_PROP_CREATION_STAMP:
            metadata.creationDate = std::move(value);
            return true;
        case VW_PROP_CHANGE_STAMP:
            metadata.changeDate = std::move(value);
            return true;
        case VW_PROP_PRINT_STAMP:
            metadata.printDate = std::move(value);
            return true;
        case VW_PROP_PRINT_AUTHOR:
            metadata.printedBy = std::move(value);
            return true;
        case VW_PROP_EDITING_DURATION:
            metadata.editingDuration = std::move(value);
            return true;
        case VW_PROP_TEMPLATE_NAME:
            metadata.templateName = std::move(value);
            return true;
        case VW_PROP_TEMPLATE_FILE:
            metadata.templateFile = std::move(value);
            return true;
        case VW_PROP_TEMPLATE_STAMP:
            metadata.templateDate = std::move(value);
            return true;
        case VW_PROP_USER_FIELD_NAME:
            userFieldName_ = std::move(value);
            return true;
        case VW_PROP_USER_FIELD_VALUE:
            // A value without a name is kept under an empty one. The name is used up here, so that
            // a second value cannot take it again.
            metadata.userFields.push_back(UserField{userFieldName_.value_or(""), std::move(value)});
            userFieldName_.reset();
            return true;
        default:
            // The value has not been moved from on this path; FinishProperty still stores it as an
            // ordinary property.
            return false;
    }
}

// The hundredths that follow a stamp make its precise form; those of the
// template's stamp and of the versions' are not kept.
void ModelBuilder::StoreHundredths(const std::string &hundredths) {
    Metadata &metadata = model_.metadata;
    const std::pair<uint32_t, std::optional<PreciseStamp> *> stamps[] = {
        {VW_PROP_CREATION_STAMP, &metadata.creationPrecise},
        {VW_PROP_CHANGE_STAMP, &metadata.changePrecise},
        {VW_PROP_PRINT_STAMP, &metadata.printPrecise},
    };
    const std::optional<std::string> *const values[] = {&metadata.creationDate,
                                                        &metadata.changeDate, &metadata.printDate};
    for (size_t i = 0; i < 3; ++i) {
        // The hundredths are ignored unless they are two characters long and directly follow a
        // stamp that was stored.
        if (stamps[i].first != lastStampId_ || !*values[i] || hundredths.size() != 2) continue;
        std::string local;
        local.reserve((*values[i])->size() + 1 + hundredths.size());
        // "10:20:30" with "07" becomes "10:20:30.07". Braced initialisers are evaluated from left
        // to right, so the first field is copied before the last one moves local away.
        local.append(**values[i]).append(1, '.').append(hundredths);
        *stamps[i].second = PreciseStamp{local, std::nullopt, std::nullopt, std::move(local)};
    }
    // A second run of hundredths must not change the same stamp.
    lastStampId_ = 0;
}

void ModelBuilder::FinishProperty() {
    if (!property_) return;
    const OpenProperty open = *property_;
    property_.reset();
    // Still on the line, the text stays where it lies, past the line's end:
    // nothing below adds to the line. What is kept is copied.
    const std::string_view text = open.onLine ? line_.Text(open.from) : propertyText_;
    // Cut before the value is handled: a table property flushes the line in TableSpan, and its own
    // value must not become part of that paragraph.
    if (open.onLine) line_.CutTo(open.from);
    line_.SetQuick(true);
    // A dropped property leaves only now, as the line has to be put back in order for it as well.
    if (open.dropped) return;
    const uint32_t id = open.id;
    switch (id) {
        case VW_PROP_VERSION_TEXT:
        case VW_PROP_VERSION_COMMENT:
        case VW_PROP_VERSION_DATE:
        case VW_PROP_VERSION_AUTHOR:
        case VW_PROP_VERSION_STAMP:
            StoreVersionPart(id, std::string(text));
            break;
        case VW_PROP_ANCHOR_PARAGRAPH:
            // When this comes out empty, AnchorOf falls back to the place where the span opens.
            anchorParagraph_ = DecimalNumber(text);
            break;
        case VW_PROP_ANCHOR_OFFSET:
            anchorOffset_ = DecimalNumber(text);
            break;
        case VW_PROP_TABLE_BEGIN:
        case VW_PROP_TABLE_END:
        case VW_PROP_ROW_BEGIN:
        case VW_PROP_ROW_END:
        case VW_PROP_CELL_BEGIN:
        case VW_PROP_CELL_END:
        case VW_PROP_SECTION_BEGIN:
        case VW_PROP_SECTION_END:
        case VW_PROP_CELL_COLUMNS:
            TableSpan(id, text);
            break;
        case VW_PROP_STYLE_NAME:
        case VW_PROP_PARAGRAPH_STYLE:
        case VW_PROP_HEADING_LEVEL:
        case VW_PROP_LIST_LEVEL:
        case VW_PROP_LIST_KIND:
        case VW_PROP_LIST_NUMBER:
        case VW_PROP_LIST_FORMAT:
        case VW_PROP_LIST_LABEL:
        case VW_PROP_BOLD:
        case VW_PROP_ITALIC:
        case VW_PROP_UNDERLINE:
        case VW_PROP_PAGE_BREAK:
        case VW_PROP_COLUMN_BREAK:
            ParagraphSpan(id, text);
            break;
        case VW_PROP_COMMENT_DATE:
            pendingComment_.date.emplace(text);
            break;
        case VW_PROP_COMMENT_AUTHOR:
            pendingComment_.author.emplace(text);
            break;
        case VW_PROP_PAGES:
            model_.statistics.pages.emplace(text);
            break;
        case VW_PROP_WORDS:
            model_.statistics.words.emplace(text);
            break;
        case VW_PROP_CHARACTERS:
            model_.statistics.characters.emplace(text);
            break;
        default: {
            std::string value(text);
            if (StoreMetadata(id, value)) break;
            model_.properties.push_back(Property{id, PropertyName(id), std::move(value)});
        }
    }
}

// A table span ends the paragraph delivered without its break, so the
// paragraphs before it are not the table's.
void ModelBuilder::TableSpan(uint32_t id, std::string_view value) {
    if (part_ != DocumentPart::Body) return;
    FlushPendingLine();
    lists_.Break();
    // The flush has to come first, since it may raise bodyParagraphs_: with 4 paragraphs done and
    // body text on the line, the tracker is given 5.
    tables_.Span(id, value, bodyParagraphs_, ownBodyText_ && InNoteOrFrame(), model_, listener_);
}

// The body's names, and what the next paragraph is.
void ModelBuilder::ParagraphSpan(uint32_t id, std::string_view value) {
    if (part_ != DocumentPart::Body) return;
    if (id == VW_PROP_STYLE_NAME) {
        model_.styleNames.emplace_back(value);
        return;
    }
    if (id == VW_PROP_BOLD || id == VW_PROP_ITALIC || id == VW_PROP_UNDERLINE) {
        const uint8_t flag = id == VW_PROP_BOLD     ? kEmphasisBold
                             : id == VW_PROP_ITALIC ? kEmphasisItalic
                                                    : kEmphasisUnderline;
        AddEmphasisStretch(pendingKind_, flag, value);
        return;
    }
    if (id == VW_PROP_LIST_LABEL) {
        if (value.empty()) return;
        // Numbers start at 1 and equal labels share one: "a)", "b)", "a)" give 1, 2, 1. A label is
        // at its number less one in listLabels, so entries there must not be removed or moved.
        auto [at, added] = labelNumbers_.try_emplace(
            std::string(value), static_cast<uint32_t>(model_.listLabels.size() + 1));
        if (added) model_.listLabels.push_back(at->first);
        pendingKind_.listLabel = at->second;
        return;
    }
    if (id == VW_PROP_LIST_FORMAT) {
        // Only one of these five characters is taken; another value leaves the format as it was.
        if (value.size() == 1 && std::string_view("1aAiI").find(value[0]) != std::string_view::npos)
            pendingKind_.listFormat = value[0];
        return;
    }
    if (id == VW_PROP_PAGE_BREAK || id == VW_PROP_COLUMN_BREAK) {
        if (value == "before")
            pendingKind_.breakBefore =
                id == VW_PROP_PAGE_BREAK ? ParagraphBreak::Page : ParagraphBreak::Column;
        return;
    }
    const std::optional<uint64_t> number = DecimalNumber(value);
    // Larger numbers are left out, not cut down: 4294967296 would turn into 0.
    if (!number || *number > UINT32_MAX) return;
    const uint32_t n = static_cast<uint32_t>(*number);
    if (id == VW_PROP_PARAGRAPH_STYLE) pendingKind_.style = n;
    if (id == VW_PROP_HEADING_LEVEL) pendingKind_.headingLevel = n;
    if (id == VW_PROP_LIST_LEVEL) pendingKind_.listLevel = n;
    if (id == VW_PROP_LIST_NUMBER) pendingKind_.listNumber = n;
    // Compared before the cast to eight bits, which would turn 257 into 1.
    if (id == VW_PROP_LIST_KIND && (n == VW_LIST_NUMBERED || n == VW_LIST_BULLETED))
        pendingKind_.listKind = static_cast<uint8_t>(n);
}

// The order matters. The property goes first, so that its text is off the line; the last paragraph
// ends while the spans are still open, so that they get their share; the tables come last, when
// bodyParagraphs_ is final. Spans close from the innermost outwards. The model is moved out, so
// the builder cannot be used again.
DocumentModel ModelBuilder::Finish() {
    FinishProperty();
    FlushPendingLine();
    while (!openSpans_.empty()) CloseInnermostSpan(true);
    tables_.Finish(bodyParagraphs_, model_, listener_);
    model_.bodyParagraphCount = bodyParagraphs_;
    return std::move(model_);
}

}  // namespace sdwhost
