// SPDX-License-Identifier: MIT
#include "host/table_tracker.h"

#include <optional>

#include "host/decimal_number.h"
#include "sdwfilter.h"

namespace sdwhost {

namespace {

// The ids from VW_PROP_TABLE_BEGIN run in begin and end pairs, so half the distance gives the
// kind: VW_PROP_CELL_END is 5 past it, and 5 / 2 = 2 is a cell. The section ids lie outside that
// run and are tested first; the default case would take them for cells.
StructureKind KindOf(uint32_t id) {
    if (id == VW_PROP_SECTION_BEGIN || id == VW_PROP_SECTION_END) return StructureKind::Section;
    switch ((id - VW_PROP_TABLE_BEGIN) / 2) {
        case 0:
            return StructureKind::Table;
        case 1:
            return StructureKind::Row;
        default:
            return StructureKind::Cell;
    }
}

// Rows and cells are only appended, so the last one is the one open in that table. The pointer
// holds only until the table's rows or cells, or the model's tables, grow.
TableCell *LastCell(Table &table) {
    if (table.rows.empty() || table.rows.back().cells.empty()) return nullptr;
    return &table.rows.back().cells.back();
}

}  // namespace

void TableTracker::Span(uint32_t id, std::string_view value, uint64_t paragraphs, bool outside,
                        DocumentModel &model, ConversionListener *listener) {
    if (id == VW_PROP_CELL_COLUMNS) {
        CellColumns(value, model, listener);
        return;
    }
    const bool tableSpan = id >= VW_PROP_TABLE_BEGIN && id <= VW_PROP_CELL_END;
    const bool sectionSpan = id == VW_PROP_SECTION_BEGIN || id == VW_PROP_SECTION_END;
    if (!tableSpan && !sectionSpan) return;
    const StructureKind kind = KindOf(id);
    const bool begin =
        sectionSpan ? id == VW_PROP_SECTION_BEGIN : (id - VW_PROP_TABLE_BEGIN) % 2 == 0;
    if (!begin) {
        // The value of an end span is not read: End goes by the kind and the innermost open level
        // alone.
        End(kind, paragraphs, false, model, listener);
        return;
    }
    // A section's value is its name, so any text will do; the other kinds need a decimal number.
    if (kind != StructureKind::Section && !DecimalNumber(value)) return;
    Begin(kind, value, paragraphs, outside, model, listener);
}

void TableTracker::Begin(StructureKind kind, std::string_view value, uint64_t paragraphs,
                         bool outside, DocumentModel &model, ConversionListener *listener) {
    // Points into open_, so it must not be used after the push_back below, which may move the
    // elements.
    const Open *inner = open_.empty() ? nullptr : &open_.back();
    const bool inText = inner == nullptr || inner->kind == StructureKind::Cell ||
                        inner->kind == StructureKind::Section;
    bool placed = false;
    switch (kind) {
        case StructureKind::Table:
        case StructureKind::Section:
            placed = inText;
            break;
        case StructureKind::Row:
            placed = inner != nullptr && inner->kind == StructureKind::Table;
            break;
        case StructureKind::Cell:
            placed = inner != nullptr && inner->kind == StructureKind::Row;
            break;
    }
    if (!placed) return;
    // Being left out passes inward. Such a level is still pushed, so that its own end closes it
    // and not the level around it.
    const bool kept = (inner == nullptr || inner->kept) && !outside;
    const uint64_t number = kind == StructureKind::Section ? 0 : DecimalNumber(value).value_or(0);
    uint32_t value32 = number > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(number);
    // The enclosing table is passed on through rows, cells and sections, so a table in a section
    // in a cell still finds that cell.
    Open level{kind, kept, inner != nullptr && inner->inTable, inner ? inner->table : 0, 0};
    if (kept) {
        // The new level's depth among open levels of its kind: a table begun while one table is
        // open gets 2.
        uint32_t same = 1;
        for (const Open &open : open_)
            if (open.kind == kind) ++same;
        if (kind == StructureKind::Table) {
            Table made;
            made.level = same;
            made.firstParagraph = made.endParagraph = paragraphs;
            model.tables.push_back(std::move(made));
            // Here level.table still names the enclosing table. Its cell is looked up after the
            // push_back, which may have moved the tables, and keeps an index for the same reason.
            if (level.inTable) {
                if (TableCell *cell = LastCell(model.tables[level.table]))
                    cell->tables.push_back(model.tables.size() - 1);
            }
            level.inTable = true;
            level.table = model.tables.size() - 1;
            value32 = same;
        } else if (kind == StructureKind::Section) {
            Section made;
            made.name.assign(value);
            made.level = same;
            made.firstParagraph = made.endParagraph = paragraphs;
            model.sections.push_back(std::move(made));
            level.section = model.sections.size() - 1;
            value32 = same;
        } else if (kind == StructureKind::Row) {
            // Rows mostly have as many cells as the row before.
            std::vector<TableRow> &rows = model.tables[level.table].rows;
            // Read before emplace_back, after which rows.back() would be the new, empty row.
            const size_t cells = rows.empty() ? 0 : rows.back().cells.size();
            rows.emplace_back().cells.reserve(cells);
        } else {
            TableCell cell;
            cell.column = value32;
            // Each earlier cell shifts this one by the columns it spans beyond one: cell number 2
            // after cells spanning 3 and 1 columns stands in column 2 + 2 + 0 = 4.
            for (const TableCell &before : model.tables[level.table].rows.back().cells)
                cell.column += before.columns - 1;
            cell.firstParagraph = cell.endParagraph = paragraphs;
            model.tables[level.table].rows.back().cells.push_back(std::move(cell));
        }
    }
    open_.push_back(level);
    if (kept && listener) listener->StructureBegins(kind, value32);
}

// The columns the cell open innermost spans, from 2 to kMaxCellColumns.
void TableTracker::CellColumns(std::string_view value, DocumentModel &model,
                               ConversionListener *listener) {
    const std::optional<uint64_t> columns = DecimalNumber(value);
    if (!columns || *columns < 2 || *columns > kMaxCellColumns) return;
    if (open_.empty() || open_.back().kind != StructureKind::Cell || !open_.back().kept) return;
    TableCell *cell = LastCell(model.tables[open_.back().table]);
    // The first span accepted for a cell stands; a later one is ignored.
    if (!cell || cell->columns != 1) return;
    cell->columns = static_cast<uint32_t>(*columns);
    if (listener) listener->CellColumns(cell->columns);
}

void TableTracker::End(StructureKind kind, uint64_t paragraphs, bool byHost, DocumentModel &model,
                       ConversionListener *listener) {
    if (open_.empty() || open_.back().kind != kind) return;
    // A copy, since pop_back destroys the element.
    const Open level = open_.back();
    open_.pop_back();
    if (!level.kept) return;
    if (kind == StructureKind::Section) {
        Section &section = model.sections[level.section];
        section.endParagraph = paragraphs;
        section.closedByHost = byHost;
        if (listener) listener->StructureEnds(kind);
        return;
    }
    Table &table = model.tables[level.table];
    if (kind == StructureKind::Table) {
        table.endParagraph = paragraphs;
        table.closedByHost = byHost;
    } else if (kind == StructureKind::Cell) {
        // A table nested in this cell has its own entry in model.tables, so the last cell here is
        // still the one now ending.
        if (TableCell *cell = LastCell(table)) cell->endParagraph = paragraphs;
    }
    if (listener) listener->StructureEnds(kind);
}

// Closes from the innermost level outward. Each End is given the kind of the last level, so it
// pops one every time and the loop ends; levels left out go without a call to the listener.
void TableTracker::Finish(uint64_t paragraphs, DocumentModel &model, ConversionListener *listener) {
    while (!open_.empty()) End(open_.back().kind, paragraphs, true, model, listener);
}

}  // namespace sdwhost
