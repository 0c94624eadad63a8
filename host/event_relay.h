// SPDX-License-Identifier: MIT
// Hands a conversion to the caller's sdwhost_events as it goes: the host's
// listener, turned into the C callbacks.
//
// The section's results (properties, versions, statistics, page styles) are
// in the model when the body begins and are handed over then; the body's
// paragraphs and spans as they come. When a callback answers non-zero the
// relay stops: it delivers nothing more and makes the conversion end by
// failing the next listener call it gets with a DocumentError, which the
// output routines catch (the body then ends at the next paragraph).
#ifndef SDWHOST_LIB_EVENT_RELAY_H
#define SDWHOST_LIB_EVENT_RELAY_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "host/conversion_listener.h"
#include "sdwhost.h"

namespace sdwhost_lib {

class EventRelay final : public sdwhost::ConversionListener {
public:
    EventRelay(const sdwhost_events &events, void *user, bool pageStyles);

    bool Stopped() const { return stopped_; }
    // The warnings, at the end of the conversion.
    void Warnings(const std::vector<std::string> &warnings);

    void BodyBegins(const sdwhost::DocumentModel &model) override;
    void BodyParagraph(std::string_view text) override;
    void SpanParagraph(size_t span, std::string_view text) override;
    bool WantsSpanText() const override;
    void TraceText(std::string_view) override {}
    void SpanBegins(size_t span) override;
    void SpanEnds(size_t span) override;

private:
    // Answers the callback's result: false once the relay has stopped.
    bool Went(int answer);
    void FailIfStopped(bool mayThrow);
    void Property(const char *name, uint32_t id, const std::string &value);
    void PageStyles(const sdwhost::DocumentModel &model);
    const sdwhost_span *SpanAt(size_t span) const;

    sdwhost_events events_{};
    void *user_;
    bool pageStyles_;
    const sdwhost::DocumentModel *model_ = nullptr;
    bool stopped_ = false;
    bool failedConversion_ = false;
};

}  // namespace sdwhost_lib

#endif
