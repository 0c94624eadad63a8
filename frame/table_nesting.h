// SPDX-License-Identifier: MIT
// The tables, rows and cells the body walk is inside, kept under extended
// delivery so that each one's end can be delivered when the walk reaches
// it (see body/table_structure).
#ifndef SDWFILTER_FRAME_TABLE_NESTING_H
#define SDWFILTER_FRAME_TABLE_NESTING_H

#include <cstdint>

namespace sdw {

// What an open level of the nesting is.
enum class NestingKind : uint8_t { kTable = 1, kRow, kCell, kSection };

// Levels open at once: a table, a row and a cell for each of eight tables
// nested in one another's cells. A record found deeper is not delivered.
constexpr int kMaxNesting = 24;

struct NestingLevel {
    uint32_t end;       // where the record ends: its header plus its length
    uint32_t index;     // a row's number in its table, a cell's column in its row
    uint32_t children;  // rows of a table, cells of a row, delivered so far
    uint32_t offset;    // a row's: where its next cell begins, from the table's left
    NestingKind kind;
    uint8_t
        tableLevel;  // a table's: 1 in the body's text, 2 in a cell of one, ...; a section's alike
};

struct TableNesting {
    uint8_t depth;  // levels open
    NestingLevel levels[kMaxNesting];
};

}  // namespace sdw

#endif
