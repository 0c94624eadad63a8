// SPDX-License-Identifier: MIT
#include "host/event_relay.h"

#include <cstring>
#include <optional>

#include "host/document_error.h"
#include "host/property_names.h"
#include "host/result.h"
#include "sdwfilter.h"

namespace sdwhost_lib {

using sdwhost::DocumentModel;
using sdwhost::DocumentPart;
using sdwhost::Span;

// Only the smaller of the two sizes is copied, so a caller's record longer than ours cannot
// overrun events_, and the members it has beyond ours are ignored.
EventRelay::EventRelay(const sdwhost_events &events, void *user, bool pageStyles)
    : user_(user), pageStyles_(pageStyles) {
    // Members past the caller's size stay null: an older caller's record is
    // shorter than ours.
    std::memcpy(&events_, &events, std::min(events.size, sizeof events_));
    // The copy brought the caller's size along; from here on the field describes our own full
    // record.
    events_.size = sizeof events_;
}

// A stop is final: a later callback that answers 0 does not clear stopped_, so the result stays
// false.
bool EventRelay::Went(int answer) {
    if (answer != 0) stopped_ = true;
    return !stopped_;
}

// Called on the way into every listener call but the first and the last:
// after a stop, the first call that can throw ends the conversion.
void EventRelay::FailIfStopped(bool mayThrow) {
    // failedConversion_ lets the exception out once only. Listener calls that still arrive
    // afterwards pass through here and are dropped by their own test of stopped_.
    if (!stopped_ || failedConversion_ || !mayThrow) return;
    failedConversion_ = true;
    throw sdwhost::DocumentError(sdwhost::ProblemKind::HostFailure, "stopped by a callback");
}

// Does nothing after a stop, so BodyBegins can call it many times in a row without testing between
// the calls.
void EventRelay::Property(const char *name, uint32_t id, const std::string &value) {
    if (stopped_ || !events_.property) return;
    Went(events_.property(user_, name, id, value.c_str(), value.size()));
}

// Page style paragraphs go first, then the spans of that part, each delivered whole: begin, its
// paragraphs, end.
void EventRelay::PageStyles(const DocumentModel &model) {
    for (const std::string &text : model.pageStyleParagraphs) {
        if (stopped_ || !events_.paragraph) break;
        Went(events_.paragraph(user_, SDWHOST_PART_PAGE_STYLES, text.c_str(), text.size()));
    }
    for (size_t index = 0; index < model.spans.size() && !stopped_; ++index) {
        const Span &span = model.spans[index];
        if (span.part != DocumentPart::PageStyles) continue;
        const sdwhost_span *handle = SpanAt(index);
        // Without a span_begin callback the span's paragraphs and end are still delivered; a
        // non-zero answer leaves the span without its end.
        if (events_.span_begin && !Went(events_.span_begin(user_, handle))) break;
        for (const std::string &text : span.paragraphs) {
            if (stopped_ || !events_.span_paragraph) break;
            Went(events_.span_paragraph(user_, handle, text.c_str(), text.size()));
        }
        if (!stopped_ && events_.span_end) Went(events_.span_end(user_, handle));
    }
}

// Never throws by itself: a stop asked for in here is only recorded, and the next listener call
// that may throw raises it.
void EventRelay::BodyBegins(const DocumentModel &model) {
    // Must be set before PageStyles and any span call, since SpanAt looks spans up through it. The
    // model has to outlive those calls.
    model_ = &model;
    for (const sdwhost::Property &property : model.properties)
        Property(property.name.c_str(), property.id, property.value);
    // Versions are sent flat, one after the other, and absent fields are skipped, so the number of
    // properties can differ from version to version.
    for (const sdwhost::Version &version : model.versions) {
        if (version.text) Property("versionText", VW_PROP_VERSION_TEXT, *version.text);
        if (version.comment) Property("versionComment", VW_PROP_VERSION_COMMENT, *version.comment);
        if (version.date) Property("versionDate", VW_PROP_VERSION_DATE, *version.date);
        if (version.author) Property("versionAuthor", VW_PROP_VERSION_AUTHOR, *version.author);
        if (version.dateTime) Property("versionStamp", VW_PROP_VERSION_STAMP, *version.dateTime);
    }
    const sdwhost::Statistics &statistics = model.statistics;
    if (statistics.pages) Property("pages", VW_PROP_PAGES, *statistics.pages);
    if (statistics.words) Property("words", VW_PROP_WORDS, *statistics.words);
    if (statistics.characters) Property("characters", VW_PROP_CHARACTERS, *statistics.characters);
    // item.value points to an optional: the first star reaches the optional, the second its
    // string.
    for (const MetadataItem &item : MetadataItems(model.metadata))
        if (*item.value) Property(item.name, item.id, **item.value);
    for (const sdwhost::UserField &field : model.metadata.userFields) {
        Property("userFieldName", VW_PROP_USER_FIELD_NAME, field.name);
        Property("userFieldValue", VW_PROP_USER_FIELD_VALUE, field.value);
    }
    if (pageStyles_ && !stopped_) PageStyles(model);
}

void EventRelay::BodyParagraph(std::string_view text) {
    // Raises a stop recorded by a call that could not throw, such as BodyBegins or SpanEnds.
    FailIfStopped(true);
    if (stopped_ || !events_.paragraph) return;
    // The text is a view into the host's buffer; the callbacks get it
    // NUL-terminated.
    std::string copy(text);
    Went(events_.paragraph(user_, SDWHOST_PART_BODY, copy.c_str(), copy.size()));
    // A stop answered by this very paragraph ends the conversion at once.
    FailIfStopped(true);
}

void EventRelay::SpanParagraph(size_t span, std::string_view text) {
    FailIfStopped(true);
    if (stopped_ || !events_.span_paragraph) return;
    std::string copy(text);
    Went(events_.span_paragraph(user_, SpanAt(span), copy.c_str(), copy.size()));
    FailIfStopped(true);
}

bool EventRelay::WantsSpanText() const { return events_.span_paragraph != nullptr; }

void EventRelay::SpanBegins(size_t span) {
    FailIfStopped(true);
    if (stopped_ || !events_.span_begin) return;
    Went(events_.span_begin(user_, SpanAt(span)));
    FailIfStopped(true);
}

// Also called when the host closes what the filter left open, after the
// conversion: never throws.
void EventRelay::SpanEnds(size_t span) {
    // No FailIfStopped here; a non-zero answer from span_end waits for the next call that may
    // throw.
    if (stopped_ || !events_.span_end) return;
    Went(events_.span_end(user_, SpanAt(span)));
}

// After a stop no warnings are delivered.
void EventRelay::Warnings(const std::vector<std::string> &warnings) {
    for (const std::string &warning : warnings) {
        if (stopped_ || !events_.warning) return;
        Went(events_.warning(user_, warning.c_str()));
    }
}

const sdwhost_span *EventRelay::SpanAt(size_t span) const {
    // The handle is the address of the model's own span, so it holds only while the spans vector
    // does not reallocate. The index is not checked.
    return reinterpret_cast<const sdwhost_span *>(&model_->spans[span]);
}

}  // namespace sdwhost_lib
