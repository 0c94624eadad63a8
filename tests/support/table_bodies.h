// SPDX-License-Identifier: MIT
// Body streams holding tables, as StarOffice writes them: a table 'E' (its
// cell count in its short block) with its format 'f', rows 'L' (format id
// and cell count) and cells 't' (format id) whose formats are written with
// the first cell that uses them and shared by the later ones, each cell's
// paragraphs in a content record 'N'.
#ifndef SDWFILTER_TESTS_TABLE_BODIES_H
#define SDWFILTER_TESTS_TABLE_BODIES_H

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/memory_stream.h"

namespace sdwtest {

struct RecordBuilder;

// A cell's paragraphs, or a table kept in it (after its paragraphs).
struct CellContent {
    std::vector<std::string_view> paragraphs;
    std::vector<std::vector<std::string_view>> innerTable;  // rows of cells' texts
};

// A table of rows of cells, each cell one paragraph.
void AppendTable(RecordBuilder &b, const std::vector<std::vector<std::string_view>> &rows);
// A table whose cells hold what `rows` gives.
void AppendTableOf(RecordBuilder &b, const std::vector<std::vector<CellContent>> &rows);

// "Before", a table of two rows (A1 B1 / A2 B2) whose cell B2 holds a
// second paragraph and a table of one row (inner), then "After".
Bytes TableBody(std::string_view lead = {});

// "Before", a section "Part one" holding "Inside" and a table of one cell
// ("cell"), then "After". With trailer, a counted byte string follows the
// region's content record, as Writer 4.0 and 5 write it.
Bytes SectionBody(std::string_view lead, bool trailer);

// A name pool '!': each name with its pool id.
void AppendNamePool(RecordBuilder &b,
                    const std::vector<std::pair<uint16_t, std::string_view>> &names);

// A name pool ("Standard" 0x0800, "Heading 2" 0x080B, "Mine" of the
// document's own), then paragraphs: "Title" in "Heading 2", "One" and "Two"
// as list items of levels 1 and 2, "Plain" in "Mine", "Unnumbered" in a
// list without a number, "Stranger" whose style lies past the pool.
Bytes ParagraphKindBody(std::string_view lead = {});

}  // namespace sdwtest

#endif
