// SPDX-License-Identifier: MIT
#include "host/table_tracker.h"

#include "sdwfilter.h"

namespace sdwhost {

namespace {

StructureKind KindOf(uint32_t id) {
    switch ((id - VW_PROP_TABLE_BEGIN) / 2) {
        case 0:
            return StructureKind::Table;
        case 1:
            return StructureKind::Row;
        default:
            return StructureKind::Cell;
    }
}

TableCell *LastCell(Table &table) {
    if (table.rows.empty() || table.rows.back().cells.empty()) return nullptr;
    return &table.rows.back().cells.back();
}

}  // namespace

void TableTracker::Span(uint32_t id, uint64_t number, uint64_t paragraphs, bool outside,
                        DocumentModel &model, ConversionListener *listener) {
    if (id < VW_PROP_TABLE_BEGIN || id > VW_PROP_CELL_END) return;
    const StructureKind kind = KindOf(id);
    if ((id - VW_PROP_TABLE_BEGIN) % 2 == 0)
        Begin(kind, number, paragraphs, outside, model, listener);
    else
        End(kind, paragraphs, false, model, listener);
}

void TableTracker::Begin(StructureKind kind, uint64_t number, uint64_t paragraphs, bool outside,
                         DocumentModel &model, ConversionListener *listener) {
    const Open *inner = open_.empty() ? nullptr : &open_.back();
    const bool placed =
        kind == StructureKind::Table
            ? inner == nullptr || inner->kind == StructureKind::Cell
            : inner != nullptr && static_cast<int>(inner->kind) + 1 == static_cast<int>(kind);
    if (!placed) return;
    const bool kept = (inner == nullptr || inner->kept) && !outside;
    const uint32_t value = number > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(number);
    size_t table = inner ? inner->table : 0;
    if (kept) {
        if (kind == StructureKind::Table) {
            Table made;
            made.level = 1;
            for (const Open &level : open_)
                if (level.kind == StructureKind::Table) ++made.level;
            made.firstParagraph = made.endParagraph = paragraphs;
            model.tables.push_back(std::move(made));
            table = model.tables.size() - 1;
            if (inner) {
                if (TableCell *cell = LastCell(model.tables[inner->table]))
                    cell->tables.push_back(table);
            }
        } else if (kind == StructureKind::Row) {
            model.tables[table].rows.emplace_back();
        } else {
            TableCell cell;
            cell.column = value;
            cell.firstParagraph = cell.endParagraph = paragraphs;
            model.tables[table].rows.back().cells.push_back(std::move(cell));
        }
    }
    open_.push_back(Open{kind, kept, table});
    if (kept && listener) listener->StructureBegins(kind, value);
}

void TableTracker::End(StructureKind kind, uint64_t paragraphs, bool byHost, DocumentModel &model,
                       ConversionListener *listener) {
    if (open_.empty() || open_.back().kind != kind) return;
    const Open level = open_.back();
    open_.pop_back();
    if (!level.kept) return;
    Table &table = model.tables[level.table];
    if (kind == StructureKind::Table) {
        table.endParagraph = paragraphs;
        table.closedByHost = byHost;
    } else if (kind == StructureKind::Cell) {
        if (TableCell *cell = LastCell(table)) cell->endParagraph = paragraphs;
    }
    if (listener) listener->StructureEnds(kind);
}

void TableTracker::Finish(uint64_t paragraphs, DocumentModel &model, ConversionListener *listener) {
    while (!open_.empty()) End(open_.back().kind, paragraphs, true, model, listener);
}

}  // namespace sdwhost
