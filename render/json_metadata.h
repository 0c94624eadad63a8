// SPDX-License-Identifier: MIT
// The parts of sdwcat's JSON that extended delivery adds: the `metadata`
// object under the names of ODF's meta.xml and Dublin Core, the versions'
// authors and date-times, and what each span is and where it stands.
#ifndef SDWHOST_RENDER_JSON_METADATA_H
#define SDWHOST_RENDER_JSON_METADATA_H

#include "render/json_writer.h"
#include "host/document_model.h"

namespace sdwhost {

// The `metadata` object; every key is there, null when the document does
// not say.
void WriteMetadata(JsonWriter &json, const sdwhost::DocumentModel &model);

// The statistics record's counts as {"pages", "words", "characters"}:
// numbers where they parse, null where the document gives none.
void WriteStatistics(JsonWriter &json, const sdwhost::Statistics &statistics);

// What a span is: "header", "footer", "footnote", "endnote", "frame",
// "comment" or "embedded" where nothing tells.
const char *SpanType(const sdwhost::Span &span);

// A body span's anchor as {"paragraph", "offset"}; null for page-style
// spans.
void WriteAnchor(JsonWriter &json, const sdwhost::Span &span);

// With extended delivery, what the host read of the storage itself, as
// members of the document's object: "pictures" (each {"name", "size",
// "container", "format", "offset"}), "stamps" ({"creation", "change",
// "print"}, each {"local", "utc"} or null) and "summaryInformation" (an
// object of libgsf's names and their values).
void WriteStorageParts(JsonWriter &json, const sdwhost::DocumentModel &model);

// A comment span's "comment" member: {"author", "date"}, each a string or
// null.
void WriteComment(JsonWriter &json, const sdwhost::CommentInfo &comment);

}  // namespace sdwhost

#endif
