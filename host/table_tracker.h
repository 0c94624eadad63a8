// SPDX-License-Identifier: MIT
// Builds DocumentModel::tables and ::sections from the table and section
// spans of extended delivery (VW_PROP_TABLE_BEGIN to VW_PROP_CELL_END,
// VW_PROP_SECTION_BEGIN and _END) and tells the listener of each begin and
// end. A table that begins inside a footnote, an endnote or a
// frame, whose paragraphs are not the body's, is left out with its rows and
// cells; so is a begin where its kind does not belong (a row outside a
// table, a cell outside a row) and an end that does not close the level
// open innermost.
#ifndef SDWHOST_TABLE_TRACKER_H
#define SDWHOST_TABLE_TRACKER_H

#include <cstdint>
#include <string_view>
#include <vector>

#include "host/conversion_listener.h"
#include "host/document_model.h"

namespace sdwhost {

class TableTracker {
public:
    // The span's property id and its value (a section's name, else a
    // number); paragraphs is the count of body paragraphs so far, outside
    // says that the body's paragraphs are not being delivered now (a note
    // or frame is open).
    void Span(uint32_t id, std::string_view value, uint64_t paragraphs, bool outside,
              DocumentModel &model, ConversionListener *listener);
    // The document ended: what is still open is closed by the host.
    void Finish(uint64_t paragraphs, DocumentModel &model, ConversionListener *listener);

private:
    struct Open {
        StructureKind kind;
        bool kept;     // false: left out, with everything inside it
        bool inTable;  // table names the table it is in (itself for a table)
        size_t table;
        size_t section;  // a section's index in the model's sections
    };
    // A cell spans columns; more than kMaxCellColumns is not taken.
    static constexpr uint64_t kMaxCellColumns = 1000;
    void CellColumns(std::string_view value, DocumentModel &model, ConversionListener *listener);
    void Begin(StructureKind kind, std::string_view value, uint64_t paragraphs, bool outside,
               DocumentModel &model, ConversionListener *listener);
    void End(StructureKind kind, uint64_t paragraphs, bool byHost, DocumentModel &model,
             ConversionListener *listener);

    std::vector<Open> open_;
};

}  // namespace sdwhost

#endif
