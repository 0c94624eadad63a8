// SPDX-License-Identifier: MIT
// The accessors of the body's structure: blocks, tables and the paragraphs'
// styles and kinds.
#include <algorithm>
#include <mutex>
#include <vector>

#include "host/result.h"

namespace sdwhost_lib {

// Answers the C interface's questions about a document's structure from its model. Null documents
// and indexes out of range give 0, a null pointer, or the paragraph or no-break value. Block lists
// are built here on first need, for the body and for the cells of every table at once, and kept in
// the document; a body without tables never needs them, as its blocks are its paragraphs. The
// paragraph accessors look the paragraph up in paragraphKinds on each call. Strings point into the
// document and are not the caller's to free.
const sdwhost_document &WithBlocks(const sdwhost_document &document) {
    // The lists are filled in although the document is const, so the first call needs a guard:
    // when several threads ask at once, one builds and the others wait.
    std::call_once(document.blocksMade, [&] {
        const sdwhost::DocumentModel &model = document.model;
        if (model.tables.empty()) return;
        // Must stay the same sum as BodyParagraphs, which answers for a body without tables. With
        // a stored count of 10, 6 paragraphs and 2 body texts give 10, while 9 and 3 give 12.
        const uint64_t paragraphs = std::max<uint64_t>(
            model.bodyParagraphCount, model.paragraphs.size() + document.bodyTexts.Count());
        document.blocks =
            sdwhost::BlocksOf(model.tables, 0, paragraphs, sdwhost::TopLevelTables(model.tables));
        // cellBlocks mirrors the model entry by entry, with empty rows kept, so that the same
        // table, row and cell numbers index both.
        for (const sdwhost::Table &table : model.tables) {
            auto &rows = document.cellBlocks.emplace_back();
            for (const sdwhost::TableRow &row : table.rows) {
                auto &cells = rows.emplace_back();
                for (const sdwhost::TableCell &cell : row.cells)
                    cells.push_back(sdwhost::BlocksOf(model.tables, cell.firstParagraph,
                                                      cell.endParagraph, cell.tables));
            }
        }
    });
    return document;
}

}  // namespace sdwhost_lib

namespace {

// The item is the block's index, and the returned kind tells whether it counts tables or
// paragraphs. A caller that wants only the kind may pass null.
sdwhost_block_kind KindOf(const sdwhost::Block &block, uint64_t *item) {
    if (item) *item = block.index;
    return block.kind == sdwhost::Block::Kind::Table ? SDWHOST_BLOCK_TABLE
                                                     : SDWHOST_BLOCK_PARAGRAPH;
}

// The null and range check that the table accessors below rely on.
const sdwhost::Table *TableAt(const sdwhost_document *document, size_t table) {
    if (!document || table >= document->model.tables.size()) return nullptr;
    return &document->model.tables[table];
}

const sdwhost::TableCell *CellAt(const sdwhost_document *document, size_t table, size_t row,
                                 size_t cell) {
    const sdwhost::Table *found = TableAt(document, table);
    // The row is tested before rows[row] is touched, so the order of these conditions matters.
    if (!found || row >= found->rows.size() || cell >= found->rows[row].cells.size())
        return nullptr;
    return &found->rows[row].cells[cell];
}

// The numbers are checked against the model, and cellBlocks has the same shape, so the plain
// indexing stays in range. A cell that exists also means there are tables, so WithBlocks has
// filled the lists.
const std::vector<sdwhost::Block> *CellBlocks(const sdwhost_document *document, size_t table,
                                              size_t row, size_t cell) {
    if (!CellAt(document, table, row, cell)) return nullptr;
    return &sdwhost_lib::WithBlocks(*document).cellBlocks[table][row][cell];
}

// The document must not be null; callers test that first.
uint64_t BodyParagraphs(const sdwhost_document *document) {
    return std::max<uint64_t>(document->model.bodyParagraphCount,
                              document->model.paragraphs.size() + document->bodyTexts.Count());
}

}  // namespace

