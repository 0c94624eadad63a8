// SPDX-License-Identifier: MIT
// The "blocks" array of sdwcat's JSON with extended delivery: the body as a
// tree of paragraphs (named by their index in "paragraphs") and tables.
#ifndef SDWCAT_JSON_BLOCKS_H
#define SDWCAT_JSON_BLOCKS_H

#include <functional>

#include "cli/json_writer.h"
#include "host/document_model.h"

namespace sdwcat {

// Writes the body's blocks as an array:
//   {"type": "paragraph" | "heading" | "listItem", "paragraph": index,
//    "style": name or null, "level": n (headings and list items)}
//   {"type": "table", "level": n, "rows": [{"cells": [{"column": n,
//    "blocks": [...]}]}]}
// After each block of the body's text, drain may hand what is written on.
void WriteBlocks(JsonWriter &json, const sdwhost::DocumentModel &model,
                 const std::function<void()> &drain);

}  // namespace sdwcat

#endif
