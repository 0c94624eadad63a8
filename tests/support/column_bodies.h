// SPDX-License-Identifier: MIT
// Body streams whose tables have cells of different widths, so that some
// cells span several columns: each cell's format 'f' holds its width in a
// frame size attribute (0x5001), or the cell names a format of an earlier
// cell of its table, in the numbering of Writer 3.x/4.0 files (the format's
// own number) and of Writer 5 files (the count of cells with a format of
// their own before it).
#ifndef SDWFILTER_TESTS_COLUMN_BODIES_H
#define SDWFILTER_TESTS_COLUMN_BODIES_H

#include <cstdint>
#include <string_view>
#include <vector>

#include "tests/support/memory_stream.h"
#include "tests/support/record_builder.h"

namespace sdwtest {

// A cell: its text and either its own format's width (with the format's
// number, or -1 for none in the short block) or the number of the format
// it shares (width 0).
struct WidthCell {
    std::string_view text;
    uint32_t width;
    int32_t number;
};

// Appends a table of these rows of cells.
void AppendWidthTable(RecordBuilder &b, const std::vector<std::vector<WidthCell>> &rows);

// "Before", then three tables, then "After":
//   1 (Writer 4 numbering): "a" 500, "b" 300, "c" 200 | "wide" 1000 |
//     "a2" (a's format), "bc" 500: spans 1 1 1 | 3 | 1 2
//   2 (Writer 5 numbering): "x" 400, "y" 600 | "x2" (format 0), "y2" (1) |
//     "xy" 1000: spans 1 1 | 1 1 | 2
//   3: "p" 100, "q" 100 | "pq" 200 | "r" naming a format not there: no
//     spans at all.
Bytes ColumnBody();

}  // namespace sdwtest

#endif
