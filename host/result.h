// SPDX-License-Identifier: MIT
// The result and document records of the host library's interface.
#ifndef SDWHOST_LIB_RESULT_H
#define SDWHOST_LIB_RESULT_H

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/document_model.h"
#include "host/text_store.h"
#include "sdwhost.h"

struct sdwhost_document {
    sdwhost::DocumentModel model;
    // The body's paragraphs a rendering kept, after the model's own (those
    // kept before the body, or all of them for a conversion without one).
    sdwhost::TextStore bodyTexts;
    // Made from the model at the first look at them, when the document holds
    // tables (else the blocks are its paragraphs): the body's blocks and each
    // cell's, [table][row][cell]. A caller that never looks (sdwcat) pays
    // nothing for them.
    mutable std::once_flag blocksMade;
    mutable std::vector<sdwhost::Block> blocks;
    mutable std::vector<std::vector<std::vector<std::vector<sdwhost::Block>>>> cellBlocks;
};

namespace sdwhost {
class EventTape;
}

namespace sdwhost_lib {
// The document with its blocks made (once, whichever thread looks first).
const sdwhost_document &WithBlocks(const sdwhost_document &document);
}  // namespace sdwhost_lib

struct sdwhost_result {
    sdwhost_status status = SDWHOST_OK;
    std::string message;
    std::string charset;
    std::vector<std::string> warnings;
    bool readInPart = false;
    bool markedAsWriter = false;  // of a document that was not converted
    sdwhost_outcome outcome = SDWHOST_OUTCOME_FAILED;
    std::optional<sdwhost_document> document;  // unset: the document was not opened
    // A rendering's events, with keep_events: what sdwhost_result_render
    // writes the text layout from.
    std::shared_ptr<const sdwhost::EventTape> tape;
};

namespace sdwhost_lib {

inline const sdwhost::Span &SpanOf(const sdwhost_span *span) {
    return *reinterpret_cast<const sdwhost::Span *>(span);
}

// The items of extended delivery's document information by the names of
// sdwhost_document_metadata, with the filter's tag ids, in that order.
struct MetadataItem {
    const char *name;
    uint32_t id;
    const std::optional<std::string> *value;
};
std::array<MetadataItem, 8> MetadataItems(const sdwhost::Metadata &metadata);

}  // namespace sdwhost_lib

#endif