extern "C" {

size_t sdwhost_document_block_count(const sdwhost_document *document) {
    if (!document) return 0;
    // Each paragraph is a block of its own here, so the count needs no lists.
    if (document->model.tables.empty()) return static_cast<size_t>(BodyParagraphs(document));
    return sdwhost_lib::WithBlocks(*document).blocks.size();
}

// An index out of range gives the paragraph kind too and leaves item as it was, so a caller has to
// compare the index with the block count first.
sdwhost_block_kind sdwhost_document_block(const sdwhost_document *document, size_t index,
                                          uint64_t *item) {
    if (!document) return SDWHOST_BLOCK_PARAGRAPH;
    if (document->model.tables.empty()) {
        // Without tables, block n is paragraph n.
        if (index < BodyParagraphs(document) && item) *item = index;
        return SDWHOST_BLOCK_PARAGRAPH;
    }
    const std::vector<sdwhost::Block> &blocks = sdwhost_lib::WithBlocks(*document).blocks;
    if (index >= blocks.size()) return SDWHOST_BLOCK_PARAGRAPH;
    return KindOf(blocks[index], item);
}

size_t sdwhost_document_table_count(const sdwhost_document *document) {
    return document ? document->model.tables.size() : 0;
}

// Level 0 is also the answer for a table that does not exist.
uint32_t sdwhost_document_table_level(const sdwhost_document *document, size_t table) {
    const sdwhost::Table *found = TableAt(document, table);
    return found ? found->level : 0;
}

size_t sdwhost_document_table_row_count(const sdwhost_document *document, size_t table) {
    const sdwhost::Table *found = TableAt(document, table);
    return found ? found->rows.size() : 0;
}

// A missing table, a missing row and an empty row all give 0.
size_t sdwhost_document_table_cell_count(const sdwhost_document *document, size_t table,
                                         size_t row) {
    const sdwhost::Table *found = TableAt(document, table);
    return found && row < found->rows.size() ? found->rows[row].cells.size() : 0;
}

// Gives the column stored with the cell, not its place in the row's list. A missing cell gives 0,
// so the cell count has to be asked first.
uint32_t sdwhost_document_table_cell_column(const sdwhost_document *document, size_t table,
                                            size_t row, size_t cell) {
    const sdwhost::TableCell *found = CellAt(document, table, row, cell);
    return found ? found->column : 0;
}

uint32_t sdwhost_document_table_cell_columns(const sdwhost_document *document, size_t table,
                                             size_t row, size_t cell) {
    const sdwhost::TableCell *found = CellAt(document, table, row, cell);
    return found ? found->columns : 0;
}

// The first call builds the blocks of the whole document, not only of this cell.
size_t sdwhost_document_table_cell_block_count(const sdwhost_document *document, size_t table,
                                               size_t row, size_t cell) {
    const std::vector<sdwhost::Block> *blocks = CellBlocks(document, table, row, cell);
    return blocks ? blocks->size() : 0;
}

// As for body blocks, an index out of range gives the paragraph kind and leaves item alone.
sdwhost_block_kind sdwhost_document_table_cell_block(const sdwhost_document *document, size_t table,
                                                     size_t row, size_t cell, size_t index,
                                                     uint64_t *item) {
    const std::vector<sdwhost::Block> *blocks = CellBlocks(document, table, row, cell);
    if (!blocks || index >= blocks->size()) return SDWHOST_BLOCK_PARAGRAPH;
    return KindOf((*blocks)[index], item);
}

size_t sdwhost_document_section_count(const sdwhost_document *document) {
    return document ? document->model.sections.size() : 0;
}

// Null means there is no such section; a section with an empty name gives an empty string.
const char *sdwhost_document_section_name(const sdwhost_document *document, size_t section) {
    if (!document || section >= document->model.sections.size()) return nullptr;
    return document->model.sections[section].name.c_str();
}

uint32_t sdwhost_document_section_level(const sdwhost_document *document, size_t section) {
    if (!document || section >= document->model.sections.size()) return 0;
    return document->model.sections[section].level;
}

// Answers 1 when the section exists. Otherwise it answers 0 and writes neither bound; either
// pointer may be null.
int sdwhost_document_section_paragraphs(const sdwhost_document *document, size_t section,
                                        uint64_t *first, uint64_t *end) {
    if (!document || section >= document->model.sections.size()) return 0;
    const sdwhost::Section &found = document->model.sections[section];
    if (first) *first = found.firstParagraph;
    if (end) *end = found.endParagraph;
    return 1;
}

size_t sdwhost_document_style_name_count(const sdwhost_document *document) {
    return document ? document->model.styleNames.size() : 0;
}

const char *sdwhost_document_style_name(const sdwhost_document *document, size_t index) {
    if (!document || index >= document->model.styleNames.size()) return nullptr;
    return document->model.styleNames[index].c_str();
}

// The pointer is into the model's list of names, so it stays good after the local kind is gone.
const char *sdwhost_document_paragraph_style(const sdwhost_document *document, uint64_t paragraph) {
    if (!document) return nullptr;
    const sdwhost::ParagraphKind kind =
        sdwhost::KindOfParagraph(document->model.paragraphKinds, paragraph);
    // A paragraph may have no style, or a style index outside the list: with 3 names, index 3
    // gives null.
    if (!kind.style || *kind.style >= document->model.styleNames.size()) return nullptr;
    return document->model.styleNames[*kind.style].c_str();
}

uint32_t sdwhost_document_heading_level(const sdwhost_document *document, uint64_t paragraph) {
    if (!document) return 0;
    return sdwhost::KindOfParagraph(document->model.paragraphKinds, paragraph).headingLevel;
}

uint32_t sdwhost_document_list_level(const sdwhost_document *document, uint64_t paragraph) {
    if (!document) return 0;
    return sdwhost::KindOfParagraph(document->model.paragraphKinds, paragraph).listLevel;
}

// A heading gives 0 even when it has a list level: heading level 2 with list level 1 counts as a
// heading here.
uint32_t sdwhost_document_list_kind(const sdwhost_document *document, uint64_t paragraph) {
    if (!document) return 0;
    const sdwhost::ParagraphKind *kind =
        sdwhost::FindParagraphKind(document->model.paragraphKinds, paragraph);
    return kind && kind->headingLevel == 0 && kind->listLevel != 0 ? kind->listKind : 0;
}

const char *sdwhost_document_list_label(const sdwhost_document *document, uint64_t paragraph) {
    if (!document) return nullptr;
    const sdwhost::ParagraphKind *kind =
        sdwhost::FindParagraphKind(document->model.paragraphKinds, paragraph);
    // Headings and paragraphs outside lists have no label, and label index 0 means none is stored.
    if (!kind || kind->headingLevel != 0 || kind->listLevel == 0 || kind->listLabel == 0)
        return nullptr;
    return document->model.ListLabelOf(kind->listLabel).c_str();
}

// Unlike the list kind and label, the number is also given for headings: one with list level 1 and
// number 3 gives 3.
uint32_t sdwhost_document_list_number(const sdwhost_document *document, uint64_t paragraph) {
    if (!document) return 0;
    const sdwhost::ParagraphKind *kind =
        sdwhost::FindParagraphKind(document->model.paragraphKinds, paragraph);
    return kind && kind->listLevel != 0 ? kind->listNumber : 0;
}

// Given as stored, whatever the heading and list levels are.
uint32_t sdwhost_document_list_id(const sdwhost_document *document, uint64_t paragraph) {
    if (!document) return 0;
    const sdwhost::ParagraphKind *kind =
        sdwhost::FindParagraphKind(document->model.paragraphKinds, paragraph);
    return kind ? kind->listId : 0;
}

// Passes the stored value on as a number, so the model's break values have to match the
// SDWHOST_BREAK_ constants.
uint32_t sdwhost_document_paragraph_break(const sdwhost_document *document, uint64_t paragraph) {
    if (!document) return SDWHOST_BREAK_NONE;
    return static_cast<uint32_t>(
        sdwhost::KindOfParagraph(document->model.paragraphKinds, paragraph).breakBefore);
}

// The runs are worked out anew on each call and not kept.
size_t sdwhost_document_emphasis_run_count(const sdwhost_document *document, uint64_t paragraph) {
    if (!document) return 0;
    return sdwhost::EmphasisRunsOf(
               sdwhost::KindOfParagraph(document->model.paragraphKinds, paragraph))
        .size();
}

// Run numbers index the same list that the count is taken from. A missing run gives 0 and leaves
// first and end as they were. Walking all runs of a paragraph rebuilds the list at each step.
uint32_t sdwhost_document_emphasis_run(const sdwhost_document *document, uint64_t paragraph,
                                       size_t run, uint64_t *first, uint64_t *end) {
    if (!document) return 0;
    const std::vector<sdwhost::EmphasisRun> runs = sdwhost::EmphasisRunsOf(
        sdwhost::KindOfParagraph(document->model.paragraphKinds, paragraph));
    if (run >= runs.size()) return 0;
    if (first) *first = runs[run].first;
    if (end) *end = runs[run].end;
    return runs[run].emphasis;
}

}  // extern "C"
