// SPDX-License-Identifier: MIT
#include "render/event_tape.h"

#include <memory>
#include <string_view>

namespace sdwhost {

namespace {

// The text at base + at of texts, or none when the model no longer keeps it
// (page styles dropped).
std::string_view TextAt(const std::vector<std::string> &texts, size_t base, uint64_t at) {
    // The view points into texts, so it is good only while that vector stays unchanged.
    return base + at < texts.size() ? std::string_view(texts[base + at]) : std::string_view();
}

// Each span of the tape's model in the kept one: the same, or, once the
// page styles' spans were dropped from it, the body's spans moved up (a
// dropped span's is past the end).
std::vector<size_t> KeptSpans(const std::vector<Span> &taped, const std::vector<Span> &kept) {
    // With body, page style, body on the tape and two spans kept, the result is 0, SIZE_MAX, 1.
    // This relies on the kept spans standing in their taped order.
    std::vector<size_t> where(taped.size());
    // Equal sizes mean that nothing was dropped, and the mapping is then the identity, page-style
    // spans included.
    const bool dropped = kept.size() != taped.size();
    size_t next = 0;
    for (size_t index = 0; index < taped.size(); ++index)
        where[index] = dropped && taped[index].part == DocumentPart::PageStyles ? SIZE_MAX : next++;
    return where;
}

}  // namespace

// Must run while the model still lacks the texts recorded on the tape: the sizes taken here become
// the offsets that Replay adds to the taped numbers.
void EventTape::End(const ConversionResult &result, DocumentStatus status) {
    const DocumentModel &model = result.model;
    DocumentModel &shell = shell_.model;
    shell.paragraphs = model.paragraphs;
    shell.listLabels = model.listLabels;
    shell.spans.reserve(model.spans.size());
    spanTextBase_.reserve(model.spans.size());
    spanKindBase_.reserve(model.spans.size());
    for (const Span &span : model.spans) {
        // If a span already holds 2 paragraphs here, its taped paragraph 0 is later found at index
        // 2.
        spanTextBase_.push_back(span.paragraphs.size());
        spanKindBase_.push_back(span.kinds.size());
        Span &copy = shell.spans.emplace_back();
        copy.tagId = span.tagId;
        copy.part = span.part;
        copy.owner = span.owner;
        copy.referenceKind = span.referenceKind;
        copy.closedByHost = span.closedByHost;
        copy.anchor = span.anchor;
        copy.comment = span.comment;
    }
    // The same kind of offset as for the spans, for the list of page-style texts.
    pageStyleBase_ = model.pageStyleParagraphs.size();
    converted_ = !result.error;
    status_ = status;
    // Only Failed is handed the reason and these warnings, so they are kept just for a conversion
    // that ended in an error.
    if (result.error) {
        reason_ = result.error->what();
        warnings_ = result.warnings;
    }
}

// Plays the entries in order into a new renderer, turning each taped number into a place in kept
// or bodyTexts. The state a listener would build up as it goes, which spans belong to the body and
// how many body paragraphs have passed, is rebuilt along the way.
bool EventTape::Replay(sdwhost_layout layout, const DocumentModel &kept, const TextStore &bodyTexts,
                       RenderSink &sink) const {
    std::unique_ptr<DocumentRenderer> renderer = MakeRenderer(layout, settings_, sink);
    // A layout that MakeRenderer does not know also answers false, with no event played.
    if (!renderer) return false;
    const DocumentModel &shell = shell_.model;
    const std::vector<size_t> spans = KeptSpans(shell.spans, kept.spans);
    const size_t bodyBase = shell.paragraphs.size();
    // Starts all false; a span counts as the body's only once its SpanBegins entry has been
    // played, so the order of the entries matters here.
    std::vector<bool> bodySpans(shell.spans.size());
    uint64_t bodyParagraphs = 0;
    // The lambdas below return references, so the empty fallbacks have to outlive the call.
    static const std::vector<std::string> kNoTexts;
    static const std::vector<ParagraphKind> kNoKinds;
    auto spanTexts = [&](uint64_t span) -> const std::vector<std::string> & {
        // A dropped span maps to SIZE_MAX, which fails the second test and gives the empty list;
        // TextAt then yields an empty text.
        return span < spans.size() && spans[span] < kept.spans.size()
                   ? kept.spans[spans[span]].paragraphs
                   : kNoTexts;
    };
    auto spanKinds = [&](uint64_t span) -> const std::vector<ParagraphKind> & {
        return span < spans.size() && spans[span] < kept.spans.size()
                   ? kept.spans[spans[span]].kinds
                   : kNoKinds;
    };
    // As Rendering hands each event over: a span's paragraphs to a renderer
    // that wants those of its part.
    auto wants = [&](uint64_t span) {
        const bool body = span < bodySpans.size() && bodySpans[span];
        return body ? renderer->WantsSpanText() : renderer->WantsPageStyleText();
    };
    for (const Entry &entry : entries_) {
        // Asked before each entry, so a stopped sink ends the replay without Finish or Failed
        // being called.
        if (sink.Stopped()) return false;
        switch (entry.event) {
            case Event::BodyBegins:
                renderer->BodyBegins(shell);
                break;
            case Event::BodyParagraph:
                renderer->BodyParagraph(entry.second < bodyTexts.Count()
                                            ? bodyTexts.At(entry.second)
                                            : std::string_view());
                // Moves the key used for kinds: with 3 paragraphs kept before the body and 2 body
                // paragraphs played, the next kind is looked up under 5.
                ++bodyParagraphs;
                break;
            case Event::BodyParagraphKind: {
                const ParagraphKind *kind =
                    FindParagraphKind(kept.paragraphKinds, bodyBase + bodyParagraphs);
                // A paragraph without a recorded kind is reported with a default one, so the
                // renderer still gets the call.
                renderer->BodyParagraphKind(kind ? *kind : ParagraphKind{});
                break;
            }
            case Event::SpanParagraph:
                if (wants(entry.first))
                    renderer->SpanParagraph(
                        entry.first,
                        TextAt(spanTexts(entry.first), spanTextBase_[entry.first], entry.second));
                break;
            case Event::SpanParagraphKind: {
                // Kinds are passed on for body spans only, whereas the texts of other spans can
                // still go to a renderer that wants page-style text.
                const bool body = entry.first < bodySpans.size() && bodySpans[entry.first];
                const std::vector<ParagraphKind> &kinds = spanKinds(entry.first);
                // The offset is read without a range check, so the entry must name a span that was
                // in the model when End ran.
                const size_t at = spanKindBase_[entry.first] + entry.second;
                if (body && renderer->WantsSpanText())
                    renderer->SpanParagraphKind(entry.first,
                                                at < kinds.size() ? kinds[at] : ParagraphKind{});
                break;
            }
            case Event::PageStyleParagraph:
                if (renderer->WantsPageStyleText())
                    renderer->PageStyleParagraph(
                        TextAt(kept.pageStyleParagraphs, pageStyleBase_, entry.second));
                break;
            case Event::SpanBegins:
                // Set before any later paragraph of this span is played, because wants and the
                // kind case choose by it.
                if (entry.first < bodySpans.size()) bodySpans[entry.first] = true;
                renderer->SpanBegins(entry.first);
                break;
            case Event::SpanEnds:
                renderer->SpanEnds(entry.first);
                break;
            case Event::StructureBegins:
                // Add widened the kind and the number to 64 bits; the casts bring back the
                // recorded values.
                renderer->StructureBegins(static_cast<StructureKind>(entry.first),
                                          static_cast<uint32_t>(entry.second));
                break;
            case Event::StructureEnds:
                renderer->StructureEnds(static_cast<StructureKind>(entry.first));
                break;
            case Event::CellColumns:
                renderer->CellColumns(static_cast<uint32_t>(entry.second));
                break;
        }
    }
    // A document that was passed over takes neither branch, so nothing more is written for it.
    if (converted_)
        renderer->Finish(shell_, status_);
    else if (status_ == DocumentStatus::Failed || status_ == DocumentStatus::Unreadable)
        renderer->Failed(status_, reason_, warnings_);
    // Asked again because the sink can also stop during the closing call.
    return !sink.Stopped();
}

}  // namespace sdwhost
