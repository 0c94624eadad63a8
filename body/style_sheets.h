// SPDX-License-Identifier: MIT
// The document's style sheets ("SfxStyleSheets"): the paragraph, character
// and frame styles with their names, parents and attribute sets, read into
// a StyleSheetTable (frame/style_sheet_table.h says what a style record
// holds), and the look-ups that follow a style's parents.
#ifndef SDWFILTER_BODY_STYLE_SHEETS_H
#define SDWFILTER_BODY_STYLE_SHEETS_H

#include <cstdint>

#include "frame/style_sheet_table.h"
#include "reader/stream_reader.h"

namespace sdw {

// Reads the style sheets from the reader's stream (from position 0) into
// table, which it empties first. A stream whose layout is not the one known
// leaves the table empty, or holding the styles read before the damage.
void ReadStyleSheets(StreamReader *reader, StyleSheetTable *table);

// The index of the style of family called name (length bytes); kNoStyle
// when there is none. Null tables have none.
uint16_t FindStyle(const StyleSheetTable *table, uint16_t family, const uint8_t *name,
                   uint16_t length);

// What a style, with its parents, says of an item.
struct StyleItemAnswer {
    const uint8_t *bytes;  // the item's stored bytes; null: not set
    uint16_t length;
    uint8_t known;  // 0: a style on the way lost items, so what it says is not known
};

// The item which of style: from the style's own set, else from its
// parent's, and so on up. The walk up ends at a style with no parent, and
// after kStylesMax steps in any case, so parents that refer to each other
// end it too (each style's own set is looked at first, so such a loop
// changes nothing of the answer).
StyleItemAnswer StyleItemOf(const StyleSheetTable *table, uint16_t style, uint16_t which);

}  // namespace sdw

#endif
