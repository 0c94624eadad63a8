// SPDX-License-Identifier: MIT
// The "blocks" array of sdwcat's JSON with extended delivery: the body as a
// tree of paragraphs (named by their index in "paragraphs") and tables.
#ifndef SDWHOST_RENDER_JSON_BLOCKS_H
#define SDWHOST_RENDER_JSON_BLOCKS_H

#include <functional>

#include "render/json_writer.h"
#include "host/document_model.h"

namespace sdwhost {

// Writes the body's blocks as an array:
//   {"type": "paragraph" | "heading" | "listItem", "paragraph": index,
//    "style": name or null, "level": n (headings and list items);
//    list items also "list": n (1, 2, ... by the list they belong to),
//    and as far as known "kind": "numbered" | "bulleted", "number": n,
//    "format": "1" | "a" | "A" | "i" | "I", "label": text}
//   {"type": "table", "level": n, "rows": [{"cells": [{"column": n,
//    "blocks": [...]}]}]}
// After each block of the body's text, drain may hand what is written on.
void WriteBlocks(JsonWriter &json, const DocumentModel &model, const std::function<void()> &drain);

// Writes one paragraph's block as above, of kind, named by index.
void WriteParagraphBlock(JsonWriter &json, const DocumentModel &model, const ParagraphKind &kind,
                         uint64_t index);

// Writes the body's sections as an array, in the order they begin:
//   {"name": text, "level": n, "firstParagraph": index, "endParagraph": index}
// each holding the paragraphs [firstParagraph, endParagraph).
void WriteSections(JsonWriter &json, const DocumentModel &model);

}  // namespace sdwhost

#endif
