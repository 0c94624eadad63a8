// SPDX-License-Identifier: MIT
// Turns the filter's output routine calls into a DocumentModel.
//
// Characters of a property tag go to that property. All other characters go
// to the current paragraph of the part being read and to every embedded text
// span open at the time; a kind-1 break ends the paragraph. Page-style text
// inside a span belongs to the span only. Spans still open at the end are
// closed here and marked as closed by the host.
//
// A paragraph's characters are decoded through the character set's table as
// they come; a span's share of the paragraph is the text from where it
// opened. With a listener, body
// paragraphs and the paragraphs of body spans go to it instead of the model,
// and page-style paragraphs too when it wants them.
#ifndef SDWHOST_MODEL_BUILDER_H
#define SDWHOST_MODEL_BUILDER_H

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/charset.h"
#include "host/conversion_listener.h"
#include "host/document_model.h"
#include "host/line_codes.h"
#include "host/table_tracker.h"
#include "sdwfilter.h"

namespace sdwhost {

class ModelBuilder {
public:
    explicit ModelBuilder(const Charset &charset, ConversionListener *listener = nullptr)
        : charset_(charset),
          listener_(listener),
          keepKinds_(!listener || listener->WantsParagraphKinds()),
          line_(charset) {}

    void EnterPart(DocumentPart part);
    // On: the body's paragraphs hold its own text only; what footnotes,
    // endnotes and text frames hold is in their spans alone.
    void SetOwnBodyText(bool on) { ownBodyText_ = on; }
    void Char(uint32_t code) {
        if (!TryQuickChar(code)) CharSlowly(code & 0xFFFF);  // only the low 16 bits carry it
    }
    // The common case, inline and allocation-free: a byte outside
    // properties, with room in the buffer.
    bool TryQuickChar(uint32_t code) noexcept { return line_.TryAdd(code); }
    // TryQuickChar declines every character from now on.
    void StopQuickChars() noexcept { line_.SetQuick(false); }
    void Tab();
    // A special character: a tab, or with extended delivery a soft hyphen;
    // other kinds are not text.
    void SpecialChar(uint32_t kind);
    // A paragraph break ends the paragraph, a line break is a newline in
    // it, the end of the document ends what is still open.
    void Break(uint32_t kind);
    // A property begun with drop set is read and then left out.
    void TagBegin(uint32_t kind, uint32_t tagId, bool drop = false);
    void TagEnd(uint32_t kind);
    void Object(uint32_t kind, uint32_t objectId, const VwObjectInfo *info);
    void Owner(uint32_t tagId, uint32_t objectId);
    void Reference(uint32_t kind, uint32_t tagId);
    void Error(uint32_t code);

    // Closes what is still open and hands the model over.
    DocumentModel Finish();
    // Hands the model over as it stands, telling the listener nothing more.
    DocumentModel Abandon() { return std::move(model_); }

private:
    static constexpr int kNoVersionSlot = 5;  // no entry begun yet

    struct OpenSpan {
        size_t index;   // into model_.spans
        bool collects;  // false: a body span whose text the listener does not want
        size_t from;    // where its text begins in the current paragraph's UTF-8
        // What its paragraphs are, known as it opens: a note's or a body
        // frame's text is not the body's own; a body frame's is grouped.
        bool noteOrFrame;
        bool bodyFrame;
    };
    // A property's characters go into the line's buffer past the
    // paragraph's text, through the fast path, while they can (onLine); the
    // first that cannot moves them to propertyText_, where the rest follow.
    struct OpenProperty {
        uint32_t id;
        bool dropped;
        bool onLine;
        size_t from;  // where its text begins in line_, while onLine
    };

    void CharSlowly(uint32_t code);
    void PropertyOffLine();
    void AppendDecoded(std::string &out, uint32_t code);
    void AppendCode(char32_t code);
    void StoreSpanLine(OpenSpan &span, const ParagraphKind *kind);
    static bool IsBodyFrame(const Span &span);
    static bool IsNoteOrFrame(const Span &span);
    bool GroupFrameParagraph();
    void EndParagraph();
    void ClearPendingKind();
    void FlushPendingLine();
    void CloseInnermostSpan(bool byHost);
    void FinishProperty();
    bool StoreMetadata(uint32_t id, std::string &value);
    void StoreHundredths(const std::string &hundredths);
    void StoreVersionPart(uint32_t id, std::string value);
    // A note's, comment's or body frame's span is open.
    bool InNoteOrFrame() const { return noteOrFrameSpans_ != 0; }
    void TableSpan(uint32_t id, std::string_view value);
    void ParagraphSpan(uint32_t id, std::string_view value);
    Anchor AnchorOf(const Span &span);

    const Charset &charset_;
    ConversionListener *listener_;
    bool keepKinds_;  // the model keeps the paragraphs' kinds
    DocumentModel model_;
    DocumentPart part_ = DocumentPart::PageStyles;
    LineCodes line_;  // every character of the paragraph, outside properties
    std::vector<OpenSpan> openSpans_;
    size_t noteOrFrameSpans_ = 0;  // of them, notes', comments' and body frames' spans
    std::optional<OpenProperty> property_;
    std::string propertyText_;  // the open property's text once off the line; its buffer kept
    int lastVersionSlot_ = kNoVersionSlot;
    bool ownBodyText_ = false;
    uint64_t bodyParagraphs_ = 0;              // body paragraphs so far
    uint64_t lastBodyLength_ = 0;              // characters of the last of them
    std::optional<uint64_t> anchorParagraph_;  // delivered for the next span
    std::optional<uint64_t> anchorOffset_;
    std::optional<std::string> userFieldName_;  // waiting for its value
    CommentInfo pendingComment_;                // for the next comment span
    uint32_t lastStampId_ = 0;                  // the stamp the next hundredths belong to
    std::map<uint32_t, OwnerObject> objects_;
    std::map<uint32_t, uint32_t> pendingOwners_;      // tag id -> object id
    std::map<uint32_t, uint32_t> pendingReferences_;  // tag id -> reference kind
    TableTracker tables_;
    ParagraphKind pendingKind_;                               // for the next paragraph
    ListGrouping lists_;                                      // the body's list items into lists
    ListGrouping frameLists_;                                 // the open text frame's
    std::unordered_map<std::string, uint32_t> labelNumbers_;  // model_.listLabels' numbers
};

}  // namespace sdwhost

#endif
