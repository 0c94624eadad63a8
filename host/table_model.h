// SPDX-License-Identifier: MIT
// The body's tables as the host keeps them: which body paragraphs each
// cell holds, and which tables are kept in it. Paragraphs are named by
// their index among the body's paragraphs (DocumentModel::paragraphs, or
// the order a listener was handed them), so a table costs memory for its
// cells, not for its text.
#ifndef SDWHOST_TABLE_MODEL_H
#define SDWHOST_TABLE_MODEL_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sdwhost {

// A cell: its column (from 0: its number in its row, plus the columns more
// than one that the cells before it span), the columns it spans, the body
// paragraphs [firstParagraph, endParagraph) delivered while it was open,
// and the tables kept in it (indexes into DocumentModel::tables), in order.
struct TableCell {
    uint32_t column = 0;
    uint32_t columns = 1;
    uint64_t firstParagraph = 0;
    uint64_t endParagraph = 0;
    std::vector<size_t> tables;
};

struct TableRow {
    std::vector<TableCell> cells;
};

// A table: its level (1 in the body's text, 2 in a cell of such a table,
// ...), the body paragraphs [firstParagraph, endParagraph) its cells hold,
// and its rows. closedByHost: the document ended with it open.
struct Table {
    uint32_t level = 1;
    uint64_t firstParagraph = 0;
    uint64_t endParagraph = 0;
    std::vector<TableRow> rows;
    bool closedByHost = false;
};

// A section of the body: its name, its level (1 in the body's text, 2 in
// a section, ...) and the body paragraphs [firstParagraph, endParagraph)
// delivered while it was open. closedByHost: the document ended with it
// open.
struct Section {
    std::string name;
    uint32_t level = 1;
    uint64_t firstParagraph = 0;
    uint64_t endParagraph = 0;
    bool closedByHost = false;
};

// What a listener is told of the tables and sections as they come (see
// ConversionListener::StructureBegins).
enum class StructureKind { Table, Row, Cell, Section };

// One block of a part of the body: a paragraph or a table.
struct Block {
    enum class Kind { Paragraph, Table } kind;
    uint64_t index;  // the paragraph's index among the body's, or the table's in tables
};

// Calls visit with each block of the body paragraphs [first, end), as
// BlocksOf lists them, without making the list.
template <typename Visit>
void ForEachBlock(const std::vector<Table> &all, uint64_t first, uint64_t end,
                  const std::vector<size_t> &tables, Visit &&visit) {
    uint64_t paragraph = first;
    for (size_t index : tables) {
        if (index >= all.size()) continue;
        const Table &table = all[index];
        for (; paragraph < table.firstParagraph && paragraph < end; ++paragraph)
            visit(Block{Block::Kind::Paragraph, paragraph});
        visit(Block{Block::Kind::Table, index});
        if (table.endParagraph > paragraph) paragraph = table.endParagraph;
    }
    for (; paragraph < end; ++paragraph) visit(Block{Block::Kind::Paragraph, paragraph});
}

// The blocks of the body paragraphs [first, end), the given tables (in
// order, each within that range) standing in for their paragraphs. For the
// whole body: first 0, end the number of body paragraphs, the tables of
// level 1; for a cell: its range and its tables.
std::vector<Block> BlocksOf(const std::vector<Table> &all, uint64_t first, uint64_t end,
                            const std::vector<size_t> &tables);

// The tables of level 1, in order.
std::vector<size_t> TopLevelTables(const std::vector<Table> &all);

}  // namespace sdwhost

#endif
