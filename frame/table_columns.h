// SPDX-License-Identifier: MIT
// What extended delivery keeps of the columns of each open table: the
// edges of its cells, as the widths of its cells' formats give them, and
// the widths of the formats its cells share (see body/table_columns).
#ifndef SDWFILTER_FRAME_TABLE_COLUMNS_H
#define SDWFILTER_FRAME_TABLE_COLUMNS_H

#include <cstdint>

namespace sdw {

// Tables open in one another's cells whose columns are kept (one per
// table level), and per table the column edges and shared formats kept;
// a table with more gives no spans.
constexpr int kMaxColumnTables = 8;
constexpr int kMaxColumnEdges = 64;
constexpr int kMaxCellFormats = 64;

struct TableColumns {
    uint8_t known;                      // 1: every cell's width was found
    uint8_t edgeCount;                  // edges kept, in order, 0 excluded
    uint8_t formatCount;                // shared formats kept
    uint32_t edges[kMaxColumnEdges];    // where a column ends, from the table's left
    uint16_t formats[kMaxCellFormats];  // a shared format's number ...
    uint32_t widths[kMaxCellFormats];   // ... and its width
};

}  // namespace sdw

#endif
